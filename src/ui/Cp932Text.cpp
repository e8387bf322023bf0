#include "Cp932Text.h"

#include <QStringDecoder>

namespace quillon::ui {

QString FromCp932(std::string_view bytes)
{
    // The strict JIS tables behind "Shift_JIS" differ at 5C and refuse the
    // NEC and IBM extensions (①, ㈱, 髙), which the files use.
    QStringDecoder decoder("windows-31j", QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (decoder.hasError())
        text.replace(QChar(0x1A), QChar(QChar::ReplacementCharacter));
    return text;
}

} // namespace quillon::ui
