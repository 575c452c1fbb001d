// The insert and master effects' screens in the product's editor, from the
// installed bundle under a host: each effect chosen in Layer A's first slot
// draws its screen in its colour over the screen's area, a drag across the
// compressor's curve edits its threshold and one up it its ratio, one across
// the reverb's its size, as the host reads them back; each distortion type
// shows the screen of the algorithm the engine runs for it; and each master
// delay type and the master reverb show their screens.

#include "OrvellaEditorRuns.h"

#include <regex>

// Named: the product tests compile in batches, which share one unnamed namespace.
namespace orvellafxscreens
{
using namespace editorpages;

constexpr int kLayerATab = 3, kMasterTab = 8;
/** A list's entries are 17 pixels high, 35 pixels below its box (the first at index 0). */
constexpr int kEntryH = 17, kFirstEntryBelow = 35;

class OrvellaEditorEffectScreens : public OrvellaEditorPages
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    static std::string Tab(int tab) { return Click(Gui().ByTitle("Main Tab " + std::to_string(tab))->rect); }
    /** Opens the list and clicks its entry. */
    static std::string Choose(const Rect& box, int index)
    {
        return Click(box) + Click({box.x, box.y + box.h + kFirstEntryBelow + index * kEntryH - 4, box.w, 8});
    }
    static std::string Drag(int x0, int y0, int x1, int y1)
    {
        return " --drag " + std::to_string(x0) + "," + std::to_string(y0) + "," + std::to_string(x1) + "," +
               std::to_string(y1);
    }
    /** The installed element's "fg-color", as 0xRRGGBB. */
    static uint32_t Foreground(const std::string& title)
    {
        static const std::string text = testsupport::ReadFileBytes(kResources + "/gui_xml/Orvella_main.xml");
        std::smatch found;
        const std::regex pattern("title=\"" + title + "\"[^>]*fg-color=\"FF([0-9A-F]{6})\"");
        if (!std::regex_search(text, found, pattern))
        {
            ADD_FAILURE() << "no colour of " << title;
            return 0;
        }
        return static_cast<uint32_t>(std::stoul(found[1].str(), nullptr, 16));
    }
    /** Pixels of about the colour inside the rectangle. */
    static int Count(const Png& png, const Rect& r, uint32_t colour, int tolerance = 24)
    {
        int count = 0;
        for (int y = r.y; y < r.y + r.h && y < png.height; ++y)
            for (int x = r.x; x < r.x + r.w && x < png.width; ++x)
                count += Near(png.At(x, y), colour, tolerance) ? 1 : 0;
        return count;
    }
    /** The texts of a host parameter's steps, from the installed contents. */
    static std::vector<std::string> ItemsOf(const std::string& name)
    {
        std::string text = testsupport::ReadFileBytes(kResources + "/Orvella.xml");
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        std::vector<std::string> items;
        for (auto* param = document.first_node("rootnode")->first_node("vst")->first_node("param"); param != nullptr;
             param = param->next_sibling("param"))
            if (name == param->first_attribute("name")->value())
                for (auto* item = param->first_node("item"); item != nullptr; item = item->next_sibling("item"))
                    items.push_back(item->first_attribute("text")->value());
        return items;
    }
    static std::string IdNamed(const std::string& out, const std::string& name)
    {
        for (const HostFields& fields : HostRecords(out, "param"))
            if (fields.at("name") == name)
                return fields.at("id");
        ADD_FAILURE() << "no parameter " << name;
        return {};
    }
};

