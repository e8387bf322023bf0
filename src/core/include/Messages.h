// Every message the user can meet, text and title, kept in one place so that
// the window and the command line say the same words. Texts are UTF-8; the
// ideographic spaces (U+3000) at their ends belong to them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillon {

struct Message {
    std::string text;
    std::string title;

    bool operator==(const Message&) const = default;
};

namespace messages {

// Channel selection.
Message NoFileData(); // a grid click before any data file is loaded
Message SelectionLimit(); // a click that would mark a 17th channel

// Selected-channel export.
Message NoChannelSelected();
Message TooManyChannels(); // more than 16 marked (only set-all can do that)

// Both exports: the chosen name is the loaded data file itself.
Message SourceOverwrite();

// Configuration file.
Message FormatError(int lineNumber); // line 1 for the magic line, r + 3 for formula row r
Message TooManyFormulas(); // a 2001st formula line
Message ChannelError(); // a channel number the data file does not have

// Our own additions, in the same style: files that cannot be read or written.
Message DataFileOpenFailed(const std::filesystem::path& path);
Message DataFileEmpty(const std::filesystem::path& path);
Message ConfigurationOpenFailed(const std::filesystem::path& path);
Message SourceReadFailed(const std::filesystem::path& path);
Message OutputWriteFailed(const std::filesystem::path& path);
// An existing output that another program holds open (Windows: a spreadsheet
// program keeps the CSV files it shows open), so it cannot be replaced.
Message OutputInUse(const std::filesystem::path& path);
Message NoFormulas(); // a conversion with a table of zero formulas
Message SourceChanged(const std::filesystem::path& path); // cut, grown or replaced during an export
Message OutOfMemory(); // a shortage of memory anywhere in a command
// Its text, for a program that has no memory to make a Message with.
std::string_view OutOfMemoryText();

// About window.
Message WebLinkFailed();

// A file whose bytes show it is not what the user thinks it is; it is
// still read as the format says, the warning comes after.
Message NotDataFile(); // NUL bytes or no code page 932 text
Message Utf8File(); // saved as UTF-8

// The web link that could not be opened, naming its address.
Message WebLinkFailed(const std::string& address);

// A file of the recent-files menu that is no longer there.
Message RecentFileMissing(const std::filesystem::path& path);

// A series of files (the window's batch dialog), refused before it starts.
Message SeriesNoFiles(); // no data file chosen
Message SeriesNoFolder(const std::filesystem::path& folder); // the output folder is missing
Message SeriesPatternField(); // a { that starts none of {stem}, {name}, {n}
Message SeriesNoFileName(); // a name pattern that is not one plain file name in the output folder
// Two sources that would be written to the same output.
Message SeriesCollision(const std::filesystem::path& first, const std::filesystem::path& second,
    const std::filesystem::path& output);
// An output that would be written over one of the series' sources.
Message SeriesOutputIsSource(const std::filesystem::path& source, const std::filesystem::path& output);
// A channel asked for by its table number `number` (as the user wrote it)
// that a data file of `channelCount` data columns lacks: the refusal of an
// extraction, from the window's series as from the command line.
Message ChannelMissing(std::string_view number, int channelCount);

// What a save wrote, shown briefly in the window's status line: the file's
// name, its data lines and its channels.
std::string SavedSummary(const std::filesystem::path& path, long long dataLines, int channels);

// The points a plot leaves out, said under the plot and by quillon-cli
// plot: those beyond the single-precision range of its arrays and those
// that are no number. Empty when there are none.
std::string UndrawnPoints(std::size_t beyondRange, std::size_t notANumber);

// A path as the user reads it in a message (UTF-8): a name that is not
// UTF-8 is decoded from code page 932.
std::string DisplayPath(const std::filesystem::path& path);

} // namespace messages
} // namespace quillon
