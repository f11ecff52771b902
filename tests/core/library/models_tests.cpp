// The list models and the in-place refresh: which signals a reload sends.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "core/models/refresh_rows.h"
#include "core/models/row_models.h"

namespace {

using namespace brisquelle;

// Checks what a view is told when the rows behind a list model change. Each test builds a model
// from short sample rows, attaches the signal spies, then reloads through refresh_rows_in_place or
// replace_rows and counts the signals. A null result from refresh_rows_in_place means there is no
// new model to show; otherwise the caller owns a replacement and the model it passed in stays as
// it was.
ResumeItem row(const char* id, const char* title = "Titre") {
    ResumeItem item;
    item.video.id = id;
    item.video.title = title;
    item.resume_label = "Lire depuis le début";
    return item;
}

// Create it after the model is filled, so that the counts start at zero and cover only the reload.
// The tests pass the same model for both parameters: countChanged comes from RowListModel, the
// other two signals from Qt's base class.
struct Spies {
    explicit Spies(QAbstractItemModel& model, RowListModel& list)
        : changed(&model, &QAbstractItemModel::dataChanged),
          reset(&model, &QAbstractItemModel::modelReset),
          count(&list, &RowListModel::countChanged) {}
    QSignalSpy changed;
    QSignalSpy reset;
    QSignalSpy count;
};

TEST(ResumeItemModel, RolesAndData) {
    ResumeItemModel model({row("aaaaaaaaaaa", "Un")});
    const QHash<int, QByteArray> names = model.roleNames();
    EXPECT_EQ(names.value(VideoIdRole), "videoId");
    EXPECT_EQ(names.value(AvatarColourRole), "avatarColour");
    EXPECT_EQ(names.value(IsNewRole), "isNew");
    EXPECT_EQ(names.size(), 18);
    EXPECT_EQ(model.property("count").toInt(), 1);
    EXPECT_EQ(model.data(model.index(0), TitleRole).toString(), "Un");
    EXPECT_EQ(model.data(model.index(0), ResumeLabelRole).toString(), QString::fromUtf8("Lire depuis le début"));
    // The model holds one row, so index 1 is past the end and must give an invalid QVariant.
    EXPECT_FALSE(model.data(model.index(1), TitleRole).isValid());
    EXPECT_EQ(VideoItemModel::role_names().size(), 15);
}

TEST(RefreshRowsInPlace, SameRowsSendNothing) {
    ResumeItemModel model({row("aaaaaaaaaaa"), row("bbbbbbbbbbb")});
    Spies spies(model, model);
    EXPECT_EQ(refresh_rows_in_place(&model, {row("aaaaaaaaaaa"), row("bbbbbbbbbbb")}), nullptr);
    EXPECT_EQ(spies.changed.count(), 0);
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_EQ(spies.count.count(), 0);
}

// The ids match in number and order, so the row is updated inside the existing model. Title and
// is_new both differ in row 1, yet they share one signal.
TEST(RefreshRowsInPlace, OneChangedFieldNotifiesThatRowAndRoleOnly) {
    ResumeItemModel model({row("aaaaaaaaaaa"), row("bbbbbbbbbbb"), row("ccccccccccc")});
    Spies spies(model, model);
    ResumeItem changed = row("bbbbbbbbbbb", "Nouveau");
    changed.is_new = true;
    EXPECT_EQ(refresh_rows_in_place(&model, {row("aaaaaaaaaaa"), changed, row("ccccccccccc")}), nullptr);
    // Has to stop the test on failure, since takeFirst needs a recorded signal.
    ASSERT_EQ(spies.changed.count(), 1);
    const QList<QVariant> args = spies.changed.takeFirst();
    EXPECT_EQ(args.at(0).toModelIndex().row(), 1);
    EXPECT_EQ(args.at(1).toModelIndex().row(), 1);
    // The list comparison also fixes the order of the roles, with the title first.
    EXPECT_EQ(args.at(2).value<QList<int>>(), (QList<int>{TitleRole, IsNewRole}));
    EXPECT_EQ(model.rows()[1].video.title, "Nouveau");
    EXPECT_EQ(spies.reset.count(), 0);
}

TEST(RefreshRowsInPlace, CountIdsOrOrderReplaceTheModel) {
    const std::vector<std::vector<ResumeItem>> reloads = {
        {row("aaaaaaaaaaa"), row("bbbbbbbbbbb"), row("ccccccccccc")},  // one row more
        {row("bbbbbbbbbbb"), row("aaaaaaaaaaa")},                      // swapped
        {row("aaaaaaaaaaa"), row("zzzzzzzzzzz")},                      // another id
        {},                                                            // emptied
    };
    for (const auto& rows : reloads) {
        // A fresh model for each reload, so that no case inherits rows or signals from the one
        // before.
        ResumeItemModel model({row("aaaaaaaaaaa"), row("bbbbbbbbbbb")});
        Spies spies(model, model);
        std::unique_ptr<ResumeItemModel> replacement = refresh_rows_in_place(&model, rows);
        ASSERT_NE(replacement, nullptr) << rows.size();
        EXPECT_EQ(replacement->rows(), rows);
        EXPECT_EQ(spies.changed.count(), 0);
        EXPECT_EQ(model.rowCount(), 2);  // the shown model is left alone
    }
}

// Without a model, empty rows create nothing, whereas emptying an existing model yields a
// replacement with no rows. The cast supplies the model type that a bare nullptr lacks.
TEST(RefreshRowsInPlace, NoModelYet) {
    EXPECT_EQ(refresh_rows_in_place(static_cast<ResumeItemModel*>(nullptr), {}), nullptr);
    std::unique_ptr<ResumeItemModel> first = refresh_rows_in_place(static_cast<ResumeItemModel*>(nullptr), {row("aaaaaaaaaaa")});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->rowCount(), 1);
}

TEST(VideoItemModel, ReplaceResetsAndNotifiesCountOnlyWhenItChanges) {
    VideoItemModel model;
    Spies spies(model, model);
    VideoItem item;
    item.id = "aaaaaaaaaaa";
    model.replace_rows({item});
    EXPECT_EQ(spies.reset.count(), 1);
    EXPECT_EQ(spies.count.count(), 1);
    item.title = "x";
    // Still one row, so the count signal stays at 1, but the model resets again even though only a
    // title changed.
    model.replace_rows({item});
    EXPECT_EQ(spies.reset.count(), 2);
    EXPECT_EQ(spies.count.count(), 1);
    model.set_row(5, item);  // out of range: ignored
    EXPECT_EQ(spies.changed.count(), 0);
}

}  // namespace
