// The preset browser in the product's editor, opened by its page tab over the
// installed factory bank: every visible row of the list shows its preset's
// name, a click on a type narrows the rows to the presets of that type as the
// database counts them and puts a chip for it in the active-filter strip, and
// a click on a row loads that preset into the host's parameters.

#include "OrvellaBrowserData.h"

#include "../../basictools/tests/ExternalTool.h"

#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

using namespace editorpages;

namespace
{
/** The product's picture, installed with its resources. */
const std::string kProductPicture = kResources + "/images/qz8_images/bmp/100%/instruments/Orvella.png";

/** The list's width and its rows in view. */
constexpr int kListW = 470, kVisibleRows = 18;

/** Pixels of a band of the picture much brighter than its darkest one (drawn text). */
int TextPixels(const Png& png, int x0, int y0, int x1, int y1)
{
    return TextPixelsIn(png, {x0 - 2, y0 - 2, x1 - x0 + 4, y1 - y0 + 4});
}

/** How many of the list's visible rows show text in their name column. */
int RowsWithText(const Png& png)
{
    int rows = 0;
    for (int k = 0; k < kVisibleRows; ++k)
    {
        const int y = kListY + k * kRowH;
        if (TextPixels(png, kListX + 10, y + 3, kListX + kListW - 20, y + kRowH - 3) > 10)
            ++rows;
    }
    return rows;
}

class OrvellaEditorBrowser : public OrvellaEditorPages
{
protected:
    /** The browser's tab, after more clicks on the empty corner: the browser
        page's widgets keep the editor busy for a while after its first frame,
        and a click that comes before that may be lost. */
    static std::string BrowserTab()
    {
        return " --drag 5,630,5,630 --drag 5,630,5,630 --drag 5,630,5,630" +
               Click(Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect);
    }
    /** Whether the picture shows the browser's tab chosen. */
    static bool BrowserShown(const Png& png)
    {
        const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect;
        return png.width == kEditorWidth &&
               testsupport::Hex(png.At(tab.x + 4, tab.y + tab.h - 4)) == testsupport::Hex(kTabOn);
    }
    static bool ShowsBrowser(const Run& run) { return BrowserShown(run.png); }
    /** The run of the browser's tab, its picture "bank" taken then, followed by a click on
        the red tag's row (taken when the picture shows the browser and the tag is current). */
    static constexpr const char* kTagRun = "orvella-editor-browser-tag";
    static Run TagClicked();
    /** The browser as the editor opens it: the tag run's picture "bank", taken before its
        click (the run's output is the tag run's). */
    static Run BankShown()
    {
        Run bank = TagClicked();
        bank.png = Captured(kTagRun, "bank");
        return bank;
    }
    /** The browser's tab, then the bass presets' second row, and the wait (up to a
        minute) until the information panel's and the toolbar's boxes show that preset:
        its load on the loader's thread has ended. */
    static std::string BassThenSecondRowLoaded();
    /** The browser's tab and the types panel opened. */
    static std::string OpenTypesPanel()
    {
        return BrowserTab() + " --drag 5,630,5,630" + Click(Gui().ByTitle("Types Filter Button")->rect);
    }
    /** The run of the types panel opened (its picture "panel" taken then) and its first
        type chosen; the overlay test reads that picture. */
    static constexpr const char* kTypeChosenRun = "orvella-editor-types-chosen";
    static std::string TypeChosenTakingThePanel()
    {
        return OpenTypesPanel() + CaptureHere(kTypeChosenRun, "panel") + " --drag 5,630,5,630" + Click(FirstTypeItem());
    }
    /** Whether the run's list shows the bass presets only (the type's click was taken). */
    static bool ShowsBassRows(const Run& run);
    /** Whether both clicks of BassThenSecondRow were taken: the bass presets
        listed and the second row chosen. */
    static bool ChoseTheSecondBassRow(const Run& run);
};

TEST_F(OrvellaEditorBrowser, TheInstalledGuiHoldsTheBrowserAndItsPlaces)
{
    for (const char* name : {"Browser",
                             "PRL Body",
                             "PRL Header",
                             "searchbar",
                             "SearchResultDialog",
                             "Active Filters",
                             "Grid Types Filter",
                             "List Packs Filter",
                             "Grid Packs Filter",
                             "Browser Count",
                             "Browser Info Place",
                             "Browser Toolbar Place",
                             "All Sounds Button",
                             "Liked Sounds Button",
                             "User Filter Button",
                             "Browser Save As Button",
                             "Types Filter Button",
                             "Grid Filter Panel",
                             "Info Beauty Shot",
                             "MIDI Controller Name",
                             "MIDI Link Button",
                             "MIDI Focus Button"})
        EXPECT_NE(Gui().ByTitle(name), nullptr) << name;
    EXPECT_EQ(Gui().ByTitle("PRL Body")->parent, Gui().ByTitle("Browser"));
    // The types with their subtypes lie in the panel the types button opens,
    // wide enough for a type's subtypes grid (750 wide, from the type's title).
    const auto* types = Gui().ByTitle("Grid Types Filter");
    EXPECT_EQ(types->tag, "smartfilledtypes");
    EXPECT_EQ(types->parent->parent, Gui().ByTitle("Grid Filter Panel"));
    EXPECT_GE(types->rect.w, 10 + 750);
    // The preset toolbar, the information panel and the save popup, each the
    // browser's own widget in its place.
    const struct
    {
        const char* mTitle;
        const char* mTag;
        const char* mPlace;
    } widgets[] = {{"ToolbarPreset", "browser_toolbar_preset", "Browser Toolbar Place"},
                   {"Browser Info Viewer", "preset-viewer", "Browser Info Place"},
                   {"PresetSavePopup", "preset-save-popup", "Browser"}};
    for (const auto& widget : widgets)
    {
        const auto* element = Gui().ByTitle(widget.mTitle);
        ASSERT_NE(element, nullptr) << widget.mTitle;
        EXPECT_EQ(element->tag, widget.mTag);
        EXPECT_EQ(element->parent, Gui().ByTitle(widget.mPlace)) << widget.mTitle;
    }
    // The pictures the browser names are installed.
    for (const char* picture :
         {"Browser/like.png", "Browser/like_on.png", "Browser/featured.png", "Browser/featured_on.png",
          "Browser/delete.png", "Banks/Factory.png", "Banks/Tidal Glass.png"})
        EXPECT_TRUE(std::filesystem::is_regular_file(kResources + "/bitmap/background_bmp/100%/" + picture)) << picture;
    EXPECT_TRUE(std::filesystem::is_regular_file(kProductPicture)) << kProductPicture;
}

TEST_F(OrvellaEditorBrowser, TheBrowserPageListsTheFactoryBank)
{
    SKIP_WITHOUT_X_SERVER();
    const Run r = BankShown();
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(r.png.width, kEditorWidth);
    // The bank holds more presets than the list shows: every visible row has
    // its name drawn, and the count beside the list has text.
    EXPECT_EQ(RowsWithText(r.png), kVisibleRows);
    const Rect count = Gui().ByTitle("Browser Count")->rect;
    EXPECT_GT(TextPixels(r.png, count.x, count.y, count.x + count.w, count.y + count.h), 20);
    // The opening preset's comment is wider than its box: it starts at the
    // box's top and wraps onto the next line instead of sitting on one
    // middle line cut at the box's right edge.
    const Rect comment = Gui().ByTitle("Preset Comments Editor")->rect;
    EXPECT_GT(TextPixels(r.png, comment.x + 2, comment.y + 3, comment.x + comment.w - 8, comment.y + 15), 10);
    EXPECT_GT(TextPixels(r.png, comment.x + 2, comment.y + 17, comment.x + comment.w - 8, comment.y + 29), 10);
    EXPECT_EQ(TextPixels(r.png, comment.x + comment.w - 6, comment.y + 2, comment.x + comment.w - 2,
                         comment.y + comment.h - 2),
              0);
}

/** The tag list's rows: the seven colour tags in their order, with their colours. */
constexpr int kTagRowH = 20, kTagRowStep = 22, kTagDotX = 6;
const struct
{
    const char* mName;
    uint32_t mColour;
} kTags[] = {{"Red", 0xE41D1Du},  {"Orange", 0xCE6300u}, {"Yellow", 0xFFB628u}, {"Green", 0x2C8F06u},
             {"Blue", 0x0087CCu}, {"Purple", 0xA751FFu}, {"Gray", 0x888888u}};
/** The tags shown outside the edit mode (the first ones). */
constexpr int kShownTags = 3;

/** The pixels of a tag row's dot place (a square of the row's height over a third of it) near the colour. */
int DotPixels(const Png& png, int row, uint32_t colour)
{
    const Rect list = Gui().ByTitle("Tags List")->rect;
    const int x0 = list.x + kTagDotX - 1, y0 = list.y + row * kTagRowStep + kTagRowH / 3 - 1;
    int count = 0;
    for (int y = y0; y < y0 + kTagRowH / 3 + 3; ++y)
        for (int x = x0; x < x0 + kTagRowH / 3 + 3; ++x)
            count += Near(png.At(x, y), colour, 40) ? 1 : 0;
    return count;
}

/** The middle of a tag row's dot (filled only while the tag is the current one). */
uint32_t DotMiddle(const Png& png, int row)
{
    const Rect list = Gui().ByTitle("Tags List")->rect;
    return png.At(list.x + kTagDotX + kTagRowH / 6, list.y + row * kTagRowStep + kTagRowH / 3 + kTagRowH / 6);
}

/** Whether the red tag is the current one: its dot filled. */
bool ChoseTheRedTag(const Png& png)
{
    return Near(DotMiddle(png, 0), kTags[0].mColour, 40);
}

OrvellaEditorPages::Run OrvellaEditorBrowser::TagClicked()
{
    const Rect list = Gui().ByTitle("Tags List")->rect;
    const Rect red = {list.x, list.y, list.w, kTagRowH};
    return EditorTaking(
        kTagRun, BrowserTab() + CaptureHere(kTagRun, "bank") + " --drag 5,630,5,630" + Click(red),
        [](const Run& run) { return BrowserShown(Captured(kTagRun, "bank")) && ChoseTheRedTag(run.png); });
}

// The colour tags in the filters column: a row with its coloured ring and its
// name for each tag shown, none for the hidden ones; a click on a tag makes it current (its
// dot filled) and lists its presets, which the factory bank has none of.
TEST_F(OrvellaEditorBrowser, TheTagListShowsTheColourTagsAndAClickListsATagsPresets)
{
    SKIP_WITHOUT_X_SERVER();
    const auto* tags = Gui().ByTitle("Tags List");
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(tags->tag, "tagslistcomponent");
    EXPECT_EQ(tags->parent, Gui().ByTitle("Browser")) << "the browser panel hands the list its liked button";

    const Run shown = BankShown();
    ASSERT_TRUE(Succeeded(shown.run)) << shown.run.errors;
    ASSERT_TRUE(ShowsBrowser(shown));
    for (int row = 0; row < kShownTags; ++row)
    {
        EXPECT_GE(DotPixels(shown.png, row, kTags[row].mColour), 3) << kTags[row].mName;
        EXPECT_FALSE(Near(DotMiddle(shown.png, row), kTags[row].mColour, 40)) << "a ring, not current";
        const int y = tags->rect.y + row * kTagRowStep;
        EXPECT_GT(TextPixels(shown.png, tags->rect.x + 16, y + 2, tags->rect.x + tags->rect.w - 2, y + kTagRowH - 2),
                  10)
            << "the name of " << kTags[row].mName;
    }
    EXPECT_EQ(DotPixels(shown.png, kShownTags, kTags[kShownTags].mColour), 0) << "a hidden tag has no row";

    const Run clicked = TagClicked();
    ASSERT_TRUE(Succeeded(clicked.run)) << clicked.run.errors;
    ASSERT_TRUE(ChoseTheRedTag(clicked.png)) << "the red tag's dot is filled";
    EXPECT_FALSE(Near(DotMiddle(clicked.png, 1), kTags[1].mColour, 40));
    EXPECT_EQ(RowsWithText(clicked.png), 0) << "no factory preset carries a tag";

    // The edit button lists all seven tags, the hidden ones too.
    const auto listsAll = [](const Run& run) { return DotPixels(run.png, 6, kTags[6].mColour) >= 3; };
    const Run editing =
        EditorTaking("orvella-editor-browser-tags-edit",
                     BrowserTab() + " --drag 5,630,5,630" + Click(Gui().ByTitle("Tags Edit Button")->rect), listsAll);
    ASSERT_TRUE(Succeeded(editing.run)) << editing.run.errors;
    ASSERT_TRUE(listsAll(editing)) << "the edit mode's rows";
    for (int row = 0; row < 7; ++row)
        EXPECT_GE(DotPixels(editing.png, row, kTags[row].mColour), 3) << kTags[row].mName;
}

/** Chooses the first type of the types panel ("Bass"), then the second row
    of the narrowed list. */
std::string BassThenSecondRow()
{
    const std::string bass = ChooseTheFirstType();
    const int rowY = kListY + kRowH + kRowH / 2;
    return bass + " --drag " + std::to_string(kListX + 80) + "," + std::to_string(rowY) + "," +
           std::to_string(kListX + 80) + "," + std::to_string(rowY);
}

bool OrvellaEditorBrowser::ShowsBassRows(const Run& run)
{
    const std::string database = Database(run.name);
    return std::filesystem::is_regular_file(database) &&
           RowsWithText(run.png) == std::stoi("0" + Sqlite(database, "SELECT count(*)" + kBassPresets));
}

bool OrvellaEditorBrowser::ChoseTheSecondBassRow(const Run& run)
{
    return ShowsBassRows(run) &&
           testsupport::Hex(run.png.At(kListX + kListW - 30, kListY + kRowH + 3)) == testsupport::Hex(kTabOn);
}

TEST_F(OrvellaEditorBrowser, ATypeNarrowsTheRowsAndAClickSelectsARow)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    // The type's click narrows the rows to the type's presets (a click that
    // came before the editor had settled leaves other rows).
    const Run r = EditorTaking("orvella-editor-browser-type", BassThenSecondRowLoaded(), ShowsBassRows);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string database = Database(r.name);
    ASSERT_TRUE(std::filesystem::is_regular_file(database)) << database;
    const int bassCount = std::stoi(Sqlite(database, "SELECT count(*)" + kBassPresets));
    ASSERT_GT(bassCount, 1);
    ASSERT_LT(bassCount, kVisibleRows);
    EXPECT_EQ(RowsWithText(r.png), bassCount);
    // A chip for the type in the strip of active filters.
    const Rect strip = Gui().ByTitle("Active Filters")->rect;
    EXPECT_GT(TextPixels(r.png, strip.x, strip.y, strip.x + strip.w, strip.y + strip.h), 20);
    // The clicked row is the chosen one: its ground is the list's active colour.
    EXPECT_EQ(testsupport::Hex(r.png.At(kListX + kListW - 30, kListY + kRowH + 3)), testsupport::Hex(kTabOn));
    EXPECT_NE(testsupport::Hex(r.png.At(kListX + kListW - 30, kListY + 3)), testsupport::Hex(kTabOn));
}

