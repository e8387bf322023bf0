#include "OutputName.h"

#include "FileSystem.h"
#include "TextSlot.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace quillon {

namespace {

using NativeChar = std::filesystem::path::value_type;
using NativeView = std::basic_string_view<NativeChar>;

// The characters after which a new path component begins.
bool IsComponentSeparator(NativeChar c)
{
#ifdef _WIN32
    return c == L'\\' || c == L'/' || c == L':';
#else
    return c == '/';
#endif
}

NativeChar FoldAsciiCase(NativeChar c)
{
    return c >= 'a' && c <= 'z' ? static_cast<NativeChar>(c - 'a' + 'A') : c;
}

// Unit by unit, with only a to z taken as A to Z. A code page 932 name's
// double-byte characters are compared whole and never folded: their second
// byte may be an ASCII letter's (加 is 89 C1, 速 91 AC, but 度 is 93 78 and
// 店 93 58, 'x' and 'X'). Windows names are UTF-16, where every letter is a
// unit of its own.
bool SameTextIgnoringAsciiCase(NativeView a, NativeView b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) {
#ifndef _WIN32
            // The same lead byte on both sides: the pair is compared as it is.
            if (IsCp932LeadByte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
                ++i;
                if (a[i] != b[i])
                    return false;
            }
#endif
            continue;
        }
        if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i]))
            return false;
    }
    return true;
}

std::filesystem::path AbsoluteNormal(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? std::filesystem::path() : absolute.lexically_normal();
}

} // namespace

std::filesystem::path WithDefaultExtension(const std::filesystem::path& chosen)
{
    const NativeView name = chosen.native();
    std::size_t componentStart = name.size();
    while (componentStart > 0 && !IsComponentSeparator(name[componentStart - 1]))
        --componentStart;
    if (name.find(NativeChar('.'), componentStart) != NativeView::npos)
        return chosen;
    std::filesystem::path withExtension = chosen;
    withExtension += ".csv";
    return withExtension;
}

bool NamesSourceFile(const std::filesystem::path& output, const std::filesystem::path& source)
{
    if (SameTextIgnoringAsciiCase(output.native(), source.native()))
        return true;
    // "./x.csv" and "/work/x.csv" are the same text once both are made absolute.
    const std::filesystem::path absoluteOutput = AbsoluteNormal(output);
    const std::filesystem::path absoluteSource = AbsoluteNormal(source);
    if (!absoluteOutput.empty() && !absoluteSource.empty()
        && SameTextIgnoringAsciiCase(absoluteOutput.native(), absoluteSource.native()))
        return true;
    // The same file by identity: a hard link, a symbolic link, a folder
    // reached through a link. Only names that exist can be compared so.
    std::error_code error;
    return std::filesystem::equivalent(output, source, error) && !error;
}

bool OutputNamesSourceFile(const OutputTarget& output, const std::filesystem::path& source)
{
    return output.standardOutput ? filesystem::StandardOutputIsFile(source)
                                 : NamesSourceFile(output.path, source);
}

bool LacksFileName(const std::filesystem::path& chosen)
{
    const NativeView name = chosen.native();
    return name.empty() || IsComponentSeparator(name.back());
}

OutputNameResult ResolveOutputName(const std::filesystem::path& chosen, const std::filesystem::path& source)
{
    OutputNameResult result;
    result.path = WithDefaultExtension(chosen);
    if (NamesSourceFile(result.path, source))
        result.error = messages::SourceOverwrite();
    return result;
}

} // namespace quillon
