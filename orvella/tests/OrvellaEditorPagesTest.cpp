// The product's editor page by page: every host parameter a musician plays
// with (the macros too) has a control in the installed GUI (the engine's meter values only
// meters and lights), and every page shows when its tab is clicked.

#include "OrvellaEditorRuns.h"

using namespace editorpages;

namespace
{
/** The parameters the installed GUI declares as a sequencer lane's play position. */
const std::set<std::string>& PlayPositions()
{
    static const std::set<std::string> names = [] {
        std::set<std::string> found;
        std::string text = testsupport::ReadFileBytes(kResources + "/gui_xml/Orvella_main.xml");
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        std::vector<rapidxml::xml_node<>*> pending{document.first_node("rootnode")->first_node("components")};
        while (!pending.empty())
        {
            rapidxml::xml_node<>* node = pending.back();
            pending.pop_back();
            for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling())
                pending.push_back(child);
            const auto* title = node->first_attribute("title");
            const auto* param = node->first_attribute("param");
            if (std::string(node->name()) == "multiple_params" && title != nullptr && param != nullptr &&
                std::string(title->value()) == "play-position" && node->parent() != nullptr &&
                std::string(node->parent()->name()) == "adn_seq")
                found.insert(param->value());
        }
        return found;
    }();
    return names;
}

/** The mappable host parameters the contents append after the others (the macros). */
std::vector<std::string> AppendedMappableNames()
{
    std::string text = testsupport::ReadFileBytes(kResources + "/Orvella.xml");
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    std::vector<std::string> names;
    if (auto* appended = document.first_node("rootnode")->first_node("vstappended"))
        for (auto* param = appended->first_node("param"); param != nullptr; param = param->next_sibling("param"))
            if (const auto* mappable = param->first_attribute("mappable");
                mappable && std::string(mappable->value()) == "1")
                names.push_back(param->first_attribute("name")->value());
    return names;
}
} // namespace

TEST_F(OrvellaEditorPages, EveryAutomatableHostParameterHasAControl)
{
    const std::set<std::string>& bound = Gui().BoundParams();
    const std::vector<std::string> sentNames = HostParameterNames(true);
    const std::set<std::string> sent(sentNames.begin(), sentNames.end());
    const std::set<std::string> meters = HostMeterValueNames();
    std::size_t checked = 0;
    std::size_t engineSet = 0;
    for (const std::string& name : HostParameterNames())
    {
        // The MIDI controllers' stand-ins and the host's bypass are the host's.
        if (name.rfind("VST3_", 0) == 0 || name == "Bypass")
            continue;
        if (sent.count(name) == 0)
        {
            ++engineSet;
            // A meter the engine reports is shown by a meter or a light.
            if (meters.count(name) != 0)
            {
                const InstalledGui::Element* shown = Gui().ByParam(name);
                if (shown != nullptr)
                {
                    // A sequencer lane shows the step its engine plays (its
                    // play position), which it never writes.
                    EXPECT_TRUE(shown->tag == "vumeter" || shown->tag == "led" ||
                                (shown->tag == "adn_seq" && PlayPositions().count(name) != 0))
                        << name << " is shown by a " << shown->tag;
                }
                continue;
            }
            // A value the engine sets itself never reaches it: a control of it
            // would do nothing.
            EXPECT_EQ(bound.count(name), 0u) << name << " is not sent to the engine but has a control";
            continue;
        }
        ++checked;
        EXPECT_EQ(bound.count(name), 1u) << name << " has no control";
    }
    // The macros, which the engine hears through their destinations.
    const std::vector<std::string> macros = AppendedMappableNames();
    EXPECT_EQ(macros.size(), 4u);
    for (const std::string& name : macros)
        EXPECT_EQ(bound.count(name), 1u) << name << " has no control";
    EXPECT_EQ(PlayPositions().size(), 6u);
    EXPECT_GT(checked, 3000u);
    EXPECT_GT(engineSet, 900u);
}

