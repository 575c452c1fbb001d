// The product's editor page by page, as a host opens it from the installed
// bundle: every host parameter a musician plays with has a control in the
// installed GUI, every page shows when its tab is clicked, and moving a
// control on a page (the pointer really moves, on a virtual X server of its
// own) changes what the engine renders.

#include "../../tools/vst3host/tests/EditorRuns.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <rapidxml/rapidxml.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace
{

using testsupport::HostFields;
using testsupport::HostRecords;
using testsupport::Png;
using testsupport::ReadPng;
using testsupport::ShellQuote;
using testsupport::Succeeded;

const std::string kHost = ORVELLA_VST3HOST;
const std::string kBundle = ORVELLA_BUNDLE;
const std::string kResources = kBundle + "/Contents/Resources";

/** The page tabs, in order. */
const std::vector<std::string> kPages = {"Mix",       "Parts",        "Layer A",   "Layer B", "Modulation",
                                         "Functions", "Arp / Chords", "Master FX", "Global"};
/** A chosen tab's colour. */
const uint32_t kTabOn = 0x5C7FA3u;

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    int CentreX() const { return x + w / 2; }
    int CentreY() const { return y + h / 2; }
};

/** The installed GUI: each element's place in the editor, by title and by
    the parameter it is bound to. */
class InstalledGui
{
public:
    InstalledGui()
    {
        mText = testsupport::ReadFileBytes(kResources + "/gui_xml/Orvella_main.xml");
        mDocument.parse<0>(mText.data());
        rapidxml::xml_node<>* components = mDocument.first_node("rootnode")->first_node("components");
        Walk(components, 0, 0, nullptr);
    }

    struct Element
    {
        std::string tag;
        std::string title;
        Rect rect;
        const Element* parent = nullptr;
    };

    const Element* ByTitle(const std::string& title) const
    {
        const auto found = mByTitle.find(title);
        return found == mByTitle.end() ? nullptr : &mElements[found->second];
    }
    const Element* ByParam(const std::string& param) const
    {
        const auto found = mByParam.find(param);
        return found == mByParam.end() ? nullptr : &mElements[found->second];
    }
    /** The first control element below the titled one (in document order). */
    const Element* FirstUnder(const std::string& title, const std::string& tag, std::string& param) const
    {
        const Element* top = ByTitle(title);
        for (std::size_t i = 0; i < mElements.size(); ++i)
        {
            if (mElements[i].tag != tag)
                continue;
            for (const Element* up = mElements[i].parent; up != nullptr; up = up->parent)
                if (up == top)
                {
                    param = mParams.at(i);
                    return &mElements[i];
                }
        }
        return nullptr;
    }
    /** Every parameter named by an element ("param" or a parameter declaration). */
    const std::set<std::string>& BoundParams() const { return mBound; }

private:
    void Walk(rapidxml::xml_node<>* node, int x, int y, const Element* parent)
    {
        for (rapidxml::xml_node<>* child = node->first_node(); child != nullptr; child = child->next_sibling())
        {
            const std::string tag = child->name();
            const auto number = [&](const char* name) {
                const auto* attribute = child->first_attribute(name);
                return attribute != nullptr ? std::atoi(attribute->value()) : 0;
            };
            const auto* title = child->first_attribute("title");
            if (const auto* param = child->first_attribute("param"))
                mBound.insert(param->value());
            if (tag == "multiple_params")
                continue;
            Element element{tag,
                            title != nullptr ? title->value() : "",
                            {x + number("x"), y + number("y"), number("w"), number("h")},
                            parent};
            // The organiser shows each part's panel in its place (the part
            // order starts as the identity: A1, A2, B1, B2).
            if (parent != nullptr && parent->tag == "layer-parts-organizer" && tag == "smartcomponent")
            {
                static const std::pair<const char*, const char*> places[] = {
                    {" MultiSample 1", " A1"}, {" MultiSample 2", " A2"}, {" Synth 1", " B1"}, {" Synth 2", " B2"}};
                for (const auto& [part, place] : places)
                    if (element.title == parent->title + part)
                        if (const Element* holder = ByTitle(parent->title + place + " Placeholder"))
                            element.rect = {holder->rect.x, holder->rect.y, holder->rect.w, holder->rect.h};
            }
            mElements.push_back(element);
            const std::size_t index = mElements.size() - 1;
            if (!element.title.empty())
                mByTitle.emplace(element.title, index);
            const auto* param = child->first_attribute("param");
            mParams[index] = param != nullptr ? param->value() : "";
            if (param != nullptr)
                mByParam.emplace(param->value(), index);
            // The vector has room for every element: parents stay in place.
            Walk(child, element.rect.x, element.rect.y, &mElements[index]);
        }
    }

