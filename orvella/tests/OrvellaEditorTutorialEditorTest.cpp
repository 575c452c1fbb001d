// The tutorial editor beside the product's editor, through the host: with the
// tutorial-editor marker in the maker's data folder, the settings menu opens
// the window; its menu loads the user's tour; with "Component Selection" on,
// a click on a knob of the editor records the knob in the edited step, and
// with "Zones Editor" on, a rubber band drawn on the editor records a zone;
// "Save" writes both into the tour, which "Run Tuto" then plays in the
// editor. The screen's pictures stay in the run's scratch folder for a look.

#include "OrvellaEditorRuns.h"

#include "../../basictools/tests/ExternalTool.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

// In a namespace of its own: a test program's sources are compiled together.
namespace tutorialeditortest
{
using namespace editorpages;

namespace
{
/** The virtual screen of the editor runs, and the window the toolbar opens on it: 6/8 of its
    width and 4/5 of its height, its left at W/2 - 6W/16 and its top at H/2 - 7H/16. The
    product's editor lies at the screen's origin, under the window but for its left side. */
constexpr int kScreenW = 1280, kScreenH = 1024;
constexpr int kWindowX = kScreenW / 2 - (6 * kScreenW) / 16, kWindowY = kScreenH / 2 - (7 * kScreenH) / 16;
constexpr int kWindowW = (6 * kScreenW) / 8, kWindowH = (4 * kScreenH) / 5;
/** The step editor takes the window's right two thirds; its bottom row's buttons a sixth of
    its width each, "Component Selection" the fifth and the zones button the sixth. */
constexpr int kStepEditorX = kWindowX + kWindowW / 3, kStepEditorW = (2 * kWindowW) / 3;
constexpr int kBottomRowY = kWindowY + kWindowH - 15;
/** The toolbar: the window's left third, "Menu" its first fifth and "Save" its last. */
constexpr int kToolbarW = kWindowW / 3;

/** The tour the author edits: the user's file of the installed tour's name, which it replaces
    (the "Load" sub-menu lists it alone). */
constexpr const char* kTourName = "01_Getting started";
constexpr const char* kTour = "<rootnode>\n\t<screen cond=\"next\" title=\"The knob\">\n"
                              "\t\t<body text=\"Turn this knob.\" style=\"body\"/>\n\t</screen>\n"
                              "\t<screen cond=\"next\" title=\"Done\">\n\t</screen>\n</rootnode>\n";

/** The screen's background, the empty step list's ground and the step editor's. */
constexpr uint32_t kScreenGround = 0xFF00FFu, kStepListGround = 0x1B1B20u, kStepEditorGround = 0x27272Du;

/** The rubber band, in the editor's coordinates: left of the window, on the Parts page. */
constexpr int kZoneX = 20, kZoneY = 300, kZoneW = 120, kZoneH = 100;

class OrvellaEditorTutorialEditor : public OrvellaEditorPages
{
protected:
    /** A data folder whose marker offers the tutorial editor, with the user's tour. */
    static std::string TutorialEditorData(const std::string& name)
    {
        const std::string data = DataWithModeMarker(name, "tutoeditor");
        std::filesystem::create_directories(data + "/Quilvane/tutorials");
        std::ofstream(data + "/Quilvane/tutorials/" + kTourName + ".xml") << kTour;
        return data;
    }
    /** A click on a point of the screen (the editor lies at its origin). */
    static std::string ClickAt(int x, int y) { return Click(Rect{x - 1, y - 1, 2, 2}); }

