#pragma once
// Typed, notifying properties of the main window, one line each. moc expands these macros, so each line gives
// the Q_PROPERTY, its getter, its setter (which notifies only on a change) and its `<name>_changed` signal.
// Types of the namespace are written qualified (brisquelle::VideoTexture), as the QML type information names
// them; FINAL lets the QML compiler bind to the property directly (no QML type may shadow it).

#define BRISQUELLE_PROPERTY(Type, name, initial)                                                        \
    Q_PROPERTY(Type name READ name WRITE set_##name NOTIFY name##_changed FINAL)                        \
                                                                                                        \
public:                                                                                                 \
    Type name() const { return name##_; }                                                               \
    void set_##name(const Type& value) {                                                                \
        if (name##_ == value) return;                                                                   \
        name##_ = value;                                                                                \
        emit name##_changed();                                                                          \
    }                                                                                                   \
    Q_SIGNAL void name##_changed();                                                                     \
                                                                                                        \
private:                                                                                                \
    Type name##_ = initial;

// Images compare by identity (cache key), not pixel by pixel: a new video frame of the same size must notify,
// and comparing whole frames on every tick would cost a full scan.
#define BRISQUELLE_IMAGE_PROPERTY(name)                                                                 \
    Q_PROPERTY(QImage name READ name WRITE set_##name NOTIFY name##_changed FINAL)                      \
                                                                                                        \
public:                                                                                                 \
    QImage name() const { return name##_; }                                                             \
    void set_##name(const QImage& value) {                                                              \
        if (name##_.cacheKey() == value.cacheKey()) return;                                             \
        name##_ = value;                                                                                \
        emit name##_changed();                                                                          \
    }                                                                                                   \
    Q_SIGNAL void name##_changed();                                                                     \
                                                                                                        \
private:                                                                                                \
    QImage name##_;

// A list model owned by the window for its whole life; "replaced" rows are a reset of the same object.
#define BRISQUELLE_MODEL_PROPERTY(Type, name)                                                           \
    Q_PROPERTY(brisquelle::Type* name READ name CONSTANT FINAL)                                         \
                                                                                                        \
public:                                                                                                 \
    Type* name() const { return name##_; }                                                              \
                                                                                                        \
private:                                                                                                \
    Type* name##_ = new Type({}, const_cast<QObject*>(static_cast<const QObject*>(this)));