/** The user presets folder of a run's home. */
std::string UserPresets(const std::string& run)
{
    return testsupport::ScratchRoot() + "/" + run + "-home/home/data/Quilvane/preset/Orvella/User";
}

// The browser's load reaches the host: after the click the host's parameters
// hold the preset's values, and the editor still shows the browser.
TEST_F(OrvellaEditorBrowser, AClickOnARowLoadsItIntoTheHostParameters)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    const Run r = EditorTaking("orvella-editor-browser-load", BassThenSecondRowLoaded(), ChoseTheSecondBassRow);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_TRUE(ShowsBrowser(r));
    const std::string name =
        Sqlite(Database(r.name), "SELECT p.name" + kBassPresets + " ORDER BY p.name COLLATE NOCASE LIMIT 1 OFFSET 1");
    const std::map<std::string, double> values = BankValues(name);
    ASSERT_FALSE(values.empty()) << name;
    const std::map<std::string, std::string> display = DisplayNames();
    std::map<std::string, double> host;
    for (const HostFields& param : HostRecords(r.run.result.out, "param"))
        host[param.at("name")] = std::stod(param.at("value"));
    for (const auto& [param, value] : values)
    {
        const auto shown = display.find(param);
        ASSERT_NE(shown, display.end()) << param;
        ASSERT_EQ(host.count(shown->second), 1u) << shown->second;
        EXPECT_NEAR(host[shown->second], value, 1e-4) << name << ": " << param;
    }
}

