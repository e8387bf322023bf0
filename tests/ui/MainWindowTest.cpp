// The main window as the program starts: every control at its place with its
// text and hint, both grids with their headings only, the counters at 0, the
// configuration labels empty, and the two later commands disabled.
#include "WindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace quillon::ui::test {
namespace {

// One expected control. name is matched against the widget's object name, left and top against its
// position within its parent. width and height bind exactly for push buttons only; for a label
// width is a lower bound and height is not compared. An empty hint means that the control must
// have no tooltip.
struct ControlCase {
    const char* name;
    int left, top, width, height;
    const char16_t* text;
    const char16_t* hint;
};

// The table holds the state right after construction, before any file is opened, so the counters
// read 0 and the configuration labels are blank. Coordinates are pixels in the unscrolled layout:
// quitButton, for instance, ends at 648 + 25 = 673, inside the 696 pixel height of the client
// area. A control moved or reworded in the layout needs its row changed here too.
const ControlCase kControls[] = {
    { "titleLabel", 48, 16, 107, 21, u"Quillon", u"" },
    { "selectionHeading", 208, 16, 157, 21, u" チャンネル選択 ", u"" },
    { "selectionHint", 48, 48, 215, 13, u"出力チャンネルをクリックしてください", u"" },
    { "selectionLimitHint", 48, 64, 183, 13, u"16チャンネルまで選択できます", u"" },
    { "dataFileLabel", 8, 80, 60, 13, u"ファイル名", u"ファイル読み込み" },
    { "channelCountCaption", 8, 568, 113, 13, u"データチャンネル数", u"" },
    { "channelCountLabel", 136, 568, 8, 13, u"0", u"" },
    { "selectedCountCaption", 8, 584, 104, 13, u"選択チャンネル数", u"" },
    { "selectedCountLabel", 136, 584, 8, 13, u"0", u"" },
    { "markAllButton", 200, 568, 75, 25, u"全セット", u"全チャンネル選択" },
    { "clearAllButton", 288, 568, 75, 25, u"全クリア", u"全選択チャンネルクリア" },
    { "openDataButton", 16, 608, 97, 25, u"データファイル", u"ファイル読み込み" },
    { "saveSelectionButton", 288, 608, 75, 25, u"選択保存", u"選択されたチャンネルデータをファイル保存" },
    { "conversionHeading", 688, 16, 117, 21, u" データ換算 ", u"" },
    { "conversionHint", 536, 48, 372, 13, u"構成ファイルで示される変換式に従ってデータ変換を実行します",
        u"" },
    { "channelNumberHint", 536, 72, 413, 13,
        u"CH[**]で表されるチャンネル番号**は左のテーブルの番号を表します", u"" },
    { "syntaxLines", 504, 462, 371, 13, u"１行目：\"構成ファイル\"　　　２行目：メモ　　３行目以降：変換式",
        u"" },
    { "syntaxHeading", 504, 478, 56, 13, u"変換書式", u"" },
    { "syntaxPassThrough", 584, 478, 169, 13, u"無変換　　→T，ch(，memo)", u"" },
    { "syntaxSignChange", 584, 494, 508, 13,
        u"符号変換　→C，ch(，memo)　　　　 ４チャンネル式変換　→N  　　　層せん断力　→S", u"" },
    { "syntaxTwoChannels", 584, 510, 313, 13, u"２チャンネル式変換　(sgn1*chi sgn2*chj +c) op v ", u"" },
    { "syntaxProduct", 968, 510, 139, 13, u"２チャンネル乗除算→M", u"" },
    { "syntaxTwoChannelFields", 584, 526, 253, 13, u"→V,sgn1,chi,sgn2,chj,c,op,v,memo,unit", u"" },
    { "syntaxFourChannels", 968, 526, 137, 13, u"４チャンネル加減算→Ｙ", u"" },
    { "syntaxOperands", 602, 542, 489, 13,
        u"sgn1,sgn2： + -   op：　* /    c,v,d：数値　ch=0→無指定　 ４チャンネル除算→X", u"" },
    { "syntaxDiagonalAngle", 592, 560, 320, 13, u"長方形対角線伸びから変形角　→P，ch，b，h，memo", u"" },
    { "syntaxDiagonal", 936, 560, 148, 13, u"長方形対角線の伸び→D", u"" },
    { "syntaxTriangleAngle", 592, 576, 336, 13, u"二等辺三角形斜辺伸びから変形角　→Q，ch，a ，memo", u"" },
    { "syntaxHypotenuseAngle", 960, 576, 119, 13, u"→R，ch，d ，memo", u"" },
    { "configurationFileCaption", 480, 598, 74, 13, u"構成ファイル", u"" },
    { "configurationFileLabel", 576, 598, 88, 13, u"", u"" },
    { "configurationMemoCaption", 480, 614, 43, 13, u"メ　　モ", u"" },
    { "configurationMemoLabel", 576, 614, 23, 13, u"", u"" },
    { "convertedFileCaption", 480, 630, 74, 13, u"出力ファイル", u"" },
    { "convertedFileLabel", 576, 630, 88, 13, u"", u"" },
    // Disabled at start: the hint says what to do first.
    { "loadConfigurationButton", 624, 648, 97, 25, u"構成ファイル", u"データファイルを開いてください" },
    { "convertButton", 776, 648, 89, 25, u"変換保存", u"構成ファイルを読み込んでください" },
    { "quitButton", 1032, 648, 75, 25, u"終　了", u"" },
};

// Runs through the table and looks each control up by object name, so renaming an object in the
// form breaks the lookup even if nothing changes on the screen.
TEST_F(WindowTest, EveryControlStandsAtItsPlaceWithItsTextAndHint)
{
    for (const ControlCase& control : kControls) {
        // Adds the control's name to each failure message of this pass; without it a failed
        // comparison would not say which row it belongs to.
        SCOPED_TRACE(control.name);
        auto* widget = form->findChild<QWidget*>(QString::fromLatin1(control.name));
        // A fatal check, since the lines below dereference the pointer. It ends the whole test, so
        // the rows after a missing control are not examined.
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->pos(), QPoint(control.left, control.top));
        EXPECT_EQ(widget->toolTip(), QString::fromUtf16(control.hint));
        // The cast picks the rule for the row: a push button has a fixed size, and whatever is not
        // a push button must be a label.
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->size(), QSize(control.width, control.height));
            EXPECT_EQ(button->text(), QString::fromUtf16(control.text));
        } else {
            auto* label = qobject_cast<QLabel*>(widget);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->text(), QString::fromUtf16(control.text));
            // A label is never narrower than its text.
            EXPECT_GE(label->width(), label->sizeHint().width());
            // Label widths depend on the font, so the listed width is only a floor: "0" in
            // channelCountLabel may take more than its 8 pixels, but not fewer.
            EXPECT_GE(label->width(), control.width);
        }
    }
}

