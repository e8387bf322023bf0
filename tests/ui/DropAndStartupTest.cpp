// Files reaching the window without a dialog: dropped on it, or named on the
// program's command line; and the about and usage windows.
#include "AboutWindow.h"
#include "Startup.h"
#include "UsageWindow.h"
#include "WindowTest.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QTest>

namespace quillon::ui::test {
namespace {

// Stands in for the desktop's drag and drop by sending the window the two events it would get,
// enter and then drop. The tests then read the labels, grids and buttons of the form and the
// warnings recorded by the seam.
class DropTest : public WindowTest {
protected:
    // Drags the files over the window and drops them; true when the window
    // accepted the drag.
    bool Drop(const std::vector<std::filesystem::path>& paths)
    {
        // Both events only point to this object, so it has to outlive them; sendEvent handles each
        // before it returns, which makes a local enough.
        QMimeData data;
        QList<QUrl> urls;
        for (const auto& path : paths)
            urls << QUrl::fromLocalFile(Q(path));
        data.setUrls(urls);
        const QPointF where(300, 300);
        QDragEnterEvent enter(where.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &enter);
        // A window that refuses the drag is never sent the drop, so the helper stops here too.
        if (!enter.isAccepted())
            return false;
        QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.get(), &drop);
        // The files open once the drop has ended.
        QCoreApplication::sendPostedEvents();
        // True says only that the drag was accepted. Whether the files opened shows in the form
        // and in the seam's warnings.
        return true;
    }
};

TEST_F(DropTest, DroppedDataFileOpensLikeTheOpenCommand)
{
    const std::filesystem::path path = Copy("load-test.csv");
    ASSERT_TRUE(Drop({ path }));
    // No open dialog was asked for: the path came from the drop alone.
    EXPECT_TRUE(seam.openRequests.empty());
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->dataFileLabel->text(), Q(path));
    EXPECT_EQ(form->channelCountLabel->text(), QStringLiteral("4"));
    // Row 3 is the last of the four channels, so the table was filled to its end.
    EXPECT_EQ(Cell(form->channelGrid, 3, 2), QStringLiteral("ひずみ"));
    EXPECT_TRUE(form->loadConfigurationButton->isEnabled());
}

TEST_F(DropTest, DroppedConfigurationLoadsAgainstTheOpenDataFile)
{
    OpenCopy("load-test.csv");
    const std::filesystem::path config = Copy("load-test-config.txt");
    ASSERT_TRUE(Drop({ config }));
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->configurationFileLabel->text(), Q(config));
    EXPECT_EQ(form->formulaGrid->rowCount(), 3);
    EXPECT_TRUE(form->convertButton->isEnabled());
    // Still the data file it was.
    EXPECT_EQ(form->channelCountLabel->text(), QStringLiteral("4"));
}

// A configuration is read against an open data file's channels. With none open the drag is still
// accepted, the warning follows, and the data file label keeps its initial text.
TEST_F(DropTest, DroppedConfigurationWithoutDataFileShowsTheNoFileDataWarning)
{
    ASSERT_TRUE(Drop({ Copy("load-test-config.txt") }));
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::NoFileData()) });
    EXPECT_FALSE(form->convertButton->isEnabled());
    EXPECT_EQ(form->dataFileLabel->text(), QStringLiteral("ファイル名"));
}

TEST_F(DropTest, DataFileDroppedWithItsConfigurationOpensFirst)
{
    const std::filesystem::path config = Copy("load-test-config.txt");
    const std::filesystem::path data = Copy("load-test.csv");
    // The configuration is named first on purpose. Opened in the order given, it would meet no
    // data file and raise the warning of the test above.
    ASSERT_TRUE(Drop({ config, data }));
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->dataFileLabel->text(), Q(data));
    EXPECT_EQ(form->configurationFileLabel->text(), Q(config));
}

// The drag is judged before the content is: an empty file is accepted as a drop and refused only
// when it is opened, with the same message builder given its path.
TEST_F(DropTest, RefusedDroppedFileShowsItsMessage)
{
    const std::filesystem::path empty = dir / "empty.csv";
    WriteFileBytes(empty, "");
    ASSERT_TRUE(Drop({ empty }));
    EXPECT_EQ(Warnings(), std::vector<std::string> { Expected(messages::DataFileEmpty(empty)) });
    EXPECT_FALSE(form->loadConfigurationButton->isEnabled());
}

