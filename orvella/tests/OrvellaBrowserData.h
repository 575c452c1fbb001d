#pragma once
// What the browser's editor tests read beside the editor's picture: the
// browser's database of a run (through the sqlite3 tool), the factory bank's
// sources and the parameters' display names of the installed contents.

#include "OrvellaEditorRuns.h"

#include "../../basictools/tests/ExternalTool.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace editorpages
{
/** The browser list's place in the editor and its rows' height. */
constexpr int kListX = 326, kListY = kPageTop + 84, kRowH = 20;

/** A pixel's brightness. */
inline int Brightness(uint32_t c)
{
    return (static_cast<int>((c >> 16) & 0xFF) * 3 + static_cast<int>((c >> 8) & 0xFF) * 6 +
            static_cast<int>(c & 0xFF)) /
           10;
}

inline std::string Sqlite(const std::string& database, const std::string& sql)
{
    std::string out =
        testsupport::RunCapturingOutput("sqlite3 -batch " + ShellQuote(database) + " " + ShellQuote(sql) + " 2>&1").out;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

/** The browser's database of a run's home. */
inline std::string Database(const std::string& run)
{
    return testsupport::ScratchRoot() + "/" + run + "-home/home/data/Quilvane/preset/db.db3";
}

/** The presets of the type "Bass" (the query's tail). */
inline const std::string kBassPresets =
    " FROM Preset_Id p JOIN Types_V2 t ON p.type_v2 = t.key_id WHERE t.name = 'Bass'";

/** The name of the bass preset in a row of the bass presets in name order. */
inline std::string BassPreset(const std::string& run, int row)
{
    return Sqlite(Database(run), "SELECT p.name" + kBassPresets + " ORDER BY p.name COLLATE NOCASE LIMIT 1 OFFSET " +
                                     std::to_string(row));
}

/** The types panel's first type ("Bass": the types come in the taxonomy's
    order): a point of its item above the subtypes' grid in its lower half. */
inline Rect FirstTypeItem()
{
    const Rect grid = Gui().ByTitle("Grid Types Filter")->rect;
    return {grid.x + 400, grid.y + 6, 200, 24};
}

/** The subtypes' grid of the types panel's first type, where the types grid
    places it: from the item's title, in the item's lower half. */
inline Rect FirstTypeSubtypes()
{
    const Rect grid = Gui().ByTitle("Grid Types Filter")->rect;
    return {grid.x + 10, grid.y + 41, 750, 46};
}

/** The clicks that open the types panel, choose its first type ("Bass") and
    close the panel again: the list then shows the type's presets. */
inline std::string ChooseTheFirstType()
{
    const std::string button = Click(Gui().ByTitle("Types Filter Button")->rect);
    return button + " --drag 5,630,5,630" + Click(FirstTypeItem()) + button;
}

/** The value lines ("name = value") of a preset's source in the factory bank. */
inline std::map<std::string, double> BankValues(const std::string& name)
{
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ORVELLA_SOURCE_DIR "/tools/presetbank/bank"))
    {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path());
        std::string line;
        std::getline(in, line);
        if (line != "name: " + name)
            continue;
        std::map<std::string, double> values;
        bool inValues = false;
        while (std::getline(in, line))
        {
            if (line == "values:")
                inValues = true;
            else if (inValues && line.find(" = ") != std::string::npos)
                values[line.substr(0, line.find(" = "))] = std::stod(line.substr(line.find(" = ") + 3));
        }
        return values;
    }
    return {};
}

/** Each host parameter's display name, by its contents name. */
inline std::map<std::string, std::string> DisplayNames()
{
    std::string text = testsupport::ReadFileBytes(kResources + "/Orvella.xml");
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    std::map<std::string, std::string> names;
    for (auto* param = document.first_node("rootnode")->first_node("vst")->first_node("param"); param != nullptr;
         param = param->next_sibling("param"))
        if (const auto* display = param->first_attribute("display_name"))
            names[param->first_attribute("name")->value()] = display->value();
    return names;
}

/** Pixels of a box (less its two-pixel rim) much brighter than its darkest one: drawn text. */
inline int TextPixelsIn(const Png& png, const Rect& box)
{
    int ground = 255;
    for (int y = box.y + 2; y < box.y + box.h - 2; ++y)
        for (int x = box.x + 2; x < box.x + box.w - 2; ++x)
            ground = std::min(ground, Brightness(png.At(x, y)));
    int count = 0;
    for (int y = box.y + 2; y < box.y + box.h - 2; ++y)
        for (int x = box.x + 2; x < box.x + box.w - 2; ++x)
            count += Brightness(png.At(x, y)) > ground + 80 ? 1 : 0;
    return count;
}

/** How many of a preset's bank values the host's parameters hold at the run's end: all of
    them, else 0 (-1 for a preset the bank does not hold). */
inline int MatchingValues(const std::string& out, const std::string& preset)
{
    const std::map<std::string, double> values = BankValues(preset);
    const std::map<std::string, std::string> display = DisplayNames();
    std::map<std::string, double> host;
    for (const HostFields& param : HostRecords(out, "param"))
        host[param.at("name")] = std::stod(param.at("value"));
    int matching = 0;
    for (const auto& [param, value] : values)
    {
        const auto shown = display.find(param);
        if (shown != display.end() && host.count(shown->second) == 1 && std::abs(host[shown->second] - value) < 1e-4)
            ++matching;
    }
    return values.empty() ? -1 : matching == static_cast<int>(values.size()) ? matching : 0;
}
} // namespace editorpages