TEST_F(OrvellaEditorEffectScreens, EachInsertEffectDrawsItsScreenAndTheCompressorsCurveIsDragged)
{
    const InstalledGui::Element* box = Gui().ByParam("LayerA_InsertFx1_ModuleType");
    ASSERT_NE(box, nullptr);
    // The effects with a screen, by their place in the slot's list.
    const struct
    {
        const char* mEffect;
        int mIndex;
        const char* mScreen;
        int mTolerance = 24; // the unison's bars are translucent even at their foot
    } cases[] = {{"Distortion", 4, "Layer A Insert 1 Effect Distortion Overdrive Screen Page Effect Screen"},
                 {"Bit Crusher", 5, "Layer A Insert 1 Effect Bit Crusher Effect Screen"},
                 {"Delay", 12, "Layer A Insert 1 Effect Delay Effect Screen"},
                 {"Tape Echo", 14, "Layer A Insert 1 Effect Tape Echo Effect Screen"},
                 {"Chorus", 6, "Layer A Insert 1 Effect Chorus Effect Screen"},
                 {"Ensemble", 7, "Layer A Insert 1 Effect Ensemble Effect Screen"},
                 {"Auto Pan", 8, "Layer A Insert 1 Effect Auto Pan Effect Screen"},
                 {"Unison", 16, "Layer A Insert 1 Effect Unison Effect Screen", 60},
                 {"Vintage Flanger", 10, "Layer A Insert 1 Effect Vintage Flanger Effect Screen"},
                 {"Reverb", 11, "Layer A Insert 1 Effect Reverb Effect Screen"},
                 {"Octaver", 13, "Layer A Insert 1 Effect Octaver Effect Screen"},
                 {"Flanger", 15, "Layer A Insert 1 Effect Flanger Effect Screen"},
                 {"Compressor", 3, "Layer A Insert 1 Effect Compressor Effect Screen"}};
    const std::string run = "orvella-editor-effect-screens";
    // Across the reverb's decay: its size (not its decay).
    const InstalledGui::Element* decay = Gui().ByTitle("Layer A Insert 1 Effect Reverb Effect Screen");
    ASSERT_NE(decay, nullptr);
    std::string options = Tab(kLayerATab);
    for (const auto& c : cases)
    {
        options += Choose(box->rect, c.mIndex) + " --wait 0.5" + CaptureHere(run, c.mEffect);
        if (std::string(c.mEffect) == "Reverb")
            options += Drag(decay->rect.x + 20, decay->rect.CentreY(), decay->rect.x + 160, decay->rect.CentreY());
    }
    // Across the compressor's curve, then up it.
    const InstalledGui::Element* curve = Gui().ByTitle(std::end(cases)[-1].mScreen);
    ASSERT_NE(curve, nullptr);
    const Rect& r = curve->rect;
    options += Drag(r.x + 20, r.CentreY(), r.x + 160, r.CentreY()) +
               Drag(r.CentreX(), r.y + r.h - 4, r.CentreX(), r.y - 100) + " --wait 0.3" + CaptureHere(run, "dragged");
    const auto took = [](const Run& taken) {
        const auto edited = Edited(taken.run.result.out);
        return std::any_of(edited.begin(), edited.end(), [](const auto& e) { return e.second == "0.1875"; });
    };
    const Run taken = EditorTaking(run, options, took);
    ASSERT_TRUE(Succeeded(taken.run)) << taken.run.errors;
    ASSERT_TRUE(took(taken)) << "the compressor was not chosen\n" << taken.run.result.out;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mEffect);
        const InstalledGui::Element* screen = Gui().ByTitle(c.mScreen);
        ASSERT_NE(screen, nullptr);
        const Png png = Captured(run, c.mEffect);
        ASSERT_GT(png.width, 0);
        EXPECT_GT(Count(png, screen->rect, Foreground(c.mScreen), c.mTolerance), 10)
            << "nothing drawn in " << c.mScreen;
    }
    // The host reads the drags back: across edits the threshold, up the ratio.
    const std::string out = taken.run.result.out;
    const auto edited = Edited(out);
    const std::string threshold = IdNamed(out, "Layer A Insert 1 Compressor Threshold");
    const std::string ratio = IdNamed(out, "Layer A Insert 1 Compressor Ratio");
    ASSERT_TRUE(edited.count(threshold)) << out;
    ASSERT_TRUE(edited.count(ratio)) << out;
    const std::string size = IdNamed(out, "Layer A Insert 1 Reverb Size");
    ASSERT_TRUE(edited.count(size)) << out;
    EXPECT_GT(std::stod(edited.at(size)), 0.1);
    EXPECT_FALSE(edited.count(IdNamed(out, "Layer A Insert 1 Reverb Decay"))) << out;
    // 140 pixels across, less the dead zone, at 750 pixels for the range.
    EXPECT_GT(std::stod(edited.at(threshold)), 0.1);
    EXPECT_LT(std::stod(edited.at(threshold)), 0.19);
    EXPECT_GT(std::stod(edited.at(ratio)), 0.1);
    // One gesture each.
    int begins = 0;
    for (const HostFields& gesture : HostRecords(out, "gesture"))
        if ((gesture.at("param") == threshold || gesture.at("param") == ratio) && gesture.at("kind") == "begin")
            ++begins;
    EXPECT_EQ(begins, 2);
    // The curve moved with them: the screen shows other pixels than before.
    const Png before = Captured(run, "Compressor");
    const Png after = Captured(run, "dragged");
    int changed = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
            changed += before.At(x, y) != after.At(x, y) ? 1 : 0;
    EXPECT_GT(changed, 100);
}

