// Where everything of the main window stands: the placement tables of its
// controls and its menu. What the controls do is in MainWindow.cpp.
#include "MainWindow.h"

#include "AppSettings.h"
#include "WindowLook.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>

#include <algorithm>
#include <iterator>
#include <vector>

namespace look = quillon::ui::look;

namespace {

// Empty rows the grids show before anything is loaded, under their headings.
constexpr int kChannelRowsAtStart = 29;
constexpr int kFormulaRowsAtStart = 16;
constexpr int kRowHeight = 20;

QTableWidget* MakeGrid(
    QWidget* parent, const char* name, const QStringList& headings, const QList<int>& widths, int rows)
{
    auto* grid = new QTableWidget(rows, static_cast<int>(headings.size()), parent);
    grid->setObjectName(QString::fromLatin1(name));
    // The headings stand in the fixed row above the data, so row i of the
    // grid is data row i; they are left-aligned so their leading blanks show.
    grid->setHorizontalHeaderLabels(headings);
    QHeaderView* header = grid->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setFixedHeight(kRowHeight);
    // The columns start at their widths and can be widened by dragging a
    // heading's edge, for a unit or name cut at the column's edge.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setMinimumSectionSize(16);
    for (int column = 0; column < widths.size(); ++column)
        grid->setColumnWidth(column, widths[column]);
    // The strip right of the last heading belongs to the heading row.
    QPalette headerColours = header->palette();
    headerColours.setColor(QPalette::Window, headerColours.color(QPalette::Button));
    headerColours.setColor(QPalette::Base, headerColours.color(QPalette::Button));
    header->setPalette(headerColours);
    header->viewport()->setAutoFillBackground(true);
    header->viewport()->setBackgroundRole(QPalette::Button);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A horizontal scroll bar shows only once a column has been widened
    // beyond the grid.
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Each grid is one stop of the tab order: the arrow keys move inside it,
    // Tab and Shift+Tab go on to the next control.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, Qt::white);
    grid->setPalette(palette);
    return grid;
}

} // namespace

