// The picture tests draw text, which needs a GUI application (for its
// fonts) but no display.
#include "OffscreenQt.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    QTemporaryDir runtime;
    quillon::test::PrepareOffscreenQt(runtime);
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
