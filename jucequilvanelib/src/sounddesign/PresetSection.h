#pragma once
// One block of the preset CSV tables: presets side by side, one column per
// preset and one row per identity field, metadata entry, parameter and data
// parameter. A cell is unset (written as nothing) or a text (written quoted).

#include <cstddef>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
using PresetCell = std::optional<std::string>;
/** One cell per preset position; only as long as the last position set. */
using PresetRow = std::vector<PresetCell>;
/** Parameters are kept apart by their stored name; only the display name is written. */
using DisplayKey = std::pair<std::string, std::string>;

struct PresetSection
{
    std::vector<std::string> names;
    std::map<std::string, PresetRow> info;
    std::map<std::string, PresetRow> metadata;
    std::map<DisplayKey, PresetRow> parameters;
    std::map<DisplayKey, PresetRow> dataParameters;
    std::map<DisplayKey, PresetRow> addedParameters;
    std::map<DisplayKey, PresetRow> addedDataParameters;

    /** Finds or creates the row and sets its cell at the position: the row is then exactly
        position + 1 cells long (new cells unset). */
    template <class Key>
    static void SetCell(std::size_t position, std::map<Key, PresetRow>& rows, const Key& key, const std::string& value)
    {
        PresetRow& row = rows[key];
        row.resize(position + 1);
        row[position] = value;
    }
};

/** Nothing for an unset cell; else the text between double quotes, each quote doubled. */
std::string QuoteCell(const PresetCell& cell);

/** Keeps only the rows in which the `presets` columns differ; with `twoPresets`, the
    parameter rows one of the two presets lacks move to the "Added" groups. */
void RemoveUnchangedRows(PresetSection& section, std::size_t presets, bool twoPresets);

/** Writes the block: its title line with the quoted names, then each titled group. */
void WritePresetSection(std::ostream& out, const PresetSection& section, const std::string& title, bool twoPresets);
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
