// The tour of the editor's pages at a size of the editor's: every page and sub-page, as a
// musician reaches them: the page's tab, then each sub-page's tab (after the tabs of the
// pages around it), one editor run that saves a picture of each in the build tree. A
// sub-page a type parameter chooses shows with that parameter's first value; then each
// other value of one list of each kind (filter model, insert effect, synth engine, master
// effects) is chosen in its list and shown with its sub-pages. Each click on a sub-page's
// tab or a list's entry shows a picture of its own.

#pragma once

#include "OrvellaEditorRuns.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <unordered_map>

// In the namespace of the editor runs' helpers: a test program's sources are
// compiled together, and a using-directive here would reach the next ones.
namespace editorpages
{
namespace
{
/** The installed GUI's tabbed groups: each group's pages and the buttons
    that show them, and each page's group and place in it. */
class TabbedGroups
{
public:
    TabbedGroups()
    {
        std::string text = testsupport::ReadFileBytes(kResources + "/gui_xml/Orvella_main.xml");
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        rapidxml::xml_node<>* actions = document.first_node("rootnode")->first_node("actions");
        for (auto* group = actions->first_node("tabbed_group"); group != nullptr;
             group = group->next_sibling("tabbed_group"))
        {
            Group g;
            const auto* chosen = group->first_node("default");
            g.byParam = chosen != nullptr && chosen->first_attribute("param") != nullptr;
            if (g.byParam)
                g.param = chosen->first_attribute("param")->value();
            for (auto* controller = group->first_node("controller"); controller != nullptr;
                 controller = controller->next_sibling("controller"))
            {
                const auto* page = controller->first_attribute("component");
                const auto* button = controller->first_attribute("control");
                if (page != nullptr)
                    mPlaces[page->value()] = {mGroups.size(), g.buttons.size()};
                g.buttons.push_back(button != nullptr ? button->value() : "");
            }
            mGroups.push_back(g);
        }
    }

    /** The clicks that show the element from what the earlier clicks showed
        (and what they show then); nothing when a type parameter chooses a
        page around it that is not its first. */
    std::optional<std::string> Show(const InstalledGui::Element& element)
    {
        std::vector<const InstalledGui::Element*> around;
        for (const InstalledGui::Element* up = &element; up != nullptr; up = up->parent)
            around.insert(around.begin(), up);
        std::string clicks;
        for (const InstalledGui::Element* up : around)
        {
            const auto found = mPlaces.find(up->title);
            if (found == mPlaces.end())
                continue;
            const auto [group, page] = found->second;
            if (mShown[group] == page)
                continue;
            const Group& g = mGroups[group];
            if (g.byParam || g.buttons[page].empty())
                return std::nullopt;
            const InstalledGui::Element* button = Gui().ByTitle(g.buttons[page]);
            if (button == nullptr)
                return std::nullopt;
            clicks += Click(button->rect);
            mShown[group] = page;
        }
        return clicks;
    }

    /** The clicks that show the page the button shows, from what the
        earlier clicks showed; nothing when that page is shown already or a
        type parameter chooses a page around the button that is not its
        first. */
    std::optional<std::string> Press(const InstalledGui::Element& button)
    {
        for (std::size_t group = 0; group < mGroups.size(); ++group)
        {
            const std::vector<std::string>& buttons = mGroups[group].buttons;
            const auto found = std::find(buttons.begin(), buttons.end(), button.title);
            if (found == buttons.end())
                continue;
            const auto page = static_cast<std::size_t>(found - buttons.begin());
            // The clicks that bring the button forward are made only with its
            // own: without it, what the editor shows stays as it was.
            const std::map<std::size_t, std::size_t> before = mShown;
            std::optional<std::string> clicks = Show(button);
            if (!clicks.has_value() || mShown[group] == page)
            {
                mShown = before;
                return std::nullopt;
            }
            mShown[group] = page;
            return *clicks + Click(button.rect);
        }
        return std::nullopt;
    }