TEST_F(DropTest, DragWithoutLocalFilesIsNotAccepted)
{
    QMimeData data;
    // A URL with a web scheme has no local path, so the window must turn it down at the enter
    // event already.
    data.setUrls({ QUrl(QStringLiteral("https://quillon.example.org/data.csv")) });
    QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST(StartupArguments, FilesAndTheConfigurationAreTold)
{
    // Each row gives the arguments without the program's name, then the files and the
    // configuration expected from them. For a.csv --config 構成.txt the option takes the next
    // argument as its value, leaving one file. With nothing after it, --config counts as a file
    // itself, and after a double dash every argument in the table does.
    const struct {
        const char* name;
        QStringList arguments;
        QStringList files;
        QString configuration;
    } cases[] = {
        { "nothing", {}, {}, {} },
        { "oneFile", { QStringLiteral("データ.csv") }, { QStringLiteral("データ.csv") }, {} },
        { "withConfiguration",
            { QStringLiteral("a.csv"), QStringLiteral("--config"), QStringLiteral("構成.txt") },
            { QStringLiteral("a.csv") }, QStringLiteral("構成.txt") },
        // The screenshot tool's options are no options of the program: a
        // file may be called so.
        { "noScreenshotOption", { QStringLiteral("--screenshot"), QStringLiteral("w.png") },
            { QStringLiteral("--screenshot"), QStringLiteral("w.png") }, {} },
        { "dashNamedFileAfterDoubleDash", { QStringLiteral("--"), QStringLiteral("--config") },
            { QStringLiteral("--config") }, {} },
        { "optionWithoutValueIsAFile", { QStringLiteral("--config") }, { QStringLiteral("--config") }, {} },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const StartupOptions options = ParseStartupArguments(test.arguments);
        EXPECT_EQ(options.files, test.files);
        // An empty string stands for no configuration named.
        EXPECT_EQ(options.configuration, test.configuration);
    }
}

TEST_F(WindowTest, FileNamedOnTheCommandLineOpensAtStartUp)
{
    const std::filesystem::path data = Copy("load-test.csv");
    const std::filesystem::path config = Copy("load-test-config.txt");
    StartupOptions options;
    options.files << Q(data);
    options.configuration = Q(config);
    OpenStartupFiles(*form, options);
    EXPECT_TRUE(seam.warnings.empty());
    EXPECT_EQ(form->dataFileLabel->text(), Q(data));
    EXPECT_EQ(form->configurationFileLabel->text(), Q(config));
    // The button is enabled only if the configuration was loaded too, which needs the data file
    // opened before it.
    EXPECT_TRUE(form->convertButton->isEnabled());
}

TEST_F(WindowTest, RelativeNameOnTheCommandLineIsShownInFull)
{
    const std::filesystem::path data = Copy("load-test.csv");
    // The current folder belongs to the whole process, so it is kept here and put back for the
    // tests that follow.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Q(dir.path())));
    StartupOptions options;
    options.files << QStringLiteral("load-test.csv");
    OpenStartupFiles(*form, options);
    // Restored before the checks: the full path must have been worked out while the file was being
    // opened, not when it is read back.
    QDir::setCurrent(previous);
    EXPECT_EQ(form->dataFileLabel->text(), Q(data));
    EXPECT_EQ(form->SourcePath(), data);
}

// The program's start-up as the program runs it (the screenshot tool runs
// the same start-up with a seam of its own): started with a data file and a
// configuration, it shows them, and the picture of its window is taken.
TEST(Program, StartsWithTheFilesOfItsCommandLineAndSavesAScreenshot)
{
    // The child process works on copies in this folder, which also receives its picture, screen
    // description and settings.
    TempDir dir;
    std::filesystem::copy_file(Fixture("load-test.csv"), dir / "load-test.csv");
    std::filesystem::copy_file(Fixture("load-test-config.txt"), dir / "config.txt");
    const std::filesystem::path picture = dir / "window.png";
    // A screen as large as the users' (the offscreen platform's own is
    // 800 x 600), and a settings folder of the test's own.
    const std::filesystem::path screens = dir / "screens.json";
    WriteFileBytes(
        screens, R"({ "screens": [ { "name": "large", "x": 0, "y": 0, "width": 1920, "height": 1040 } ] })");
    QProcess program;
    // Starting from the current environment keeps what the child needs to run, such as its search
    // paths; only the two variables below are replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + Q(screens));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Q(dir / "config"));
    program.setProcessEnvironment(environment);
    // The picture's path and the word window are for the screenshot tool; the rest has the form of
    // the program's own command line, a data file and --config with its value.
    program.start(QStringLiteral(QUILLON_SCREENSHOT),
        { Q(picture), QStringLiteral("window"), Q(dir / "load-test.csv"), QStringLiteral("--config"),
            Q(dir / "config.txt") });
    // The limit is in milliseconds, two minutes. A program that could not be started fails here as
    // well, and the exit status below would mean nothing without a finished process.
    ASSERT_TRUE(program.waitForFinished(120000)) << "the program did not quit";
    // Checked before the exit code, which is not meaningful after a crash.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    const QImage image(Q(picture));
    // An image is null when the file is missing or cannot be decoded, so this proves the picture
    // was written.
    ASSERT_FALSE(image.isNull());
    // Dividing by the pixel ratio gives the width in logical pixels. The width must match exactly,
    // while the height only has a lower bound.
    EXPECT_EQ(image.width() / image.devicePixelRatio(), 1126);
    EXPECT_GT(image.height(), 696);
}

// Adds the about and usage windows to the main window's fixture. The form and the seam belong to
// the base class, so they exist before version is built with the seam and before the form is given
// the two addresses.
class SecondaryWindowTest : public WindowTest {
protected:
    SecondaryWindowTest()
        : version(seam)
    {
        form->SetSecondaryWindows(&version, &howTo);
        form->show();
    }

    AboutWindow version;
    UsageWindow howTo;
};

TEST_F(SecondaryWindowTest, VersionEntryAndPictureShowTheAboutWindow)
{
    EXPECT_FALSE(version.isVisible());
    form->aboutAction->trigger();
    EXPECT_TRUE(version.isVisible());
    // A second request leaves one about window, in front.
    form->aboutAction->trigger();
    EXPECT_TRUE(version.isVisible());
    EXPECT_EQ(QApplication::topLevelWidgets().count(&version), 1);
    // Hidden again so that the click on the picture has to show the window by itself.
    version.hide();
    QTest::mouseClick(form->aboutPicture, Qt::LeftButton);
    EXPECT_TRUE(version.isVisible());
    EXPECT_FALSE(howTo.isVisible());
}

TEST_F(SecondaryWindowTest, HowToEntryShowsTheUsageWindow)
{
    EXPECT_FALSE(howTo.isVisible());
    form->usageAction->trigger();
    EXPECT_TRUE(howTo.isVisible());
    EXPECT_FALSE(version.isVisible());
    // Opening the usage window leaves the main window on the screen.
    EXPECT_FALSE(form->isHidden());
}

} // namespace
} // namespace quillon::ui::test
