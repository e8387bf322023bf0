// Who made Quillon and where users reach us. The about window and the header
// of the usage text (resources/howto.txt) show these; keep the text's header
// lines in step with them (a test compares the two).
#pragma once

namespace quillon::ui::settings {

inline constexpr const char* kProgramTitle = "Quillon Ver3.7";
inline constexpr const char* kReleaseDate = "2010/08/30";
inline constexpr const char* kAuthorName = "Quillon 開発チーム";
inline constexpr const char* kAuthorOrganisation = "Quillon プロジェクト";

// The web site's address as the about window shows it; the link opens this
// address followed by kWebStartPage.
inline constexpr const char* kWebAddress = "https://quillon.example.org/";
inline constexpr const char* kWebStartPage = "index.htm";

inline constexpr const char* kMailAddress = "support@quillon.example.org";
// The subject of a new mail started from the about window.
inline constexpr const char* kMailSubject = "Quillonについて";

} // namespace quillon::ui::settings
