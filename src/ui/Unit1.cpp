#include "Unit1.h"

#include "AppSettings.h"
#include "ConvertedExport.h"
#include "Cp932Text.h"
#include "FilePaths.h"
#include "OutputName.h"
#include "SelectedExport.h"
#include "UHowto.h"
#include "UVersion.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>

#include <algorithm>
#include <string_view>
#include <system_error>

using quillon::ui::FileDialogRequest;
using quillon::ui::FromCp932;
using quillon::ui::FromPath;
using quillon::ui::ShownPath;
using quillon::ui::ToPath;

void TClickLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click
        = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(event);
    if (click)
        emit Click();
}

namespace {

const QColor kGround(200, 255, 255);
const QColor kTeal(0x00, 0x80, 0x80);
const QColor kNavy(0x00, 0x00, 0x80);
const QColor kSilver(0xC0, 0xC0, 0xC0);

const QString kFontFamily = QStringLiteral("ＭＳ Ｐゴシック");

// The dialogs' filters: file type first, then all files.
const QString kDataFilter = QStringLiteral("CSVファイル(*.csv);;すべて(*.*)");
const QString kConfigurationFilter = QStringLiteral("構成ファイル(*.txt);;すべて(*.*)");
const QString kConvertedFilter = QStringLiteral("変換ファイル(*.csv);;すべて(*.*)");

// Empty rows the grids show before anything is loaded, under their headings.
constexpr int kChannelRowsAtStart = 29;
constexpr int kFormulaRowsAtStart = 16;
constexpr int kRowHeight = 20;

QFont WindowFont(int pixels, bool bold)
{
    QFont font(kFontFamily);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

void SetTextColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    palette.setColor(QPalette::Text, colour);
    widget.setPalette(palette);
}

// A label sizes itself to its text, as the window's labels always have; the
// given size is the least it takes, so a wider face never cuts a text.
void FitLabel(QLabel& label)
{
    const QSize least = label.property("leastSize").toSize();
    const QSize hint = label.sizeHint();
    label.resize(std::max(least.width(), hint.width()), std::max(least.height(), hint.height()));
}

void PlaceLabel(QLabel& label, int left, int top, int width, int height)
{
    label.setProperty("leastSize", QSize(width, height));
    label.move(left, top);
    FitLabel(label);
}

void SetLabelText(QLabel& label, const QString& text)
{
    label.setText(text);
    FitLabel(label);
}

// The right edges of the two halves: the channel grid's and the formula grid's.
constexpr int kLeftHalfEnd = 465;
constexpr int kRightHalfEnd = 1117;

// A file name or memo that is wider than the space to the end of its half is
// shortened in the middle, so it never runs into the other half's texts; the
// window keeps the whole name for the exports.
void SetNameLabel(QLabel& label, const QString& text, int rightEdge)
{
    const QString shown = label.fontMetrics().elidedText(text, Qt::ElideMiddle, rightEdge - label.x());
    SetLabelText(label, shown);
}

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
    header->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column < widths.size(); ++column)
        grid->setColumnWidth(column, widths[column]);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(kRowHeight);
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    grid->setCornerButtonEnabled(false);
    QPalette palette = grid->palette();
    palette.setColor(QPalette::Base, Qt::white);
    grid->setPalette(palette);
    return grid;
}

QTableWidgetItem* MakeCell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// A cell showing a text from a file. A text wider than its column is cut
// off at the column's edge; pointing at the cell then shows it whole.
QTableWidgetItem* MakeTextCell(const QTableWidget& grid, int column, std::string_view bytes)
{
    const QString text = FromCp932(bytes);
    QTableWidgetItem* item = MakeCell(text);
    constexpr int kCellMargins = 8;
    if (grid.fontMetrics().horizontalAdvance(text) + kCellMargins > grid.columnWidth(column))
        item->setToolTip(text);
    return item;
}

} // namespace

TForm1::TForm1(quillon::ui::Seam& seam, QWidget* parent)
    : QMainWindow(parent)
    , seam_(seam)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(quillon::ui::settings::kProgramTitle));
    BuildControls();
    BuildMenu();
    setAcceptDrops(true);
    // The layout is fixed; 1142 x 754 on the users' screens is this client
    // area with the frame, caption and menu bar of the platform around it.
    move(82, 151);
    setFixedSize(sizeHint());
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::SetSecondaryWindows(TVersion* version, THowTo* howTo)
{
    version_ = version;
    howTo_ = howTo;
}