TEST_F(OrvellaEditorPages, EveryPageShowsWhenItsTabIsClicked)
{
    SKIP_WITHOUT_X_SERVER();
    const auto tabOf = [](std::size_t page) { return Gui().ByTitle("Main Tab " + std::to_string(page + 1))->rect; };
    const auto chosen = [&](std::size_t page, const Png& png) {
        const Rect tab = tabOf(page);
        return png.width == kEditorWidth &&
               testsupport::Hex(png.At(tab.x + 4, tab.y + tab.h - 4)) == testsupport::Hex(kTabOn);
    };
    // One editor shows the pages in turn, each captured after its tab's click.
    const std::string folder = testsupport::FreshScratchFolder("orvella-editor-page-captures");
    std::string tour;
    for (std::size_t page = 0; page < kPages.size(); ++page)
        tour += Click(tabOf(page)) + " --capture " + ShellQuote(folder + "/" + std::to_string(page) + ".png");
    const Run all = Editor("orvella-editor-pages", tour);
    ASSERT_TRUE(Succeeded(all.run)) << all.run.errors;
    const auto captures = HostRecords(all.run.result.out, "png");
    ASSERT_EQ(captures.size(), kPages.size() + 1) << all.run.result.out;

    std::set<std::string> pictures;
    for (std::size_t page = 0; page < kPages.size(); ++page)
    {
        Png png = ReadPng(folder + "/" + std::to_string(page) + ".png");
        std::string nonblank = captures[page].at("nonblank");
        // An editor may lose a click that comes right after a page's first
        // frame: a page whose tab did not take it is shown again on its own.
        if (!chosen(page, png))
        {
            std::cout << kPages[page] << ": the editor did not take the click in the tour, the page alone\n";
            const Run r = EditorTaking("orvella-editor-page-" + std::to_string(page), Click(tabOf(page)),
                                       [&](const Run& run) { return chosen(page, run.png); });
            ASSERT_TRUE(Succeeded(r.run)) << kPages[page] << "\n" << r.run.errors;
            const auto frames = HostRecords(r.run.result.out, "frame");
            ASSERT_EQ(frames.size(), 1u);
            nonblank = frames[0].at("nonblank");
            png = r.png;
        }
        EXPECT_EQ(nonblank, "1") << kPages[page];
        ASSERT_EQ(png.width, kEditorWidth) << kPages[page];
        // The clicked tab is the chosen one, the first one no longer is
        // (unless it is the one).
        const Rect tab = tabOf(page);
        EXPECT_EQ(testsupport::Hex(png.At(tab.x + 4, tab.y + tab.h - 4)), testsupport::Hex(kTabOn)) << kPages[page];
        if (page != 0)
        {
            const Rect first = tabOf(0);
            EXPECT_NE(testsupport::Hex(png.At(first.x + 4, first.y + first.h - 4)), testsupport::Hex(kTabOn))
                << kPages[page];
        }
        // Each page shows something of its own.
        std::set<uint32_t> colours;
        for (int y = kPageTop; y < kPageBottom; y += 3)
            for (int x = 0; x < kEditorWidth; x += 3)
                colours.insert(png.At(x, y));
        EXPECT_GT(colours.size(), 8u) << kPages[page];
        pictures.insert(std::string(png.rgb.begin() + 3 * kEditorWidth * kPageTop,
                                    png.rgb.begin() + 3 * kEditorWidth * kPageBottom));
    }
    EXPECT_EQ(pictures.size(), kPages.size());
}

TEST_F(OrvellaEditorPages, OnlyRunsThatWriteNothingButTheirPicturesAreSharedBetweenPrograms)
{
    const std::string root = testsupport::ScratchRoot();
    const struct
    {
        std::string arguments;
        bool shared;
        std::vector<std::string> folders;
    } cases[] = {
        {" --drag 5,630,5,630 --wait 1", true, {}},
        {" --capture " + root + "/tour-captures/0.png --capture " + root + "/tour-captures/1.png",
         true,
         {"tour-captures"}},
        {" --state-in-raw " + root + "/keys/keys.state", false, {}},
        {" --state-out-raw " + root + "/drag-state/after.state", false, {}},
        {"\nXDG_DATA_HOME=" + root + "/data", false, {}},
        {" --capture " + root + "/x-captures", false, {}},
        {" --capture " + root + "/-captures/a.png", false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        std::vector<std::string> folders;
        EXPECT_EQ(sharedruns::NamesOnlyCaptureFolders(c.arguments, folders), c.shared);
        if (c.shared)
        {
            EXPECT_EQ(folders, c.folders);
        }
    }
}
