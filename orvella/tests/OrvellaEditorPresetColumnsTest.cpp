// The presets in columns under the header's preset name, over the installed
// factory bank: a click on the name opens them on the page the musician is on
// (all presets, then the sound types; the playing preset marked), and a
// preset chosen with the mouse or the keys loads and closes them, the page
// staying where it was; the choice's four texts come out of the columns in
// their order (read from the product's log).

#include "OrvellaBrowserData.h"

#include "../../basictools/tests/ExternalTool.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace editorpages;

namespace
{
/** Row `row` of a column of the presets in columns. */
Rect ColumnRow(const std::string& column, int row)
{
    const Rect list = Gui().ByTitle(column)->rect;
    const int rowH = Gui().ByTitle("Preset Column Item")->rect.h;
    return {list.x + 4, list.y + row * rowH + 2, list.w - 8, rowH - 4};
}

std::string OpenColumns()
{
    return Click(Gui().ByTitle("Toolbar_Preset_Preset")->rect) + " --wait 1";
}

/** The Layer A page, chosen by its tab. */
std::string LayerAPage()
{
    return Click(Gui().ByTitle("Main Tab 3")->rect) + " --wait 0.5";
}

/** The Bass group (the first type after "All"). */
std::string BassGroup()
{
    return Click(ColumnRow("Preset Groups", 1)) + " --wait 0.5";
}

class OrvellaEditorPresetColumns : public OrvellaEditorPages
{
protected:
    /** The bank presets whose values the host's parameters hold at the run's end. */
    static std::vector<std::string> PlayingPresets(const Run& run)
    {
        std::vector<std::string> playing;
        std::istringstream names(Sqlite(Database(run.name), "SELECT name FROM Preset_Id ORDER BY name"));
        for (std::string name; std::getline(names, name);)
            if (MatchingValues(run.run.result.out, name) > 0)
                playing.push_back(name);
        return playing;
    }
    /** Whether a row is drawn in the chosen rows' colour. */
    static bool RowMarked(const Run& run, const std::string& column, int row)
    {
        const Rect r = ColumnRow(column, row);
        return run.png.width == kEditorWidth &&
               testsupport::Hex(run.png.At(r.x + r.w - 6, r.y + r.h / 2)) == testsupport::Hex(kTabOn);
    }

    /** Whether the page of this tab (1 Mix, 3 Layer A) is the one shown. */
    static bool PageShows(const Run& run, int tab)
    {
        const Rect r = Gui().ByTitle("Main Tab " + std::to_string(tab))->rect;
        return run.png.width == kEditorWidth &&
               testsupport::Hex(run.png.At(r.x + 6, r.y + r.h / 2)) == testsupport::Hex(kTabOn);
    }
    static bool MixPageShows(const Run& run) { return PageShows(run, 1); }
};
} // namespace

TEST_F(OrvellaEditorPresetColumns, TheNameOpensAllPresetsAndTheTypesWithThePlayingPresetMarked)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    // On the Layer A page: the columns open over the page the musician is on.
    const Run open = EditorTaking("orvella-editor-columns-open", LayerAPage() + OpenColumns(),
                                  [](const Run& run) { return RowMarked(run, "Preset Groups", 0); });
    ASSERT_TRUE(Succeeded(open.run)) << open.run.errors;
    // "All" is the chosen group; the types follow it in name order.
    EXPECT_TRUE(RowMarked(open, "Preset Groups", 0));
    EXPECT_FALSE(RowMarked(open, "Preset Groups", 1));
    const int types =
        std::stoi(Sqlite(Database(open.name), "SELECT COUNT(DISTINCT type_v2) FROM Preset_Id WHERE type_v2 > 0"));
    ASSERT_GT(types, 3);
    for (int row = 1; row <= types; ++row)
        EXPECT_GT(TextPixelsIn(open.png, ColumnRow("Preset Groups", row)), 10) << "type row " << row;
    EXPECT_LT(TextPixelsIn(open.png, ColumnRow("Preset Groups", types + 1)), 5);
    // One preset of "All" is marked: the one playing, whose name the toolbar shows.
    const int presets = std::stoi(Sqlite(Database(open.name), "SELECT COUNT(*) FROM Preset_Id"));
    const Rect names = Gui().ByTitle("Preset Names")->rect;
    const int shown = std::min(presets, names.h / Gui().ByTitle("Preset Column Item")->rect.h);
    int marked = 0;
    for (int row = 0; row < shown; ++row)
        marked += RowMarked(open, "Preset Names", row) ? 1 : 0;
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(PageShows(open, 3));
}