/** The boxes that show the chosen preset: the information panel's name, type, sound
    designer and comments and the toolbar's preset button. */
const char* const kFollowers[] = {"Preset Name Editor", "Preset Type Selector", "Preset Sound Designer Editor",
                                  "Preset Comments Editor", "Toolbar_Preset_Preset"};

std::string OrvellaEditorBrowser::BassThenSecondRowLoaded()
{
    std::string awaited = " --change-within 60";
    for (const char* title : kFollowers)
    {
        const Rect box = Gui().ByTitle(title)->rect;
        awaited += " --wait-change " + std::to_string(box.x) + "," + std::to_string(box.y) + "," +
                   std::to_string(box.w) + "," + std::to_string(box.h);
    }
    return BrowserTab() + " --drag 5,630,5,630" + BassThenSecondRow() + awaited;
}

TEST_F(OrvellaEditorBrowser, TheInformationPanelAndTheToolbarFollowTheChosenPreset)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    const Run before = BankShown();
    ASSERT_TRUE(Succeeded(before.run)) << before.run.errors;
    ASSERT_TRUE(ShowsBrowser(before));
    // The chosen row's preset loads on the loader's thread: the picture is
    // taken once the toolbar shows another name than before.
    const Rect toolbarName = Gui().ByTitle("Toolbar_Preset_Preset")->rect;
    const auto differs = [](const Png& one, const Png& other, const Rect& box) {
        int count = 0;
        for (int y = box.y; y < box.y + box.h; ++y)
            for (int x = box.x; x < box.x + box.w; ++x)
                count += one.At(x, y) != other.At(x, y) ? 1 : 0;
        return count;
    };
    // The information panel's name, type, bank and sound designer and the
    // toolbar's preset button: the host waits (up to a minute) until each
    // has changed after the row's click.
    const Run after = EditorTaking("orvella-editor-browser-info-after", BassThenSecondRowLoaded(), [&](const Run& run) {
        return ChoseTheSecondBassRow(run) && differs(before.png, run.png, toolbarName) > 20;
    });
    ASSERT_TRUE(Succeeded(after.run)) << after.run.errors;
    const auto change = HostRecords(after.run.result.out, "change");
    ASSERT_EQ(change.size(), 1u) << after.run.result.out;
    EXPECT_EQ(change[0].at("changed"), "1") << "unchanged a minute after the click";
    ASSERT_TRUE(ChoseTheSecondBassRow(after));
    // Once the row is chosen, those show text that differs from what they
    // showed before (the preset the editor opened with).
    for (const char* title : kFollowers)
    {
        const Rect box = Gui().ByTitle(title)->rect;
        EXPECT_GT(TextPixels(after.png, box.x + 2, box.y + 2, box.x + box.w - 2, box.y + box.h - 2), 10) << title;
        EXPECT_GT(differs(before.png, after.png, box), 20) << title;
    }
}

