// The preset toolbar on the editor's browser page, over the installed factory
// bank: it names the chosen preset, marks it "*" once a control is edited,
// its next arrow loads the browser's next row into the host's parameters, its
// like button likes the preset in its row and file, and the information panel
// shows the picture of the preset's type behind it. The product's
// information record with its help addresses is installed beside them.

#include "OrvellaBrowserData.h"

#include "../../basictools/tests/ExternalTool.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace editorpages;

namespace
{
/** Pixels that differ between two pictures in a box. */
int Differs(const Png& one, const Png& other, const Rect& box)
{
    int count = 0;
    for (int y = box.y; y < box.y + box.h; ++y)
        for (int x = box.x; x < box.x + box.w; ++x)
            count += one.At(x, y) != other.At(x, y) ? 1 : 0;
    return count;
}

const std::string kPresetBackgrounds = "/images/qz8_images/bmp/100%/preset_bg/";

class OrvellaEditorToolbar : public OrvellaEditorPages
{
protected:
    static std::string BrowserTab()
    {
        return " --drag 5,630,5,630 --drag 5,630,5,630 --drag 5,630,5,630" +
               Click(Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect);
    }
    /** The browser's tab, the type "Bass", then the list's second row. */
    static std::string SecondBassRow()
    {
        const std::string bass = ChooseTheFirstType();
        const int rowY = kListY + kRowH + kRowH / 2;
        return BrowserTab() + " --drag 5,630,5,630" + bass + " --drag " + std::to_string(kListX + 80) + "," +
               std::to_string(rowY) + "," + std::to_string(kListX + 80) + "," + std::to_string(rowY) +
               " --drag 5,630,5,630 --drag 5,630,5,630 --drag 5,630,5,630";
    }
    static bool ChoseRow(const Run& run, int row)
    {
        return run.png.width == kEditorWidth &&
               testsupport::Hex(run.png.At(kListX + 440, kListY + row * kRowH + 3)) == testsupport::Hex(kTabOn);
    }
    /** Whether the list shows the four bass presets only (the type's click was taken). */
    static bool ShowsBassOnly(const Run& run)
    {
        return ChoseRow(run, 1) && TextPixelsIn(run.png, {kListX + 10, kListY + 4 * kRowH, 400, kRowH}) < 5;
    }
    static Rect NameBox() { return Gui().ByTitle("Toolbar_Preset_Preset")->rect; }
    /** The point of the information panel no widget covers: the right end of its title line. */
    static std::pair<int, int> BackgroundPoint()
    {
        const Rect title = Gui().ByTitle("Browser Info Title")->rect;
        return {title.x + title.w - 6, title.y + title.h / 2};
    }
};

TEST_F(OrvellaEditorToolbar, TheBundleHoldsTheBackgroundsAndTheProductInformation)
{
    // A picture for any type, and one variant for each type the factory bank uses.
    EXPECT_TRUE(std::filesystem::is_regular_file(kResources + kPresetBackgrounds + "Default/PRESET-INFO.png"));
    std::set<std::string> types;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ORVELLA_SOURCE_DIR "/tools/presetbank/bank"))
    {
        if (entry.path().extension() != ".txt")
            continue;
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            if (line.rfind("type: ", 0) == 0)
                types.insert(line.substr(6));
    }
    ASSERT_GT(types.size(), 3u);
    for (const std::string& type : types)
    {
        const std::string file = kResources + kPresetBackgrounds + type + "/1/PRESET-INFO.png";
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
        const Png png = ReadPng(file);
        EXPECT_EQ(png.width, 190) << type;
        EXPECT_EQ(png.height, 366) << type;
    }
    // The help addresses the toolbar's menu opens: the maker's own web pages.
    const juce::var info = juce::JSON::parse(
        juce::String::fromUTF8(testsupport::ReadFileBytes(kResources + "/product_info.json").c_str()));
    ASSERT_TRUE(info.isObject());
    for (const char* key : {"ResourcesUrl", "FAQUrl"})
    {
        const juce::String address = info.getProperty(key, juce::var()).toString();
        EXPECT_TRUE(address.startsWith("https://www.quilvane.example/")) << key << ": " << address;
    }
}

