// The configuration file: a magic first line "構成ファイル", a memo line, then
// one formula per line, each computing one output channel of the converted
// data file.
#pragma once

#include "DataFile.h"
#include "FormulaKind.h"
#include "Messages.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon {

inline constexpr int kMaxFormulas = 2000;

// One output channel. Which fields a kind uses is fixed per kind; the others
// stay zero. Channel numbers are 1-based table numbers (0 = no channel in the
// optional positions); coefficients are single precision, as stored.
struct FormulaRow {
    FormulaKind Kind = FormulaKind::PassThrough;
    char Sign1 = 0, Sign2 = 0, Sign3 = 0, Sign4 = 0;
    char Op1 = 0, Op2 = 0, Op3 = 0;
    std::string FormulaName = {};
    std::string FormulaUnit = {};
    std::string FormulaMemo = {};
    std::int32_t Ch1 = 0, Ch2 = 0, Ch3 = 0, Ch4 = 0;
    float Coef1 = 0, Coef2 = 0, Coef3 = 0, Coef4 = 0, Coef5 = 0, Coef6 = 0, Coef7 = 0;

    bool operator==(const FormulaRow&) const = default;
};

// FormulaCount is the table's size.
using FormulaTable = std::vector<FormulaRow>;

// One row of the formula grid: "%4d" row number, name, unit, formula text.
using FormulaListingRow = std::array<std::string, 4>;

struct ConfigurationResult {
    std::optional<Message> error; // the one message to show; nothing else is valid then
    FormulaTable table;
    std::string memo; // field 0 of line 2 (empty when the file has no line 2)
    std::vector<FormulaListingRow> listing;
};

// Reads a configuration file against the loaded data file's channel table.
// The new table is built aside from an empty one, so a failed load gives only
// the message and the caller keeps what it had.
ConfigurationResult LoadConfiguration(const std::filesystem::path& path, const ChannelTable& channels);

// True when field 0 of the file's first line is "構成ファイル": the file is a
// configuration file rather than a data file. False when it cannot be read.
bool IsConfigurationFile(const std::filesystem::path& path);

// The highest channel number the table uses, for checking it against the
// data file loaded when the conversion runs.
std::int32_t HighestChannel(const FormulaTable& table);

} // namespace quillon