TEST_F(OrvellaEditorBrowser, SaveAsOpensThePopupAndItsOkWritesTheUserPreset)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    // The corner's clicks after the row's give the chosen preset's load (on
    // the loader's thread) the time to end before the popup takes its name.
    const std::string choose = BrowserTab() + " --drag 5,630,5,630" + BassThenSecondRow() +
                               " --drag 5,630,5,630 --drag 5,630,5,630 --drag 5,630,5,630";
    const std::string saveAs = Click(Gui().ByTitle("Browser Save As Button")->rect);
    // The popup open over the list: its frame, its title and the name it offers.
    // Shown, the popup's Ok button has the chosen colour where the list's
    // rows are otherwise (only the list's second row is chosen).
    const Rect okButton = Gui().ByTitle("PresetSavePopup Save Buttons Ok")->rect;
    const auto shown = [okButton](const Png& png) {
        return png.width == kEditorWidth &&
               testsupport::Hex(png.At(okButton.x + 4, okButton.y + 4)) == testsupport::Hex(kTabOn);
    };
    // Its Ok saves the chosen preset under its name in the user bank ("User":
    // a factory bank is no user's outside the sound-design mode). The popup's
    // picture is taken before the Ok.
    const std::string ok = Click(okButton);
    const std::string run = "orvella-editor-browser-save";
    const Run saved = EditorTaking(run, choose + saveAs + CaptureHere(run, "open") + ok, [&](const Run& r) {
        return shown(Captured(run, "open")) &&
               std::filesystem::is_regular_file(UserPresets(r.name) + "/User/" + BassPreset(r.name, 1));
    });
    ASSERT_TRUE(Succeeded(saved.run)) << saved.run.errors;
    const Png open = Captured(run, "open");
    ASSERT_TRUE(shown(open));
    const Rect nameBox = Gui().ByTitle("PresetSavePopup Save Preset Name Editor")->rect;
    const Rect title = Gui().ByTitle("PresetSavePopup Toolbar_Save Title")->rect;
    EXPECT_GT(TextPixels(open, title.x, title.y, title.x + title.w, title.y + title.h), 20);
    EXPECT_GT(TextPixels(open, nameBox.x + 2, nameBox.y + 2, nameBox.x + nameBox.w - 2, nameBox.y + nameBox.h - 2), 10);
    const std::string name = BassPreset(saved.name, 1);
    ASSERT_FALSE(name.empty());
    const std::string file = UserPresets(saved.name) + "/User/" + name;
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    const std::string bytes = testsupport::ReadFileBytes(file);
    EXPECT_EQ(bytes.rfind("22 serialization::archive", 0), 0u) << bytes.substr(0, 36);
    EXPECT_NE(bytes.find(name), std::string::npos);
    // The browser's database holds the new user preset.
    EXPECT_EQ(Sqlite(Database(saved.name), "SELECT count(*) FROM Preset_Id WHERE name = '" + name + "'"), "2");
}
/** The sets a preset is described by, each a "set:word" line, of the preset of that name in
    the user's bank or (`user` false) another, as the browser's database holds them. */
std::set<std::string> DescriptorsOf(const std::string& database, const std::string& preset, bool user)
{
    const std::string out = Sqlite(
        database, "SELECT ct.name || ':' || c.name FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack "
                  "JOIN Preset_Characteristics pc ON pc.preset_key = pi.key_id JOIN Characteristics c ON c.key_id = "
                  "pc.characteristic_key JOIN Characteristics_Types ct ON ct.key_id = c.type_key WHERE pi.name = '" +
                      preset + "' AND p.name " + (user ? "=" : "!=") + " 'User'");
    std::set<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.insert(line);
    return lines;
}

/** The second bass preset of the list as it was before a save in the user's bank (the new
    preset, a copy of it, is a bass preset too). */
std::string SecondBassPresetBeforeTheSave(const std::string& database)
{
    return Sqlite(database, "SELECT p.name" + kBassPresets +
                                " AND p.pack NOT IN (SELECT key_id FROM Packs WHERE name = 'User') "
                                "ORDER BY p.name COLLATE NOCASE LIMIT 1 OFFSET 1");
}

/** The first word of a set the save popup offers: the words the presets hold first, in
    their name order. */
std::string FirstWordOf(const std::string& database, const std::string& set)
{
    return Sqlite(database, "SELECT DISTINCT c.name FROM Characteristics c JOIN Characteristics_Types ct ON ct.key_id "
                            "= c.type_key JOIN Preset_Characteristics pc ON pc.characteristic_key = c.key_id WHERE "
                            "ct.name = '" +
                                set + "' ORDER BY LOWER(c.name) LIMIT 1");
}