TEST_F(OrvellaEditorEffectScreens, EachDistortionTypeShowsTheScreenOfTheAlgorithmTheEnginePlaysForIt)
{
    const InstalledGui::Element* slot = Gui().ByParam("LayerA_InsertFx1_ModuleType");
    const InstalledGui::Element* type = Gui().ByParam("LayerA_InsertFx1_Disto_Type");
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(type, nullptr);
    const std::vector<std::string> types = ItemsOf("LayerA_InsertFx1_Disto_Type");
    ASSERT_EQ(types.size(), 16u);
    // By the type's text in the list: the page shown is the one of the
    // algorithm the engine reports it runs for that type.
    const struct
    {
        const char* mType;
        const char* mAlgorithm;
    } cases[] = {{"Wavefolder", "Wavefolder"},
                 {"Overdrive", "Overdrive"},
                 {"Hard Clip", "Multi"},
                 {"Waveshaper", "Waveshaper"},
                 {"Scallop Fold", "Multi"}};
    const std::string page = "Layer A Insert 1 Effect Distortion ";
    const std::string run = "orvella-editor-distortion-screens";
    const InstalledGui::Element* title = Gui().ByTitle(page + "Waveshaper Screen Page Effect Screen Title");
    ASSERT_NE(title, nullptr);
    // The engine runs (the host plays) and reports what it makes of each type.
    std::string options = " --play" + Tab(kLayerATab) + Choose(slot->rect, 4) + " --wait 0.5";
    for (const auto& c : cases)
    {
        const auto at = std::find(types.begin(), types.end(), c.mType);
        ASSERT_NE(at, types.end()) << c.mType;
        options += Choose(type->rect, static_cast<int>(at - types.begin())) + " --wait 0.8" + ProbeAt(title->rect) +
                   CaptureHere(run, c.mType);
    }
    const auto took = [&](const Run& taken) {
        return HostRecords(taken.run.result.out, "probe").size() == std::size(cases);
    };
    const Run taken = EditorTaking(run, options, took);
    ASSERT_TRUE(Succeeded(taken.run)) << taken.run.errors;
    const std::vector<HostFields> probes = HostRecords(taken.run.result.out, "probe");
    ASSERT_EQ(probes.size(), std::size(cases)) << taken.run.result.out;
    // The last choice reached the host as the type's step.
    const auto edited = Edited(taken.run.result.out);
    const std::string id = IdNamed(taken.run.result.out, "Layer A Insert 1 Distortion Type");
    ASSERT_TRUE(edited.count(id)) << taken.run.result.out;
    const auto last = std::find(types.begin(), types.end(), std::end(cases)[-1].mType) - types.begin();
    EXPECT_NEAR(std::stod(edited.at(id)), static_cast<double>(last) / 15.0, 1e-4);
    for (std::size_t k = 0; k < std::size(cases); ++k)
    {
        const auto& c = cases[k];
        SCOPED_TRACE(c.mType);
        // The title drawn over the screen is the shown page's.
        EXPECT_EQ(probes[k].at("name"), page + c.mAlgorithm + " Screen Page Effect Screen Title");
        const std::string screenTitle = page + c.mAlgorithm + " Screen Page Effect Screen";
        const InstalledGui::Element* screen = Gui().ByTitle(screenTitle);
        ASSERT_NE(screen, nullptr);
        const Png png = Captured(run, c.mType);
        ASSERT_GT(png.width, 0);
        EXPECT_GT(Count(png, screen->rect, Foreground(screenTitle)), 10) << "nothing drawn in " << screenTitle;
    }
    // Two curves of the multi distortion, each the one the engine plays: the pictures differ.
    const InstalledGui::Element* multi = Gui().ByTitle(page + "Multi Screen Page Effect Screen");
    ASSERT_NE(multi, nullptr);
    const Png hard = Captured(run, "Hard Clip");
    const Png scallop = Captured(run, "Scallop Fold");
    int changed = 0;
    for (int y = multi->rect.y; y < multi->rect.y + multi->rect.h; ++y)
        for (int x = multi->rect.x; x < multi->rect.x + multi->rect.w; ++x)
            changed += hard.At(x, y) != scallop.At(x, y) ? 1 : 0;
    EXPECT_GT(changed, 100);
}