    /** The pages of the group a type parameter chooses (none for another
        parameter). */
    std::vector<std::string> TypePages(const std::string& param) const
    {
        std::vector<std::string> pages;
        for (std::size_t group = 0; group < mGroups.size(); ++group)
            if (mGroups[group].param == param)
            {
                pages.resize(mGroups[group].buttons.size());
                for (const auto& [page, place] : mPlaces)
                    if (place.first == group)
                        pages[place.second] = page;
            }
        return pages;
    }

    /** The type parameter's group now shows its page `page` (its list chose it). */
    void Chose(const std::string& param, std::size_t page)
    {
        for (std::size_t group = 0; group < mGroups.size(); ++group)
            if (mGroups[group].param == param)
                mShown[group] = page;
    }

    /** The parameters that choose their groups' pages. */
    std::vector<std::string> TypeParams() const
    {
        std::vector<std::string> params;
        for (const Group& g : mGroups)
            if (g.byParam)
                params.push_back(g.param);
        return params;
    }

    /** Whether the button shows a page of a group. */
    bool IsPageButton(const std::string& title) const
    {
        for (const Group& g : mGroups)
            if (std::find(g.buttons.begin(), g.buttons.end(), title) != g.buttons.end())
                return true;
        return false;
    }

private:
    struct Group
    {
        std::vector<std::string> buttons;
        bool byParam = false;
        std::string param;
    };
    std::vector<Group> mGroups;
    std::map<std::string, std::pair<std::size_t, std::size_t>> mPlaces;
    std::map<std::size_t, std::size_t> mShown;
};

/** The options with each drag's points (given in the editor's pixels at 100 %) at the
    editor's size `percent` %. */
inline std::string AtSize(const std::string& options, int percent)
{
    static const std::regex drag(" --drag ([0-9]+),([0-9]+),([0-9]+),([0-9]+)");
    std::string scaled;
    auto from = options.cbegin();
    for (std::sregex_iterator it(options.begin(), options.end(), drag), end; it != end; ++it)
    {
        scaled.append(from, (*it)[0].first);
        scaled += " --drag";
        for (int k = 1; k <= 4; ++k)
            scaled += (k == 1 ? " " : ",") + std::to_string(std::stoi((*it)[k].str()) * percent / 100);
        from = (*it)[0].second;
    }
    scaled.append(from, options.cend());
    return scaled;
}

/** Why a picture's page area (between the page tabs and the keyboard) does not look drawn,
    empty when it does: an editor that failed to paint a page leaves black holes, one flat
    colour or a few colours there, where a drawn page shows its sections, texts and controls. */
inline std::string UndrawnPage(const Png& png, int percent)
{
    const int top = kPageTop * percent / 100, bottom = std::min(png.height, kPageBottom * percent / 100);
    std::unordered_map<uint32_t, int> counts;
    int samples = 0;
    for (int y = top; y < bottom; y += 3)
        for (int x = 0; x < png.width; x += 3)
        {
            ++counts[png.At(x, y)];
            ++samples;
        }
    if (samples == 0)
        return "no page area";
    int most = 0;
    for (const auto& [colour, count] : counts)
        most = std::max(most, count);
    const auto black = counts.find(0u);
    if (black != counts.end() && black->second * 100 > samples)
        return std::to_string(black->second * 100 / samples) + " % of the page left black";
    if (most * 10 > samples * 9)
        return "the page is one colour";
    if (counts.size() < 64)
        return "only " + std::to_string(counts.size()) + " colours on the page";
    return {};
}

/** One shown component of the editor's layout listing (the plug-in's layout probe). */
struct Shown
{
    int depth = 0;
    std::string name, kind;
    float x = 0, y = 0, w = 0, h = 0;
    int parent = -1;
    /** Of a text drawn on one line: the text, its area, its whole width, its glyphs laid out
        and in all, its ink. */
    bool hasText = false;
    std::string text;
    float tx = 0, ty = 0, tw = 0, th = 0, width = 0;
    int laid = 0, all = 0;
    float ix = 0, iy = 0, iw = 0, ih = 0;
};

/** Whether a scrollbar's box on the picture holds its thumb: a colour clearly lighter than the
    darkest there (a bar that draws nothing shows its area's one background). */
inline bool DrawsAThumb(const Png& png, const Shown& bar)
{
    int darkest = 3 * 255, lightest = 0;
    for (int y = static_cast<int>(std::ceil(bar.y)); y < static_cast<int>(bar.y + bar.h) && y < png.height; ++y)
        for (int x = static_cast<int>(std::ceil(bar.x)); x < static_cast<int>(bar.x + bar.w) && x < png.width; ++x)
        {
            const uint32_t rgb = png.At(x, y);
            const int sum = static_cast<int>(((rgb >> 16) & 0xFFu) + ((rgb >> 8) & 0xFFu) + (rgb & 0xFFu));
            darkest = std::min(darkest, sum);
            lightest = std::max(lightest, sum);
        }
    return lightest - darkest > 36;
}

inline std::vector<Shown> ReadLayout(const std::string& file)
{
    std::vector<Shown> shown;
    std::vector<int> around; // the last component at each depth
    std::istringstream lines(testsupport::ReadFileBytes(file));
    for (std::string line; std::getline(lines, line);)
    {
        std::vector<std::string> f;
        for (std::size_t from = 0;;)
        {
            const std::size_t tab = line.find('\t', from);
            f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
            if (tab == std::string::npos)
                break;
            from = tab + 1;
        }
        if (f.size() != 8 && f.size() != 20)
            throw std::runtime_error("a layout line of " + std::to_string(f.size()) + " fields: " + line);
        Shown c;
        c.depth = std::stoi(f[0]);
        c.name = f[1];
        c.kind = f[2];
        c.x = std::stof(f[3]), c.y = std::stof(f[4]), c.w = std::stof(f[5]), c.h = std::stof(f[6]);
        if (f.size() == 20)
        {
            c.hasText = true;
            c.text = f[8];
            c.tx = std::stof(f[9]), c.ty = std::stof(f[10]), c.tw = std::stof(f[11]), c.th = std::stof(f[12]);
            c.width = std::stof(f[13]);
            c.laid = std::stoi(f[14]), c.all = std::stoi(f[15]);
            c.ix = std::stof(f[16]), c.iy = std::stof(f[17]), c.iw = std::stof(f[18]), c.ih = std::stof(f[19]);
        }
        around.resize(static_cast<std::size_t>(c.depth));
        c.parent = around.empty() ? -1 : around.back();
        around.push_back(static_cast<int>(shown.size()));
        shown.push_back(c);
    }
    return shown;
}

/** What is cut, clipped or overlaps in the editor's layout listing, one line each, empty when
    nothing is:
    - a shown component that leaves its parent's bounds (the parent clips it): a handle centred on
      its point (an envelope's or curve's point and segment handles, a lane's length handle)
      may stand past its editor's edge, and what a scrolling area shows (the one child of a
      viewport's holder) may stand past the area, which scrolls it;
    - two shown siblings of the GUI's own layout (both elements of the GUI XML) whose areas
      overlap: a control's area is its bounds, a text's the ink of its glyphs; the keys of a
      piano (a holder titled "... Piano") lie over each other, its black keys over its white ones;
    - a text whose glyphs its area does not hold whole (the rest is left out or ellipsised) or
      whose ink leaves its component.
    A pixel's rounding at the larger sizes is allowed. */
inline std::vector<std::string> LayoutFaults(const std::vector<Shown>& shown)
{
    constexpr float kSlack = 0.51f;
    static const std::set<std::string> handles = {"DraggablePoint", "BendableSegment", "SeqBar"};
    // The controls a musician sets, as the GUI XML names them.
    static const std::set<std::string> controls = {"softknob", "softbar", "combobox", "buttoncontrolled"};
    std::vector<std::string> faults;
    const auto at = [&](int k) -> const Shown& { return shown[static_cast<std::size_t>(k)]; };
    const auto path = [&](int k) {
        std::string named = at(k).name;
        for (int up = at(k).parent; up >= 0; up = at(up).parent)
            if (!at(up).name.empty())
            {
                named += " < " + at(up).name;
                break;
            }
        return named + " (" + at(k).kind + ")";
    };
    struct Box
    {
        float x = 0, y = 0, w = 0, h = 0;
    };
    const auto inside = [&](const Box& a, const Shown& outer) {
        return a.x >= outer.x - kSlack && a.y >= outer.y - kSlack && a.x + a.w <= outer.x + outer.w + kSlack &&
               a.y + a.h <= outer.y + outer.h + kSlack;
    };
    const auto told = [](const Box& b) {
        return std::to_string(std::lround(b.x)) + "," + std::to_string(std::lround(b.y)) + " " +
               std::to_string(std::lround(b.w)) + "x" + std::to_string(std::lround(b.h));
    };
    const auto bounds = [](const Shown& c) { return Box{c.x, c.y, c.w, c.h}; };
    const auto endsWith = [](const std::string& text, const std::string& tail) {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    };
    // A viewport's holder (its first child) holds what it scrolls.
    const auto scrolled = [&](const Shown& c) {
        const int holder = c.parent;
        const int viewport = at(holder).parent;
        return viewport >= 0 && endsWith(at(viewport).kind, "Viewport") && holder == viewport + 1;
    };
    // The area a sibling of the GUI's layout covers: a control's bounds, a text's ink.
    const auto area = [&](const Shown& c) -> std::optional<Box> {
        const InstalledGui::Element* element = Gui().ByTitle(c.name);
        if (c.name.empty() || element == nullptr)
            return std::nullopt;
        if (controls.count(element->tag) == 1)
            return bounds(c);
        if (c.hasText && c.iw > 0)
            return Box{c.ix, c.iy, c.iw, c.ih};
        return std::nullopt;
    };
    std::map<int, std::vector<int>> children;
    for (std::size_t k = 0; k < shown.size(); ++k)
    {
        const int index = static_cast<int>(k);
        const Shown& c = shown[k];
        if (c.w <= 0 || c.h <= 0)
            continue;
        if (c.parent >= 0)
        {
            children[c.parent].push_back(index);
            if (!inside(bounds(c), at(c.parent)) && handles.count(c.kind) == 0 && !scrolled(c))
                faults.push_back(path(index) + " at " + told(bounds(c)) + " leaves " + path(c.parent) + " at " +
                                 told(bounds(at(c.parent))));
        }
        if (!c.hasText)
            continue;
        if (c.laid < c.all)
            faults.push_back("\"" + c.text + "\" of " + path(index) + ": " + std::to_string(c.laid) + " of its " +
                             std::to_string(c.all) + " glyphs fit its area " + told({c.tx, c.ty, c.tw, c.th}) +
                             " (it needs " + std::to_string(static_cast<int>(std::ceil(c.width))) + " pixels)");
        else if (c.iw > 0 && !inside({c.ix, c.iy, c.iw, c.ih}, c))
            faults.push_back("\"" + c.text + "\" of " + path(index) + ": its ink at " + told({c.ix, c.iy, c.iw, c.ih}) +
                             " leaves its box at " + told(bounds(c)));
    }
    const auto isPiano = [](const std::string& name) {
        return name.size() > 6 && name.compare(name.size() - 6, 6, " Piano") == 0;
    };
    for (const auto& [parent, kids] : children)
    {
        if (isPiano(at(parent).name))
            continue;
        for (std::size_t a = 0; a < kids.size(); ++a)
        {
            const std::optional<Box> p = area(at(kids[a]));
            for (std::size_t b = a + 1; p.has_value() && b < kids.size(); ++b)
            {
                const std::optional<Box> q = area(at(kids[b]));
                if (!q.has_value())
                    continue;
                const float w = std::min(p->x + p->w, q->x + q->w) - std::max(p->x, q->x);
                const float h = std::min(p->y + p->h, q->y + q->h) - std::max(p->y, q->y);
                if (w > kSlack && h > kSlack)
                    faults.push_back(path(kids[a]) + " at " + told(*p) + " overlaps " + path(kids[b]) + " at " +
                                     told(*q));
            }
        }
    }
    return faults;
}

/** The layout's faults still open, each with what a musician sees. A picture's fault that one
    of them names is told, not failed; one that no picture of a tour shows any more fails that
    tour, so that it leaves the list when it is mended. */
inline const std::vector<std::pair<std::regex, std::string>>& OpenLayoutFaults()
{
    static const std::vector<std::pair<std::regex, std::string>> open = {};
    return open;
}

class OrvellaEditorTour : public OrvellaEditorPages
{
protected:
    /** The tour at the editor's size `percent` % (one of its sizes), its pictures saved in the
        build tree's folder `name`; `subPages` adds every sub-page and every type of the type
        lists to the pages. */
    void Tour(const std::string& name, int percent, bool subPages);
};

inline void OrvellaEditorTour::Tour(const std::string& name, int percent, bool subPages)
{
    const std::filesystem::path folder = std::filesystem::path(kBundle).parent_path().parent_path() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // The page tabs in order, each followed by its page's sub-page tabs in
    // the order the page holds them.
    TabbedGroups groups;
    std::vector<std::string> shots;
    std::vector<bool> isSubPage;
    // The state the editor opens with (the factory's first preset) may choose
    // other types: the tour opens a state with each type parameter at its
    // first value, whose pages it shows first.
    std::string tour;
    {
        const std::string scratch = testsupport::FreshScratchFolder("orvella-" + name + "-state");
        const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-editor-tour-ids");
        ASSERT_TRUE(Succeeded(listed)) << listed.errors;
        std::map<std::string, std::string> ids;
        for (const HostFields& described : HostRecords(listed.result.out, "param"))
            ids[described.at("name")] = described.at("id");
        std::string contents = testsupport::ReadFileBytes(kResources + "/Orvella.xml");
        rapidxml::xml_document<> document;
        document.parse<0>(contents.data());
        std::map<std::string, std::string> displayed;
        for (auto* param = document.first_node("rootnode")->first_node("vst")->first_node("param"); param != nullptr;
             param = param->next_sibling("param"))
            if (const auto* display = param->first_attribute("display_name"))
                displayed[param->first_attribute("name")->value()] = display->value();
        std::string firsts;
        for (const std::string& param : groups.TypeParams())
        {
            // (Other parameters that choose pages, such as a part's sample
            // slot, are not the host's.)
            if (param.size() < 11 || param.compare(param.size() - 11, 11, "_ModuleType") != 0)
                continue;
            ASSERT_EQ(ids.count(displayed[param]), 1u) << param;
            firsts += " --param " + ids.at(displayed[param]) + "=0";
        }

        const std::string state = scratch + "/firsts.state";
        const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
            kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) + firsts, scratch + "-save",
            // The state keeps the editor's size, from the preferences of the instance that saves it.
            HomeKeepingSize(percent));
        ASSERT_TRUE(Succeeded(saved)) << saved.errors;
        tour = " --state-in " + ShellQuote(state);
    }
    const auto shoot = [&](const std::string& title, bool subPage) {
        std::string number = std::to_string(shots.size());
        number.insert(0, 3 - std::min<std::size_t>(3, number.size()), '0');
        std::string shot = number + " " + title + ".png";
        std::replace(shot.begin(), shot.end(), '/', '-');
        shots.push_back(shot);
        isSubPage.push_back(subPage);
        tour += " --wait 0.2 --capture " + ShellQuote((folder / shot).string()) + " --layout " +
                ShellQuote((folder / (shot.substr(0, shot.size() - 4) + ".layout")).string());
    };
    std::vector<std::string> buttons;
    const std::string text = testsupport::ReadFileBytes(kResources + "/gui_xml/Orvella_main.xml");
    for (std::size_t at = text.find(" title=\""); at != std::string::npos; at = text.find(" title=\"", at + 1))
    {
        const std::size_t end = text.find('"', at + 8);
        const std::string title = text.substr(at + 8, end - at - 8);
        if (title.rfind("Main Tab ", 0) != 0 && title.find(" Tab ") != std::string::npos && groups.IsPageButton(title))
            buttons.push_back(title);
    }
    // Each sub-page under the element of that title, shown by its button
    // (a first page is shown with its page already).
    const auto shootSubPages = [&](const std::string& under) {
        for (const std::string& title : buttons)
        {
            const InstalledGui::Element* button = Gui().ByTitle(title);
            const InstalledGui::Element* up = button;
            while (up != nullptr && up->title != under)
                up = up->parent;
            if (button == nullptr || up == nullptr)
                continue;
            const std::optional<std::string> clicks = groups.Press(*button);
            if (!clicks.has_value())
                continue;
            tour += *clicks;
            shoot(title, true);
        }
    };
    // The pages of the tabs, the MIDI page's after the browser's.
    std::vector<std::string> tabPages = kPages;
    tabPages.push_back("MIDI");
    for (std::size_t page = 0; page < tabPages.size(); ++page)
    {
        const InstalledGui::Element* tab = Gui().ByTitle("Main Tab " + std::to_string(page + 1));
        ASSERT_NE(tab, nullptr);
        const InstalledGui::Element* shownPage = Gui().ByTitle(tabPages[page] + " Page");
        ASSERT_NE(shownPage, nullptr) << tabPages[page];
        const std::optional<std::string> shown = groups.Show(*shownPage);
        ASSERT_TRUE(shown.has_value()) << tabPages[page];
        tour += *shown + " --drag 5,630,5,630";
        shoot(tabPages[page], false);
        if (subPages)
            shootSubPages(tabPages[page] + " Page");
    }
    // Then every other type of one of each kind of type list (the layer
    // filter's model, an insert slot's effect, a synth part's engine, the
    // master effects' types), chosen in its list, with the sub-pages of
    // each.
    for (const char* param : {"LayerA_Filter_ModuleType", "LayerA_InsertFx1_ModuleType", "Synth1_Engine_ModuleType",
                              "MasterFX_Delay_ModuleType", "MasterFX_Reverb_ModuleType"})
    {
        if (!subPages)
            break;
        SCOPED_TRACE(param);
        const InstalledGui::Element* list = Gui().ByParam(param);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->tag, "combobox");
        const std::vector<std::string> pages = groups.TypePages(param);
        ASSERT_GT(pages.size(), 1u);
        for (std::size_t k = 1; k < pages.size(); ++k)
        {
            const std::optional<std::string> shown = groups.Show(*list);
            ASSERT_TRUE(shown.has_value());
            // A list's entries are 17 pixels high, the first 35 pixels below the list's box.
            const Rect& box = list->rect;
            tour += *shown + Click(box) + " --wait 0.3" +
                    Click({box.x, box.y + box.h + 35 + static_cast<int>(k) * 17 - 4, box.w, 8}) + " --wait 0.3";
            groups.Chose(param, k);
            shoot(pages[k], true);
            shootSubPages(pages[k]);
        }
    }
    // (The sub-pages found: the areas that follow a type show each type's,
    // with the modules' own sub-pages, some 90 pictures.)
    ASSERT_GT(shots.size(), subPages ? 80u : kPages.size() - 1);
    const Run r = Editor("orvella-" + name, AtSize(tour, percent));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(HostRecords(r.run.result.out, "png").size(), shots.size() + 1);
    ASSERT_EQ(HostRecords(r.run.result.out, "layout").size(), shots.size());

    // Each page's picture differs from the one before it: its click took.
    int shown = 0, subPageCount = 0;
    std::set<std::string> seenOpen;
    std::vector<uint8_t> previous;
    for (std::size_t k = 0; k < shots.size(); ++k)
    {
        const Png png = ReadPng((folder / shots[k]).string());
        ASSERT_EQ(png.width, kEditorWidth * percent / 100) << shots[k];
        ASSERT_EQ(png.height, kEditorHeight * percent / 100) << shots[k];
        // Every picture is a drawn page, kept in the build tree to look at.
        EXPECT_EQ(UndrawnPage(png, percent), "") << shots[k];
        // Nothing on it is cut, clipped or overlapping.
        const std::vector<Shown> layout =
            ReadLayout((folder / (shots[k].substr(0, shots[k].size() - 4) + ".layout")).string());
        EXPECT_GT(layout.size(), 100u) << shots[k];
        std::vector<std::string> faults;
        for (const std::string& fault : LayoutFaults(layout))
        {
            const auto& open = OpenLayoutFaults();
            const auto known = std::find_if(open.begin(), open.end(),
                                            [&](const auto& entry) { return std::regex_match(fault, entry.first); });
            if (known == open.end())
                faults.push_back(fault);
            else
                seenOpen.insert(known->second);
        }
        std::string told;
        for (std::size_t n = 0; n < faults.size() && n < 20; ++n)
            told += "\n  " + faults[n];
        if (faults.size() > 20)
            told += "\n  and " + std::to_string(faults.size() - 20) + " more";
        EXPECT_TRUE(faults.empty()) << shots[k] << ": " << faults.size() << " faults" << told;
        // A scrollbar shows only while its area's content is taller (or wider) than the area:
        // it draws its thumb there, however short the area is.
        for (const Shown& bar : layout)
            if (bar.kind == "ScrollBar")
                EXPECT_TRUE(DrawsAThumb(png, bar))
                    << shots[k] << ": the scrollbar of " << (bar.parent >= 0 ? layout[bar.parent].name : "?");
        // (A tour of the pages alone counts each page.)
        if (isSubPage[k] || !subPages)
        {
            ++subPageCount;
            if (png.rgb != previous)
                ++shown;
            else
                std::cout << shots[k] << ": alike the picture before it\n";
        }
        previous = png.rgb;
    }
    // The screens drawn with OpenGL fill their whole box at every size: on the Modulation page
    // (LFO 1 first, its sine) the curve's crest shows in the left half of LFO 1's screen above its
    // middle and its trough in the right half below it. (The frame's clip once kept the root's
    // size at 100 %, and a larger size showed only the screens' top left part.)
    const auto modulation = std::find_if(shots.begin(), shots.end(), [](const std::string& shot) {
        return shot.size() > 4 && shot.substr(3) == " Modulation.png";
    });
    ASSERT_NE(modulation, shots.end());
    {
        const Png png = ReadPng((folder / *modulation).string());
        const Rect box = Element("Modulation LFO1 Shape Screen").rect;
        const auto at = [percent](int v) { return v * percent / 100; };
        const auto bright = [&](int x0, int y0, int x1, int y1) {
            int count = 0;
            for (int y = at(y0); y < at(y1); ++y)
                for (int x = at(x0); x < at(x1); ++x)
                {
                    const uint32_t rgb = png.At(x, y);
                    count += ((rgb >> 16) & 0xFFu) > 190 && ((rgb >> 8) & 0xFFu) > 190 && (rgb & 0xFFu) > 190 ? 1 : 0;
                }
            return count;
        };
        const int midX = box.x + box.w / 2, midY = box.y + box.h / 2;
        EXPECT_GT(bright(box.x, box.y, midX, midY - 8), at(20)) << "the crest";
        EXPECT_GT(bright(midX, midY + 8, box.x + box.w, box.y + box.h), at(20)) << "the trough";
    }
    // What is still open shows in some picture of the tour.
    for (const auto& [pattern, fault] : OpenLayoutFaults())
    {
        if (seenOpen.count(fault) == 1)
            std::cout << "open, not mended: " << fault << "\n";
        EXPECT_EQ(seenOpen.count(fault), 1u) << "no picture shows any more that " << fault;
    }
    // An editor may lose a click now and then on a loaded machine.
    EXPECT_GE(shown * 10, subPageCount * 9) << shown << " of " << subPageCount;
}
} // namespace
} // namespace editorpages