// Save As gives the new preset the styles, genres and characteristics chosen in the popup:
// the first word of each set, clicked, turns over in the preset's own words, and the saved
// preset holds that in its file and in the database. Keys typed as soon as the popup opens
// go to its name (chosen all: they replace it), none lost.
TEST_F(OrvellaEditorBrowser, SaveAsKeepsTheChosenStylesGenresAndCharacteristicsAndTheFirstKeys)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string choose = BrowserTab() + " --drag 5,630,5,630" + BassThenSecondRow() +
                               " --drag 5,630,5,630 --drag 5,630,5,630 --drag 5,630,5,630";
    const std::string saveAs = Click(Gui().ByTitle("Browser Save As Button")->rect) + " --key q --key z";
    const std::vector<std::string> sets = {"Styles", "Genres", "Characteristics"};
    std::string chips;
    for (const std::string& set : sets)
    {
        const Rect grid = Gui().ByTitle("PresetSavePopup Save Viewer Characteristics " + set)->rect;
        chips += Click({grid.x + 4, grid.y + 6, 8, 6});
    }
    const std::string run = "orvella-editor-browser-save-words";
    const std::string ok = Click(Gui().ByTitle("PresetSavePopup Save Buttons Ok")->rect);
    const Run saved = EditorTaking(run, choose + saveAs + chips + CaptureHere(run, "chosen") + ok, [&](const Run& r) {
        return std::filesystem::is_regular_file(UserPresets(r.name) + "/User/qz");
    });
    ASSERT_TRUE(Succeeded(saved.run)) << saved.run.errors;
    const std::string file = UserPresets(saved.name) + "/User/qz";
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << "the keys typed first named the preset";

    const std::string database = Database(saved.name);
    const std::string source = SecondBassPresetBeforeTheSave(database);
    ASSERT_FALSE(source.empty());
    std::set<std::string> expected = DescriptorsOf(database, source, false);
    for (const std::string& set : sets)
    {
        const std::string first = FirstWordOf(database, set);
        ASSERT_FALSE(first.empty()) << set;
        const std::string word = set + ":" + first;
        if (expected.erase(word) == 0)
            expected.insert(word);
    }
    EXPECT_EQ(DescriptorsOf(database, "qz", true), expected);
    const std::string bytes = testsupport::ReadFileBytes(file);
    for (const std::string& word : expected)
        EXPECT_NE(bytes.find(word.substr(word.find(':') + 1)), std::string::npos) << word;
}

// A chip of the information panel gives the chosen user preset its word: after Save As (the
// new preset chosen), a click on the first genre of the panel's genres (the preset's first
// genre, which the set shows first, or the set's first word) turns it over in the preset's
// words, in the browser's database.
TEST_F(OrvellaEditorBrowser, AChipOfTheInformationPanelChangesTheChosenPresetsWords)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string corner = " --drag 5,630,5,630 --drag 5,630,5,630 --drag 5,630,5,630";
    const std::string saveAs = BrowserTab() + " --drag 5,630,5,630" + BassThenSecondRow() + corner +
                               Click(Gui().ByTitle("Browser Save As Button")->rect) + " --key q --key w" +
                               Click(Gui().ByTitle("PresetSavePopup Save Buttons Ok")->rect) + corner;
    const Rect genres = Gui().ByTitle("Characteristics Set Genres")->rect;
    const std::string run = "orvella-editor-browser-info-chip";
    const Run r = EditorTaking(run, saveAs + Click({genres.x + 4, genres.y + 6, 8, 6}) + corner, [&](const Run& taken) {
        return std::filesystem::is_regular_file(UserPresets(taken.name) + "/User/qw");
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string database = Database(r.name);
    const std::string source = SecondBassPresetBeforeTheSave(database);
    ASSERT_FALSE(source.empty());
    std::set<std::string> expected = DescriptorsOf(database, source, false);
    std::string first = FirstWordOf(database, "Genres");
    const auto lower = [](std::string text) {
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        return text;
    };
    bool chosen = false;
    for (const std::string& word : expected)
        if (word.rfind("Genres:", 0) == 0 && (!chosen || lower(word.substr(7)) < lower(first)))
        {
            first = word.substr(7);
            chosen = true;
        }
    ASSERT_FALSE(first.empty());
    if (expected.erase("Genres:" + first) == 0)
        expected.insert("Genres:" + first);
    EXPECT_EQ(DescriptorsOf(database, "qw", true), expected);
}

/** A data folder whose presets folder holds the user bank "Mine" with one
    preset the user saved (a preset's own factory flag makes its bank a
    factory bank: a copy of a factory preset would not do). */
std::string DataWithUserBank(const std::string& name)
{
    namespace fs = std::filesystem;
    const std::string data = testsupport::FreshScratchFolder(name) + "/data";
    const fs::path file = fs::path(data) / "Quilvane/preset/Orvella/User/Mine/Own Sound";
    Quilvane::JuceQuilvaneLib::PresetData record;
    record.id.name = file.filename().string();
    record.id.packName = "Mine";
    record.id.instrumentIndex = 101;
    record.id.instrumentVersion = "1.0";
    record.id.soundDesigner = "Lune Okafor";
    record.id.type = "Lead";
    record.id.isFactory = false;
    std::ostringstream text;
    {
        Quilvane::JuceQuilvaneLib::PresetTextOArchive ar(text);
        Quilvane::JuceQuilvaneLib::PresetData::SaveToArchive(ar, record);
    }
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text.str();
    return data;
}

// The bank list's menu: a right-click on a user bank opens it under the
// bank (the press is no plain click: the bank is not chosen as the filter), its
// "Delete bank" asks first and the confirmation's Ok removes the bank's folder
// and its rows; without the Ok the bank stays.
TEST_F(OrvellaEditorBrowser, TheBankListsMenuDeletesAUserBankAfterTheConfirmation)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    namespace fs = std::filesystem;
    const auto dataWithBank = [](const std::string& name) { return DataWithUserBank(name); };
    // The list's second item is the user bank (after the factory bank "Tidal
    // Glass"; four names a row, each under its picture); the menu's first entry
    // lies under it.
    const Rect list = Gui().ByTitle("List Packs Filter")->rect;
    const Rect mine{list.x + list.w / 4, list.y, list.w / 4, 22};
    const std::string rightClick =
        " --wait 1 --right-click " + std::to_string(mine.CentreX()) + "," + std::to_string(mine.CentreY());
    const Rect deleteEntry{mine.x + 40, mine.y + mine.h + 10, 1, 1}, ok{669, 421, 1, 1};
    const auto environment = [](const std::string& data) { return "XDG_DATA_HOME=" + ShellQuote(data); };
    const auto database = [](const std::string& data) { return data + "/Quilvane/preset/db.db3"; };

    const std::string asked = dataWithBank("orvella-editor-bank-menu-asked-data");
    const std::string askRun = "orvella-editor-bank-menu-asked";
    const Run ask = Editor(askRun,
                           BrowserTab() + " --drag 5,630,5,630" + rightClick + " --wait 0.5" + Click(deleteEntry) +
                               " --wait 0.5" + CaptureHere(askRun, "asked"),
                           environment(asked));
    ASSERT_TRUE(Succeeded(ask.run)) << ask.run.errors;
    EXPECT_TRUE(fs::exists(asked + "/Quilvane/preset/Orvella/User/Mine")) << "nothing goes before the Ok";
    EXPECT_EQ(Sqlite(database(asked), "SELECT count(*) FROM Packs WHERE name = 'Mine'"), "1");
    // The confirmation dims the editor: the browser's tab is no longer drawn in its colour.
    const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect;
    const Png question = Captured(askRun, "asked");
    ASSERT_EQ(question.width, kEditorWidth);
    EXPECT_NE(testsupport::Hex(question.At(tab.x + 4, tab.y + tab.h - 4)), testsupport::Hex(kTabOn))
        << "no confirmation was asked";

    const std::string deleted = dataWithBank("orvella-editor-bank-menu-deleted-data");
    const Run del = Editor("orvella-editor-bank-menu-deleted",
                           BrowserTab() + " --drag 5,630,5,630" + rightClick + " --wait 0.5" + Click(deleteEntry) +
                               " --wait 0.5" + Click(ok) + " --wait 1",
                           environment(deleted));
    ASSERT_TRUE(Succeeded(del.run)) << del.run.errors;
    EXPECT_FALSE(fs::exists(deleted + "/Quilvane/preset/Orvella/User/Mine"));
    EXPECT_EQ(Sqlite(database(deleted), "SELECT count(*) FROM Packs WHERE name = 'Mine'"), "0");
    EXPECT_NE(Sqlite(database(deleted), "SELECT count(*) FROM Packs WHERE name = 'Factory'"), "0")
        << "the factory bank stays";
}