TEST_F(OrvellaEditorEffectScreens, EachMasterDelayTypeAndTheReverbShowTheirScreens)
{
    const InstalledGui::Element* delay = Gui().ByParam("MasterFX_Delay_ModuleType");
    const InstalledGui::Element* reverb = Gui().ByParam("MasterFX_Reverb_ModuleType");
    ASSERT_NE(delay, nullptr);
    ASSERT_NE(reverb, nullptr);
    const struct
    {
        const InstalledGui::Element* mBox;
        const char* mType;
        int mIndex;
        const char* mScreen;
    } cases[] = {{delay, "Tape Echo", 2, "Master Delay Type Tape Echo Effect Screen"},
                 {delay, "Octaver Delay", 1, "Master Delay Type Octaver Delay Effect Screen"},
                 {delay, "Delay", 0, "Master Delay Type Delay Effect Screen"},
                 {reverb, "Convolution", 1, nullptr}, // no screen of its own
                 {reverb, "Reverb", 0, "Master Reverb Type Reverb Effect Screen"}};
    const std::string run = "orvella-editor-master-delay-screens";
    std::string options = Tab(kMasterTab);
    for (const auto& c : cases)
        options += Choose(c.mBox->rect, c.mIndex) + " --wait 0.5" + CaptureHere(run, c.mType);
    const auto took = [](const Run& taken) {
        const auto edited = Edited(taken.run.result.out);
        return std::any_of(edited.begin(), edited.end(), [](const auto& e) { return e.second == "0"; });
    };
    const Run taken = EditorTaking(run, options, took);
    ASSERT_TRUE(Succeeded(taken.run)) << taken.run.errors;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mType);
        const Png png = Captured(run, c.mType);
        ASSERT_GT(png.width, 0);
        if (c.mScreen == nullptr)
            continue;
        const InstalledGui::Element* screen = Gui().ByTitle(c.mScreen);
        ASSERT_NE(screen, nullptr);
        EXPECT_GT(Count(png, screen->rect, Foreground(c.mScreen)), 10) << "nothing drawn in " << c.mScreen;
    }
}
} // namespace orvellafxscreens