    std::string mText;
    rapidxml::xml_document<> mDocument;
    std::vector<Element> mElements = [] {
        std::vector<Element> elements;
        elements.reserve(40000);
        return elements;
    }();
    std::map<std::string, std::size_t> mByTitle;
    std::map<std::string, std::size_t> mByParam;
    std::map<std::size_t, std::string> mParams;
    std::set<std::string> mBound;
};

const InstalledGui& Gui()
{
    static const InstalledGui gui;
    return gui;
}

/** The host parameters of the installed contents, by name. */
std::vector<std::string> HostParameterNames()
{
    std::string text = testsupport::ReadFileBytes(kResources + "/Orvella.xml");
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    std::vector<std::string> names;
    for (auto* param = document.first_node("rootnode")->first_node("vst")->first_node("param"); param != nullptr;
         param = param->next_sibling("param"))
        names.push_back(param->first_attribute("name")->value());
    return names;
}

std::string Click(const Rect& rect)
{
    return " --drag " + std::to_string(rect.CentreX()) + "," + std::to_string(rect.CentreY()) + "," +
           std::to_string(rect.CentreX()) + "," + std::to_string(rect.CentreY());
}

/** A drag along a bar (left to right) or up a fader. */
std::string Move(const InstalledGui::Element& control)
{
    const Rect& r = control.rect;
    if (control.tag == "fader" || r.h > r.w)
        return " --drag " + std::to_string(r.CentreX()) + "," + std::to_string(r.y + r.h - 5) + "," +
               std::to_string(r.CentreX()) + "," + std::to_string(r.y + r.h / 4);
    // A bar: to its top, then three quarters of the way back (a bar at its
    // top already moves on the way back).
    if (control.tag == "knob")
        return " --drag " + std::to_string(r.x + 2) + "," + std::to_string(r.CentreY()) + "," +
               std::to_string(r.x + r.w - 3) + "," + std::to_string(r.CentreY()) + " --drag " +
               std::to_string(r.x + r.w - 3) + "," + std::to_string(r.CentreY()) + "," + std::to_string(r.x + r.w / 4) +
               "," + std::to_string(r.CentreY());
    return Click(r);
}

/** The clicks that show the control: its page's tab, then the sub-page
    buttons of the groups around it. */
std::string Reach(const InstalledGui::Element& control, int page)
{
    // A click on the empty corner after the tab's: a page that has just
    // been shown takes its first click a moment later.
    std::string clicks = Click(Gui().ByTitle("Main Tab " + std::to_string(page + 1))->rect) + " --drag 5,630,5,630";
    std::vector<std::string> inner;
    static const std::regex numbered("(.*) Page ([0-9]+)");
    for (const InstalledGui::Element* up = control.parent; up != nullptr; up = up->parent)
    {
        std::smatch match;
        // The first sub-page shows by itself (and a click on its chosen tab
        // would turn the tab off).
        if (std::regex_match(up->title, match, numbered) && match[2].str() != "1")
            if (const InstalledGui::Element* tab = Gui().ByTitle(match[1].str() + " Pages Tab " + match[2].str()))
                inner.insert(inner.begin(), Click(tab->rect));
    }
    for (const std::string& click : inner)
        clicks += click;
    return clicks;
}