// The bank menu of a user bank (a bank of presets the user saved) offers
// "Delete bank", "Rename bank", "Export bank" and "Import image" ("Delete
// image" only once the bank has a picture); a factory bank that is not
// protected offers only "Delete bank". "Rename bank" opens the rename popup
// over the dimmed editor.
TEST_F(OrvellaEditorBrowser, TheBankMenuOfAUserBankOffersRenameExportAndImage)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    // The list shows the factory bank "Tidal Glass", then the user bank "Mine".
    const Rect list = Gui().ByTitle("List Packs Filter")->rect;
    const Rect tidal{list.x, list.y, list.w / 4, 22};
    const Rect mine{list.x + list.w / 4, list.y, list.w / 4, 22};
    const auto rightClick = [](const Rect& item) {
        return " --wait 1 --right-click " + std::to_string(item.CentreX()) + "," + std::to_string(item.CentreY()) +
               " --wait 0.5";
    };
    // The menu opens under the item, one entry every 17 pixels.
    constexpr int kEntryStep = 17;
    const auto entryAt = [](const Rect& item, int k) {
        return Rect{item.x + 40, item.y + item.h + 10 + k * kEntryStep, 1, 1};
    };
    /** The menu's entries as the screen shows them: the rows of the menu's ground at its left margin. */
    const auto entries = [&](const Png& screen, const Rect& item) {
        const uint32_t ground = screen.At(item.x + 4, entryAt(item, 0).y);
        int count = 0;
        while (count < 8 && screen.At(item.x + 4, entryAt(item, count).y) == ground &&
               TextPixelsIn(screen, {item.x + 18, entryAt(item, count).y - 7, 100, 14}) > 10)
            ++count;
        return count;
    };
    const std::string data = DataWithUserBank("orvella-editor-bank-menu-user-data");
    const std::string screens = testsupport::FreshScratchFolder("orvella-editor-bank-menu-user-screens");
    const std::string run = "orvella-editor-bank-menu-user";
    const Run r = Editor(run,
                         BrowserTab() + " --drag 5,630,5,630" + rightClick(tidal) + " --capture-screen " +
                             ShellQuote(screens + "/factory.png") + " --key Escape --wait 0.5" + rightClick(mine) +
                             " --capture-screen " + ShellQuote(screens + "/user.png") + Click(entryAt(mine, 1)) +
                             " --wait 1" + CaptureHere(run, "rename"),
                         "XDG_DATA_HOME=" + ShellQuote(data));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string database = data + "/Quilvane/preset/db.db3";
    ASSERT_EQ(Sqlite(database, "SELECT name || ':' || factory FROM Packs WHERE name IN ('Mine', 'Tidal Glass') "
                               "ORDER BY name"),
              "Mine:0\nTidal Glass:1");
    EXPECT_EQ(entries(ReadPng(screens + "/factory.png"), tidal), 1) << "a factory bank: only Delete bank";
    EXPECT_EQ(entries(ReadPng(screens + "/user.png"), mine), 4) << "a user bank without a picture";
    // The rename popup dims the editor: the browser's tab is no longer drawn in its colour.
    const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect;
    const Png renaming = Captured(run, "rename");
    ASSERT_EQ(renaming.width, kEditorWidth);
    EXPECT_NE(testsupport::Hex(renaming.At(tab.x + 4, tab.y + tab.h - 4)), testsupport::Hex(kTabOn))
        << "no rename popup opened";
    EXPECT_TRUE(std::filesystem::exists(data + "/Quilvane/preset/Orvella/User/Mine")) << "nothing renamed yet";
}

