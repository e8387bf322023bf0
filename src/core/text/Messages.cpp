/*
 * Builds the Japanese texts shown to the user, most of them as a message holding a text and a
 * title. Nothing here detects a condition or displays anything; callers choose the function and
 * pass the values to be named. Paths go through one display conversion, so that file names come
 * out as UTF-8 like the literals around them. No state is kept between calls.
 */
#include "Messages.h"

#include "Cp932.h"

#include <string>
#include <string_view>

namespace quillon::messages {

namespace {

const char kFileInputTitle[] = "ファイル入力エラー";
const char kFileOutputTitle[] = "ファイル出力エラー";
const char kChannelSelectionTitle[] = "チャンネル選択エラー";
const char kConfigurationDataTitle[] = "構成ファイルデータエラー";
const char kChannelSpecificationTitle[] = "チャンネル指定エラー";
const char kSeriesTitle[] = "一括処理";
const char kFileKindTitle[] = "ファイル形式の確認";

// Messages about a file name the name on a line of its own, so that the user
// sees which file was meant.
Message WithPath(std::string text, const std::filesystem::path& path, const char* title)
{
    return { text + "\n" + DisplayPath(path), title };
}

} // namespace

// Gives a path as UTF-8 for display only. Where undecodable bytes were replaced, the result no
// longer names the file, so it must not be used to open one.
std::string DisplayPath(const std::filesystem::path& path)
{
#ifdef _WIN32
    // u8string yields char8_t, which does not convert to std::string by itself, so the units are
    // copied one by one.
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
#else
    // A name is bytes here: shown as it is when it reads as UTF-8, else
    // decoded as code page 932 like the files' texts.
    const std::string& bytes = path.native();
    // The UTF-8 test has to come first: decoding a UTF-8 name as code page 932 would garble its
    // non-ASCII characters.
    return IsUtf8(bytes) ? bytes : Cp932ToUtf8(bytes);
#endif
}

Message NoFileData()
{
    return { "ファイルデータが読み込まれていません　　　", kFileInputTitle };
}

Message SelectionLimit()
{
    // The limit of 16 is spelled out in this text and again in TooManyChannels, so both must
    // change along with the limit.
    return { "16チャンネル以上の出力チャンネルを選択することはできません", "選択チャンネルオーバー" };
}

Message NoChannelSelected()
{
    return { "出力チャンネルが選択されておりません　　　", kChannelSelectionTitle };
}

Message TooManyChannels()
{
    return { "出力チャンネル数が16以上です　　　", kChannelSelectionTitle };
}

Message SourceOverwrite()
{
    return { "元ファイルを書き換えることはできません　　　", "ファイル名エラー" };
}

Message FormatError(int lineNumber)
{
    // The line number is printed as passed, with no offset added, so the caller must supply it as
    // the user counts lines.
    return { std::to_string(lineNumber)
            + " 行目に許されない記号または数値があります　　　　\n"
              "変換式の書式が正しくありません．　　",
        kConfigurationDataTitle };
}

Message TooManyFormulas()
{
    return { "出力するチャンネル数が多すぎます　　　　", kChannelSpecificationTitle };
}

Message ChannelError()
{
    return { "構成ファイルに指定できないチャンネル番号が設定されています　　　　",
        kChannelSpecificationTitle };
}

Message DataFileOpenFailed(const std::filesystem::path& path)
{
    return WithPath("データファイルを開くことができません　　　", path, kFileInputTitle);
}

Message DataFileEmpty(const std::filesystem::path& path)
{
    return WithPath("データファイルにデータがありません　　　", path, kFileInputTitle);
}

Message ConfigurationOpenFailed(const std::filesystem::path& path)
{
    return WithPath("構成ファイルを開くことができません　　　", path, kFileInputTitle);
}

Message SourceReadFailed(const std::filesystem::path& path)
{
    return WithPath("元ファイルを読み込むことができません　　　", path, kFileInputTitle);
}

Message OutputWriteFailed(const std::filesystem::path& path)
{
    return WithPath("出力ファイルに書き込むことができません　　　", path, kFileOutputTitle);
}

Message OutputInUse(const std::filesystem::path& path)
{
    return WithPath("出力ファイルは他のプログラムで使用中です　　　", path, kFileOutputTitle);
}

Message SourceChanged(const std::filesystem::path& path)
{
    return WithPath("元ファイルが読み込み中に変更されました　　　", path, kFileInputTitle);
}

// The view refers to a string literal, so it stays valid for the whole run and getting it
// allocates nothing. OutOfMemory, by contrast, has to build strings.
std::string_view OutOfMemoryText()
{
    return "メモリが不足しています　　　";
}

Message OutOfMemory()
{
    return { std::string(OutOfMemoryText()), "メモリ不足エラー" };
}

Message NoFormulas()
{
    return { "構成ファイルに変換式が設定されていません　　　", kChannelSpecificationTitle };
}

Message WebLinkFailed()
{
    return { "インターネットエクスプローラの起動に失敗しました　　　　", "readme.htm呼び出しエラー" };
}

Message NotDataFile()
{
    return { "データファイルではない可能性があります", kFileKindTitle };
}

Message Utf8File()
{
    return { "UTF-8 で保存されたファイルのようです。コード ページ 932 (Shift-JIS) で保存してください",
        kFileKindTitle };
}

// Extends the message of the overload without an argument, so text and title are kept in one place
// and the address follows on its own line.
Message WebLinkFailed(const std::string& address)
{
    Message message = WebLinkFailed();
    message.text += "\n" + address;
    return message;
}

Message SeriesNoFiles()
{
    return { "変換するデータファイルを選んでください", kSeriesTitle };
}

Message SeriesNoFolder(const std::filesystem::path& folder)
{
    return WithPath("出力先のフォルダがありません", folder, kSeriesTitle);
}

Message SeriesPatternField()
{
    // The names in braces are literal text for the user to read; nothing is substituted here.
    return { "ファイル名に使えるのは {stem}（拡張子なしの名前）、{name}（元の名前）、{n}（番号）です",
        kSeriesTitle };
}

Message SeriesNoFileName()
{
    return { "出力ファイル名には、フォルダやドライブを含まない1つのファイル名を指定してください",
        kSeriesTitle };
}

// Both sources are listed in the order passed, followed by the output they share behind an arrow.
Message SeriesCollision(const std::filesystem::path& first, const std::filesystem::path& second,
    const std::filesystem::path& output)
{
    return { "2つのファイルの出力先が同じになります\n" + DisplayPath(first) + "\n" + DisplayPath(second)
            + "\n→ " + DisplayPath(output),
        kSeriesTitle };
}

Message SeriesOutputIsSource(const std::filesystem::path& source, const std::filesystem::path& output)
{
    return { "出力ファイルが元ファイルを書き換えます\n" + DisplayPath(source) + "\n→ " + DisplayPath(output),
        kSeriesTitle };
}

// The number is taken as text and quoted unchanged, so a caller can also pass something that is
// not a valid number. ChannelsByNumber uses only the text of this message, without its title.
Message ChannelMissing(std::string_view number, int channelCount)
{
    return { "チャンネル " + std::string(number) + " がありません（このファイルは 1～"
            + std::to_string(channelCount) + "）",
        kChannelSpecificationTitle };
}

// The text says that the entry has been dropped from the recent files, but this function only
// words it; the caller must do the removal.
Message RecentFileMissing(const std::filesystem::path& path)
{
    return WithPath(
        "ファイルが見つかりません。最近使ったファイルから外しました　　　", path, kFileInputTitle);
}

std::string SavedSummary(const std::filesystem::path& path, long long dataLines, int channels)
{
    // Only the file name is shown, without its folder, which keeps the summary to one line.
    return "保存しました：" + DisplayPath(path.filename()) + "（データ " + std::to_string(dataLines) + " 行、"
        + std::to_string(channels) + " チャンネル）";
}

// Joins up to two counts into one sentence. With 3 and 2, both parts appear, linked by "と"; with
// one count at zero, only the other part appears; with both at zero the result is empty, meaning
// there is nothing to report.
std::string UndrawnPoints(std::size_t beyondRange, std::size_t notANumber)
{
    std::string text;
    if (beyondRange > 0)
        text = "単精度の範囲（±3.4e+38）を超える値の " + std::to_string(beyondRange) + " 点";
    // The std::string is needed because the conditional yields a plain pointer, and two pointers
    // cannot be added.
    if (notANumber > 0)
        text += (text.empty() ? "" : "と") + std::string("数値でない値の ") + std::to_string(notANumber)
            + " 点";
    // The shared ending is added only when a part was written, so it never stands alone.
    if (!text.empty())
        text += "は描いていません";
    return text;
}

} // namespace quillon::messages
