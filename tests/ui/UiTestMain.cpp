// The window tests run inside one QApplication set up as the program's own.
#include "Startup.h"

#include "OffscreenQt.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QTemporaryDir runtime;
    quillon::test::PrepareOffscreenQt(runtime);
    // What the window remembers (folders, recent files) goes to a private
    // folder, never to the user's own settings.
    QTemporaryDir settings;
    if (!settings.isValid())
        return 1;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
    QApplication application(argc, argv);
    quillon::ui::SetUpApplication(application);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
