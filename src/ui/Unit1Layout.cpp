// Where everything of the main window stands: the placement tables of its
// controls and its menu. What the controls do is in Unit1.cpp.
#include "Unit1.h"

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
#include <QStatusBar>
#include <QTableWidget>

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

void TForm1::BuildControls()
{
    // The client area keeps its size; where the screen is smaller, the
    // scroll area around it shows part of it at a time.
    ClientScroll = new QScrollArea(this);
    ClientScroll->setObjectName(QStringLiteral("ClientScroll"));
    ClientScroll->setFrameShape(QFrame::NoFrame);
    ClientScroll->setWidgetResizable(false);
    ClientScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientScroll->setFocusPolicy(Qt::NoFocus);
    setCentralWidget(ClientScroll);

    auto* client = new QWidget;
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(kClientSize);
    look::SetUpGround(*client, look::kTeal);
    ClientScroll->setWidget(client);
    QPalette scrollGround = ClientScroll->palette();
    scrollGround.setColor(QPalette::Window, look::kGround);
    ClientScroll->setPalette(scrollGround);

    Image1 = look::MakePicture(*client);
    look::Place(*Image1, 8, 8, 32, 32);
    Image1->setToolTip(QStringLiteral("バージョン情報"));
    connect(Image1, &TClickLabel::Click, this, &TForm1::Image1Click);

    Label2 = new TClickLabel(QStringLiteral("ファイル名"), client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setToolTip(QStringLiteral("ファイル読み込み"));
    look::Place(*Label2, 8, 80, 60, 13);
    connect(Label2, &TClickLabel::Click, this, &TForm1::Label2Click);

    struct LabelPlace {
        QLabel* TForm1::*member;
        const char* name;
        int left, top, width, height;
        const char* text;
    };
    static const LabelPlace labels[] = {
        { &TForm1::Label1, "Label1", 48, 16, 107, 21, "Quillon" },
        { &TForm1::Label20, "Label20", 208, 16, 157, 21, " チャンネル選択 " },
        { &TForm1::Label6, "Label6", 48, 48, 215, 13, "出力チャンネルをクリックしてください" },
        { &TForm1::Label5, "Label5", 48, 64, 183, 13, "16チャンネルまで選択できます" },
        { &TForm1::Label7, "Label7", 8, 568, 113, 13, "データチャンネル数" },
        { &TForm1::Label8, "Label8", 136, 568, 8, 13, "0" },
        { &TForm1::Label3, "Label3", 8, 584, 104, 13, "選択チャンネル数" },
        { &TForm1::Label4, "Label4", 136, 584, 8, 13, "0" },
        { &TForm1::Label21, "Label21", 688, 16, 117, 21, " データ換算 " },
        { &TForm1::Label9, "Label9", 536, 48, 372, 13,
            "構成ファイルで示される変換式に従ってデータ変換を実行します" },
        { &TForm1::Label13, "Label13", 536, 72, 413, 13,
            "CH[**]で表されるチャンネル番号**は左のテーブルの番号を表します" },
        { &TForm1::Label19, "Label19", 504, 462, 371, 13,
            "１行目：\"構成ファイル\"　　　２行目：メモ　　３行目以降：変換式" },
        { &TForm1::Label14, "Label14", 504, 478, 56, 13, "変換書式" },
        { &TForm1::Label15, "Label15", 584, 478, 169, 13, "無変換　　→T，ch(，memo)" },
        { &TForm1::Label23, "Label23", 584, 494, 508, 13,
            "符号変換　→C，ch(，memo)　　　　 ４チャンネル式変換　→N  　　　層せん断力　→S" },
        { &TForm1::Label16, "Label16", 584, 510, 313, 13,
            "２チャンネル式変換　(sgn1*chi sgn2*chj +c) op v " },
        { &TForm1::Label24, "Label24", 968, 510, 139, 13, "２チャンネル乗除算→M" },
        { &TForm1::Label17, "Label17", 584, 526, 253, 13, "→V,sgn1,chi,sgn2,chj,c,op,v,memo,unit" },
        { &TForm1::Label32, "Label32", 968, 526, 137, 13, "４チャンネル加減算→Ｙ" },
        { &TForm1::Label18, "Label18", 602, 542, 489, 13,
            "sgn1,sgn2： + -   op：　* /    c,v,d：数値　ch=0→無指定　 ４チャンネル除算→X" },
        { &TForm1::Label25, "Label25", 592, 560, 320, 13, "長方形対角線伸びから変形角　→P，ch，b，h，memo" },
        { &TForm1::Label31, "Label31", 936, 560, 148, 13, "長方形対角線の伸び→D" },
        { &TForm1::Label26, "Label26", 592, 576, 336, 13,
            "二等辺三角形斜辺伸びから変形角　→Q，ch，a ，memo" },
        { &TForm1::Label27, "Label27", 960, 576, 119, 13, "→R，ch，d ，memo" },
        { &TForm1::Label28, "Label28", 480, 598, 74, 13, "構成ファイル" },
        { &TForm1::Label10, "Label10", 576, 598, 88, 13, "" },
        { &TForm1::Label29, "Label29", 480, 614, 43, 13, "メ　　モ" },
        { &TForm1::Label11, "Label11", 576, 614, 23, 13, "" },
        { &TForm1::Label30, "Label30", 480, 630, 74, 13, "出力ファイル" },
        { &TForm1::Label12, "Label12", 576, 630, 88, 13, "" },
        { &TForm1::Label22, "Label22", 928, 685, 173, 11, "" },
    };
    for (const LabelPlace& place : labels) {
        auto* label = new QLabel(QString::fromUtf8(place.text), client);
        label->setObjectName(QString::fromLatin1(place.name));
        this->*place.member = label;
    }

    // Headings of both halves: large and bold, in teal or silver on teal.
    Label1->setFont(look::WindowFont(21, true));
    for (QLabel* heading : { Label20, Label21 }) {
        heading->setFont(look::WindowFont(21, true));
        QPalette colours = heading->palette();
        colours.setColor(QPalette::Window, look::kTeal);
        heading->setPalette(colours);
        look::SetTextColour(*heading, look::kSilver);
        heading->setAutoFillBackground(true);
    }
    // What the user loaded and wrote stands out in navy.
    for (QLabel* name : { static_cast<QLabel*>(Label2), Label10, Label11, Label12 })
        look::SetTextColour(*name, look::kNavy);
    Label22->setFont(look::WindowFont(11, false));
    Label22->setText(QStringLiteral("© %1").arg(QString::fromUtf8(quillon::ui::settings::kAuthorName)));
    look::SetTextColour(*Label22, look::kSilver);
    // Placed after their fonts are set, so each label fits its text.
    for (const LabelPlace& place : labels)
        look::Place(*(this->*place.member), place.left, place.top, place.width, place.height);
    // The credit line hangs from its place; a face taller than its 11 pixels
    // would push it past the client area's lower edge, so it rises by that much.
    const int creditOverhang = Label22->geometry().bottom() + 1 - kClientSize.height();
    if (creditOverhang > 0)
        Label22->move(Label22->x(), Label22->y() - creditOverhang);

    struct ButtonPlace {
        QPushButton* TForm1::*member;
        const char* name;
        int left, top, width, height;
        const char* text;
        const char* hint;
        void (TForm1::*handler)();
    };
    static const ButtonPlace buttons[] = {
        { &TForm1::Button5, "Button5", 200, 568, 75, 25, "全セット", "全チャンネル選択",
            &TForm1::Button5Click },
        { &TForm1::Button4, "Button4", 288, 568, 75, 25, "全クリア", "全選択チャンネルクリア",
            &TForm1::Button4Click },
        { &TForm1::Button2, "Button2", 16, 608, 97, 25, "データファイル", "ファイル読み込み",
            &TForm1::Button2Click },
        { &TForm1::Button3, "Button3", 288, 608, 75, 25, "選択保存",
            "選択されたチャンネルデータをファイル保存", &TForm1::Button3Click },
        { &TForm1::Button6, "Button6", 624, 648, 97, 25, "構成ファイル", "構成ファイルの読込",
            &TForm1::Button6Click },
        { &TForm1::Button7, "Button7", 776, 648, 89, 25, "変換保存",
            "変換式で変換してデータファイルとして保存", &TForm1::Button7Click },
        { &TForm1::Button1, "Button1", 1032, 648, 75, 25, "終　了", "", &TForm1::Button1Click },
    };
    for (const ButtonPlace& place : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(place.text), client);
        button->setObjectName(QString::fromLatin1(place.name));
        button->setGeometry(place.left, place.top, place.width, place.height);
        if (*place.hint)
            button->setToolTip(QString::fromUtf8(place.hint));
        connect(button, &QPushButton::clicked, this, place.handler);
        this->*place.member = button;
    }

    StringGrid1 = MakeGrid(client, "StringGrid1",
        { QStringLiteral(" 番号"), QStringLiteral("チャンネル"), QStringLiteral("　　測　　点　　名"),
            QStringLiteral(" 　メ　　　モ"), QStringLiteral(" 単位"), QStringLiteral("選択") },
        { 39, 66, 132, 120, 42, 29 }, kChannelRowsAtStart);
    StringGrid1->setGeometry(8, 96, 457, 465);
    // Clicks, Shift+clicks and drags mark rows; the arrow keys only move, and
    // the space bar marks or unmarks the row the keyboard stands on.
    StringGrid1->installEventFilter(this);
    StringGrid1->viewport()->installEventFilter(this);

    StringGrid2 = MakeGrid(client, "StringGrid2",
        { QStringLiteral(" 番号"), QStringLiteral("　名　称"), QStringLiteral(" 単位"),
            QStringLiteral("　　変　換　式") },
        { 39, 129, 49, 391 }, kFormulaRowsAtStart);
    StringGrid2->setGeometry(484, 96, 633, 360);
    // The listing is read, not chosen from: no row is highlighted.
    StringGrid2->setSelectionMode(QAbstractItemView::NoSelection);

    Panel1 = new QFrame(client);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(472, 112, 3, 529);
    Panel2 = new QFrame(client);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(472, 16, 3, 65);
    for (QFrame* panel : { Panel1, Panel2 }) {
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(1);
    }

    setTabOrder(Button1, Button2);
    setTabOrder(Button2, StringGrid1);
    setTabOrder(StringGrid1, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button5);
    setTabOrder(Button5, Button6);
    setTabOrder(Button6, Button7);
    setTabOrder(Button7, StringGrid2);

    // What a save wrote is told here, for a while, without a box to close.
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    statusBar()->setSizeGripEnabled(false);
}

