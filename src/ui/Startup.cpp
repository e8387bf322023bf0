#include "Startup.h"

#include "MainWindow.h"
#include "WindowLook.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

namespace quillon::ui {

void SetUpApplication(QApplication& application)
{
    look::SetUpResources();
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
        } else if (!optionsEnded && argument == QLatin1String("--screenshot") && i + 1 < arguments.size()) {
            options.screenshot = arguments[++i];
        } else if (!optionsEnded && argument == QLatin1String("--scene") && i + 1 < arguments.size()) {
            options.scene = arguments[++i];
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

} // namespace quillon::ui