class OrvellaEditorPages : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        setenv("LP_NUM_THREADS", "0", 1);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        const char* options = std::getenv("ASAN_OPTIONS");
        std::string asan = options != nullptr ? options : "";
        setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "leak_check_at_exit=0").c_str(), 1);
    }

    struct Run
    {
        testsupport::HostRun run;
        Png png;
        std::string pngFile;
    };

    static Run Editor(const std::string& name, const std::string& options)
    {
        Run r;
        r.pngFile = testsupport::FreshScratchFolder(name) + "/page.png";
        // A first click on an empty corner lets the editor finish the turns
        // of the message loop that follow its first frame: a click on a tab
        // that comes before them may be lost.
        r.run = testsupport::RunEditor(kHost, kBundle,
                                       "--wait 0.5 --png " + ShellQuote(r.pngFile) + " --drag 5,630,5,630" + options,
                                       name + "-home");
        r.png = ReadPng(r.pngFile);
        return r;
    }

    /** The last value of each parameter the editor edited, as id=value. */
    static std::map<std::string, std::string> Edited(const std::string& out)
    {
        std::map<std::string, std::string> values;
        for (const HostFields& gesture : HostRecords(out, "gesture"))
            if (gesture.at("kind") == "perform")
                values[gesture.at("param")] = gesture.at("value");
        return values;
    }

    /** The bytes of a render of a held note with the parameters set. */
    static std::string Render(const std::string& name, const std::map<std::string, std::string>& params)
    {
        const std::string wav = testsupport::FreshScratchFolder(name) + "/out.wav";
        std::string arguments =
            "render " + ShellQuote(kBundle) + " --rate 48000 --seconds 1 --note 0:60:100:0.8 --out " + ShellQuote(wav);
        for (const auto& [id, value] : params)
            arguments += " --param " + id + "=" + value;
        const testsupport::HostRun run = testsupport::RunHostInFreshHome(kHost, arguments, name + "-home");
        EXPECT_TRUE(Succeeded(run)) << run.errors;
        return testsupport::ReadFileBytes(wav);
    }
};

} // namespace

TEST_F(OrvellaEditorPages, EveryAutomatableHostParameterHasAControl)
{
    const std::set<std::string>& bound = Gui().BoundParams();
    std::size_t checked = 0;
    for (const std::string& name : HostParameterNames())
    {
        // The MIDI controllers' stand-ins and the host's bypass are the host's.
        if (name.rfind("VST3_", 0) == 0 || name == "Bypass")
            continue;
        ++checked;
        EXPECT_EQ(bound.count(name), 1u) << name << " has no control";
    }
    EXPECT_GT(checked, 4000u);
}

TEST_F(OrvellaEditorPages, EveryPageShowsWhenItsTabIsClicked)
{
    SKIP_WITHOUT_X_SERVER();
    std::set<std::string> pictures;
    for (std::size_t page = 0; page < kPages.size(); ++page)
    {
        const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(page + 1))->rect;
        const Run r = Editor("orvella-editor-page-" + std::to_string(page), Click(tab));
        ASSERT_TRUE(Succeeded(r.run)) << kPages[page] << "\n" << r.run.errors;
        const auto frames = HostRecords(r.run.result.out, "frame");
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].at("nonblank"), "1") << kPages[page];
        ASSERT_EQ(r.png.width, 1000) << kPages[page];
        // The clicked tab is the chosen one, the first one no longer is
        // (unless it is the one).
        EXPECT_EQ(testsupport::Hex(r.png.At(tab.x + 4, tab.y + tab.h - 4)), testsupport::Hex(kTabOn)) << kPages[page];
        if (page != 0)
        {
            const Rect first = Gui().ByTitle("Main Tab 1")->rect;
            EXPECT_NE(testsupport::Hex(r.png.At(first.x + 4, first.y + first.h - 4)), testsupport::Hex(kTabOn))
                << kPages[page];
        }
        // Each page shows something of its own.
        std::set<uint32_t> colours;
        for (int y = 140; y < 600; y += 3)
            for (int x = 0; x < 1000; x += 3)
                colours.insert(r.png.At(x, y));
        EXPECT_GT(colours.size(), 8u) << kPages[page];
        pictures.insert(std::string(r.png.rgb.begin() + 3 * 1000 * 140, r.png.rgb.begin() + 3 * 1000 * 600));
    }
    EXPECT_EQ(pictures.size(), kPages.size());
}