/** Whether two pictures hold the same pixels in the box. */
bool SameBox(const Png& one, const Png& other, const Rect& box)
{
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (one.At(x, y) != other.At(x, y))
                return false;
    return true;
}

/** The runs of at least `least` pixels along a row of the box that differ
    from the ground colour (the items drawn on it). */
int RunsOnGround(const Png& png, const Rect& box, int y, uint32_t ground, int least)
{
    int runs = 0;
    int length = 0;
    for (int x = box.x; x <= box.x + box.w; ++x)
    {
        if (x < box.x + box.w && png.At(x, y) != ground)
        {
            ++length;
            continue;
        }
        runs += length >= least ? 1 : 0;
        length = 0;
    }
    return runs;
}

/** The grids' items' ground colour (the product's "track" colour). */
constexpr uint32_t kItemGround = 0x202428u;

// The types panel over the list: a click on its first type runs the query
// again (the header's count changes and, once the panel is closed, the list
// holds the type's presets only), the type's subtypes grid shows one item per
// subtype of the type's presets, the strip shows the type's chip, and the
// chip's cross removes the filter: the count is back to the bank's.
TEST_F(OrvellaEditorBrowser, ATypeOfTheTypesPanelShowsItsSubtypesAndItsChipsCrossRestoresTheCount)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    const Rect count = Gui().ByTitle("Browser Count")->rect;
    const Rect strip = Gui().ByTitle("Active Filters")->rect;
    const Rect subtypes = FirstTypeSubtypes();
    const Run bank = BankShown();
    ASSERT_TRUE(Succeeded(bank.run)) << bank.run.errors;
    ASSERT_TRUE(ShowsBrowser(bank));
    ASSERT_GT(TextPixels(bank.png, count.x, count.y, count.x + count.w, count.y + count.h), 20);

    // The panel open with the type chosen: its subtypes' grid in the type's item.
    const std::string chosen = OpenTypesPanel() + " --drag 5,630,5,630" + Click(FirstTypeItem());
    // The subtypes' items on the chosen type's ground (left of its grid).
    const auto subtypeItems = [&](const Run& run) {
        return RunsOnGround(run.png, subtypes, subtypes.y + 3, run.png.At(subtypes.x - 4, subtypes.y + 3), 12);
    };
    const auto showsSubtypes = [&](const Run& run) {
        return run.png.width == kEditorWidth && subtypeItems(run) > 0 && !SameBox(run.png, bank.png, count);
    };
    const Run r = EditorTaking(kTypeChosenRun, TypeChosenTakingThePanel(), showsSubtypes);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string database = Database(r.name);
    ASSERT_TRUE(std::filesystem::is_regular_file(database)) << database;
    // One item per subtype the type's presets carry.
    const std::string subtypesOfBass =
        Sqlite(database, "SELECT count(DISTINCT p.subtype_v2)" + kBassPresets + " AND p.subtype_v2 IS NOT NULL");
    ASSERT_GT(std::stoi("0" + subtypesOfBass), 1) << subtypesOfBass;
    EXPECT_EQ(subtypeItems(r), std::stoi(subtypesOfBass));
    // The chosen type's ground is the grid's active colour.
    EXPECT_EQ(testsupport::Hex(r.png.At(subtypes.x - 4, subtypes.y + 3)), testsupport::Hex(kTabOn));
    // The query ran again: the count's text changed, and the type's chip is in the strip.
    EXPECT_FALSE(SameBox(r.png, bank.png, count));
    EXPECT_FALSE(SameBox(r.png, bank.png, strip));
    EXPECT_GT(TextPixels(r.png, strip.x, strip.y, strip.x + strip.w, strip.y + strip.h), 20);

    // The chip's cross, at the right end of the strip's first chip (found
    // along the chips' top, above their text).
    int chipEnd = -1;
    for (int x = strip.x; x < strip.x + strip.w; ++x)
        if (r.png.At(x, strip.y + 3) == kItemGround)
            chipEnd = x;
        else if (chipEnd != -1)
            break;
    ASSERT_GT(chipEnd, strip.x) << "no chip in the strip";
    const Rect cross{chipEnd - 14, strip.y, 1, strip.h};
    const auto restored = [&](const Run& run) {
        return run.png.width == kEditorWidth && SameBox(run.png, bank.png, count);
    };
    const Run back =
        EditorTaking("orvella-editor-types-cross", chosen + " --drag 5,630,5,630" + Click(cross), restored);
    ASSERT_TRUE(Succeeded(back.run)) << back.run.errors;
    EXPECT_TRUE(SameBox(back.png, bank.png, count)) << "the count is not the bank's again";
    EXPECT_LT(TextPixels(back.png, strip.x, strip.y, strip.x + chipEnd - strip.x, strip.y + strip.h),
              TextPixels(r.png, strip.x, strip.y, strip.x + chipEnd - strip.x, strip.y + strip.h));

    // The strip's last chip, "Clear all" (the next one), removes every filter too.
    int clearStart = -1;
    int clearEnd = -1;
    for (int x = chipEnd + 1; x < strip.x + strip.w; ++x)
        if (r.png.At(x, strip.y + 3) == kItemGround)
        {
            clearStart = clearStart == -1 ? x : clearStart;
            clearEnd = x;
        }
        else if (clearStart != -1)
            break;
    ASSERT_GT(clearEnd, clearStart + 10) << "no \"Clear all\" chip";
    const Rect clearAll{(clearStart + clearEnd) / 2, strip.y, 1, strip.h};
    const Run cleared =
        EditorTaking("orvella-editor-types-clear", chosen + " --drag 5,630,5,630" + Click(clearAll), restored);
    ASSERT_TRUE(Succeeded(cleared.run)) << cleared.run.errors;
    EXPECT_TRUE(SameBox(cleared.png, bank.png, count)) << "\"Clear all\" left the count";
    EXPECT_TRUE(SameBox(cleared.png, bank.png, strip)) << "\"Clear all\" left chips";
}