void TForm1::BuildMenu()
{
    struct EntryPlace {
        QAction* TForm1::*member;
        const char* name;
        const char* text;
        QKeySequence shortcut;
        void (TForm1::*handler)();
    };
    // The File menu: open, the recent files, save, the two conversion
    // commands, quit. The Help menu: usage, about.
    const EntryPlace fileEntries[] = {
        { &TForm1::N1, "N1", "開く(&O)", QKeySequence(Qt::CTRL | Qt::Key_O), &TForm1::N1Click },
        { &TForm1::N2, "N2", "保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S), &TForm1::N2Click },
        { &TForm1::N7, "N7", "構成ファイルの読込(&L)", QKeySequence(Qt::CTRL | Qt::Key_L), &TForm1::N7Click },
        { &TForm1::N8, "N8", "変換保存(&C)", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
            &TForm1::N8Click },
        { &TForm1::N10, "N10", "一括変換...", QKeySequence(), &TForm1::N10Click },
        { &TForm1::N11, "N11", "一括抽出...", QKeySequence(), &TForm1::N11Click },
        { &TForm1::N3, "N3", "終了(&Q)", QKeySequence(Qt::CTRL | Qt::Key_Q), &TForm1::N3Click },
    };
    const EntryPlace helpEntries[] = {
        { &TForm1::N6, "N6", "使い方(&H)", QKeySequence(Qt::Key_F1), &TForm1::N6Click },
        { &TForm1::N5, "N5", "バージョン情報(&V)", QKeySequence(), &TForm1::N5Click },
    };

    File1 = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    File1->setObjectName(QStringLiteral("File1"));
    // The View menu, between File and Help: the plot window.
    View1 = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    View1->setObjectName(QStringLiteral("View1"));
    N12 = View1->addAction(QStringLiteral("グラフ(&G)"), this, &TForm1::N12Click);
    N12->setObjectName(QStringLiteral("N12"));
    N12->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    N4 = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    N4->setObjectName(QStringLiteral("N4"));
    const auto addEntries = [this](QMenu* menu, const auto& entries) {
        for (const EntryPlace& place : entries) {
            QAction* action = menu->addAction(QString::fromUtf8(place.text), this, place.handler);
            action->setObjectName(QString::fromLatin1(place.name));
            action->setShortcut(place.shortcut);
            this->*place.member = action;
        }
    };
    addEntries(File1, fileEntries);
    addEntries(N4, helpEntries);

    N9 = new QMenu(QStringLiteral("最近使ったファイル(&R)"), File1);
    N9->setObjectName(QStringLiteral("N9"));
    File1->insertMenu(N2, N9);
    File1->insertSeparator(N3);
    N7->setEnabled(false);
    N8->setEnabled(false);
    N10->setEnabled(false);
    N11->setEnabled(false);
}