// Covers the parts that have no text to compare and so are not in the table above. Here the whole
// geometry has to match, size included.
TEST_F(WindowTest, PictureGridsAndPanelsStandAtTheirPlaces)
{
    EXPECT_EQ(form->aboutPicture->geometry(), QRect(8, 8, 32, 32));
    EXPECT_FALSE(form->aboutPicture->pixmap().isNull());
    EXPECT_EQ(form->aboutPicture->toolTip(), QStringLiteral("バージョン情報"));
    EXPECT_EQ(form->channelGrid->geometry(), QRect(8, 96, 457, 465));
    EXPECT_EQ(form->formulaGrid->geometry(), QRect(484, 96, 633, 360));
    // The divider covers x 472 to 474, between the channel grid, which ends before 8 + 457 = 465,
    // and the formula grid, which starts at 484.
    EXPECT_EQ(form->halvesDivider->geometry(), QRect(472, 112, 3, 529));
    EXPECT_EQ(form->headingsDivider->geometry(), QRect(472, 16, 3, 65));
    // The credit line stands at the lower right, wholly inside the client
    // area: raised from 685 by as much as its face is taller than 11 pixels.
    EXPECT_EQ(form->creditLabel->x(), 928);
    EXPECT_LE(form->creditLabel->y(), 685);
    // Together with the line above this allows a raise of 0 to 12 pixels, to make room for a
    // taller font face.
    EXPECT_GE(form->creditLabel->y(), 673);
    EXPECT_TRUE(QRect(QPoint(0, 0), MainWindow::kClientSize).contains(form->creditLabel->geometry()));
    EXPECT_FALSE(form->creditLabel->text().isEmpty());
}

