/*
 * Drives a table of channel marks through clicks, ranges, bulk changes and restores, comparing the
 * running count with the marks after the steps. Reset sets the number of rows and must come before
 * a click can mark anything. Toggle and SetRange answer with an empty optional when they accept or
 * ignore a request, and with a message when they refuse it. Both keep to the limit of sixteen but
 * SetAll does not, so the export has its own check, which takes just a count.
 */
#include "ChannelSelection.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quillon {
namespace {

TEST(ChannelSelectionTest, AClickBeforeAnyFileIsRefused)
{
    ChannelSelection selection;
    EXPECT_EQ(selection.Toggle(0), messages::NoFileData());
    // A table of zero rows answers like one that was never reset: the message comes before any row
    // check.
    selection.Reset(0);
    EXPECT_EQ(selection.Toggle(0), messages::NoFileData());
    EXPECT_EQ(selection.SelectedCount(), 0);
    // The wide blanks at the end belong to the expected text; trimming them fails the comparison.
    EXPECT_EQ(messages::NoFileData().text, "ファイルデータが読み込まれていません　　　");
}

TEST(ChannelSelectionTest, TogglingMarksAndUnmarks)
{
    ChannelSelection selection;
    selection.Reset(6);
    EXPECT_EQ(selection.Toggle(1), std::nullopt);
    EXPECT_EQ(selection.Toggle(4), std::nullopt);
    EXPECT_EQ(selection.SelectedCount(), 2);
    // Rows count from zero, so clicks on 1 and 4 set the second and fifth marks.
    EXPECT_EQ(selection.Marks(), (std::vector<bool> { false, true, false, false, true, false }));
    EXPECT_EQ(selection.Toggle(1), std::nullopt);
    EXPECT_EQ(selection.SelectedCount(), 1);
    EXPECT_FALSE(selection.IsMarked(1));
    EXPECT_TRUE(selection.IsMarked(4));
    // Rows outside the table are not channels: nothing changes.
    EXPECT_EQ(selection.Toggle(6), std::nullopt);
    EXPECT_EQ(selection.Toggle(-1), std::nullopt);
    EXPECT_EQ(selection.SelectedCount(), 1);
    EXPECT_FALSE(selection.IsMarked(6));
}

TEST(ChannelSelectionTest, ASingleClickNeverMarksASeventeenth)
{
    ChannelSelection selection;
    selection.Reset(20);
    // ASSERT, since the refusal below means something only with exactly sixteen rows marked.
    for (int i = 0; i < 16; ++i)
        ASSERT_EQ(selection.Toggle(i), std::nullopt);
    EXPECT_EQ(selection.SelectedCount(), 16);
    EXPECT_EQ(selection.Toggle(16), messages::SelectionLimit());
    EXPECT_FALSE(selection.IsMarked(16));
    EXPECT_EQ(selection.SelectedCount(), 16);
    EXPECT_EQ(messages::SelectionLimit().text, "16チャンネル以上の出力チャンネルを選択することはできません");
    // A marked row still unmarks at the limit, and the freed place can be used.
    EXPECT_EQ(selection.Toggle(3), std::nullopt);
    EXPECT_EQ(selection.SelectedCount(), 15);
    EXPECT_EQ(selection.Toggle(16), std::nullopt);
    EXPECT_EQ(selection.SelectedCount(), 16);
}

TEST(ChannelSelectionTest, SetAllIsNotBoundByTheLimit)
{
    ChannelSelection selection;
    selection.Reset(20);
    selection.SetAll();
    EXPECT_EQ(selection.SelectedCount(), 20);
    EXPECT_EQ(selection.Toggle(7), std::nullopt);
    EXPECT_EQ(selection.SelectedCount(), 19);
    // Above 16 the limit test (exactly 16) does not hold: the row is marked again.
    EXPECT_EQ(selection.Toggle(7), std::nullopt);
    EXPECT_EQ(selection.SelectedCount(), 20);
    selection.ClearAll();
    EXPECT_EQ(selection.SelectedCount(), 0);
    EXPECT_EQ(selection.Marks(), std::vector<bool>(20, false));
    selection.Reset(3);
    EXPECT_EQ(selection.ChannelCount(), 3);
    EXPECT_EQ(selection.Marks(), std::vector<bool>(3, false));
}

TEST(ChannelSelectionTest, ARangeIsMarkedOrUnmarkedWholeOrRefusedWhole)
{
    ChannelSelection selection;
    selection.Reset(20);
    // ASSERT_FALSE on the optional passes when no message came back.
    ASSERT_FALSE(selection.Toggle(2));
    ASSERT_FALSE(selection.Toggle(18));

    // Either order, clipped to the table; rows already in the state count
    // once.
    EXPECT_FALSE(selection.SetRange(5, 1, true));
    // Rows 1 to 5 add four marks, as row 2 was already set; with row 18 that makes 6.
    EXPECT_EQ(selection.SelectedCount(), 6);
    EXPECT_FALSE(selection.SetRange(17, 99, true));
    // 17 to 99 is clipped to 17 to 19; row 18 is already set, so two are added: 6 + 2 = 8.
    EXPECT_EQ(selection.SelectedCount(), 8);
    // Kept for two uses: to show that the refused range changed no row, and as the input of
    // Restore.
    const std::vector<bool> before = selection.Marks();

    // Marking rows 6 to 15 would make 18: nothing changes.
    EXPECT_EQ(selection.SetRange(6, 15, true), messages::SelectionLimit());
    EXPECT_EQ(selection.Marks(), before);
    EXPECT_EQ(selection.SelectedCount(), 8);
    // Unmarking is never refused.
    EXPECT_FALSE(selection.SetRange(0, 19, false));
    EXPECT_EQ(selection.SelectedCount(), 0);

    // The marks of before come back with their count; marks of another
    // table change nothing.
    selection.Restore(before);
    EXPECT_EQ(selection.Marks(), before);
    EXPECT_EQ(selection.SelectedCount(), 8);
    // Three marks do not fit twenty rows; had they been taken, the count would be 3 instead of 8.
    selection.Restore(std::vector<bool>(3, true));
    EXPECT_EQ(selection.SelectedCount(), 8);
}

TEST(ChannelSelectionTest, ExportAcceptsOneToSixteenChannels)
{
    // 16 and 17 sit on either side of the upper bound, 0 and 1 on either side of the lower.
    const struct {
        int count;
        std::optional<Message> message;
    } cases[] = {
        { 0, messages::NoChannelSelected() },
        { 1, std::nullopt },
        { 16, std::nullopt },
        { 17, messages::TooManyChannels() },
        { 100, messages::TooManyChannels() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(CheckSelectionForExport(c.count), c.message);
    }
    EXPECT_EQ(messages::NoChannelSelected().text, "出力チャンネルが選択されておりません　　　");
    EXPECT_EQ(messages::TooManyChannels().text, "出力チャンネル数が16以上です　　　");
    EXPECT_EQ(messages::TooManyChannels().title, "チャンネル選択エラー");
}

} // namespace
} // namespace quillon