void TForm1::BuildControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("ClientArea"));
    client->setFixedSize(1126, 696);
    client->setAutoFillBackground(true);
    client->setFont(WindowFont(13, true));
    QPalette palette = client->palette();
    palette.setColor(QPalette::Window, kGround);
    client->setPalette(palette);
    SetTextColour(*client, kTeal);
    setCentralWidget(client);

    Image1 = new TClickLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(QPixmap(QStringLiteral(":/quillon/picture.png")));
    Image1->setScaledContents(true);
    Image1->setToolTip(QStringLiteral("バージョン情報"));
    connect(Image1, &TClickLabel::Click, this, &TForm1::Image1Click);

    Label2 = new TClickLabel(client);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("ファイル名"));
    Label2->setToolTip(QStringLiteral("ファイル読み込み"));
    PlaceLabel(*Label2, 8, 80, 60, 13);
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
    Label1->setFont(WindowFont(21, true));
    for (QLabel* heading : { Label20, Label21 }) {
        heading->setFont(WindowFont(21, true));
        QPalette colours = heading->palette();
        colours.setColor(QPalette::Window, kTeal);
        colours.setColor(QPalette::WindowText, kSilver);
        heading->setPalette(colours);
        heading->setAutoFillBackground(true);
    }
    // What the user loaded and wrote stands out in navy.
    for (QLabel* name : { static_cast<QLabel*>(Label2), Label10, Label11, Label12 })
        SetTextColour(*name, kNavy);
    Label22->setFont(WindowFont(11, false));
    Label22->setText(QStringLiteral("© %1").arg(QString::fromUtf8(quillon::ui::settings::kAuthorName)));
    SetTextColour(*Label22, kSilver);
    // Placed after their fonts are set, so each label fits its text.
    for (const LabelPlace& place : labels)
        PlaceLabel(*(this->*place.member), place.left, place.top, place.width, place.height);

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
    Button6->setEnabled(false);
    Button7->setEnabled(false);

    StringGrid1 = MakeGrid(client, "StringGrid1",
        { QStringLiteral(" 番号"), QStringLiteral("チャンネル"), QStringLiteral("　　測　　点　　名"),
            QStringLiteral(" 　メ　　　モ"), QStringLiteral(" 単位"), QStringLiteral("選択") },
        { 39, 66, 132, 120, 42, 29 }, kChannelRowsAtStart);
    StringGrid1->setGeometry(8, 96, 457, 465);
    // A mouse click marks or unmarks its row; the arrow keys only move, and
    // the space bar marks or unmarks the row the keyboard stands on.
    connect(StringGrid1, &QTableWidget::clicked, this, [this](const QModelIndex&) { StringGrid1Click(); });
    StringGrid1->installEventFilter(this);

    StringGrid2 = MakeGrid(client, "StringGrid2",
        { QStringLiteral(" 番号"), QStringLiteral("　名　称"), QStringLiteral(" 単位"),
            QStringLiteral("　　変　換　式") },
        { 39, 129, 49, 391 }, kFormulaRowsAtStart);
    StringGrid2->setGeometry(484, 96, 633, 360);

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
}

void TForm1::BuildMenu()
{
    File1 = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    File1->setObjectName(QStringLiteral("File1"));
    N1 = File1->addAction(QStringLiteral("開く(&O)"), this, &TForm1::N1Click);
    N2 = File1->addAction(QStringLiteral("保存(&S)"), this, &TForm1::N2Click);
    N3 = File1->addAction(QStringLiteral("終了(&Q)"), this, &TForm1::N3Click);
    N4 = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    N4->setObjectName(QStringLiteral("N4"));
    N6 = N4->addAction(QStringLiteral("使い方(&H)"), this, &TForm1::N6Click);
    N5 = N4->addAction(QStringLiteral("バージョン情報(&V)"), this, &TForm1::N5Click);
    N1->setObjectName(QStringLiteral("N1"));
    N2->setObjectName(QStringLiteral("N2"));
    N3->setObjectName(QStringLiteral("N3"));
    N5->setObjectName(QStringLiteral("N5"));
    N6->setObjectName(QStringLiteral("N6"));
}

void TForm1::FormCreate()
{
    SetLabelText(*Label10, QString());
    SetLabelText(*Label11, QString());
    SetLabelText(*Label12, QString());
}

void TForm1::ShowMessage(const quillon::Message& message)
{
    seam_.Warning(this, QString::fromStdString(message.title), QString::fromStdString(message.text));
}

// ---- Opening a data file -------------------------------------------------

void TForm1::Button2Click()
{
    const QString name = seam_.OpenFileName(this, FileDialogRequest { QString(), kDataFilter, false });
    if (name.isEmpty())
        return;
    OpenDataFile(name);
}

void TForm1::Label2Click()
{
    Button2Click();
}

void TForm1::N1Click()
{
    Button2Click();
}