// Checks the values set by the constructor first, and then what the shown window makes of them.
// The position is read before show(), because a window manager may place a visible window
// elsewhere.
TEST_F(WindowTest, WindowHasItsCaptionSizeAndPlace)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillon Ver3.7"));
    EXPECT_EQ(QApplication::applicationName(), QStringLiteral("Quilln Ver3.7"));
    auto* client = form->findChild<QWidget*>(QStringLiteral("ClientArea"));
    // The client area is reached by its object name; the pointer is used below, so a failed lookup
    // has to stop the test.
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(form->pos(), QPoint(82, 151));
    // The layout's size is the least the window takes; larger is allowed,
    // and the window manager may offer to maximize it.
    EXPECT_EQ(client->minimumSize(), QSize(1126, 696));
    // The menu bar takes its height from the window and not from the client area, so the window's
    // minimum is the 696 pixels plus the menu bar's preferred height.
    EXPECT_EQ(form->minimumSize(), QSize(1126, 696 + form->menuBar()->sizeHint().height()));
    // Any limit above 4000 pixels passes; the point is that the width is not pinned to the
    // layout's 1126.
    EXPECT_GT(form->maximumWidth(), 4000);
    // With this flag set Qt drops the default title bar hints, the maximize button among them,
    // unless they are requested one by one.
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::CustomizeWindowHint));
    // On a screen large enough the whole client area shows, without scrolling.
    form->show();
    // Sizes inside the scroll area are settled only when the window is really on the screen, so
    // the comparisons below wait for that.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(client->size(), QSize(1126, 696));
    EXPECT_EQ(form->clientScroll->viewport()->size(), QSize(1126, 696));
    EXPECT_FALSE(form->clientScroll->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(form->clientScroll->verticalScrollBar()->isVisible());
}