    /** The attribute of the element, empty when it has none. */
    static std::string Attribute(const rapidxml::xml_node<>* node, const char* name)
    {
        const auto* attribute = node->first_attribute(name);
        return attribute != nullptr ? attribute->value() : "";
    }
    /** The names of a "components" attribute ("a;b"). */
    static std::vector<std::string> Names(const std::string& text)
    {
        std::vector<std::string> names;
        std::stringstream in(text);
        for (std::string name; std::getline(in, name, ';');)
            if (!name.empty())
                names.push_back(name);
        return names;
    }
};
} // namespace

TEST_F(OrvellaEditorTutorialEditor, AKnobClickedAndABandDrawnOnTheEditorAreRecordedInTheEditedStep)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* knob = Gui().ByTitle("Sample 1 Coarse");
    ASSERT_NE(knob, nullptr);
    // The knob and the band lie where the window leaves the editor uncovered.
    ASSERT_LT(knob->rect.x + knob->rect.w, kWindowX);
    ASSERT_LT(kZoneX + kZoneW, kWindowX);
    const std::string data = TutorialEditorData("orvella-tutorial-editor-data");
    const std::string tour = data + "/Quilvane/tutorials/" + kTourName + ".xml";
    const std::string screens = testsupport::FreshScratchFolder("orvella-tutorial-editor-screens");
    const auto capture = [&](const std::string& stem) {
        return " --capture-screen " + ShellQuote(screens + "/" + stem + ".png");
    };
    const std::string band = " --drag " + std::to_string(kZoneX) + "," + std::to_string(kZoneY) + "," +
                             std::to_string(kZoneX + kZoneW) + "," + std::to_string(kZoneY + kZoneH);
    // The Parts page, where the knob is; the settings menu's last entry, "Open Tuto Editor
    // Window ", from the keyboard; the window's menu, its "Load" sub-menu's only tour.
    const std::string actions = Click(Gui().ByTitle("Main Tab 2")->rect) + " --drag 5,630,5,630" +
                                Click(Gui().ByTitle("Toolbar_Settings_Button")->rect) + " --key Up --key Return" +
                                capture("opened") + ClickAt(kWindowX + kToolbarW / 10, kWindowY + 15) +
                                " --key Down --key Down --key Down --key Right --key Return" + capture("loaded") +
                                // "Component Selection", then the knob.
                                ClickAt(kStepEditorX + (9 * kStepEditorW) / 12, kBottomRowY) + capture("selecting") +
                                Click(knob->rect) + capture("component") +
                                // "Zones Editor", the band, "Save Zones".
                                ClickAt(kStepEditorX + (11 * kStepEditorW) / 12, kBottomRowY) + capture("zones") +
                                band + capture("zone") + ClickAt(kStepEditorX + (11 * kStepEditorW) / 12, kBottomRowY) +
                                // "Save", then the menu's last entry, "Run Tuto".
                                ClickAt(kWindowX + kToolbarW - kToolbarW / 10, kWindowY + 15) + capture("saved") +
                                ClickAt(kWindowX + kToolbarW / 10, kWindowY + 15) + " --key Up --key Return" +
                                capture("replay");
    const Run r = Editor("orvella-tutorial-editor", actions, "XDG_DATA_HOME=" + ShellQuote(data));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;