bool TForm1::OpenDataFile(const QString& name)
{
    const QString fullName = QFileInfo(name).absoluteFilePath();
    quillon::DataFileHeaderResult result = quillon::ReadDataFileHeader(ToPath(fullName));
    if (result.error) {
        // The table, the grid and Label2 keep describing the file loaded
        // before, which both exports still read.
        ShowMessage(*result.error);
        return false;
    }
    channels_ = std::move(result.header.table);
    sourcePath_ = ToPath(fullName);
    SetNameLabel(*Label2, ShownPath(fullName), kLeftHalfEnd);

    const int count = channels_.DataChannelCount;
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const quillon::ChannelGridRow& cells = result.header.rows[static_cast<std::size_t>(row)];
        for (int column = 0; column < 6; ++column)
            StringGrid1->setItem(
                row, column, MakeTextCell(*StringGrid1, column, cells[static_cast<std::size_t>(column)]));
    }
    StringGrid1->scrollToTop();

    selection_.Reset(count);
    ShowSelectedCount();
    SetLabelText(*Label8, QString::number(count));
    Button6->setEnabled(true);
    return true;
}

// ---- Channel selection ---------------------------------------------------

void TForm1::StringGrid1Click()
{
    if (channels_.DataChannelCount == 0) {
        ShowMessage(quillon::messages::NoFileData());
        return;
    }
    const int row = StringGrid1->currentRow();
    if (row < 0 || row >= selection_.ChannelCount())
        return;
    if (std::optional<quillon::Message> refusal = selection_.Toggle(row)) {
        ShowMessage(*refusal);
        return;
    }
    ShowMark(row);
    ShowSelectedCount();
}

void TForm1::Button5Click()
{
    selection_.SetAll();
    for (int row = 0; row < selection_.ChannelCount(); ++row)
        ShowMark(row);
    ShowSelectedCount();
}

void TForm1::Button4Click()
{
    selection_.ClearAll();
    for (int row = 0; row < selection_.ChannelCount(); ++row)
        ShowMark(row);
    ShowSelectedCount();
}

void TForm1::ShowMark(int row)
{
    const QString mark = selection_.IsMarked(row) ? QString::fromUtf8(quillon::kSelectionMark) : QString();
    if (QTableWidgetItem* cell = StringGrid1->item(row, 5))
        cell->setText(mark);
    else
        StringGrid1->setItem(row, 5, MakeCell(mark));
}