// A larger (or maximized) window: the grids take the room, what stands
// below a grid moves down with its lower edge, the credit line keeps to the
// lower right corner, and the rest stays where the layout puts it.
TEST_F(WindowTest, ALargerWindowGivesItsRoomToTheGrids)
{
    // The channel grid is filled before anything is measured, so the resizing is tried on a window
    // in use and not on the blank rows of the start.
    OpenCopy("load-test.csv");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The starting places are recorded only after the window is exposed, when the layout has run.
    // They serve twice: shifted as the expectation for the larger window, and unshifted after the
    // return to the minimum size.
    const QRect quit = form->quitButton->geometry();
    const QRect save = form->saveSelectionButton->geometry();
    const QRect credit = form->creditLabel->geometry();
    const QRect heading = form->conversionHeading->geometry();
    auto* syntax = form->findChild<QLabel*>(QStringLiteral("syntaxHeading"));
    ASSERT_NE(syntax, nullptr);
    const QRect syntaxPlace = syntax->geometry();

    // Different amounts for width and height show which way each control moves: a shift of 300 can
    // only come from the width, one of 200 only from the height.
    form->resize(form->size() + QSize(300, 200));
    // Delivers the pending resize and layout events; geometry read before this could still be the
    // old one.
    QApplication::processEvents();
    // The channel grid grows in height only. The extra 300 pixels of width all go to the formula
    // grid, from 633 to 933.
    EXPECT_EQ(form->channelGrid->geometry(), QRect(8, 96, 457, 465 + 200));
    EXPECT_EQ(form->formulaGrid->geometry(), QRect(484, 96, 633 + 300, 360 + 200));
    EXPECT_EQ(form->halvesDivider->geometry(), QRect(472, 112, 3, 529 + 200));
    EXPECT_EQ(form->quitButton->geometry(), quit.translated(0, 200));
    EXPECT_EQ(form->saveSelectionButton->geometry(), save.translated(0, 200));
    EXPECT_EQ(syntax->geometry(), syntaxPlace.translated(0, 200));
    // The credit line is the one control here that follows both edges, right by 300 and down by
    // 200.
    EXPECT_EQ(form->creditLabel->geometry(), credit.translated(300, 200));
    // The heading stands above the grids, at y 16, so neither change moves it.
    EXPECT_EQ(form->conversionHeading->geometry(), heading);
    EXPECT_FALSE(form->clientScroll->verticalScrollBar()->isVisible());
    // The formulas' column takes the width.
    EXPECT_GT(form->formulaGrid->columnWidth(3), 391 + 250);

    // Back at the least size, everything is where the layout puts it.
    form->resize(form->minimumSize());
    QApplication::processEvents();
    EXPECT_EQ(form->channelGrid->geometry(), QRect(8, 96, 457, 465));
    EXPECT_EQ(form->formulaGrid->geometry(), QRect(484, 96, 633, 360));
    EXPECT_EQ(form->quitButton->geometry(), quit);
    EXPECT_EQ(form->creditLabel->geometry(), credit);
}