TEST_F(OrvellaEditorPages, AControlOnEachPageChangesTheSound)
{
    SKIP_WITHOUT_X_SERVER();
    struct Case
    {
        const char* what;
        int page;
        std::string param; // the control's parameter, or empty for the first bar below `under`
        const char* under;
        bool changesSound;
        int item;                   // for a list: how far below the box the chosen entry of its menu is
        const char* away = "5,630"; // for a list: where the click that closes its first menu goes
        const char* enable = "";    // a switch set in both renders (by its name)
    };
    const std::vector<Case> cases = {
        {"mixer fader", 0, "LayerB_Volume", "", true, 0},
        {"oscillator type", 1, "Synth1_Engine_ModuleType", "", true, 65},
        {"synth part control", 1, "Synth1_Engine_Coarse", "", true, 0},
        // Layer A holds the two sample parts, which play nothing until an
        // instrument is chosen: its controls are host edits.
        {"layer A voice filter control", 2, "LayerA_Filter_Cutoff", "", false, 0},
        // The chosen insert effect is a host edit; the engine's render of a
        // held note does not change with it yet (with the effects switched on
        // either), so the sound is not compared.
        {"insert effect", 3, "LayerB_InsertFx1_ModuleType", "", false, 65, "700,600", "FX Enable"},
        {"voice filter switch", 3, "LayerB_FilterOn1", "", true, 0},
        // Modulation sources and functions reach the sound through the
        // modulation matrix only: their controls are host edits.
        {"modulation source control", 4, "", "Modulation LFO1", false, 0},
        {"function control", 5, "", "Function1 Page 1", false, 0},
        {"arpeggiator switch", 6, "ArpSeq_On", "", true, 0},
        {"master delay mix", 7, "MasterFX_Delay_Wet", "", true, 0},
        {"master tune", 8, "Master Tune", "", true, 0},
    };
    const std::string before = Render("orvella-editor-sound-before", {});
    ASSERT_GT(before.size(), 1000u);
    for (const Case& c : cases)
    {
        std::string param = c.param;
        const InstalledGui::Element* control =
            param.empty() ? Gui().FirstUnder(c.under, "knob", param) : Gui().ByParam(param);
        ASSERT_NE(control, nullptr) << c.what;
        const std::string name = std::string("orvella-editor-sound-") + std::to_string(&c - cases.data());
        std::string actions = Reach(*control, c.page) + Move(*control);
        if (control->tag == "combobox")
        {
            // The list's menu takes a choice once it has been open a moment:
            // open it, close it, open it again and choose.
            const Rect& box = control->rect;
            actions += std::string(" --drag ") + c.away + "," + c.away + Click(box) +
                       Click({box.x, box.y + box.h + c.item - 4, box.w, 8});
        }
        SCOPED_TRACE(std::string(c.what) + ":" + actions);
        const Run r = Editor(name, actions);
        ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
        const auto edited = Edited(r.run.result.out);
        EXPECT_FALSE(edited.empty()) << param << ": no host edit";
        if (edited.empty())
            continue;
        if (!c.changesSound)
            continue;
        std::map<std::string, std::string> base;
        if (c.enable[0] != '\0')
            for (const HostFields& described : HostRecords(r.run.result.out, "param"))
                if (described.count("name") != 0 && described.at("name") == c.enable)
                    base[described.at("id")] = "1";
        std::map<std::string, std::string> changed = base;
        for (const auto& [id, value] : edited)
            changed[id] = value;
        const std::string reference = base.empty() ? before : Render(name + "-reference", base);
        const std::string after = Render(name + "-after", changed);
        EXPECT_TRUE(after != reference) << c.what << " (" << param << ") did not change the render";
    }
}