// The filters' column: the product's picture in its place, and the MIDI
// controller's row as the browser starts it with no device connected: the
// generic controller's name, the link button and the focus button hidden.
TEST_F(OrvellaEditorBrowser, TheFiltersColumnShowsTheProductsPictureAndTheMidiControllersRow)
{
    SKIP_WITHOUT_X_SERVER();
    const Run r = BankShown();
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_TRUE(ShowsBrowser(r));
    const Png picture = ReadPng(kProductPicture);
    const Rect shot = Gui().ByTitle("Info Beauty Shot")->rect;
    ASSERT_EQ(picture.width, shot.w);
    ASSERT_EQ(picture.height, shot.h);
    const auto near = [](uint32_t a, uint32_t b) { return Near(a, b, 8); };
    int same = 0;
    for (int y = 0; y < shot.h; ++y)
        for (int x = 0; x < shot.w; ++x)
            same += near(picture.At(x, y), r.png.At(shot.x + x, shot.y + y)) ? 1 : 0;
    EXPECT_GT(same, shot.w * shot.h * 95 / 100) << same << " of " << shot.w * shot.h;

    const Rect name = Gui().ByTitle("MIDI Controller Name")->rect;
    const Rect link = Gui().ByTitle("MIDI Link Button")->rect;
    const Rect focus = Gui().ByTitle("MIDI Focus Button")->rect;
    EXPECT_GT(TextPixels(r.png, name.x + 2, name.y + 2, name.x + name.w - 2, name.y + name.h - 2), 20);
    // Hidden, the link button leaves the column's ground; so does the focus
    // button, whose state is a hardware controller's (the product has none).
    const uint32_t ground = r.png.At(link.x - 3, link.CentreY());
    EXPECT_EQ(testsupport::Hex(r.png.At(link.x + 3, link.y + 3)), testsupport::Hex(ground));
    EXPECT_LT(TextPixels(r.png, link.x, link.y, link.x + link.w, link.y + link.h), 5);
    EXPECT_LT(TextPixels(r.png, focus.x, focus.y, focus.x + focus.w, focus.y + focus.h), 5);
    EXPECT_EQ(testsupport::Hex(r.png.At(focus.x + 3, focus.y + 3)), testsupport::Hex(ground));
}

/** The pixels of the box that are not the colour, as "x,y=colour" (at most a few). */
std::string OtherThan(const Png& png, const Rect& box, uint32_t colour)
{
    std::string found;
    int count = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            if (png.At(x, y) != colour && ++count <= 4)
                found += " " + std::to_string(x) + "," + std::to_string(y) + "=" + testsupport::Hex(png.At(x, y));
    return count == 0 ? std::string() : std::to_string(count) + " pixels:" + found;
}

/** The browser's overlays' ground (the product's "panel" colour). */
constexpr uint32_t kOverlayGround = 0x2A2F36u;

// The types panel and the save popup lie over the list, the filters and the
// information: inside their frames (the border and the rounded corners
// aside) nothing of those shows, only the overlay's own colour, where the
// widgets inside leave the ground free.
TEST_F(OrvellaEditorBrowser, TheOverlaysHideTheWidgetsBeneathThem)
{
    SKIP_WITHOUT_X_SERVER();
    const Rect button = Gui().ByTitle("Types Filter Button")->rect;
    const Rect panel = Gui().ByTitle("Grid Filter Panel")->rect;
    const auto panelOpen = [button](const Png& png) {
        return BrowserShown(png) && testsupport::Hex(png.At(button.x + 4, button.y + 4)) == testsupport::Hex(kTabOn);
    };
    // The panel's picture of the types test's run (the panel opened, then a type chosen).
    const Run chosen = EditorTaking(kTypeChosenRun, TypeChosenTakingThePanel(),
                                    [&](const Run&) { return panelOpen(Captured(kTypeChosenRun, "panel")); });
    ASSERT_TRUE(Succeeded(chosen.run)) << chosen.run.errors;
    const Png types = Captured(kTypeChosenRun, "panel");
    ASSERT_TRUE(panelOpen(types));
    // The margins around the types' scrolling column: over the filters on
    // the left, the information on the right, the list's rows at the bottom.
    for (const Rect& margin :
         {Rect{panel.x + 2, panel.y + 6, 5, panel.h - 12}, Rect{panel.x + panel.w - 7, panel.y + 6, 5, panel.h - 12},
          Rect{panel.x + 6, panel.y + panel.h - 7, panel.w - 12, 5}})
        EXPECT_EQ(OtherThan(types, margin, kOverlayGround), "") << margin.x << "," << margin.y;

    const Rect popup = Gui().ByTitle("PresetSavePopup")->rect;
    const Rect okButton = Gui().ByTitle("PresetSavePopup Save Buttons Ok")->rect;
    const auto popupOpen = [okButton](const Run& run) {
        return run.png.width == kEditorWidth &&
               testsupport::Hex(run.png.At(okButton.x + 4, okButton.y + 4)) == testsupport::Hex(kTabOn);
    };
    const Run save = EditorTaking(
        "orvella-editor-save-overlay",
        BrowserTab() + " --drag 5,630,5,630" + Click(Gui().ByTitle("Browser Save As Button")->rect), popupOpen);
    ASSERT_TRUE(Succeeded(save.run)) << save.run.errors;
    ASSERT_TRUE(popupOpen(save));
    // The popup's margins beside its fields: over the filters and the list.
    for (const Rect& margin : {Rect{popup.x + 3, popup.y + 36, 7, popup.h - 80},
                               Rect{popup.x + popup.w - 10, popup.y + 36, 7, popup.h - 80}})
        EXPECT_EQ(OtherThan(save.png, margin, kOverlayGround), "") << margin.x << "," << margin.y;
}
} // namespace
