#include "Wildcards.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <system_error>

namespace quillon::cli {

namespace {

using NativeChar = std::filesystem::path::value_type;
using NativeView = std::basic_string_view<NativeChar>;

NativeChar Folded(NativeChar c, bool ignoreCase)
{
    // Folds ASCII capitals only; other letters must match exactly even when case is ignored.
    return ignoreCase && c >= 'A' && c <= 'Z' ? static_cast<NativeChar>(c - 'A' + 'a') : c;
}

bool HasWildcard(NativeView text)
{
    return text.find_first_of(NativeView(std::filesystem::path("*?").native())) != NativeView::npos;
}

Argument ArgumentFor(std::filesystem::path path)
{
    const std::u8string utf8 = path.u8string();
    return { std::string(utf8.begin(), utf8.end()), std::move(path) };
}

} // namespace

bool MatchesWildcard(const std::filesystem::path& name, const std::filesystem::path& pattern, bool ignoreCase)
{
    const NativeView text = name.native();
    const NativeView wild = pattern.native();
    // Greedy matching with one point to go back to: the last * seen.
    std::size_t t = 0, w = 0, starAt = NativeView::npos, resumeAt = 0;
    while (t < text.size()) {
        if (w < wild.size() && wild[w] == '*') {
            starAt = w++;
            resumeAt = t;
        } else if (w < wild.size()
            && (wild[w] == '?' || Folded(wild[w], ignoreCase) == Folded(text[t], ignoreCase))) {
            ++w;
            ++t;
        } else if (starAt != NativeView::npos) {
            // The last * takes one more character and matching restarts behind it. With "a*bc" and
            // "abbc", the c fails against the second b, so the * takes the first b and "bc" then
            // fits.
            w = starAt + 1;
            t = ++resumeAt;
        } else {
            return false;
        }
    }
    // The name is used up: remaining stars may stand for nothing, so "a*" matches "a", but "a*b"
    // does not.
    while (w < wild.size() && wild[w] == '*')
        ++w;
    return w == wild.size();
}

std::vector<Argument> ExpandWildcards(const std::vector<Argument>& arguments, bool ignoreCase)
{
    std::vector<Argument> expanded;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const Argument& argument = arguments[i];
        const std::filesystem::path pattern = argument.path.filename();
        if (i == 0 || !HasWildcard(pattern.native()) || HasWildcard(argument.path.parent_path().native())) {
            expanded.push_back(argument);
            continue;
        }
        const std::filesystem::path folder = argument.path.parent_path();
        std::vector<std::filesystem::path> names;
        std::error_code error;
        // The error_code forms do not throw: a folder that cannot be opened yields no names, and a
        // failure midway ends the loop with the names found so far.
        for (std::filesystem::directory_iterator entry(folder.empty() ? "." : folder, error), end;
             !error && entry != end; entry.increment(error)) {
            const std::filesystem::path name = entry->path().filename();
            if (MatchesWildcard(name, pattern, ignoreCase))
                names.push_back(name);
        }
        if (names.empty()) {
            expanded.push_back(argument);
            continue;
        }
        // Directory iteration has no specified order; sorting makes the expansion repeatable.
        std::sort(names.begin(), names.end());
        for (const std::filesystem::path& name : names)
            expanded.push_back(ArgumentFor(folder.empty() ? name : folder / name));
    }
    return expanded;
}

} // namespace quillon::cli
