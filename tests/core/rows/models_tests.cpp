// The list models: their roles as QML reads them, and which signals a refill sends.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>

#include "core/models/list_models.h"
#include "core/models/row_models.h"

namespace {

using namespace brisquelle;

// Checks what the list models answer for each tested role and which signals each way of changing
// the rows sends. row builds resume rows that differ only by id and title, so equal arguments give
// equal rows. Each signal test fills a model, attaches Spies to it, makes its changes and reads
// the counts, with span_of turning an emission into row numbers. In these cases update_rows
// patches the rows and never resets, refill_rows picks between the two by the ids, and
// replace_rows resets.
ResumeItem row(const char* id, const char* title = "Titre") {
    ResumeItem item;
    item.video.id = id;
    item.video.title = title;
    item.resume_label = "Lire depuis le début";
    return item;
}

// Must be created after the model is filled, so that the counts start at zero for the change under
// test. They add up over the whole test and are not cleared between steps.
struct Spies {
    explicit Spies(RowListModel& model)
        : changed(&model, &QAbstractItemModel::dataChanged),
          reset(&model, &QAbstractItemModel::modelReset),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          count(&model, &RowListModel::countChanged) {}
    QSignalSpy changed;
    QSignalSpy reset;
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy count;
};

// Row numbers of a rowsInserted / rowsRemoved / dataChanged emission.
std::pair<int, int> span_of(const QList<QVariant>& args) {
    // dataChanged carries two indexes, the first of them valid. rowsInserted and rowsRemoved start
    // with the parent, which is invalid in a flat list, followed by two integers: (no parent, 1,
    // 2) gives {1, 2}.
    if (args.at(0).canConvert<QModelIndex>() && args.at(0).toModelIndex().isValid()) {
        return {args.at(0).toModelIndex().row(), args.at(1).toModelIndex().row()};
    }
    return {args.at(1).toInt(), args.at(2).toInt()};
}

TEST(RowModels, RoleNamesAreTheOnesQmlReads) {
    const QHash<int, QByteArray> video = VideoItemModel::role_names();
    EXPECT_EQ(video.value(VideoIdRole), "videoId");
    EXPECT_EQ(video.value(AvatarColorRole), "avatarColor");
    EXPECT_EQ(video.value(FavoriteRole), "favorite");
    // The exact totals make a role added or dropped without a change here fail the test.
    EXPECT_EQ(video.size(), 15);
    const QHash<int, QByteArray> resume = ResumeItemModel::role_names();
    EXPECT_EQ(resume.value(IsNewRole), "isNew");
    EXPECT_EQ(resume.size(), 18);
    EXPECT_EQ(ChannelItemModel::role_names().value(ChannelItemModel::AvatarColorRole), "avatarColor");

    // Every role of a row answers with its field; a row past the end answers nothing.
    ResumeItem item = row("aaaaaaaaaaa", "Un");
    item.video.favorite = true;
    item.video.avatar_color = QColor(0x3F, 0x6D, 0xB3);
    ResumeItemModel model({item});
    EXPECT_EQ(model.property("count").toInt(), 1);
    EXPECT_EQ(model.data(model.index(0), TitleRole).toString(), "Un");
    EXPECT_EQ(model.data(model.index(0), FavoriteRole).toBool(), true);
    EXPECT_EQ(model.data(model.index(0), AvatarColorRole).value<QColor>(), QColor(0x3F, 0x6D, 0xB3));
    EXPECT_EQ(model.data(model.index(0), ResumeLabelRole).toString(), QString::fromUtf8("Lire depuis le début"));
    // With one row, index(1) is an invalid index, and data must answer it with an empty QVariant
    // rather than read past the end.
    EXPECT_FALSE(model.data(model.index(1), TitleRole).isValid());
}

TEST(RowModelsUpdateRows, EqualRowsSendNothing) {
    ResumeItemModel model({row("aaaaaaaaaaa"), row("bbbbbbbbbbb")});
    Spies spies(model);
    model.update_rows({row("aaaaaaaaaaa"), row("bbbbbbbbbbb")});
    EXPECT_EQ(spies.changed.count() + spies.reset.count() + spies.inserted.count() + spies.removed.count() +
                  spies.count.count(),
              0);
}

TEST(RowModelsUpdateRows, EachChangedRowGetsOneDataChangedWithItsRolesAndNoReset) {
    ResumeItemModel model({row("aaaaaaaaaaa"), row("bbbbbbbbbbb"), row("ccccccccccc")});
    Spies spies(model);
    ResumeItem second = row("bbbbbbbbbbb", "Nouveau");
    // The second row now differs in two fields, title and is_new, while the third differs only in
    // its id. Their signals must therefore list two roles and one.
    second.is_new = true;
    // Another video at the same place is a changed row too, not a reset.
    model.update_rows({row("aaaaaaaaaaa"), second, row("zzzzzzzzzzz")});
    ASSERT_EQ(spies.changed.count(), 2);
    EXPECT_EQ(span_of(spies.changed.at(0)), std::make_pair(1, 1));
    // The comparison includes the order of the roles, so the model has to report title before
    // is_new.
    EXPECT_EQ(spies.changed.at(0).at(2).value<QList<int>>(), (QList<int>{TitleRole, IsNewRole}));
    EXPECT_EQ(span_of(spies.changed.at(1)), std::make_pair(2, 2));
    EXPECT_EQ(spies.changed.at(1).at(2).value<QList<int>>(), (QList<int>{VideoIdRole}));
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_EQ(spies.count.count(), 0);
    EXPECT_EQ(model.rows()[1], second);
    EXPECT_EQ(model.rows()[2].video.id, "zzzzzzzzzzz");
}

TEST(RowModelsUpdateRows, LongerAndShorterListsInsertOrRemoveAtTheEnd) {
    struct Case {
        const char* name;
        std::vector<const char*> before, after;
        int changed;
        std::pair<int, int> inserted, removed;  // {-1, -1}: none
    };
    const std::vector<Case> cases = {
        {"grows", {"a"}, {"a", "b", "c"}, 0, {1, 2}, {-1, -1}},
        {"grows from empty", {}, {"a", "b"}, 0, {0, 1}, {-1, -1}},
        {"shrinks", {"a", "b", "c"}, {"a"}, 0, {-1, -1}, {1, 2}},
        {"empties", {"a", "b"}, {}, 0, {-1, -1}, {0, 1}},
        {"shrinks and changes", {"a", "b", "c"}, {"x", "b"}, 1, {-1, -1}, {2, 2}},
    };
    // In "shrinks and changes", a becomes x at row 0, b stays equal and c at row 2 goes: one
    // dataChanged and a removal of {2, 2}.
    for (const Case& c : cases) {
        std::vector<ResumeItem> before, after;
        for (const char* id : c.before) before.push_back(row(id));
        for (const char* id : c.after) after.push_back(row(id));
        ResumeItemModel model(before);
        Spies spies(model);
        model.update_rows(after);
        EXPECT_EQ(model.rows(), after) << c.name;
        EXPECT_EQ(spies.changed.count(), c.changed) << c.name;
        EXPECT_EQ(spies.reset.count(), 0) << c.name;
        // Each case here changes the length, so the count is announced once, even when rows also
        // change.
        EXPECT_EQ(spies.count.count(), 1) << c.name;
        EXPECT_EQ(spies.inserted.count(), c.inserted.first >= 0 ? 1 : 0) << c.name;
        // Guarded because at(0) needs an emission to read; a wrong number has already been
        // reported above.
        if (spies.inserted.count() == 1) {
            EXPECT_EQ(span_of(spies.inserted.at(0)), c.inserted) << c.name;
        }
        EXPECT_EQ(spies.removed.count(), c.removed.first >= 0 ? 1 : 0) << c.name;
        if (spies.removed.count() == 1) {
            EXPECT_EQ(span_of(spies.removed.at(0)), c.removed) << c.name;
        }
        EXPECT_EQ(model.property("count").toInt(), static_cast<int>(after.size())) << c.name;
    }
}

// A refill keeps the rows in place while the ids shown stay where they are, and resets for another list.
TEST(RowModels, RefillInPlaceWhileTheIdsShownKeepTheirPlacesElseReset) {
    struct Case {
        const char* name;
        std::vector<const char*> before, after;
        bool reset;
    };
    const std::vector<Case> cases = {
        {"same ids", {"a", "b"}, {"a", "b"}, false},
        {"more of the same search", {"a", "b"}, {"a", "b", "c", "d"}, false},
        {"rows dropped at the end", {"a", "b", "c"}, {"a", "b"}, false},
        {"another list", {"a", "b"}, {"c", "a", "b"}, true},
        {"a row gone in the middle", {"a", "b", "c"}, {"a", "c"}, true},
        {"from empty", {}, {"a"}, true},
        {"to empty", {"a"}, {}, true},
    };
    for (const Case& c : cases) {
        std::vector<VideoItem> before, after;
        // The titles before and after always differ, so a row kept in place cannot be skipped as
        // equal and has to send its own dataChanged.
        for (const char* id : c.before) before.push_back(VideoItem{.id = id, .title = "Avant"});
        for (const char* id : c.after) after.push_back(VideoItem{.id = id, .title = "Après"});
        VideoItemModel model(before);
        Spies spies(model);
        // Ids are compared place by place over the shorter list. From a, b, c to a, c the second
        // place changes from b to c, which resets. From or to an empty list nothing conflicts, yet
        // the model resets as well.
        model.refill_rows(after);
        EXPECT_EQ(model.rows(), after) << c.name;
        EXPECT_EQ(spies.reset.count(), c.reset ? 1 : 0) << c.name;
        // In place, every kept row is told its new title.
        const auto kept = static_cast<int>(std::min(before.size(), after.size()));
        // With a and b growing to four rows, kept is 2, so two changes are due. After a reset the
        // views read everything again, and nothing is required of dataChanged.
        if (!c.reset) {
            EXPECT_EQ(spies.changed.count(), kept) << c.name;
        }
    }
}

TEST(RowModels, AppendAddsAtTheEndAndReplaceResets) {
    VideoItemModel model;
    Spies spies(model);
    VideoItem item;
    item.id = "aaaaaaaaaaa";
    // The same id twice is accepted: appending does not look for duplicates. Both rows arrive in
    // one insertion, {0, 1}.
    model.append_rows({item, item});
    ASSERT_EQ(spies.inserted.count(), 1);
    EXPECT_EQ(span_of(spies.inserted.at(0)), std::make_pair(0, 1));
    // An empty append must stay silent, with neither an insertion nor a change of count.
    model.append_rows({});
    EXPECT_EQ(spies.inserted.count(), 1);
    EXPECT_EQ(spies.count.count(), 1);

    // Going from two rows to one announces the count a second time, the first having come from the
    // append.
    model.replace_rows({item});
    EXPECT_EQ(spies.reset.count(), 1);
    EXPECT_EQ(spies.count.count(), 2);
    item.title = "x";
    model.replace_rows({item});
    EXPECT_EQ(spies.reset.count(), 2);
    EXPECT_EQ(spies.count.count(), 2);  // same count: no countChanged
    model.set_row(5, item);  // out of range: ignored
    EXPECT_EQ(spies.changed.count(), 0);
}

}  // namespace