void TForm1::ShowSelectedCount()
{
    SetLabelText(*Label4, QString::number(selection_.SelectedCount()));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == StringGrid1 && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            StringGrid1Click();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- Saving the marked channels ------------------------------------------

void TForm1::Button3Click()
{
    if (std::optional<quillon::Message> refusal
        = quillon::CheckSelectionForExport(selection_.SelectedCount())) {
        ShowMessage(*refusal);
        return;
    }
    const std::optional<std::filesystem::path> output
        = ChooseOutput(FileDialogRequest { QString(), kDataFilter, true });
    if (!output)
        return;
    // The export works on its own copies: the window repaints while it runs.
    const std::filesystem::path source = sourcePath_;
    const std::vector<bool> marks = selection_.Marks();
    const quillon::ExportResult result = RunExport(
        QStringLiteral("選択チャンネルを保存しています…"), [&](const quillon::Progress& progress) {
            return quillon::ExportSelectedChannels(
                source, marks, quillon::OutputTarget::File(*output), progress);
        });
    if (result.status == quillon::ExportStatus::Refused && result.message)
        ShowMessage(*result.message);
}

void TForm1::N2Click()
{
    Button3Click();
}

std::optional<std::filesystem::path> TForm1::ChooseOutput(const FileDialogRequest& request)
{
    const QString chosen = seam_.SaveFileName(this, request);
    if (chosen.isEmpty())
        return std::nullopt;
    const std::filesystem::path typed = ToPath(QFileInfo(chosen).absoluteFilePath());
    quillon::OutputNameResult resolved = quillon::ResolveOutputName(typed, sourcePath_);
    if (resolved.error) {
        ShowMessage(*resolved.error);
        return std::nullopt;
    }
    // The save dialog asked about the name as typed; a file of the name with
    // ".csv" added would otherwise be replaced without a word.
    std::error_code error;
    if (resolved.path != typed && std::filesystem::exists(resolved.path, error)) {
        const QString question = QStringLiteral("%1 は既に存在します。\n置き換えますか？")
                                     .arg(FromPath(resolved.path.filename()));
        if (!seam_.Question(this, QStringLiteral("保存の確認"), question))
            return std::nullopt;
    }
    return resolved.path;
}

quillon::ExportResult TForm1::RunExport(
    const QString& label, const std::function<quillon::ExportResult(const quillon::Progress&)>& run)
{
    if (exporting_)
        return { quillon::ExportStatus::Cancelled, std::nullopt };
    exporting_ = true;

    constexpr int kSteps = 1000;
    QProgressDialog dialog(label, QStringLiteral("キャンセル"), 0, kSteps, this);
    dialog.setObjectName(QStringLiteral("ProgressDialog"));
    dialog.setWindowTitle(QStringLiteral("保存"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    dialog.setMinimumDuration(progressDelay_);
    dialog.setValue(0);

    // The dialog appears once the export has run past the delay; from then
    // on every step lets the window repaint and the cancel button answer,
    // while the modal dialog keeps the window's own commands closed.
    const quillon::Progress progress = [&dialog](std::uint64_t done, std::uint64_t total) {
        if (total > 0) {
            const int value = static_cast<int>(std::min(done, total) * kSteps / total);
            if (value != dialog.value())
                dialog.setValue(value);
        }
        return !dialog.wasCanceled();
    };
    quillon::ExportResult result = run(progress);
    exporting_ = false;
    return result;
}

// ---- Configuration file ----------------------------------------------------

void TForm1::Button6Click()
{
    const QString name
        = seam_.OpenFileName(this, FileDialogRequest { QString(), kConfigurationFilter, false });
    if (name.isEmpty())
        return;
    LoadConfigurationFile(name);
}

bool TForm1::LoadConfigurationFile(const QString& name)
{
    // Channel numbers are tested against the loaded data file.
    if (channels_.DataChannelCount == 0) {
        ShowMessage(quillon::messages::NoFileData());
        return false;
    }
    const QString fullName = QFileInfo(name).absoluteFilePath();
    quillon::ConfigurationResult result = quillon::LoadConfiguration(ToPath(fullName), channels_);
    if (result.error) {
        // A failed load changes nothing: the listing, the labels and the
        // table of the last completed load stay, and so does Button7.
        ShowMessage(*result.error);
        return false;
    }
    formulas_ = std::move(result.table);
    SetNameLabel(*Label10, ShownPath(fullName), kRightHalfEnd);
    SetNameLabel(*Label11, FromCp932(result.memo), kRightHalfEnd);

    const int count = static_cast<int>(result.listing.size());
    StringGrid2->setRowCount(0);
    StringGrid2->setRowCount(count);
    for (int row = 0; row < count; ++row) {
        const quillon::FormulaListingRow& cells = result.listing[static_cast<std::size_t>(row)];
        for (int column = 0; column < 4; ++column)
            StringGrid2->setItem(
                row, column, MakeTextCell(*StringGrid2, column, cells[static_cast<std::size_t>(column)]));
    }
    StringGrid2->scrollToTop();

    Button7->setEnabled(true);
    SetLabelText(*Label12, QString());
    return true;
}

// ---- Converting and saving -----------------------------------------------

void TForm1::Button7Click()
{
    const std::optional<std::filesystem::path> output
        = ChooseOutput(FileDialogRequest { QString(), kConvertedFilter, true });
    if (!output)
        return;
    const std::filesystem::path source = sourcePath_;
    const int channelCount = channels_.DataChannelCount;
    const quillon::FormulaTable formulas = formulas_;
    const quillon::ExportResult result
        = RunExport(QStringLiteral("変換データを保存しています…"), [&](const quillon::Progress& progress) {
              return quillon::ExportConvertedFile(
                  source, channelCount, formulas, quillon::OutputTarget::File(*output), progress);
          });
    switch (result.status) {
    case quillon::ExportStatus::Done:
        SetNameLabel(*Label12, ShownPath(FromPath(*output)), kRightHalfEnd);
        break;
    case quillon::ExportStatus::Refused:
        if (result.message)
            ShowMessage(*result.message);
        break;
    case quillon::ExportStatus::Cancelled:
        break;
    }
}

// ---- Quitting and the other windows --------------------------------------

void TForm1::Button1Click()
{
    close();
}

void TForm1::N3Click()
{
    Button1Click();
}

void TForm1::Image1Click()
{
    if (version_)
        version_->ShowModeless();
}

void TForm1::N5Click()
{
    Image1Click();
}

void TForm1::N6Click()
{
    if (howTo_)
        howTo_->ShowModeless();
}

// ---- Files dropped on the window ------------------------------------------

void TForm1::OpenFile(const QString& name)
{
    // Nothing is loaded while an export reads the loaded file.
    if (exporting_)
        return;
    if (quillon::IsConfigurationFile(ToPath(name)))
        LoadConfigurationFile(name);
    else
        OpenDataFile(name);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    QStringList names;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            names.append(url.toLocalFile());
    if (names.isEmpty())
        return;
    event->acceptProposedAction();
    // A data file and its configuration dropped together: the data file
    // first, so that the configuration is tested against it.
    std::stable_partition(names.begin(), names.end(),
        [](const QString& name) { return !quillon::IsConfigurationFile(ToPath(name)); });
    // Opened once the drop has ended: a message box inside the drop would
    // hold up the program the files came from.
    QMetaObject::invokeMethod(
        this,
        [this, names] {
            for (const QString& name : names)
                OpenFile(name);
        },
        Qt::QueuedConnection);
}
