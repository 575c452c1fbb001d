// The comparison filter and the writer of one preset table block.

#include "sounddesign/PresetSection.h"

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
/** A row that says nothing: no set cell, or every preset has it with the same text. */
bool IsUnchanged(const PresetRow& row, std::size_t presets)
{
    bool anySet = false;
    for (const PresetCell& cell : row)
        anySet = anySet || cell.has_value();
    if (!anySet)
        return true;
    if (row.size() != presets)
        return false;
    for (const PresetCell& cell : row)
        if (!cell || *cell != *row.front())
            return false;
    return true;
}

bool IsIncomplete(const PresetRow& row, std::size_t presets)
{
    if (row.size() < presets)
        return true;
    for (const PresetCell& cell : row)
        if (!cell)
            return true;
    return false;
}

template <class Key>
void RemoveUnchanged(std::map<Key, PresetRow>& rows, std::size_t presets)
{
    for (auto row = rows.begin(); row != rows.end();)
        row = IsUnchanged(row->second, presets) ? rows.erase(row) : std::next(row);
}

void MoveIncomplete(std::map<DisplayKey, PresetRow>& from, std::map<DisplayKey, PresetRow>& to, std::size_t presets)
{
    for (auto row = from.begin(); row != from.end();)
    {
        if (!IsIncomplete(row->second, presets))
        {
            ++row;
            continue;
        }
        to[row->first] = row->second;
        row = from.erase(row);
    }
}

const std::string& KeyText(const std::string& key)
{
    return key;
}

const std::string& KeyText(const DisplayKey& key)
{
    return key.first;
}

template <class Key>
void WriteGroup(std::ostream& out, const std::string& title, const std::map<Key, PresetRow>& rows)
{
    out << "\n" << title << "\n";
    for (const auto& [key, row] : rows)
    {
        out << KeyText(key) << ",";
        for (std::size_t i = 0; i < row.size(); ++i)
            out << (i == 0 ? "" : ",") << QuoteCell(row[i]);
        out << "\n";
    }
}
} // namespace

std::string QuoteCell(const PresetCell& cell)
{
    if (!cell)
        return {};
    std::string quoted = "\"";
    for (const char c : *cell)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

void RemoveUnchangedRows(PresetSection& section, std::size_t presets, bool twoPresets)
{
    RemoveUnchanged(section.info, presets);
    RemoveUnchanged(section.metadata, presets);
    RemoveUnchanged(section.parameters, presets);
    RemoveUnchanged(section.dataParameters, presets);
    if (!twoPresets)
        return;
    MoveIncomplete(section.parameters, section.addedParameters, presets);
    MoveIncomplete(section.dataParameters, section.addedDataParameters, presets);
}

void WritePresetSection(std::ostream& out, const PresetSection& section, const std::string& title, bool twoPresets)
{
    out << title << ",";
    for (std::size_t i = 0; i < section.names.size(); ++i)
        out << (i == 0 ? "" : ",") << QuoteCell(section.names[i]);
    out << "\n";
    WriteGroup(out, "Info", section.info);
    WriteGroup(out, "Metadata", section.metadata);
    WriteGroup(out, twoPresets ? "Modified Parameters" : "Parameters", section.parameters);
    if (twoPresets)
        WriteGroup(out, "Added Parameters", section.addedParameters);
    WriteGroup(out, twoPresets ? "Modified Data Parameters" : "Data Parameters", section.dataParameters);
    if (twoPresets)
        WriteGroup(out, "Added Data Parameters", section.addedDataParameters);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