void MainWindow::BuildControls()
{
    // The client area fills the window and is never smaller than the
    // layout; where the screen is smaller, the scroll area around it shows
    // part of it at a time.
    clientScroll = new QScrollArea(this);
    clientScroll->setObjectName(QStringLiteral("clientScroll"));
    clientScroll->setFrameShape(QFrame::NoFrame);
    clientScroll->setWidgetResizable(true);
    clientScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    clientScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    clientScroll->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(clientScroll);

    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setMinimumSize(kClientSize);
    look::SetUpGround(*client, look::kTeal);
    clientScroll->setWidget(client);
    QPalette scrollGround = clientScroll->palette();
    scrollGround.setColor(QPalette::Window, look::kGround);
    clientScroll->setPalette(scrollGround);

    aboutPicture = look::MakePicture(*client, "aboutPicture");
    look::Place(*aboutPicture, 8, 8, 32, 32);
    aboutPicture->setToolTip(QStringLiteral("バージョン情報"));
    connect(aboutPicture, &ClickLabel::Click, this, &MainWindow::OnAbout);

    dataFileLabel = new ClickLabel(QStringLiteral("ファイル名"), client);
    dataFileLabel->setObjectName(QStringLiteral("dataFileLabel"));
    dataFileLabel->setToolTip(QStringLiteral("ファイル読み込み"));
    look::Place(*dataFileLabel, 8, 80, 60, 13);
    connect(dataFileLabel, &ClickLabel::Click, this, &MainWindow::OnOpenData);

    struct LabelPlace {
        QLabel* MainWindow::*member;
        const char* name;
        int left, top, width, height;
        const char* text;
    };
    static const LabelPlace labels[] = {
        { &MainWindow::titleLabel, "titleLabel", 48, 16, 107, 21, "Quillon" },
        { &MainWindow::selectionHeading, "selectionHeading", 208, 16, 157, 21, " チャンネル選択 " },
        { &MainWindow::selectionHint, "selectionHint", 48, 48, 215, 13,
            "出力チャンネルをクリックしてください" },
        { nullptr, "selectionLimitHint", 48, 64, 183, 13, "16チャンネルまで選択できます" },
        { nullptr, "channelCountCaption", 8, 568, 113, 13, "データチャンネル数" },
        { &MainWindow::channelCountLabel, "channelCountLabel", 136, 568, 8, 13, "0" },
        { nullptr, "selectedCountCaption", 8, 584, 104, 13, "選択チャンネル数" },
        { &MainWindow::selectedCountLabel, "selectedCountLabel", 136, 584, 8, 13, "0" },
        { &MainWindow::conversionHeading, "conversionHeading", 688, 16, 117, 21, " データ換算 " },
        { nullptr, "conversionHint", 536, 48, 372, 13,
            "構成ファイルで示される変換式に従ってデータ変換を実行します" },
        { nullptr, "channelNumberHint", 536, 72, 413, 13,
            "CH[**]で表されるチャンネル番号**は左のテーブルの番号を表します" },
        { nullptr, "syntaxLines", 504, 462, 371, 13,
            "１行目：\"構成ファイル\"　　　２行目：メモ　　３行目以降：変換式" },
        { nullptr, "syntaxHeading", 504, 478, 56, 13, "変換書式" },
        { nullptr, "syntaxPassThrough", 584, 478, 169, 13, "無変換　　→T，ch(，memo)" },
        { nullptr, "syntaxSignChange", 584, 494, 508, 13,
            "符号変換　→C，ch(，memo)　　　　 ４チャンネル式変換　→N  　　　層せん断力　→S" },
        { nullptr, "syntaxTwoChannels", 584, 510, 313, 13,
            "２チャンネル式変換　(sgn1*chi sgn2*chj +c) op v " },
        { nullptr, "syntaxProduct", 968, 510, 139, 13, "２チャンネル乗除算→M" },
        { nullptr, "syntaxTwoChannelFields", 584, 526, 253, 13, "→V,sgn1,chi,sgn2,chj,c,op,v,memo,unit" },
        { nullptr, "syntaxFourChannels", 968, 526, 137, 13, "４チャンネル加減算→Ｙ" },
        { nullptr, "syntaxOperands", 602, 542, 489, 13,
            "sgn1,sgn2： + -   op：　* /    c,v,d：数値　ch=0→無指定　 ４チャンネル除算→X" },
        { nullptr, "syntaxDiagonalAngle", 592, 560, 320, 13,
            "長方形対角線伸びから変形角　→P，ch，b，h，memo" },
        { nullptr, "syntaxDiagonal", 936, 560, 148, 13, "長方形対角線の伸び→D" },
        { nullptr, "syntaxTriangleAngle", 592, 576, 336, 13,
            "二等辺三角形斜辺伸びから変形角　→Q，ch，a ，memo" },
        { nullptr, "syntaxHypotenuseAngle", 960, 576, 119, 13, "→R，ch，d ，memo" },
        { nullptr, "configurationFileCaption", 480, 598, 74, 13, "構成ファイル" },
        { &MainWindow::configurationFileLabel, "configurationFileLabel", 576, 598, 88, 13, "" },
        { nullptr, "configurationMemoCaption", 480, 614, 43, 13, "メ　　モ" },
        { &MainWindow::configurationMemoLabel, "configurationMemoLabel", 576, 614, 23, 13, "" },
        { nullptr, "convertedFileCaption", 480, 630, 74, 13, "出力ファイル" },
        { &MainWindow::convertedFileLabel, "convertedFileLabel", 576, 630, 88, 13, "" },
        { &MainWindow::creditLabel, "creditLabel", 928, 685, 173, 11, "" },
    };
    std::vector<QLabel*> placed;
    for (const LabelPlace& place : labels) {
        auto* label = new QLabel(QString::fromUtf8(place.text), client);
        label->setObjectName(QString::fromLatin1(place.name));
        if (place.member)
            this->*place.member = label;
        placed.push_back(label);
    }

    // Headings of both halves: large and bold, in teal or silver on teal.
    titleLabel->setFont(look::WindowFont(21, true));
    for (QLabel* heading : { selectionHeading, conversionHeading }) {
        heading->setFont(look::WindowFont(21, true));
        QPalette colours = heading->palette();
        colours.setColor(QPalette::Window, look::kTeal);
        heading->setPalette(colours);
        look::SetTextColour(*heading, look::kSilver);
        heading->setAutoFillBackground(true);
    }
    // What the user loaded and wrote stands out in navy.
    for (QLabel* name : { static_cast<QLabel*>(dataFileLabel), configurationFileLabel, configurationMemoLabel,
             convertedFileLabel })
        look::SetTextColour(*name, look::kNavy);
    creditLabel->setFont(look::WindowFont(11, false));
    creditLabel->setText(QStringLiteral("© %1").arg(QString::fromUtf8(quillon::ui::settings::kAuthorName)));
    look::SetTextColour(*creditLabel, look::kSilver);
    // Placed after their fonts are set, so each label fits its text.
    for (std::size_t i = 0; i < std::size(labels); ++i)
        look::Place(*placed[i], labels[i].left, labels[i].top, labels[i].width, labels[i].height);
    // The credit line hangs from its place; a face taller than its 11 pixels
    // would push it past the client area's lower edge, so it rises by that much.
    const int creditOverhang = creditLabel->geometry().bottom() + 1 - kClientSize.height();
    if (creditOverhang > 0)
        creditLabel->move(creditLabel->x(), creditLabel->y() - creditOverhang);

    // The buttons of a menu command run its action and are enabled with it;
    // marking all and clearing all have buttons only.
    struct ButtonPlace {
        QPushButton* MainWindow::*member;
        const char* name;
        int left, top, width, height;
        const char* text;
        const char* hint;
        QAction* MainWindow::*action;
        void (MainWindow::*handler)();
    };
    static const ButtonPlace buttons[] = {
        { &MainWindow::markAllButton, "markAllButton", 200, 568, 75, 25, "全セット", "全チャンネル選択",
            nullptr, &MainWindow::OnMarkAll },
        { &MainWindow::clearAllButton, "clearAllButton", 288, 568, 75, 25, "全クリア",
            "全選択チャンネルクリア", nullptr, &MainWindow::OnClearAll },
        { &MainWindow::openDataButton, "openDataButton", 16, 608, 97, 25, "データファイル",
            "ファイル読み込み", &MainWindow::openDataAction, nullptr },
        { &MainWindow::saveSelectionButton, "saveSelectionButton", 288, 608, 75, 25, "選択保存",
            "選択されたチャンネルデータをファイル保存", &MainWindow::saveSelectionAction, nullptr },
        { &MainWindow::loadConfigurationButton, "loadConfigurationButton", 624, 648, 97, 25, "構成ファイル",
            "構成ファイルの読込", &MainWindow::loadConfigurationAction, nullptr },
        { &MainWindow::convertButton, "convertButton", 776, 648, 89, 25, "変換保存",
            "変換式で変換してデータファイルとして保存", &MainWindow::convertAction, nullptr },
        { &MainWindow::quitButton, "quitButton", 1032, 648, 75, 25, "終　了", "", &MainWindow::quitAction,
            nullptr },
    };
    for (const ButtonPlace& place : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(place.text), client);
        button->setObjectName(QString::fromLatin1(place.name));
        button->setGeometry(place.left, place.top, place.width, place.height);
        if (*place.hint)
            button->setToolTip(QString::fromUtf8(place.hint));
        if (place.action) {
            QAction* action = this->*place.action;
            connect(button, &QPushButton::clicked, action, &QAction::trigger);
            button->setEnabled(action->isEnabled());
            connect(action, &QAction::enabledChanged, button, &QPushButton::setEnabled);
        } else {
            connect(button, &QPushButton::clicked, this, place.handler);
        }
        this->*place.member = button;
    }

    channelGrid = MakeGrid(client, "channelGrid",
        { QStringLiteral(" 番号"), QStringLiteral("チャンネル"), QStringLiteral("　　測　　点　　名"),
            QStringLiteral(" 　メ　　　モ"), QStringLiteral(" 単位"), QStringLiteral("選択") },
        { 39, 66, 132, 120, 42, 29 }, kChannelRowsAtStart);
    channelGrid->setGeometry(8, 96, 457, 465);
    channelGrid->setMinimumHeight(465);
    // Clicks, Shift+clicks and drags mark rows; the arrow keys only move, and
    // the space bar marks or unmarks the row the keyboard stands on.
    channelGrid->installEventFilter(this);
    channelGrid->viewport()->installEventFilter(this);

    formulaGrid = MakeGrid(client, "formulaGrid",
        { QStringLiteral(" 番号"), QStringLiteral("　名　称"), QStringLiteral(" 単位"),
            QStringLiteral("　　変　換　式") },
        { 39, 129, 49, 391 }, kFormulaRowsAtStart);
    formulaGrid->setGeometry(484, 96, 633, 360);
    formulaGrid->setMinimumHeight(360);
    // A wider window gives the formulas' column the room.
    formulaGrid->horizontalHeader()->setStretchLastSection(true);
    // The listing is read, not chosen from: no row is highlighted.
    formulaGrid->setSelectionMode(QAbstractItemView::NoSelection);

    halvesDivider = new QFrame(client);
    halvesDivider->setObjectName(QStringLiteral("halvesDivider"));
    halvesDivider->setGeometry(472, 112, 3, 529);
    headingsDivider = new QFrame(client);
    headingsDivider->setObjectName(QStringLiteral("headingsDivider"));
    headingsDivider->setGeometry(472, 16, 3, 65);
    for (QFrame* panel : { halvesDivider, headingsDivider }) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
    }

    setTabOrder(quitButton, openDataButton);
    setTabOrder(openDataButton, channelGrid);
    setTabOrder(channelGrid, saveSelectionButton);
    setTabOrder(saveSelectionButton, clearAllButton);
    setTabOrder(clearAllButton, markAllButton);
    setTabOrder(markAllButton, loadConfigurationButton);
    setTabOrder(loadConfigurationButton, convertButton);
    setTabOrder(convertButton, formulaGrid);

    // What a save wrote is told on the lowest line, left of the credit line,
    // for a while: inside the client area, where it costs the window no
    // height (on a 1366 x 768 screen there is none to spare).
    statusLabel = new QLabel(client);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLabel->setGeometry(8, kClientSize.height() - 18, creditLabel->x() - 16, 16);
    look::SetTextColour(*statusLabel, look::kNavy);
    statusTimer_.setSingleShot(true);
    connect(&statusTimer_, &QTimer::timeout, statusLabel, [this] {
        statusLabel->clear();
        statusLabel->setToolTip(QString());
    });

    // Every control's place at the least size, from which LayOutClient
    // places it at any larger one.
    for (QWidget* child : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        places_.emplace_back(child, child->geometry());
    client->installEventFilter(this);
}

