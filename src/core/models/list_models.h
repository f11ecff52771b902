#pragma once
// The window's small list models besides the video rows: labels (discover chips, quality menu) and followed
// channels, on the shared row model shape of row_models.h.

#include <QColor>
#include <QImage>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "core/models/row_models.h"

namespace brisquelle {

// One followed channel as a row of the window.
struct ChannelItem {
    QString id;
    QString name;
    QString initial;  // upper-cased first character of the trimmed name; empty for a blank name
    QColor avatar_color;
    QImage logo;
    bool has_logo = false;

    friend bool operator==(const ChannelItem&, const ChannelItem&) = default;
};

// Rows of one text each ("label"). UI thread.
class LabelListModel : public RowVectorModel<QString> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application core.")
    // Declared again here: the type information of a class reached through the row template does not see
    // the base's property.
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role : int { LabelRole = Qt::UserRole + 1 };

    explicit LabelListModel(std::vector<QString> rows = {}, QObject* parent = nullptr);
    static QHash<int, QByteArray> role_names();

protected:
    // The label answers Qt::DisplayRole too.
    QVariant role_value(const QString& row, int role) const override;
};

// Rows of `followed_channels`. UI thread.
class ChannelItemModel : public RowVectorModel<ChannelItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the application core.")
    // Declared again here: the type information of a class reached through the row template does not see
    // the base's property.
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)

public:
    enum Role : int {
        ChannelIdRole = Qt::UserRole + 1,  // QML name "channelId"
        NameRole,
        InitialRole,
        AvatarColorRole,
        LogoRole,
        HasLogoRole,
    };

    explicit ChannelItemModel(std::vector<ChannelItem> rows = {}, QObject* parent = nullptr);
    static QHash<int, QByteArray> role_names();
};

}  // namespace brisquelle