// Checks both grids against one description each. The form is not shown and no file is opened, so
// the row counts are those set at construction.
TEST_F(WindowTest, GridsShowTheirHeadingsAboveEmptyRows)
{
    // headings and widths are parallel lists with one entry per column, in column order; a new
    // column needs an entry in both, as the loop below indexes them together.
    struct GridCase {
        QTableWidget* grid;
        QStringList headings;
        QList<int> widths;
        int emptyRows;
    };
    // The widths leave room beside the columns: 39 + 66 + 132 + 120 + 42 + 29 = 428 of 457 pixels
    // in the channel grid, and 39 + 129 + 49 + 391 = 608 of 633 in the formula grid.
    const GridCase grids[] = {
        { form->channelGrid,
            { QStringLiteral(" 番号"), QStringLiteral("チャンネル"), QStringLiteral("　　測　　点　　名"),
                QStringLiteral(" 　メ　　　モ"), QStringLiteral(" 単位"), QStringLiteral("選択") },
            { 39, 66, 132, 120, 42, 29 }, 29 },
        { form->formulaGrid,
            { QStringLiteral(" 番号"), QStringLiteral("　名　称"), QStringLiteral(" 単位"),
                QStringLiteral("　　変　換　式") },
            { 39, 129, 49, 391 }, 16 },
    };
    for (const GridCase& expected : grids) {
        SCOPED_TRACE(expected.grid->objectName().toStdString());
        QTableWidget* grid = expected.grid;
        // Must be fatal: with more columns than headings the loop would read past the end of the
        // lists.
        ASSERT_EQ(grid->columnCount(), expected.headings.size());
        for (int column = 0; column < grid->columnCount(); ++column) {
            EXPECT_EQ(grid->horizontalHeaderItem(column)->text(), expected.headings[column]);
            EXPECT_EQ(grid->columnWidth(column), expected.widths[column]);
        }
        // The heading row and the empty rows under it: the rows at start.
        EXPECT_EQ(grid->rowCount(), expected.emptyRows);
        EXPECT_EQ(grid->rowHeight(0), 20);
        EXPECT_EQ(grid->horizontalHeader()->height(), 20);
        EXPECT_TRUE(grid->verticalHeader()->isHidden());
        // A horizontal scroll bar only once a column is widened past the grid.
        EXPECT_EQ(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        // The vertical bar is always present, so its width is taken from the grid whether or not
        // the rows overflow.
        EXPECT_EQ(grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
}

// Saving and marking are enabled from the start, although no channel is loaded; only the two
// configuration commands wait for an earlier step.
TEST_F(WindowTest, StartsWithNothingLoadedAndTheLaterCommandsDisabled)
{
    // Before a file is opened this label shows a caption; later tests use the same text to tell
    // that no file name was put there.
    EXPECT_EQ(form->dataFileLabel->text(), QStringLiteral("ファイル名"));
    EXPECT_EQ(form->channelCountLabel->text(), QStringLiteral("0"));
    EXPECT_EQ(form->selectedCountLabel->text(), QStringLiteral("0"));
    EXPECT_TRUE(form->configurationFileLabel->text().isEmpty());
    EXPECT_TRUE(form->configurationMemoLabel->text().isEmpty());
    EXPECT_TRUE(form->convertedFileLabel->text().isEmpty());
    EXPECT_FALSE(form->loadConfigurationButton->isEnabled());
    EXPECT_FALSE(form->convertButton->isEnabled());
    for (QPushButton* button : { form->quitButton, form->openDataButton, form->saveSelectionButton,
             form->clearAllButton, form->markAllButton })
        EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(form->Channels().DataChannelCount, 0);
    // The blank rows carry no channel number, so even the first cell is empty while the table
    // holds 0 channels.
    EXPECT_EQ(Cell(form->channelGrid, 0, 0), QString());
}

// Compares whole lists and not single entries, so an added, missing or reordered entry fails as
// well as a changed text.
TEST_F(WindowTest, MenuHoldsItsEntriesInOrder)
{
    const QList<QAction*> menus = form->menuBar()->actions();
    // The menus are indexed and dereferenced below, so the count is a fatal check.
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("ファイル(&F)"));
    EXPECT_EQ(menus[1]->text(), QStringLiteral("表示(&V)"));
    EXPECT_EQ(menus[2]->text(), QStringLiteral("ヘルプ(&H)"));
    // Each entry is written as object name, equals sign and text. A separator has neither and
    // becomes a bare "="; the recent files entry has a text but no object name, so its string
    // starts with the sign.
    QStringList fileEntries;
    for (QAction* action : menus[0]->menu()->actions())
        fileEntries << action->objectName() + u'=' + action->text();
    // The two conversion commands and the recent files join the entries of
    // the layout, each command with its shortcut as Qt shows it.
    EXPECT_EQ(fileEntries,
        QStringList({ QStringLiteral("openDataAction=開く(&O)"), QStringLiteral("=最近使ったファイル(&R)"),
            QStringLiteral("saveSelectionAction=保存(&S)"),
            QStringLiteral("loadConfigurationAction=構成ファイルの読込(&L)"),
            QStringLiteral("convertAction=変換保存(&C)"),
            QStringLiteral("seriesConversionAction=一括変換..."),
            QStringLiteral("seriesExtractionAction=一括抽出..."), QStringLiteral("="),
            QStringLiteral("quitAction=終了(&Q)") }));
    // The recent files entry, second in the list, must open the very menu object that the form
    // keeps.
    EXPECT_EQ(menus[0]->menu()->actions()[1]->menu(), form->recentFilesMenu);
    // The pairs cover all three menus. Comparing QKeySequence objects avoids depending on how a
    // platform spells the keys.
    const struct {
        QAction* entry;
        const char* keys;
    } shortcuts[] = { { form->openDataAction, "Ctrl+O" }, { form->saveSelectionAction, "Ctrl+S" },
        { form->loadConfigurationAction, "Ctrl+L" }, { form->convertAction, "Ctrl+Shift+S" },
        { form->quitAction, "Ctrl+Q" }, { form->usageAction, "F1" }, { form->plotAction, "Ctrl+G" } };
    for (const auto& shortcut : shortcuts)
        EXPECT_EQ(shortcut.entry->shortcut(), QKeySequence(QString::fromLatin1(shortcut.keys)))
            << shortcut.entry->objectName().toStdString();
    QStringList viewEntries;
    for (QAction* action : menus[1]->menu()->actions())
        viewEntries << action->objectName() + u'=' + action->text();
    EXPECT_EQ(viewEntries, QStringList { QStringLiteral("plotAction=グラフ(&G)") });
    QStringList helpEntries;
    for (QAction* action : menus[2]->menu()->actions())
        helpEntries << action->objectName() + u'=' + action->text();
    EXPECT_EQ(helpEntries,
        QStringList(
            { QStringLiteral("usageAction=使い方(&H)"), QStringLiteral("aboutAction=バージョン情報(&V)") }));
}

// Walks Qt's focus chain directly, without key events, so the window need not be shown. Disabled
// buttons are listed too, since the chain and the focus policy do not depend on the enabled state.
TEST_F(WindowTest, TabKeyVisitsTheControlsInOrder)
{
    QStringList order;
    QWidget* widget = form->quitButton;
    // The test comes at the end because the walk starts on the widget that also ends it; a leading
    // test would stop at once.
    do {
        // TabFocus is one bit of the policy, also contained in StrongFocus and WheelFocus, hence
        // the mask and not an equality. Labels and inner widgets without it are passed over.
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != form->quitButton && order.size() < 20);
    // The chain is a ring, so the walk normally ends back at quitButton. The cap of 20 names
    // bounds the list if it does not, well above the nine expected.
    EXPECT_EQ(order,
        QStringList(
            { QStringLiteral("quitButton"), QStringLiteral("openDataButton"), QStringLiteral("channelGrid"),
                QStringLiteral("saveSelectionButton"), QStringLiteral("clearAllButton"),
                QStringLiteral("markAllButton"), QStringLiteral("loadConfigurationButton"),
                QStringLiteral("convertButton"), QStringLiteral("formulaGrid") }));
}

TEST_F(WindowTest, TextsUseTheWindowsFontAndColours)
{
    // QFont reports the family that was asked for, while QFontInfo further down reports the one
    // the system matched to it; the two names differ, and both are checked.
    const QFont font = form->selectionHint->font();
    EXPECT_EQ(font.family(), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(font.pixelSize(), 13);
    EXPECT_TRUE(font.bold());
    // Drawn with the installed proportional gothic, not a fixed-width face.
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("IPAPGothic"));
    EXPECT_EQ(form->selectionHint->palette().color(QPalette::WindowText), QColor(0, 128, 128));
    EXPECT_EQ(form->centralWidget()->palette().color(QPalette::Window), QColor(200, 255, 255));
    // The cast gives the four pointers one common type, which a braced list in a range loop needs.
    for (QLabel* label : { static_cast<QLabel*>(form->dataFileLabel), form->configurationFileLabel,
             form->configurationMemoLabel, form->convertedFileLabel })
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    for (QLabel* label : { form->selectionHeading, form->conversionHeading }) {
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(192, 192, 192));
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0, 128, 128));
        EXPECT_EQ(label->font().pixelSize(), 21);
    }
    EXPECT_EQ(form->creditLabel->font().pixelSize(), 11);
    EXPECT_FALSE(form->creditLabel->font().bold());
}

// The null entry stands for the button and the other for the menu action, so both ways go through
// the same checks.
TEST_F(WindowTest, QuitClosesTheWindowFromButtonAndMenu)
{
    for (QAction* quit : { static_cast<QAction*>(nullptr), form->quitAction }) {
        // Shown anew on each pass, as the first quit has hidden the window. The form must
        // therefore survive being closed.
        form->show();
        ASSERT_TRUE(form->isVisible());
        if (quit)
            quit->trigger();
        else
            form->quitButton->click();
        EXPECT_FALSE(form->isVisible());
    }
}

} // namespace
} // namespace quillon::ui::test
