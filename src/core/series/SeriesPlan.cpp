#include "SeriesPlan.h"

#include "OutputName.h"
#include "TextSlot.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <system_error>

namespace quillon {

namespace {

namespace fs = std::filesystem;
using NativeString = fs::path::string_type;

bool HasCsvExtension(const fs::path& name)
{
    const NativeString extension = name.extension().native();
    if (extension.size() != 4 || extension[0] != '.')
        return false;
    const char wanted[] = "csv";
    for (std::size_t i = 0; i < 3; ++i) {
        const auto c = extension[i + 1];
        if (c != wanted[i] && c != wanted[i] - 'a' + 'A')
            return false;
    }
    return true;
}

// The .csv files of a folder in name order, or false when it cannot be read.
bool AppendFolderFiles(const fs::path& folder, std::vector<fs::path>& sources)
{
    std::vector<fs::path> names;
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
        std::error_code typeError;
        if (HasCsvExtension(entry->path().filename()) && entry->is_regular_file(typeError))
            names.push_back(entry->path().filename());
    }
    if (error)
        return false;
    std::sort(names.begin(), names.end());
    for (const fs::path& name : names)
        sources.push_back(folder / name);
    return true;
}

// The text by which outputs are compared: absolute, normal, ASCII letters
// folded, the second byte of a code page 932 character left as it is (as
// NamesSourceFile compares names).
NativeString ComparisonKey(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    NativeString key = (error ? path : absolute.lexically_normal()).native();
    for (std::size_t i = 0; i < key.size(); ++i) {
#ifndef _WIN32
        if (IsCp932LeadByte(static_cast<unsigned char>(key[i])) && i + 1 < key.size()) {
            ++i;
            continue;
        }
#endif
        if (key[i] >= 'a' && key[i] <= 'z')
            key[i] = static_cast<fs::path::value_type>(key[i] - 'a' + 'A');
    }
    return key;
}

NativeString Digits(std::size_t number)
{
    const std::string text = std::to_string(number);
    return NativeString(text.begin(), text.end());
}

// The pattern with its fields filled in for one source; false on a field it
// does not know.
bool FillPattern(
    const NativeString& pattern, const fs::path& source, std::size_t position, NativeString& name)
{
    static const NativeString stem = fs::path("{stem}").native();
    static const NativeString whole = fs::path("{name}").native();
    static const NativeString number = fs::path("{n}").native();
    name.clear();
    for (std::size_t i = 0; i < pattern.size();) {
        if (pattern[i] != '{') {
            name += pattern[i++];
            continue;
        }
        if (pattern.compare(i, stem.size(), stem) == 0) {
            name += source.stem().native();
            i += stem.size();
        } else if (pattern.compare(i, whole.size(), whole) == 0) {
            name += source.filename().native();
            i += whole.size();
        } else if (pattern.compare(i, number.size(), number) == 0) {
            name += Digits(position);
            i += number.size();
        } else {
            return false;
        }
    }
    return true;
}

// Whether the filled pattern is one file name of the output folder: not
// empty, no folder separator, not "." or "..", and on Windows no colon
// (which would make a drive of "C:x" and a stream of "x:y").
bool IsPlainFileName(const NativeString& name)
{
#ifdef _WIN32
    static const NativeString notInAName = L"/\\:";
#else
    static const NativeString notInAName = "/";
#endif
    static const NativeString dot = fs::path(".").native();
    static const NativeString dotDot = fs::path("..").native();
    return !name.empty() && name.find_first_of(notInAName) == NativeString::npos && name != dot
        && name != dotDot;
}

} // namespace

std::string_view DefaultSeriesPattern(SeriesKind kind)
{
    switch (kind) {
    case SeriesKind::Extraction:
        return "{stem}_ch.csv";
    case SeriesKind::Conversion:
        return "{stem}_conv.csv";
    case SeriesKind::Loops:
        return "{stem}_loops.csv";
    }
    return {};
}

SeriesSources ExpandSeriesSources(const std::vector<fs::path>& arguments)
{
    SeriesSources result;
    for (const fs::path& argument : arguments) {
        std::error_code error;
        if (!fs::is_directory(argument, error)) {
            result.sources.push_back(argument);
            continue;
        }
        if (!AppendFolderFiles(argument, result.sources)) {
            result.unreadable = argument;
            return result;
        }
    }
    return result;
}

SeriesSources ReadSeriesList(const fs::path& list)
{
    SeriesSources result;
    std::ifstream in(list, std::ios::binary);
    if (!in) {
        result.unreadable = list;
        return result;
    }
    std::vector<fs::path> names;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
#ifdef _WIN32
        names.emplace_back(std::u8string(line.begin(), line.end()));
#else
        names.emplace_back(line);
#endif
    }
    if (in.bad()) {
        result.unreadable = list;
        return result;
    }
    return ExpandSeriesSources(names);
}

SeriesPlan PlanSeries(const std::vector<fs::path>& sources, const fs::path& folder, const fs::path& pattern)
{
    SeriesPlan plan;
    std::map<NativeString, std::size_t> outputs; // comparison key to the first source giving it
    std::map<NativeString, std::size_t> sourceKeys;
    for (std::size_t i = 0; i < sources.size(); ++i)
        sourceKeys.emplace(ComparisonKey(sources[i]), i);

    NativeString name;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!FillPattern(pattern.native(), sources[i], i + 1, name)) {
            plan.problem = SeriesPlanProblem::UnknownField;
            return plan;
        }
        if (!IsPlainFileName(name)) {
            plan.problem = SeriesPlanProblem::NoFileName;
            plan.first = sources[i];
            plan.output = name;
            return plan;
        }
        SeriesItem item { sources[i], WithDefaultExtension(folder / name), std::nullopt };
        const NativeString key = ComparisonKey(item.output);
        const auto [earlier, isNew] = outputs.emplace(key, i);
        if (!isNew) {
            plan.problem = SeriesPlanProblem::Collision;
            plan.first = sources[earlier->second];
            plan.second = sources[i];
            plan.output = item.output;
            return plan;
        }
        // Only an output that exists can be another source's file by
        // identity (a link); the rest are told apart by their text.
        std::error_code error;
        bool namesSource = sourceKeys.count(key) > 0;
        if (!namesSource && fs::exists(item.output, error)) {
            namesSource = std::any_of(sources.begin(), sources.end(),
                [&](const fs::path& source) { return NamesSourceFile(item.output, source); });
        }
        if (namesSource)
            item.refusal = messages::SourceOverwrite();
        plan.items.push_back(std::move(item));
    }
    return plan;
}

} // namespace quillon