    // The written tour: the knob among the first step's components, the band its zone.
    std::string text = testsupport::ReadFileBytes(tour);
    ASSERT_NE(text, kTour) << "the tour was written";
    if (testsupport::ToolToCheckWith("xmllint"))
    {
        EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + ShellQuote(tour)), 0) << text;
    }
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    const rapidxml::xml_node<>* first = document.first_node("rootnode")->first_node("screen");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Attribute(first, "title"), "The knob");
    const std::vector<std::string> components = Names(Attribute(first, "components"));
    EXPECT_NE(std::find(components.begin(), components.end(), knob->title), components.end())
        << Attribute(first, "components");
    const rapidxml::xml_node<>* zone = first->first_node("zone");
    ASSERT_NE(zone, nullptr) << text;
    EXPECT_EQ(Attribute(zone, "x"), std::to_string(kZoneX));
    EXPECT_EQ(Attribute(zone, "y"), std::to_string(kZoneY));
    EXPECT_EQ(Attribute(zone, "w"), std::to_string(kZoneW));
    EXPECT_EQ(Attribute(zone, "h"), std::to_string(kZoneH));
    EXPECT_EQ(zone->next_sibling("zone"), nullptr);
    // The second step has recorded nothing.
    const rapidxml::xml_node<>* second = first->next_sibling("screen");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Attribute(second, "components"), "");
    EXPECT_EQ(second->first_node("zone"), nullptr);

    std::map<std::string, Png> shots;
    for (const char* stem : {"opened", "loaded", "selecting", "component", "zones", "zone", "saved", "replay"})
    {
        shots[stem] = ReadPng(screens + "/" + stem + ".png");
        ASSERT_EQ(shots[stem].width, kScreenW) << stem;
        ASSERT_EQ(shots[stem].height, kScreenH) << stem;
    }
    // The window at 6/8 x 4/5 of the screen: its ground inside its corners, the screen's
    // background past its right and bottom edges (below the editor), the editor left of it.
    const Png& opened = shots["opened"];
    for (const auto& [x, y] : {std::pair{kWindowX + 1, kWindowY + kWindowH - 2}, {kWindowX + kWindowW - 2, 850}})
        EXPECT_NE(opened.At(x, y), kScreenGround) << x << "," << y;
    EXPECT_EQ(opened.At(kWindowX + kWindowW + 1, 850), kScreenGround);
    EXPECT_EQ(opened.At(kWindowX + kWindowW / 2, kWindowY + kWindowH + 1), kScreenGround);
    EXPECT_EQ(opened.At(kWindowX + kWindowW / 8, kWindowY + kWindowH / 2), kStepListGround);
    EXPECT_NE(opened.At(kWindowX - 2, kWindowY + kWindowH / 2), kStepListGround);
    // The loaded tour shows its step editor.
    const Png& loaded = shots["loaded"];
    EXPECT_EQ(loaded.At(kStepEditorX + kStepEditorW / 2, kWindowY + kWindowH / 2), kStepEditorGround);

    // The recorded knob is highlighted: a white box around it.
    const Rect& k = knob->rect;
    EXPECT_FALSE(Near(shots["selecting"].At(k.x, k.y), 0xFFFFFFu, 16));
    EXPECT_TRUE(Near(shots["component"].At(k.x, k.y), 0xFFFFFFu, 16))
        << testsupport::Hex(shots["component"].At(k.x, k.y));
    EXPECT_TRUE(Near(shots["component"].At(k.x + k.w - 1, k.y + k.h - 1), 0xFFFFFFu, 16));

    // With zone editing on, the editor shows darkened under the overlay; the band's zone is
    // left clear in a red box, the rest darkened.
    const int insideX = kZoneX + kZoneW / 2, insideY = kZoneY + kZoneH / 2;
    const int outsideX = insideX, outsideY = kZoneY - 50;
    const auto darkened = [&](const Png& shown, int x, int y) {
        const uint32_t before = loaded.At(x, y);
        uint32_t expected = 0;
        for (const int shift : {16, 8, 0})
            expected |= ((((before >> shift) & 0xFFu) * 130u) / 255u) << shift;
        return Near(shown.At(x, y), expected, 4);
    };
    EXPECT_TRUE(darkened(shots["zones"], insideX, insideY)) << testsupport::Hex(shots["zones"].At(insideX, insideY));
    EXPECT_TRUE(darkened(shots["zones"], 50, 40)) << "the header too";
    EXPECT_EQ(shots["zone"].At(insideX, insideY), loaded.At(insideX, insideY));
    EXPECT_TRUE(darkened(shots["zone"], outsideX, outsideY));
    EXPECT_EQ(shots["zone"].At(kZoneX + 1, insideY), 0xFF0000u);
    EXPECT_EQ(shots["zone"].At(insideX, kZoneY + 1), 0xFF0000u);
    // "Save Zones" hides the overlay.
    EXPECT_EQ(shots["saved"].At(outsideX, outsideY), loaded.At(outsideX, outsideY));

    // "Run Tuto" plays the written tour in the editor: its mask darkens around the recorded
    // knob and zone, which it outlines in its focus colour.
    const Png& replay = shots["replay"];
    EXPECT_EQ(replay.At(insideX, insideY), loaded.At(insideX, insideY));
    EXPECT_LT(replay.At(outsideX, outsideY) & 0xFFu, loaded.At(outsideX, outsideY) & 0xFFu);
    for (const auto& [x, y] : {std::pair{k.x, k.y}, {kZoneX, insideY}})
    {
        const uint32_t outline = replay.At(x, y);
        EXPECT_GT(outline & 0xFFu, (outline >> 16) + 40) << x << "," << y << " " << testsupport::Hex(outline);
    }
}
} // namespace tutorialeditortest
