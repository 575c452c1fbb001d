// The product's editor takes the first click that comes: right after its
// first frame, right after a page was switched, and a press that is held
// (a slow hand, or a message loop busy painting the page just shown). Each
// run is taken once: a lost click fails.

#include "OrvellaEditorRuns.h"

using namespace editorpages;

namespace
{
class OrvellaEditorFirstClick : public OrvellaEditorPages
{
protected:
    /** An editor run with the clicks as they come, and nothing before them. */
    static Run Plain(const std::string& name, const std::string& options)
    {
        Run r;
        r.name = name;
        r.pngFile = testsupport::FreshScratchFolder(name) + "/page.png";
        r.run = testsupport::RunEditor(kVst3Host, kBundle, "--wait 0.5 --png " + ShellQuote(r.pngFile) + options,
                                       name + "-home");
        r.png = ReadPng(r.pngFile);
        return r;
    }

    /** A click whose press is held for `hold` seconds. */
    static std::string HeldClick(const Rect& rect, double hold) { return Click(rect) + "," + std::to_string(hold); }

    static Rect Tab(int page) { return Gui().ByTitle("Main Tab " + std::to_string(page + 1))->rect; }

    static Rect Control(const std::string& param)
    {
        const InstalledGui::Element* control = Gui().ByParam(param);
        EXPECT_NE(control, nullptr) << param;
        return control != nullptr ? control->rect : Rect{};
    }

    /** The host's id of each parameter, by name. */
    static std::map<std::string, std::string> Ids(const std::string& out)
    {
        std::map<std::string, std::string> ids;
        for (const HostFields& described : HostRecords(out, "param"))
            if (described.count("name") != 0)
                ids[described.at("name")] = described.at("id");
        return ids;
    }

    /** The chosen tabs of the capture, by page. */
    static std::set<int> ChosenTabs(const Png& png)
    {
        std::set<int> chosen;
        for (int page = 0; page < static_cast<int>(kPages.size()); ++page)
        {
            const Rect tab = Tab(page);
            if (png.width == kEditorWidth && png.At(tab.x + 4, tab.y + tab.h - 4) == kTabOn)
                chosen.insert(page);
        }
        return chosen;
    }
};

const int kParts = 1, kMasterFx = 7, kGlobal = 8;
} // namespace

TEST_F(OrvellaEditorFirstClick, TheFirstClickAfterTheFirstFrameAndEachPageSwitchMakesTheHostEdit)
{
    SKIP_WITHOUT_X_SERVER();
    // A switch of the first page at once, then a page's tab and at once a
    // switch of that page, then the parts' page and at once one opening of an
    // oscillator type list and a choice in it.
    const Rect type = Control("Synth1_Engine_ModuleType");
    const std::string clicks = Click(Control("MultiSample1_Bypass")) + Click(Tab(kGlobal)) +
                               Click(Control("OutRangeVoices_Mode")) + Click(Tab(kParts)) + Click(type) +
                               Click({type.x, type.y + type.h + 35 + 17, type.w, 8});
    SCOPED_TRACE(clicks);
    const Run r = Plain("orvella-editor-first-click", clicks);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const auto edited = Edited(r.run.result.out);
    const auto ids = Ids(r.run.result.out);
    // Each switch from off to on, and the list's second entry (of five).
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"Sample 1 Bypass", "1"}, {"Out Range Voices Mode", "1"}, {"Synth 1 Engine Type", "0.25"}};
    for (const auto& [name, value] : expected)
    {
        ASSERT_EQ(ids.count(name), 1u) << name;
        const auto found = edited.find(ids.at(name));
        ASSERT_TRUE(found != edited.end()) << name << ": no host edit\n" << r.run.result.out;
        EXPECT_EQ(found->second, value) << name;
    }
    EXPECT_EQ(ChosenTabs(r.png), std::set<int>{kParts});
}

TEST_F(OrvellaEditorFirstClick, AHeldPressOnATabSwitchesThePage)
{
    SKIP_WITHOUT_X_SERVER();
    // Presses held longer than the toolkit's moment of a click (300 ms), the
    // first one right after the first frame; the switch of the second page
    // makes its host edit too.
    const std::string clicks =
        HeldClick(Tab(kMasterFx), 0.6) + HeldClick(Tab(kGlobal), 0.6) + HeldClick(Control("OutRangeVoices_Mode"), 0.6);
    SCOPED_TRACE(clicks);
    const Run r = Plain("orvella-editor-held-click", clicks);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_EQ(ChosenTabs(r.png), std::set<int>{kGlobal});
    const auto ids = Ids(r.run.result.out);
    ASSERT_EQ(ids.count("Out Range Voices Mode"), 1u);
    const auto edited = Edited(r.run.result.out);
    const auto found = edited.find(ids.at("Out Range Voices Mode"));
    ASSERT_TRUE(found != edited.end()) << "no host edit\n" << r.run.result.out;
    EXPECT_EQ(found->second, "1");
}
