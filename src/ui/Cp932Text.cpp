#include "Cp932Text.h"

#include "Cp932.h"

namespace quillon::ui {

QString FromCp932(std::string_view bytes)
{
    // The core's table rather than Qt's "windows-31j" decoder: ICU's table
    // behind the latter trades the control codes 1A, 1C and 7F among
    // themselves and drops a lead byte at the end of a text.
    const std::string utf8 = Cp932ToUtf8(bytes);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

} // namespace quillon::ui
