// quillon: the window program. Its windows ask for files, show messages and
// open links through the platform's own dialogs and desktop.
#include "Startup.h"

int main(int argc, char* argv[])
{
    return quillon::ui::RunWindowProgram(argc, argv, quillon::ui::ProgramSeam());
}
