#pragma once
// The window's small list models besides the video rows: labels (discover chips, quality menu) and followed
// channels. Same shape as the video models: value rows in a vector, roles from Qt::UserRole + 1, a notifying count.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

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
class LabelListModel : public RowListModel {
    Q_OBJECT

public:
    enum Role : int { LabelRole = Qt::UserRole + 1 };

    explicit LabelListModel(QStringList rows = {}, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return role_names(); }
    static QHash<int, QByteArray> role_names();

    const QStringList& rows() const { return rows_; }
    // A changed list replaces the rows (reset); an equal one changes nothing.
    void replace_rows(QStringList rows);

private:
    QStringList rows_;
};

// Rows of `followed_channels`. UI thread.
class ChannelItemModel : public RowListModel {
    Q_OBJECT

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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return role_names(); }
    static QHash<int, QByteArray> role_names();

    const std::vector<ChannelItem>& rows() const { return rows_; }
    // Stores the row at `index`; one dataChanged with the roles that differ, nothing when equal or out of range.
    void set_row(int index, ChannelItem row);
    void replace_rows(std::vector<ChannelItem> rows);

private:
    std::vector<ChannelItem> rows_;
};

}  // namespace brisquelle
