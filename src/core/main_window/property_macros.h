#pragma once
// Typed, notifying properties of the window's QObjects (the main window and the painted items of the QML
// module), one line each. moc expands these macros, so each line gives the Q_PROPERTY, its getter, its setter
// (which notifies only on a change) and its `<name>_changed` signal. Types of the namespace are written qualified
// (brisquelle::VideoTexture), as the QML type information names them; FINAL lets the QML compiler bind to the
// property directly (no QML type may shadow it).

#include <QImage>

namespace brisquelle {

// Whether a property's stored value equals the one set. Images compare by identity (cache key), not pixel by
// pixel: a new video frame of the same size must notify, and comparing whole frames on every tick would cost a
// full scan.
template <class T>
bool same_property_value(const T& stored, const T& value) {
    return stored == value;
}
inline bool same_property_value(const QImage& stored, const QImage& value) {
    return stored.cacheKey() == value.cacheKey();
}

}  // namespace brisquelle

// The general form: `changed` (statements, without their last semicolon) runs after a new value is stored and
// before the signal.
#define BRISQUELLE_PROPERTY_CHANGING(Type, name, initial, changed)                                      \
    Q_PROPERTY(Type name READ name WRITE set_##name NOTIFY name##_changed FINAL)                        \
                                                                                                        \
public:                                                                                                 \
    Type name() const { return name##_; }                                                               \
    void set_##name(const Type& value) {                                                                \
        if (::brisquelle::same_property_value(name##_, value)) return;                                  \
        name##_ = value;                                                                                \
        changed;                                                                                        \
        emit name##_changed();                                                                          \
    }                                                                                                   \
    Q_SIGNAL void name##_changed();                                                                     \
                                                                                                        \
private:                                                                                                \
    Type name##_ = initial;

#define BRISQUELLE_PROPERTY(Type, name, initial) BRISQUELLE_PROPERTY_CHANGING(Type, name, initial, {})

#define BRISQUELLE_IMAGE_PROPERTY(name) BRISQUELLE_PROPERTY(QImage, name, QImage())

// A property of a painted item: a change repaints it.
#define BRISQUELLE_ITEM_PROPERTY(Type, name, initial) BRISQUELLE_PROPERTY_CHANGING(Type, name, initial, update())

// A list model owned by the window for its whole life; "replaced" rows are a reset of the same object.
#define BRISQUELLE_MODEL_PROPERTY(Type, name)                                                           \
    Q_PROPERTY(brisquelle::Type* name READ name CONSTANT FINAL)                                         \
                                                                                                        \
public:                                                                                                 \
    Type* name() const { return name##_; }                                                              \
                                                                                                        \
private:                                                                                                \
    Type* name##_ = new Type({}, const_cast<QObject*>(static_cast<const QObject*>(this)));