void MainWindow::LayOutClient(QSize size)
{
    const int wider = std::max(0, size.width() - kClientSize.width());
    const int higher = std::max(0, size.height() - kClientSize.height());
    for (const auto& [widget, place] : places_) {
        QRect placed = place;
        if (widget == creditLabel) {
            placed.translate(wider, higher);
        } else if (widget == channelGrid || widget == halvesDivider) {
            placed.setHeight(place.height() + higher);
        } else if (widget == formulaGrid) {
            placed.setSize(place.size() + QSize(wider, higher));
        } else if (widget == statusLabel) {
            placed.translate(0, higher);
            placed.setWidth(place.width() + wider);
        } else {
            // Below its half's grid a control moves down with the grid's
            // lower edge; above it, it stays.
            const QTableWidget* grid = place.left() < halvesDivider->x() ? channelGrid : formulaGrid;
            if (place.top() >= grid->y() + grid->minimumHeight())
                placed.translate(0, higher);
        }
        // Labels keep the size they took for their text.
        if (qobject_cast<QLabel*>(widget) && widget != statusLabel)
            widget->move(placed.topLeft());
        else
            widget->setGeometry(placed);
    }
    for (QLabel* name : { static_cast<QLabel*>(dataFileLabel), configurationFileLabel, configurationMemoLabel,
             convertedFileLabel })
        FitNameLabel(*name);
}

