#include "Startup.h"

#include "MainWindow.h"
#include "QtSeam.h"
#include "WindowLook.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <csignal>
#include <exception>

namespace quillon::ui {

namespace {

// An unexpected exception from a command: shown, and the program goes on.
class Application final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            QMessageBox::critical(activeWindow(), applicationName(), QString::fromLocal8Bit(error.what()));
        } catch (...) {
            QMessageBox::critical(activeWindow(), applicationName(), QString());
        }
        return false;
    }
};

} // namespace

void SetUpApplication(QApplication& application)
{
    look::SetUpResources();
    look::SetUpFocusFrame();
    QApplication::setApplicationName(QStringLiteral("Quilln Ver3.7"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quillon/icon.png")));

    // Our users' machines have "ＭＳ Ｐゴシック"; elsewhere the proportional
    // gothic of IPA or Noto takes its place, so one face draws every glyph.
    const QStringList gothic { QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP") };
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), gothic);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), gothic);
    QFont uiFont = QApplication::font();
    uiFont.setFamilies({ QStringLiteral("ＭＳ Ｐゴシック") });
    QApplication::setFont(uiFont);

    // "開く", "キャンセル", "はい": the standard dialogs speak Japanese like the rest.
    auto* translator = new QTranslator(&application);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
}

StartupOptions ParseStartupArguments(const QStringList& arguments)
{
    StartupOptions options;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (!optionsEnded && argument == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument == QLatin1String("--config") && i + 1 < arguments.size()) {
            options.configuration = arguments[++i];
        } else {
            options.files.append(argument);
        }
    }
    return options;
}

void OpenStartupFiles(MainWindow& form, const StartupOptions& options)
{
    for (const QString& file : options.files)
        form.OpenFile(file);
    if (!options.configuration.isEmpty())
        form.LoadConfigurationFile(options.configuration);
}

Seam& ProgramSeam()
{
    static QtSeam seam;
    return seam;
}

ProgramWindows::ProgramWindows(Seam& seam)
    : main(seam)
    , about(seam)
{
    main.SetSecondaryWindows(&about, &usage);
}

int RunWindowProgram(int argc, char** argv, Seam& seam, const std::function<void(ProgramWindows&)>& started)
{
#ifdef SIGXFSZ
    // Beyond a file-size limit (ulimit -f) a save's write fails and is said
    // as such, instead of the signal ending the window.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    Application application(argc, argv);
    SetUpApplication(application);
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    const StartupOptions options = ParseStartupArguments(arguments);

    ProgramWindows windows(seam);
    windows.main.ShowOnScreen();

    // Files named on the command line open once the window is on the screen,
    // so that a message about them stands in front of it.
    QTimer::singleShot(0, &windows.main, [&windows, &started, options] {
        OpenStartupFiles(windows.main, options);
        if (started)
            started(windows);
    });
    return application.exec();
}

} // namespace quillon::ui
