// For the test programs that run Qt without a display: the window tests and
// the picture tests.
#pragma once

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

namespace quillon::test {

// Draws offscreen unless the environment chooses a platform, and gives Qt a
// private runtime folder where none is set, which keeps it quiet. `runtime`
// must live as long as the application.
inline void PrepareOffscreenQt(QTemporaryDir& runtime)
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace quillon::test