void MainWindow::BuildActions()
{
    struct ActionPlace {
        QAction* MainWindow::*member;
        const char* name;
        const char* text;
        QKeySequence shortcut;
        void (MainWindow::*handler)();
    };
    static const ActionPlace actions[] = {
        { &MainWindow::openDataAction, "openDataAction", "開く(&O)", QKeySequence(Qt::CTRL | Qt::Key_O),
            &MainWindow::OnOpenData },
        { &MainWindow::saveSelectionAction, "saveSelectionAction", "保存(&S)",
            QKeySequence(Qt::CTRL | Qt::Key_S), &MainWindow::OnSaveSelection },
        { &MainWindow::loadConfigurationAction, "loadConfigurationAction", "構成ファイルの読込(&L)",
            QKeySequence(Qt::CTRL | Qt::Key_L), &MainWindow::OnLoadConfiguration },
        { &MainWindow::convertAction, "convertAction", "変換保存(&C)",
            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &MainWindow::OnConvert },
        { &MainWindow::seriesConversionAction, "seriesConversionAction", "一括変換...", QKeySequence(),
            &MainWindow::OnSeriesConversion },
        { &MainWindow::seriesExtractionAction, "seriesExtractionAction", "一括抽出...", QKeySequence(),
            &MainWindow::OnSeriesExtraction },
        { &MainWindow::quitAction, "quitAction", "終了(&Q)", QKeySequence(Qt::CTRL | Qt::Key_Q),
            &MainWindow::OnQuit },
        { &MainWindow::plotAction, "plotAction", "グラフ(&G)", QKeySequence(Qt::CTRL | Qt::Key_G),
            &MainWindow::OnShowPlot },
        { &MainWindow::usageAction, "usageAction", "使い方(&H)", QKeySequence(Qt::Key_F1),
            &MainWindow::OnUsage },
        { &MainWindow::aboutAction, "aboutAction", "バージョン情報(&V)", QKeySequence(),
            &MainWindow::OnAbout },
    };
    for (const ActionPlace& place : actions) {
        auto* action = new QAction(QString::fromUtf8(place.text), this);
        action->setObjectName(QString::fromLatin1(place.name));
        action->setShortcut(place.shortcut);
        connect(action, &QAction::triggered, this, place.handler);
        this->*place.member = action;
    }
    // Quitting, the usage text and the plot window answer their keys in
    // every window of the program (the plot window, the batch dialog, the
    // about and usage windows), not only in this one.
    for (QAction* everywhere : { quitAction, usageAction, plotAction }) {
        everywhere->setShortcutContext(Qt::ApplicationShortcut);
        addAction(everywhere);
    }
    // Until a data file is open there is nothing to load a configuration
    // against, and until one is loaded nothing to convert.
    for (QAction* waiting :
        { loadConfigurationAction, convertAction, seriesConversionAction, seriesExtractionAction })
        waiting->setEnabled(false);
}

void MainWindow::BuildMenu()
{
    // The File menu: open, the recent files, save, the conversion commands,
    // quit. The View menu: the plot window. The Help menu: usage, about.
    fileMenu = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    recentFilesMenu = new QMenu(QStringLiteral("最近使ったファイル(&R)"), fileMenu);
    recentFilesMenu->setObjectName(QStringLiteral("recentFilesMenu"));
    recentFilesMenu->setToolTipsVisible(true);
    fileMenu->addAction(openDataAction);
    fileMenu->addMenu(recentFilesMenu);
    fileMenu->addActions({ saveSelectionAction, loadConfigurationAction, convertAction,
        seriesConversionAction, seriesExtractionAction });
    fileMenu->addSeparator();
    fileMenu->addAction(quitAction);

    viewMenu = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    viewMenu->setObjectName(QStringLiteral("viewMenu"));
    viewMenu->addAction(plotAction);

    helpMenu = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    helpMenu->setObjectName(QStringLiteral("helpMenu"));
    helpMenu->addActions({ usageAction, aboutAction });
}