TEST_F(OrvellaEditorToolbar, TheToolbarNamesStepsAndMarksTheChosenPreset)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    // The second bass row chosen: its preset loads, and the toolbar names it.
    const Run chosen =
        EditorTaking("orvella-editor-toolbar-chosen", SecondBassRow() + " --wait 1.5", [](const Run& run) {
            return ChoseRow(run, 1) && MatchingValues(run.run.result.out, BassPreset(run.name, 1)) > 0;
        });
    ASSERT_TRUE(Succeeded(chosen.run)) << chosen.run.errors;
    ASSERT_TRUE(ChoseRow(chosen, 1));
    ASSERT_GT(MatchingValues(chosen.run.result.out, BassPreset(chosen.name, 1)), 0) << BassPreset(chosen.name, 1);
    EXPECT_GT(TextPixelsIn(chosen.png, NameBox()), 10);
    // Behind the information panel: the picture of the preset's type.
    const Png bass = ReadPng(kResources + kPresetBackgrounds + "Bass/1/PRESET-INFO.png");
    const Png fallback = ReadPng(kResources + kPresetBackgrounds + "Default/PRESET-INFO.png");
    ASSERT_EQ(bass.width, 190);
    const auto [bx, by] = BackgroundPoint();
    EXPECT_EQ(testsupport::Hex(chosen.png.At(bx, by)), testsupport::Hex(bass.At(10, 10)));
    EXPECT_NE(testsupport::Hex(bass.At(10, 10)), testsupport::Hex(fallback.At(10, 10)));

    // The next arrow: the third row's preset reaches the host's parameters
    // (after the toolbar's short delay), and the toolbar shows another name.
    const std::string next = Click(Gui().ByTitle("Toolbar_Preset_Next")->rect) + " --wait 1.5";
    const Run stepped = EditorTaking("orvella-editor-toolbar-next", SecondBassRow() + next, [](const Run& run) {
        return MatchingValues(run.run.result.out, BassPreset(run.name, 2)) > 0;
    });
    ASSERT_TRUE(Succeeded(stepped.run)) << stepped.run.errors;
    EXPECT_GT(MatchingValues(stepped.run.result.out, BassPreset(stepped.name, 2)), 0) << BassPreset(stepped.name, 2);
    EXPECT_TRUE(ChoseRow(stepped, 2));
    EXPECT_GT(TextPixelsIn(stepped.png, NameBox()), 10);
    EXPECT_GT(Differs(chosen.png, stepped.png, NameBox()), 20);

    // An edit of a control on the mixer page, then back to the browser: the
    // name is drawn again with the modified mark after it.
    const InstalledGui::Element* fader = Gui().ByParam("LayerB_Volume");
    ASSERT_NE(fader, nullptr);
    const std::string edit = Reach(*fader, 0) + Move(*fader) + BrowserTab() + " --wait 1";
    const Run edited =
        EditorTaking("orvella-editor-toolbar-edited", SecondBassRow() + " --wait 1.5" + edit,
                     [](const Run& run) { return !Edited(run.run.result.out).empty() && ShowsBassOnly(run); });
    ASSERT_TRUE(Succeeded(edited.run)) << edited.run.errors;
    ASSERT_FALSE(Edited(edited.run.result.out).empty());
    ASSERT_TRUE(ShowsBassOnly(edited));
    // The same name with one more sign: more drawn pixels, the picture otherwise alike.
    EXPECT_GT(TextPixelsIn(edited.png, NameBox()), TextPixelsIn(chosen.png, NameBox()));
    EXPECT_GT(Differs(chosen.png, edited.png, NameBox()), 0);
}

TEST_F(OrvellaEditorToolbar, TheLikeButtonLikesTheChosenPresetInItsRowAndItsFile)
{
    SKIP_WITHOUT_X_SERVER();
    SKIP_WITHOUT_TOOL("sqlite3");
    const auto liked = [](const Run& run) {
        return Sqlite(Database(run.name),
                      "SELECT p.favorite" + kBassPresets + " AND p.name = '" + BassPreset(run.name, 1) + "'");
    };
    const std::string like = Click(Gui().ByTitle("Toolbar_Preset_Favorite")->rect) + " --wait 1";
    const Run r = EditorTaking("orvella-editor-toolbar-like", SecondBassRow() + " --wait 1.5" + like,
                               [&](const Run& run) { return liked(run) == "1"; });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_EQ(liked(r), "1");
    // Only that preset is liked.
    EXPECT_EQ(Sqlite(Database(r.name), "SELECT count(*) FROM Preset_Id WHERE favorite = 1"), "1");
    // The like of a factory preset goes to its side file in the user's data,
    // never into the installed bundle.
    const std::string side = BassPreset(r.name, 1) + ".info";
    std::vector<std::string> found;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(testsupport::ScratchRoot() + "/" + r.name + "-home"))
        if (entry.is_regular_file() && entry.path().filename() == side)
            found.push_back(entry.path().string());
    ASSERT_EQ(found.size(), 1u) << side;
    EXPECT_NE(testsupport::ReadFileBytes(found[0]).find("serialization::archive"), std::string::npos) << found[0];
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kResources))
        EXPECT_NE(entry.path().filename(), side) << entry.path();
}
} // namespace