TEST_F(OrvellaEditorPresetColumns, APresetChosenWithTheMouseOrTheKeysLoadsAndTheColumnsClose)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    // The mouse: the Bass group, then its second preset.
    const std::string clicked = OpenColumns() + BassGroup() + Click(ColumnRow("Preset Names", 1)) + " --wait 1.5";
    const Run mouse = EditorTaking("orvella-editor-columns-mouse", clicked, [](const Run& run) {
        return MatchingValues(run.run.result.out, BassPreset(run.name, 1)) > 0;
    });
    ASSERT_TRUE(Succeeded(mouse.run)) << mouse.run.errors;
    EXPECT_GT(MatchingValues(mouse.run.result.out, BassPreset(mouse.name, 1)), 0) << BassPreset(mouse.name, 1);
    EXPECT_FALSE(RowMarked(mouse, "Preset Groups", 1)) << "the columns closed";
    EXPECT_TRUE(MixPageShows(mouse));

    // The keys: the Bass group, Right into its presets, Return on the first.
    const std::string keyed = OpenColumns() + BassGroup() + " --key Right --wait 0.3 --key Return --wait 1.5";
    const Run keys = EditorTaking("orvella-editor-columns-keys", keyed, [](const Run& run) {
        return MatchingValues(run.run.result.out, BassPreset(run.name, 0)) > 0;
    });
    ASSERT_TRUE(Succeeded(keys.run)) << keys.run.errors;
    EXPECT_GT(MatchingValues(keys.run.result.out, BassPreset(keys.name, 0)), 0) << BassPreset(keys.name, 0);
    EXPECT_FALSE(RowMarked(keys, "Preset Groups", 1));
    EXPECT_TRUE(MixPageShows(keys));

    // Escape closes them and loads nothing: the preset playing before they opened still plays.
    const Run before = Editor("orvella-editor-columns-before", " --wait 1");
    ASSERT_TRUE(Succeeded(before.run)) << before.run.errors;
    const std::vector<std::string> playing = PlayingPresets(before);
    ASSERT_EQ(playing.size(), 1u);
    const Run escaped = Editor("orvella-editor-columns-escape", OpenColumns() + BassGroup() + " --key Escape --wait 1");
    ASSERT_TRUE(Succeeded(escaped.run)) << escaped.run.errors;
    EXPECT_FALSE(RowMarked(escaped, "Preset Groups", 1));
    EXPECT_EQ(PlayingPresets(escaped), playing);
}

TEST_F(OrvellaEditorPresetColumns, ReturnOnAPreSelectedPresetGivesTheFourTextsInTheirOrder)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    // The log configuration the plug-in looks for in the maker's data folder: the columns'
    // dispatcher at the debug level, to standard output.
    const std::string data = testsupport::FreshScratchFolder("orvella-editor-columns-signals-data");
    std::filesystem::create_directories(data + "/Quilvane/Orvella");
    std::ofstream(data + "/Quilvane/Orvella/log.conf") << "LogInRelease 1\nLogOutputColors 0\nMCBDispatcher debug\n";
    const std::string database = data + "/Quilvane/preset/db.db3";
    const auto firstBass = [database] {
        return Sqlite(database, "SELECT p.name" + kBassPresets + " ORDER BY p.name COLLATE NOCASE LIMIT 1");
    };
    // On the Layer A page, the Bass group, Right pre-selects its first preset, Return chooses it.
    const std::string keyed =
        LayerAPage() + OpenColumns() + BassGroup() + " --key Right --wait 0.3 --key Return --wait 1.5";
    const Run run = EditorTaking(
        "orvella-editor-columns-signals", keyed,
        [&firstBass](const Run& r) { return MatchingValues(r.run.result.out, firstBass()) > 0; },
        "XDG_DATA_HOME=" + testsupport::ShellQuote(data));
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    const std::string preset = firstBass();
    ASSERT_FALSE(preset.empty());
    EXPECT_GT(MatchingValues(run.run.result.out, preset), 0) << preset;
    EXPECT_TRUE(PageShows(run, 3)) << "the page stays";

    // "| <ms> | T<thread> | MCBDispatcher | debug | Preset Columns emits <signal> : <text>"
    static const std::regex line(
        R"(^\|[^|]*\|[^|]*\| *MCBDispatcher *\| *debug *\| Preset Columns emits (\w+) : (.*)$)");
    std::vector<std::pair<std::string, std::string>> signals;
    std::istringstream out(run.run.result.out);
    for (std::string text; std::getline(out, text);)
        if (std::smatch m; std::regex_match(text, m, line))
            signals.emplace_back(m[1], m[2]);
    ASSERT_EQ(signals.size(), 4u) << run.run.result.out;
    EXPECT_EQ(signals[0], std::make_pair(std::string("ParentItemNameChanged"), std::string("Bass")));
    EXPECT_EQ(signals[1], std::make_pair(std::string("FirstColumnItemNameChanged"), std::string("Bass")));
    EXPECT_EQ(signals[2], std::make_pair(std::string("ItemNameChanged"), preset));
    // The entry's path in the tree: its group's name and its own, joined as the tree joins them.
    EXPECT_EQ(signals[3], std::make_pair(std::string("ItemPathChanged"), "Bass" + preset));
}
