// The editor as musicians use it, through the real pointer and keyboard: a
// smaller size scales the whole editor and stays chosen across openings and
// in the host's state; the toolkit's menus take the editor's text size, stay
// on the screen beside it and are titled with names; Return in the browser's
// search field opens no message box; and Shuffle puts the list in another
// order.

#include "OrvellaBrowserData.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

// In the namespace of the editor runs' helpers: a test program's sources are
// compiled together, and a using-directive here would reach the next ones.
namespace editorpages
{

namespace
{
/** The toolkit's menus' background (the look-and-feel's "popupmenu-bg"). */
const uint32_t kMenuBackground = 0x2E3033u;
/** A menu entry's and a separator's heights and the menu's border: the
    look-and-feel's 13-pixel menu text as the toolkit measures its entries. */
constexpr int kEntryH = 17, kSeparatorH = 10, kMenuBorder = 2;
/** The settings menu: its entries and separators, and those above "Resize
    Window"; the window sizes' submenu: "Zoom Out", "Zoom In", "75%", "90%",
    "100%", "125%", "150%", "200%". */
constexpr int kSettingsEntries = 9, kSettingsSeparators = 2, kEntriesAboveResize = 5, kSeparatorsAboveResize = 1;
constexpr int k75PercentEntry = 2;
/** "About": the entries and separators above it. */
constexpr int kEntriesAboveAbout = 8, kSeparatorsAboveAbout = 2;
/** "Tutorials": two entries above "About", after the same separators. */
constexpr int kEntriesAboveTutorials = kEntriesAboveAbout - 2;
/** The about panel's face (the editor's "panel" colour). */
const uint32_t kAboutFace = 0x2A2F36u;
/** The editor's size at 100 % (its layout's) and at 75 %. */
constexpr int kWidth = kEditorWidth, kHeight = kEditorHeight, kSmallWidth = kWidth * 3 / 4,
              kSmallHeight = kHeight * 3 / 4;

struct Box
{
    int left = -1, top = -1, right = -1, bottom = -1;
    int Height() const { return bottom - top + 1; }
};

/** The box of the menu that opens under the row `fromY`: its background's
    pixels around the column `x`. */
Box MenuAcross(const Png& screen, int x, int fromY)
{
    const auto inMenu = [&](int px, int py) { return Near(screen.At(px, py), kMenuBackground, 6); };
    Box box;
    for (int y = fromY; y < screen.height && box.top < 0; ++y)
        if (inMenu(x, y))
            box.top = y;
    if (box.top < 0)
        return box;
    // Along the border's row, which holds no text.
    box.left = box.right = x;
    while (box.right + 1 < screen.width && inMenu(box.right + 1, box.top + 1))
        ++box.right;
    while (box.left > 0 && inMenu(box.left - 1, box.top + 1))
        --box.left;
    box.bottom = box.top;
    while (box.bottom + 1 < screen.height && inMenu(box.right, box.bottom + 1))
        ++box.bottom;
    return box;
}

/** The click on the settings menu's button. */
std::string OpenSettingsMenu()
{
    return Click(Gui().ByTitle("Toolbar_Settings_Button")->rect);
}

/** The field's value of the run's output line of that kind whose `key` is `value`. */
std::string FieldOf(const std::string& out, const std::string& kind, const std::string& key, const std::string& value,
                    const std::string& field)
{
    for (const HostFields& fields : HostRecords(out, kind))
        if (fields.count(key) != 0 && fields.at(key) == value)
            return fields.count(field) != 0 ? fields.at(field) : std::string();
    return {};
}

/** The text pixels of each of the list's visible rows' name column, as a signature. */
std::vector<std::vector<bool>> RowSignatures(const Png& png, int rows)
{
    std::vector<std::vector<bool>> signatures;
    for (int k = 0; k < rows; ++k)
    {
        std::vector<bool> bits;
        const int y0 = kListY + k * kRowH;
        for (int y = y0 + 3; y < y0 + kRowH - 3; ++y)
            for (int x = kListX + 10; x < kListX + 170; ++x)
                bits.push_back(Brightness(png.At(x, y)) > 120);
        signatures.push_back(std::move(bits));
    }
    return signatures;
}

class OrvellaEditorUse : public OrvellaEditorPages
{
protected:
    /** The browser's tab, after the clicks on the empty corner that let the
        editor finish its first turns. */
    static std::string BrowserTab()
    {
        return " --drag 5,630,5,630 --drag 5,630,5,630 --drag 5,630,5,630" +
               Click(Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect);
    }

    /** The screen with the settings menu open over the browser page (one
        run, shared by the tests of this program). */
    struct MenuRun
    {
        Run run;
        Png screen;
        Box menu;
    };
    static const MenuRun& SettingsMenu()
    {
        static const MenuRun shown = [] {
            MenuRun r;
            const std::string screen = testsupport::FreshScratchFolder("orvella-editor-use-menu-screen") + "/menu.png";
            r.run = Editor("orvella-editor-use-menu",
                           BrowserTab() + OpenSettingsMenu() + " --capture-screen " + ShellQuote(screen));
            r.screen = ReadPng(screen);
            const Rect button = Gui().ByTitle("Toolbar_Settings_Button")->rect;
            if (r.screen.width > kWidth)
                r.menu = MenuAcross(r.screen, button.x + 8, button.y + button.h);
            return r;
        }();
        return shown;
    }

    /** The run of the MIDI page's edit, in a data folder whose user configuration assigns
        CC 74 to Layer A's first part's pan: Layer A's page, its picture "plain" taken there
        before the header's Learn is pressed, then a control learned and a controller typed on
        the MIDI page, and the host's state saved (one run, shared by the tests of this
        program; `assigned` is -1 when the bundle has no such parameter). */
    static constexpr const char* kTypedRun = "orvella-editor-use-typed";
    struct TypedRun
    {
        Run run;
        std::string stateFile;
        int assigned = -1;
    };
    static const TypedRun& Typed();
};

// The settings menu, opened by its "..." button: entries of the editor's text
// size (the toolkit's default for the look-and-feel was two and a half times
// that), on the screen and beside the button it belongs to.
TEST_F(OrvellaEditorUse, TheSettingsMenuTakesTheEditorsTextSizeUnderItsButton)
{
    SKIP_WITHOUT_X_SERVER();
    const MenuRun& shown = SettingsMenu();
    ASSERT_TRUE(Succeeded(shown.run.run)) << shown.run.run.errors;
    ASSERT_GT(shown.screen.width, kWidth) << "no screen capture";
    ASSERT_GE(shown.menu.top, 0) << "no menu under the settings button";
    const int expected = 2 * kMenuBorder + kSettingsEntries * kEntryH + kSettingsSeparators * kSeparatorH;
    EXPECT_NEAR(shown.menu.Height(), expected, 3);
    // On the screen, under its button, and starting inside the editor.
    const Rect button = Gui().ByTitle("Toolbar_Settings_Button")->rect;
    EXPECT_LT(shown.menu.right, shown.screen.width - 1);
    EXPECT_LT(shown.menu.bottom, shown.screen.height - 1);
    EXPECT_NEAR(shown.menu.top, button.y + button.h, 8);
    EXPECT_LT(shown.menu.left, kWidth);
}

// "About" in the settings menu opens the about panel over the darkened
// editor, its labels written; a click on it closes it and the editor shows
// as before.
TEST_F(OrvellaEditorUse, AboutInTheSettingsMenuOpensTheAboutPanelAndAClickClosesIt)
{
    SKIP_WITHOUT_X_SERVER();
    const MenuRun& shown = SettingsMenu();
    ASSERT_GE(shown.menu.top, 0);
    const int aboutY =
        shown.menu.top + kMenuBorder + kEntriesAboveAbout * kEntryH + kSeparatorsAboveAbout * kSeparatorH + kEntryH / 2;
    const std::string folder = testsupport::FreshScratchFolder("orvella-editor-use-about-files");
    const std::string before = folder + "/before.png", open = folder + "/open.png", closed = folder + "/closed.png";
    const Rect panel = Gui().ByTitle("AboutPanel")->rect;
    const Rect version = Gui().ByTitle("AboutPanel_Version")->rect;
    const std::string about = " --drag " + std::to_string(shown.menu.left + 30) + "," + std::to_string(aboutY) + "," +
                              std::to_string(shown.menu.left + 30) + "," + std::to_string(aboutY);
    const Run r = Editor("orvella-editor-use-about", BrowserTab() + " --capture " + ShellQuote(before) +
                                                         OpenSettingsMenu() + about + " --capture " + ShellQuote(open) +
                                                         Click(panel) + " --capture " + ShellQuote(closed));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png shot = ReadPng(before), opened = ReadPng(open), after = ReadPng(closed);
    ASSERT_EQ(opened.width, kWidth);
    // The panel's face inside its border, the editor darkened around it.
    EXPECT_TRUE(Near(opened.At(panel.x + panel.w - 12, panel.y + panel.h - 12), kAboutFace, 6))
        << testsupport::Hex(opened.At(panel.x + panel.w - 12, panel.y + panel.h - 12));
    for (const auto& [x, y] : {std::pair(40, 700), std::pair(1100, 120), std::pair(600, 200)})
        EXPECT_LT(Brightness(opened.At(x, y)) * 10, Brightness(shot.At(x, y)) * 7 + 10) << x << "," << y;
    // The version label holds text: bright pixels on the panel's face.
    int lit = 0;
    for (int y = version.y; y < version.y + version.h; ++y)
        for (int x = version.x; x < version.x + version.w; ++x)
            lit += Brightness(opened.At(x, y)) > 150 ? 1 : 0;
    EXPECT_GT(lit, 20);
    // Closed: the editor as before, not darkened, the panel gone (the row
    // under the pointer may show its hover).
    for (const auto& [x, y] : {std::pair(40, 700), std::pair(1100, 120), std::pair(600, 200),
                               std::pair(panel.x + panel.w - 12, panel.y + panel.h - 12),
                               std::pair(version.x + 4, version.y + version.h / 2)})
        EXPECT_TRUE(Near(after.At(x, y), shot.At(x, y), 12))
            << x << "," << y << ": " << testsupport::Hex(after.At(x, y)) << " before "
            << testsupport::Hex(shot.At(x, y));
}

// Every list of the editor is titled with its parameter's name as the host
// shows it, not with the parameter's identifier ("Modulation_CurrentSource").
TEST_F(OrvellaEditorUse, EveryListIsTitledWithItsParametersName)
{
    std::map<std::string, std::string> names;
    std::string contents = testsupport::ReadFileBytes(kResources + "/Orvella.xml");
    rapidxml::xml_document<> contentsDocument;
    contentsDocument.parse<0>(contents.data());
    for (const char* section : {"vst", "internal"})
        for (auto* param = contentsDocument.first_node("rootnode")->first_node(section)->first_node("param");
             param != nullptr; param = param->next_sibling("param"))
            if (const auto* display = param->first_attribute("display_name"))
                names[param->first_attribute("name")->value()] = display->value();
    // The choice of hardware controller is the plug-in's own parameter, not one of the
    // contents (nor the host's): its list is titled with its own name.
    names.emplace("MIDI Controller", "MIDI Controller");

    std::string gui = testsupport::ReadFileBytes(kResources + "/gui_xml/Orvella_main.xml");
    rapidxml::xml_document<> guiDocument;
    guiDocument.parse<0>(gui.data());
    int lists = 0;
    std::vector<rapidxml::xml_node<>*> pending{guiDocument.first_node("rootnode")->first_node("components")};
    while (!pending.empty())
    {
        rapidxml::xml_node<>* node = pending.back();
        pending.pop_back();
        for (auto* child = node->first_node(); child != nullptr; child = child->next_sibling())
            pending.push_back(child);
        const auto* param = node->first_attribute("param");
        if (std::string(node->name()) != "combobox" || param == nullptr)
            continue;
        ++lists;
        ASSERT_EQ(names.count(param->value()), 1u) << param->value();
        const auto* header = node->first_attribute("header-name");
        EXPECT_EQ(header != nullptr ? std::string(header->value()) : std::string(), names.at(param->value()))
            << param->value();
    }
    EXPECT_GT(lists, 10);
    EXPECT_EQ(names.at("Modulation_CurrentSource"), "Modulation Source");
}

// 75 % from the settings menu's "Resize Window": the editor is 900 x 585 and
// shows all of itself scaled (every page tab, the browser's one chosen, the
// "..." button and what lies at the bottom right), the next opening is at
// 75 % again, and so is a new instance that restores the host's state.
TEST_F(OrvellaEditorUse, ASmallerSizeScalesTheWholeEditorAndStaysChosen)
{
    SKIP_WITHOUT_X_SERVER();
    const MenuRun& shown = SettingsMenu();
    ASSERT_GE(shown.menu.top, 0);
    // "Resize Window" and, in its submenu beside the menu, "75%".
    const int resizeY = shown.menu.top + kMenuBorder + kEntriesAboveResize * kEntryH +
                        kSeparatorsAboveResize * kSeparatorH + kEntryH / 2;
    const int smallY = resizeY + k75PercentEntry * kEntryH;
    const std::string folder = testsupport::FreshScratchFolder("orvella-editor-use-size-files");
    const std::string full = folder + "/full.png", small = folder + "/small.png", state = folder + "/state.bin";
    const std::string drags = " --drag " + std::to_string(shown.menu.right - 40) + "," + std::to_string(resizeY) + "," +
                              std::to_string(shown.menu.right - 40) + "," + std::to_string(resizeY) + " --drag " +
                              std::to_string(shown.menu.right + 30) + "," + std::to_string(smallY) + "," +
                              std::to_string(shown.menu.right + 30) + "," + std::to_string(smallY);
    const Run r = Editor("orvella-editor-use-size", BrowserTab() + " --capture " + ShellQuote(full) +
                                                        OpenSettingsMenu() + drags + " --capture " + ShellQuote(small) +
                                                        " --reopen 1 --state-out-raw " + ShellQuote(state));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string& out = r.run.result.out;
    EXPECT_EQ(FieldOf(out, "editor", "open", "0", "width"), std::to_string(kWidth));
    EXPECT_EQ(FieldOf(out, "editor", "open", "1", "width"), std::to_string(kSmallWidth)) << "the next opening";
    EXPECT_EQ(FieldOf(out, "editor", "open", "1", "height"), std::to_string(kSmallHeight));

    const Png before = ReadPng(full), after = ReadPng(small);
    ASSERT_EQ(before.width, kWidth);
    ASSERT_EQ(after.width, kSmallWidth);
    ASSERT_EQ(after.height, kSmallHeight);
    const double scale = static_cast<double>(kSmallWidth) / kWidth;
    const auto scaled = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    for (std::size_t page = 0; page < kPages.size(); ++page)
    {
        const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(page + 1))->rect;
        const uint32_t at = after.At(scaled(tab.x + 8), scaled(tab.y + tab.h - 4));
        EXPECT_TRUE(Near(at, before.At(tab.x + 8, tab.y + tab.h - 4), 24))
            << kPages[page] << ": " << testsupport::Hex(at);
    }
    const Rect browserTab = Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect;
    EXPECT_TRUE(Near(after.At(scaled(browserTab.x + 6), scaled(browserTab.y + 6)), kTabOn, 24));
    // Everywhere, the picture is the full one scaled down: on a grid, most
    // points show what the full size shows at their place.
    int points = 0, matching = 0;
    for (int y = 2; y < kSmallHeight - 2; y += 6)
        for (int x = 2; x < kSmallWidth - 2; x += 6)
        {
            ++points;
            const int fx = std::min(kWidth - 1, static_cast<int>(std::lround(x / scale)));
            const int fy = std::min(kHeight - 1, static_cast<int>(std::lround(y / scale)));
            matching += Near(after.At(x, y), before.At(fx, fy), 40) ? 1 : 0;
        }
    EXPECT_GT(matching, points * 85 / 100) << matching << " of " << points;

    // A new instance restoring the state opens at 75 %.
    const Run restored = Editor("orvella-editor-use-size-restored", " --state-in-raw " + ShellQuote(state));
    ASSERT_TRUE(Succeeded(restored.run)) << restored.run.errors;
    EXPECT_EQ(FieldOf(restored.run.result.out, "editor", "open", "0", "width"), std::to_string(kSmallWidth));
    EXPECT_EQ(restored.png.width, kSmallWidth);

    // A new instance without a state, in the same home, opens at the size chosen last (the
    // preference file keeps it).
    const std::string preferences =
        "/data/Quilvane/" + std::filesystem::path(kBundle).stem().string() + "/tmp/plugin.pref.xml";
    const std::string chosen = testsupport::ScratchRoot() + "/" + r.name + "-home/home" + preferences;
    ASSERT_TRUE(std::filesystem::is_regular_file(chosen)) << chosen;
    const Run fresh = Editor("orvella-editor-use-size-new", "", "", [chosen, preferences](const std::string& home) {
        std::filesystem::create_directories(std::filesystem::path(home + preferences).parent_path());
        std::filesystem::copy_file(chosen, home + preferences);
    });
    ASSERT_TRUE(Succeeded(fresh.run)) << fresh.run.errors;
    EXPECT_EQ(FieldOf(fresh.run.result.out, "editor", "open", "0", "width"), std::to_string(kSmallWidth));
    EXPECT_EQ(fresh.png.width, kSmallWidth);
    // The file names the sizes its size counts among.
    EXPECT_NE(testsupport::ReadFileBytes(chosen).find("<guiStr name=\"__STATE__RESERVED__GUI_SIZES\" value=\"" +
                                                      SizesText() + "\"/>"),
              std::string::npos)
        << testsupport::ReadFileBytes(chosen);

    // A file an older build wrote, when the sizes were 75, 90 and 100 %, names none: its
    // size at the top of that list opens at 100 %, not at today's top size.
    const Run older = Editor("orvella-editor-use-size-older", "", "", [preferences](const std::string& home) {
        std::filesystem::create_directories(std::filesystem::path(home + preferences).parent_path());
        testsupport::WriteFileBytes(home + preferences, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rootnode>\n"
                                                        "  <param name=\"GUI Size\" value=\"1.000000\"/>\n"
                                                        "  <guiStr name=\"StartTutoOnLaunch\" value=\"0\"/>\n"
                                                        "</rootnode>\n");
    });
    ASSERT_TRUE(Succeeded(older.run)) << older.run.errors;
    EXPECT_EQ(FieldOf(older.run.result.out, "editor", "open", "0", "width"), std::to_string(kWidth));
    EXPECT_EQ(older.png.width, kWidth);
}

// Return in the search field runs the search (the first result is loaded)
// and opens no message box: the editor is not darkened behind one.
TEST_F(OrvellaEditorUse, ReturnInTheSearchFieldOpensNoMessageBox)
{
    SKIP_WITHOUT_X_SERVER();
    const Rect search = Gui().ByTitle("searchbar")->rect;
    const Run r = Editor("orvella-editor-use-search", BrowserTab() + Click(search) + " --key Return");
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(r.png.width, kWidth);
    const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(kPages.size()))->rect;
    EXPECT_EQ(testsupport::Hex(r.png.At(tab.x + 4, tab.y + tab.h - 4)), testsupport::Hex(kTabOn));
    // The first row is the loaded preset's: chosen.
    EXPECT_FALSE(Near(r.png.At(kListX + 150, kListY + kRowH / 2), r.png.At(kListX + 150, kListY + kRowH * 3 / 2), 8));
}

// Shuffle lights up and puts the rows in another order.
TEST_F(OrvellaEditorUse, ShuffleReordersTheList)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string folder = testsupport::FreshScratchFolder("orvella-editor-use-shuffle-files");
    const std::string ordered = folder + "/ordered.png";
    const Rect shuffle = Gui().ByTitle("PRL Header Random")->rect;
    const Run r =
        Editor("orvella-editor-use-shuffle", BrowserTab() + " --capture " + ShellQuote(ordered) + Click(shuffle));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png before = ReadPng(ordered);
    ASSERT_EQ(before.width, kWidth);
    ASSERT_EQ(r.png.width, kWidth);
    EXPECT_TRUE(Near(r.png.At(shuffle.x + 3, shuffle.y + 3), kTabOn, 24)) << "Shuffle is on";
    constexpr int kRows = 18;
    const auto first = RowSignatures(before, kRows), second = RowSignatures(r.png, kRows);
    int moved = 0;
    for (int k = 0; k < kRows; ++k)
        moved += first[static_cast<std::size_t>(k)] != second[static_cast<std::size_t>(k)] ? 1 : 0;
    EXPECT_GE(moved, kRows / 2) << "rows in another place";
}

/** An editor run over the data folder, without first clicks: a click beside
    the start-up prompt's box would close it. */
testsupport::HostRun StartOver(const std::string& data, const std::string& name, const std::string& options)
{
    return testsupport::RunEditor(kVst3Host, kBundle, "--wait 0.5" + options, name + "-home",
                                  "XDG_DATA_HOME=" + ShellQuote(data), [](const std::string&) {});
}

/** "Yes" of the start-up prompt: the first of the two buttons at the foot of
    the prompt's box, which the popup centres in the editor. */
constexpr Rect kPromptYes{622, 414, 40, 20};

/** The tours' GUI and the first tour as the bundle installs them. */
const std::string kTourGui = kResources + "/gui_xml/gui-tuto.xml";
const std::string kFirstTour = kResources + "/gui_xml/tutorials/01_Getting started.xml";

/** One step of the installed first tour: what it shows first and what it names. */
struct TourStep
{
    std::string page;
    int boxPlace = -1;
    std::vector<std::string> components;
    std::vector<Rect> zones;
    /** The squares that carry the numbers of the zones that have one. */
    std::vector<Rect> badges;
};

/** The steps of the first tour, and the text box's places from the tours' GUI. */
struct InstalledTour
{
    std::vector<TourStep> steps;
    std::vector<Rect> boxPlaces;
    std::set<std::string> actions;
    Rect list;
    Rect box;
};

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : text + separator)
        if (c == separator)
        {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        }
        else
            piece += c;
    return pieces;
}

const InstalledTour& Tour()
{
    static const InstalledTour tour = [] {
        InstalledTour t;
        std::string gui = testsupport::ReadFileBytes(kTourGui);
        rapidxml::xml_document<> guiDocument;
        guiDocument.parse<0>(gui.data());
        const auto number = [](rapidxml::xml_node<>* node, const char* name) {
            const auto* attribute = node->first_attribute(name);
            return attribute != nullptr ? std::atoi(attribute->value()) : 0;
        };
        for (auto* node = guiDocument.first_node("rootnode")->first_node("components")->first_node(); node != nullptr;
             node = node->next_sibling())
        {
            const std::string title = node->first_attribute("title")->value();
            const Rect rect{number(node, "x"), number(node, "y"), number(node, "w"), number(node, "h")};
            if (title == "Tutorial List Panel")
                t.list = rect;
            if (title == "Tutorial_Main")
                t.box = rect;
        }
        std::string main = testsupport::ReadFileBytes(kResources + "/gui_xml/Orvella_main.xml");
        rapidxml::xml_document<> mainDocument;
        mainDocument.parse<0>(main.data());
        for (auto* document : {&guiDocument, &mainDocument})
            for (auto* action = document->first_node("rootnode")->first_node("actions")->first_node();
                 action != nullptr; action = action->next_sibling())
                if (const auto* title = action->first_attribute("title"))
                {
                    t.actions.insert(title->value());
                    if (std::string(title->value()) == "Tutorial Box Places")
                        for (auto* step = action->first_node("step"); step != nullptr;
                             step = step->next_sibling("step"))
                            t.boxPlaces.push_back({number(step, "x"), number(step, "y"), t.box.w, t.box.h});
                }
        std::string text = testsupport::ReadFileBytes(kFirstTour);
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        TourStep next;
        for (auto* node = document.first_node("rootnode")->first_node(); node != nullptr; node = node->next_sibling())
        {
            if (std::string(node->name()) == "set")
                for (auto* signal = node->first_node("signal"); signal != nullptr;
                     signal = signal->next_sibling("signal"))
                {
                    const std::string dest = signal->first_attribute("dest")->value();
                    const std::string slot = signal->first_attribute("slot")->value();
                    next.components.push_back("action:" + dest);
                    if (dest == "Main Pages Group")
                        next.page = slot;
                    if (dest == "Tutorial Box Places")
                        next.boxPlace = std::atoi(signal->first_attribute("value")->value());
                }
            if (std::string(node->name()) != "screen")
                continue;
            for (const std::string& name : Split(node->first_attribute("components")->value(), ';'))
                next.components.push_back(name);
            for (auto* zone = node->first_node("zone"); zone != nullptr; zone = zone->next_sibling("zone"))
            {
                next.zones.push_back({number(zone, "x"), number(zone, "y"), number(zone, "w"), number(zone, "h")});
                // The badge: a square of 40 at the zone's corner, 3 up and left.
                const auto* id = zone->first_attribute("id");
                if (id != nullptr && id->value_size() > 0 && next.zones.back().h > 40)
                    next.badges.push_back({next.zones.back().x - 3, next.zones.back().y - 3, 40, 40});
            }
            if (next.page.empty() && !t.steps.empty())
                next.page = t.steps.back().page;
            t.steps.push_back(next);
            next = TourStep();
        }
        return t;
    }();
    return tour;
}

bool Overlap(const Rect& a, const Rect& b)
{
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

bool Inside(const Rect& inner, const Rect& outer)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

/** The mean brightness of a picture's rectangle. */
double MeanBrightness(const Png& png, const Rect& r)
{
    double sum = 0.0;
    int count = 0;
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x)
        {
            sum += Brightness(png.At(x, y));
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}

/** A rectangle shrunk by `d` on every side. */
Rect Inset(const Rect& r, int d)
{
    return {r.x + d, r.y + d, r.w - 2 * d, r.h - 2 * d};
}

/** A data folder with the log configuration that writes every warning and
    error to standard output; `startedBefore`: the welcome prompt was shown
    there already. */
std::string LoggingDataFolder(const std::string& name, bool startedBefore)
{
    const std::string data = testsupport::FreshScratchFolder(name);
    std::filesystem::create_directories(data + "/Quilvane/Orvella");
    std::ofstream(data + "/Quilvane/Orvella/log.conf") << "LogInRelease 1\nLogOutputColors 0\n";
    if (startedBefore)
        testsupport::MarkStartedBefore(data, kBundle);
    return data;
}

/** The log lines of the tour's runtime at warning level or above ("Tutorials - ..."). */
std::vector<std::string> TourErrors(const std::string& out)
{
    static const std::regex line(R"(^\|[^|]*\|[^|]*\|[^|]*\| (warning|error|except|assert) *\|.*)");
    std::vector<std::string> found;
    std::istringstream in(out);
    std::string text;
    while (std::getline(in, text))
        if (std::regex_match(text, line) &&
            (text.find("Tutorial") != std::string::npos || text.find("tuto") != std::string::npos))
            found.push_back(text);
    return found;
}

// The installed first tour names what the editor has: each step's components
// are the editor's, its zones lie inside the component of its step, the
// signals go to the editor's actions, and the text box's place for the step
// covers none of what the step shows.
TEST_F(OrvellaEditorUse, TheFirstTourNamesTheEditorsControlsAndPlacesItsBoxBesideThem)
{
    ASSERT_TRUE(std::filesystem::is_regular_file(kFirstTour));
    const InstalledTour& tour = Tour();
    ASSERT_GE(tour.steps.size(), 5u);
    ASSERT_LE(tour.steps.size(), 8u);
    ASSERT_EQ(tour.boxPlaces.size(), 5u);
    for (std::size_t s = 0; s < tour.steps.size(); ++s)
    {
        const TourStep& step = tour.steps[s];
        SCOPED_TRACE("step " + std::to_string(s + 1));
        ASSERT_GE(step.boxPlace, 0);
        ASSERT_LT(step.boxPlace, static_cast<int>(tour.boxPlaces.size()));
        const Rect box = tour.boxPlaces[static_cast<std::size_t>(step.boxPlace)];
        EXPECT_TRUE(Inside(box, {0, 0, kWidth, kHeight}));
        std::vector<Rect> shown;
        for (const std::string& name : step.components)
        {
            if (name.rfind("action:", 0) == 0)
            {
                EXPECT_EQ(tour.actions.count(name.substr(7)), 1u) << name;
                continue;
            }
            const InstalledGui::Element* element = Gui().ByTitle(name);
            ASSERT_NE(element, nullptr) << name;
            shown.push_back(element->rect);
            EXPECT_FALSE(Overlap(box, element->rect)) << name;
        }
        ASSERT_FALSE(shown.empty());
        for (const Rect& zone : step.zones)
        {
            EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [&](const Rect& r) { return Inside(zone, r); }));
            EXPECT_FALSE(Overlap(box, zone));
        }
        // A zone's number covers none of the controls, labels and values it
        // points at (the frames behind them aside).
        const auto frame = [](const std::string& title) {
            return title.size() >= 6 && title.compare(title.size() - 6, 6, " Frame") == 0;
        };
        for (const Rect& badge : step.badges)
            for (const std::string& name : step.components)
            {
                if (name.rfind("action:", 0) == 0)
                    continue;
                for (const InstalledGui::Element* element : Gui().Below(name))
                {
                    if (!frame(element->title))
                    {
                        EXPECT_FALSE(Overlap(badge, element->rect)) << element->title;
                    }
                }
            }
    }
    if (std::getenv("CI") != nullptr || testsupport::HaveTool("xmllint"))
    {
        EXPECT_EQ(std::system(("xmllint --noout " + ShellQuote(kFirstTour)).c_str()), 0);
    }
}

// "Tutorials" in the settings menu shows the list of tours with "Getting
// started"; its row starts the tour, which darkens the editor around each
// step's controls (bright inside, dark outside, the text box beside them),
// steps with Next (which reads "Close" on the last step) and, closed, leaves
// the editor as it was; the tour's runtime logs no warning and no error.
TEST_F(OrvellaEditorUse, TheSettingsMenusTutorialsRunsTheFirstTourOverTheEditor)
{
    SKIP_WITHOUT_X_SERVER();
    const MenuRun& shown = SettingsMenu();
    ASSERT_GE(shown.menu.top, 0);
    const InstalledTour& tour = Tour();
    ASSERT_FALSE(tour.steps.empty());
    const int tutorialsY = shown.menu.top + kMenuBorder + kEntriesAboveTutorials * kEntryH +
                           kSeparatorsAboveAbout * kSeparatorH + kEntryH / 2;
    const std::string run = "orvella-editor-use-tour";
    // The list's first row: under its title (16 px and a gap of 10), 13 px high.
    const Rect row{tour.list.x + 16, tour.list.y + 16 + 16 + 10, 200, 13};
    std::string actions = BrowserTab() + OpenSettingsMenu() + " --drag " + std::to_string(shown.menu.left + 30) + "," +
                          std::to_string(tutorialsY) + "," + std::to_string(shown.menu.left + 30) + "," +
                          std::to_string(tutorialsY) + CaptureHere(run, "list") + Click(row);
    std::vector<Rect> nextButtons;
    for (std::size_t s = 0; s < tour.steps.size(); ++s)
    {
        const Rect box = tour.boxPlaces[static_cast<std::size_t>(tour.steps[s].boxPlace)];
        const Rect next{box.x + box.w - 84, box.y + box.h - 36, 72, 24};
        nextButtons.push_back(next);
        actions += CaptureHere(run, "step" + std::to_string(s + 1)) + Click(next);
    }
    actions += CaptureHere(run, "closed");
    // The pages the tour showed, as they are after it.
    const std::map<std::string, int> pages = {{"ShowPage9", 10}, {"ShowPage0", 1}, {"ShowPage2", 3}};
    for (const auto& [page, tab] : pages)
        actions += Click(Gui().ByTitle("Main Tab " + std::to_string(tab))->rect) + " --drag 5,630,5,630" +
                   CaptureHere(run, page);
    const std::string data = LoggingDataFolder(run + "-data", true);
    const Run r = Editor(run, actions, "XDG_DATA_HOME=" + ShellQuote(data));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<std::string> errors = TourErrors(r.run.result.out);
    EXPECT_TRUE(errors.empty()) << errors.front();

    // The list: its panel's face, with text in its first row.
    const Png list = Captured(run, "list");
    ASSERT_EQ(list.width, kWidth);
    EXPECT_TRUE(Near(list.At(tour.list.x + tour.list.w - 8, tour.list.y + 8), 0x2A2F36u, 6))
        << testsupport::Hex(list.At(tour.list.x + tour.list.w - 8, tour.list.y + 8));
    int lit = 0;
    for (int y = row.y; y < row.y + row.h; ++y)
        for (int x = row.x; x < row.x + row.w; ++x)
            lit += Brightness(list.At(x, y)) > 150 ? 1 : 0;
    EXPECT_GT(lit, 20) << "the row of \"Getting started\"";

    std::vector<Png> steps;
    for (std::size_t s = 0; s < tour.steps.size(); ++s)
    {
        SCOPED_TRACE("step " + std::to_string(s + 1));
        const TourStep& step = tour.steps[s];
        steps.push_back(Captured(run, "step" + std::to_string(s + 1)));
        const Png& shot = steps.back();
        ASSERT_EQ(shot.width, kWidth);
        const Png after = Captured(run, step.page);
        ASSERT_EQ(after.width, kWidth) << step.page;
        // Inside each named control: as bright as the page without the tour.
        std::vector<Rect> named;
        for (const std::string& name : step.components)
            if (name.rfind("action:", 0) != 0)
                named.push_back(Gui().ByTitle(name)->rect);
        for (const Rect& control : named)
        {
            const Rect inner = Inset(control, 6);
            const double bright = MeanBrightness(shot, inner), plain = MeanBrightness(after, inner);
            EXPECT_NEAR(bright, plain, plain * 0.2 + 3) << control.x << "," << control.y;
        }
        // Around them (on a grid, away from them and from the text box): darker.
        const Rect box = tour.boxPlaces[static_cast<std::size_t>(step.boxPlace)];
        int around = 0, darker = 0;
        for (int y = 4; y < kHeight - 4; y += 24)
            for (int x = 4; x < kWidth - 4; x += 24)
            {
                const Rect point{x - 8, y - 8, 16, 16};
                if (Overlap(point, box) ||
                    std::any_of(named.begin(), named.end(), [&](const Rect& n) { return Overlap(point, n); }))
                    continue;
                const int plain = Brightness(after.At(x, y));
                if (plain < 20)
                    continue;
                ++around;
                darker += Brightness(shot.At(x, y)) * 10 < plain * 8 ? 1 : 0;
            }
        EXPECT_GT(around, 100);
        EXPECT_GT(darker, around * 9 / 10) << darker << " of " << around;
        // The text box beside them shows its face, undarkened.
        EXPECT_TRUE(Near(shot.At(box.x + box.w / 2, box.y + box.h - 5), 0x2A2F36u, 8))
            << testsupport::Hex(shot.At(box.x + box.w / 2, box.y + box.h - 5));
    }
    // Next reads otherwise on the last step ("Close").
    const Rect last = nextButtons.back(), before = nextButtons[nextButtons.size() - 2];
    int differing = 0;
    for (int y = 4; y < last.h - 4; ++y)
        for (int x = 4; x < last.w - 4; ++x)
            differing += Near(steps.back().At(last.x + x, last.y + y),
                              steps[steps.size() - 2].At(before.x + x, before.y + y), 40)
                             ? 0
                             : 1;
    EXPECT_GT(differing, 10);

    // Closed: the editor as it is without the tour, on the page the tour
    // showed last.
    const Png closed = Captured(run, "closed"), plain = Captured(run, tour.steps.back().page);
    ASSERT_EQ(closed.width, kWidth);
    int points = 0, same = 0;
    for (int y = 2; y < kHeight - 2; y += 8)
        for (int x = 2; x < kWidth - 2; x += 8)
        {
            ++points;
            same += Near(closed.At(x, y), plain.At(x, y), 16) ? 1 : 0;
        }
    EXPECT_GT(same, points * 95 / 100) << same << " of " << points;
}

// On a first start the editor offers the tour once: the welcome prompt shows
// over the darkened editor, its "Yes" opens the list of tours; the preferences file then holds "StartTutoOnLaunch" 0,
// and the next start shows no prompt.
TEST_F(OrvellaEditorUse, TheFirstStartOffersTheTourOnce)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string run = "orvella-editor-use-welcome";
    const std::string data = LoggingDataFolder(run + "-data", false);
    const auto start = [&](const std::string& name, const std::string& options) {
        return StartOver(data, name, options);
    };
    const Rect yes = kPromptYes;
    const testsupport::HostRun first =
        start(run, CaptureHere(run, "prompt") + Click(yes) + CaptureHere(run, "answered"));
    ASSERT_TRUE(Succeeded(first)) << first.errors;
    const std::string preferences = data + "/Quilvane/Orvella/tmp/plugin.pref.xml";
    const std::string saved = testsupport::ReadFileBytes(preferences);
    EXPECT_NE(saved.find("name=\"StartTutoOnLaunch\" value=\"0\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("name=\"StartNewsTuto\" value=\"2\""), std::string::npos) << saved;

    const testsupport::HostRun next = start(run + "-next", CaptureHere(run, "next"));
    ASSERT_TRUE(Succeeded(next)) << next.errors;
    const Png prompt = Captured(run, "prompt"), answered = Captured(run, "answered"), plain = Captured(run, "next");
    ASSERT_EQ(prompt.width, kWidth);
    ASSERT_EQ(plain.width, kWidth);
    // The prompt darkens the editor around its box; the next start shows the editor plain.
    for (const auto& [x, y] : {std::pair(40, 700), std::pair(1100, 120), std::pair(100, 300)})
        EXPECT_LT(Brightness(prompt.At(x, y)) * 10, Brightness(plain.At(x, y)) * 8 + 10) << x << "," << y;
    int box = 0;
    for (int y = kHeight / 2 - 40; y < kHeight / 2 + 40; y += 4)
        box += Near(prompt.At(kWidth / 2, y), plain.At(kWidth / 2, y), 10) ? 0 : 1;
    EXPECT_GT(box, 5) << "the prompt's box in the middle";
    EXPECT_TRUE(Near(prompt.At(yes.CentreX(), yes.CentreY()), 0x4A5562u, 8))
        << "the Yes button's face: " << testsupport::Hex(prompt.At(yes.CentreX(), yes.CentreY()));
    // The title's star, drawn at the right end of the title's row.
    const Rect star{797, 338, 26, 26};
    int lit = 0;
    for (int y = star.y; y < star.y + star.h; ++y)
        for (int x = star.x; x < star.x + star.w; ++x)
            lit += Brightness(prompt.At(x, y)) > 200 ? 1 : 0;
    EXPECT_GT(lit, 40) << "the star";
    // "Yes": the list of tours over the editor.
    const Rect list = Tour().list;
    EXPECT_TRUE(Near(answered.At(list.x + list.w - 8, list.y + 8), 0x2A2F36u, 6))
        << testsupport::Hex(answered.At(list.x + list.w - 8, list.y + 8));
    EXPECT_TRUE(Near(answered.At(1100, 120), plain.At(1100, 120), 12));
    const std::vector<std::string> errors = TourErrors(first.result.out + next.result.out);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The first click after the editor opens is taken at once, with no click before it:
// once the welcome prompt was answered, a click on a tab switches the page. On a
// first start the prompt is over the editor, and that click, beside its box, closes
// it and stays there: the page does not change.
TEST_F(OrvellaEditorUse, TheFirstClickAfterTheEditorOpensIsTaken)
{
    SKIP_WITHOUT_X_SERVER();
    const Rect mix = Gui().ByTitle("Main Tab 1")->rect;
    const Rect layer = Gui().ByTitle("Main Tab 3")->rect;
    const struct
    {
        const char* name;
        bool startedBefore;
        bool switched;
    } cases[] = {{"orvella-editor-use-first-click", true, true},
                 {"orvella-editor-use-first-click-prompt", false, false}};
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.name);
        const std::string data = LoggingDataFolder(std::string(item.name) + "-data", item.startedBefore);
        const std::string prompt = item.startedBefore ? "" : CaptureHere(item.name, "opened");
        const testsupport::HostRun run =
            StartOver(data, item.name, prompt + Click(layer) + CaptureHere(item.name, "page"));
        ASSERT_TRUE(Succeeded(run)) << run.errors;
        const Png page = Captured(item.name, "page");
        ASSERT_EQ(page.width, kWidth);
        const std::uint32_t layerFace = page.At(layer.x + 6, layer.y + 4), mixFace = page.At(mix.x + 6, mix.y + 4);
        EXPECT_EQ(Near(layerFace, kTabOn, 24), item.switched) << "Layer A's tab: " << testsupport::Hex(layerFace);
        EXPECT_EQ(Near(mixFace, kTabOn, 24), !item.switched) << "Mix's tab: " << testsupport::Hex(mixFace);
        if (!item.startedBefore)
        {
            // The prompt was there, and the click closed it: the editor around it is bright again.
            const Png opened = Captured(item.name, "opened");
            ASSERT_EQ(opened.width, kWidth);
            EXPECT_LT(Brightness(opened.At(1100, 120)) * 10, Brightness(page.At(1100, 120)) * 8 + 10);
        }
    }
}

// After an update that brings a tour of what is new, a musician who has started
// the editor before is offered that tour once: "Yes" starts it over the
// editor, and the answer is kept ("StartNewsTuto" 2).
TEST_F(OrvellaEditorUse, AfterAnUpdateThePromptOffersTheNewToursAndYesStartsIt)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string run = "orvella-editor-use-news";
    const std::string data = LoggingDataFolder(run + "-data", true);
    std::filesystem::create_directories(data + "/Quilvane/tutorials");
    std::ofstream(data + "/Quilvane/tutorials/02_News.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
           "  <screen title=\"New macros\" cond=\"next\" is-news-tuto=\"true\" components=\"macroPanel\">\n"
           "    <body style=\"body\" text=\"The header's macros are new.\"/>\n  </screen>\n"
           "  <screen title=\"That is all\" cond=\"next\">\n"
           "    <body style=\"body\" text=\"Enjoy.\"/>\n  </screen>\n</rootnode>\n";
    const auto start = [&](const std::string& name, const std::string& options) {
        return StartOver(data, name, options);
    };
    const Rect yes = kPromptYes;
    const testsupport::HostRun first =
        start(run, CaptureHere(run, "prompt") + Click(yes) + " --wait 0.5" + CaptureHere(run, "answered"));
    ASSERT_TRUE(Succeeded(first)) << first.errors;
    const std::string saved = testsupport::ReadFileBytes(data + "/Quilvane/Orvella/tmp/plugin.pref.xml");
    EXPECT_NE(saved.find("name=\"StartNewsTuto\" value=\"2\""), std::string::npos) << saved;
    const testsupport::HostRun next = start(run + "-next", CaptureHere(run, "next"));
    ASSERT_TRUE(Succeeded(next)) << next.errors;
    const Png prompt = Captured(run, "prompt"), answered = Captured(run, "answered"), plain = Captured(run, "next");
    ASSERT_EQ(prompt.width, kWidth);
    ASSERT_EQ(answered.width, kWidth);
    ASSERT_EQ(plain.width, kWidth);
    // The prompt over the darkened editor, once: the next start shows the editor plain.
    EXPECT_LT(Brightness(prompt.At(1100, 120)) * 10, Brightness(plain.At(1100, 120)) * 8 + 10);
    EXPECT_TRUE(Near(prompt.At(yes.CentreX(), yes.CentreY()), 0x4A5562u, 8))
        << "the Yes button's face: " << testsupport::Hex(prompt.At(yes.CentreX(), yes.CentreY()));
    // "Yes": the new tour runs: its text box in its first place, the macros
    // bright and the rest of the editor darker; the list of tours is not left open.
    const Rect box = Tour().boxPlaces.front();
    EXPECT_TRUE(Near(answered.At(box.x + box.w / 2, box.y + box.h - 5), 0x2A2F36u, 8))
        << testsupport::Hex(answered.At(box.x + box.w / 2, box.y + box.h - 5));
    const Rect macros = Inset(Gui().ByTitle("macroPanel")->rect, 6);
    EXPECT_NEAR(MeanBrightness(answered, macros), MeanBrightness(plain, macros),
                MeanBrightness(plain, macros) * 0.2 + 3);
    EXPECT_LT(Brightness(answered.At(1100, 400)) * 10, Brightness(plain.At(1100, 400)) * 8 + 10);
    const Rect list = Tour().list;
    EXPECT_FALSE(Near(answered.At(list.x + list.w - 8, list.y + 8), 0x2A2F36u, 6))
        << testsupport::Hex(answered.At(list.x + list.w - 8, list.y + 8));
    const std::vector<std::string> errors = TourErrors(first.result.out + next.result.out);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

/** The id of a host parameter of the bundle's contents: its place among them. */
int BundleParamId(const std::string& name)
{
    const std::string contents = testsupport::ReadFileBytes(kBundle + "/Contents/Resources/Orvella.xml");
    const std::size_t first = contents.find("<vst>"), last = contents.find("</vst>");
    if (first == std::string::npos || last == std::string::npos)
        return -1;
    int index = 0;
    static const std::regex param("<param name=\"([^\"]+)\"");
    for (auto it = std::sregex_iterator(contents.begin() + static_cast<std::ptrdiff_t>(first),
                                        contents.begin() + static_cast<std::ptrdiff_t>(last), param);
         it != std::sregex_iterator(); ++it, ++index)
        if ((*it)[1] == name)
            return index;
    return -1;
}

/** A user data folder whose MIDI file makes `config` the current configuration, holding `cells`. */
std::string DataWithUserConfig(const std::string& name, const std::string& cells, const std::string& config = "Mine")
{
    const std::string data = testsupport::FreshScratchFolder(name);
    std::filesystem::create_directories(data + "/Quilvane/Orvella/tmp");
    std::ofstream(data + "/Quilvane/Orvella/tmp/plugin.prefmidi.xml")
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"2\">\n"
        << "<defaultmidiconfig deprecated=\"1\" name=\"" << config << "\" factory=\"0\"/>\n"
        << "<defaultconfigcontrollers midicontrollername=\"Generic MIDI Controller\" config=\"" << config << "\"/>\n"
        << "<midiconfig name=\"" << config << "\" factory=\"0\">\n"
        << cells << "</midiconfig>\n</rootnode>\n";
    return data;
}

// The header's Learn turns learn mode on from any page: on Layer A's page the control a
// configuration assigns is tinted red and a free one violet; without learn neither is.
TEST_F(OrvellaEditorUse, TheHeadersLearnTintsAssignedControlsRedAndFreeOnesViolet)
{
    SKIP_WITHOUT_X_SERVER();
    // The user's configuration assigns CC 74 to "Layer A Part 1 Pan".
    const int id = BundleParamId("LayerA_Filter_Part1Pan");
    ASSERT_NE(id, -1);
    const std::string data =
        DataWithUserConfig("orvella-editor-use-learn-data",
                           "<assignment controller=\"74\" paramid=\"" + std::to_string(id) + "\" channel=\"0\"/>\n");

    const Rect learn = Gui().ByTitle("Header MIDI Learn")->rect;
    const Rect layerA = Gui().ByTitle("Main Tab 3")->rect;
    const Rect assigned = Gui().ByTitle("Layer A Part 1 Pan")->rect;
    const Rect free = Gui().ByTitle("Layer A Part 2 Pan")->rect;
    const auto red = [](std::uint32_t rgb) {
        const int r = static_cast<int>((rgb >> 16) & 0xFFu), g = static_cast<int>((rgb >> 8) & 0xFFu),
                  b = static_cast<int>(rgb & 0xFFu);
        return r > g + 0x40 && r > b + 0x40;
    };
    const auto violet = [](std::uint32_t rgb) {
        const int r = static_cast<int>((rgb >> 16) & 0xFFu), g = static_cast<int>((rgb >> 8) & 0xFFu),
                  b = static_cast<int>(rgb & 0xFFu);
        return b > g + 0x30 && r > g + 0x10;
    };
    const std::string environment = "XDG_DATA_HOME=" + ShellQuote(data);
    // Without learn: Layer A's page as the MIDI page's edit first shows it, over the same
    // configuration.
    const TypedRun& typed = Typed();
    ASSERT_EQ(typed.assigned, id);
    ASSERT_TRUE(Succeeded(typed.run.run)) << typed.run.run.errors;
    const Png plain = Captured(kTypedRun, "plain");
    const Run on =
        Editor("orvella-editor-use-learn-on", Click(learn) + Click(layerA) + " --drag 5,630,5,630", environment);
    ASSERT_TRUE(Succeeded(on.run)) << on.run.errors;
    ASSERT_EQ(plain.width, kWidth);
    ASSERT_EQ(on.png.width, kWidth);
    const std::uint32_t plainAssigned = plain.At(assigned.CentreX(), assigned.CentreY());
    const std::uint32_t plainFree = plain.At(free.CentreX(), free.CentreY());
    EXPECT_FALSE(red(plainAssigned) || violet(plainAssigned)) << testsupport::Hex(plainAssigned);
    EXPECT_FALSE(red(plainFree) || violet(plainFree)) << testsupport::Hex(plainFree);
    const std::uint32_t onAssigned = on.png.At(assigned.CentreX(), assigned.CentreY());
    const std::uint32_t onFree = on.png.At(free.CentreX(), free.CentreY());
    EXPECT_TRUE(red(onAssigned)) << testsupport::Hex(onAssigned);
    EXPECT_TRUE(violet(onFree)) << testsupport::Hex(onFree);
    EXPECT_TRUE(Near(on.png.At(learn.x + 3, learn.y + 3), kTabOn, 24)) << "Learn is on";
}

// Learn from the header, then an edit on the MIDI page: a click on a control in learn mode
// puts its parameter in the list's learn row, and the controller typed into the field of an
// assigned row moves the assignment to it in the current configuration, which the host's
// state carries.
TEST_F(OrvellaEditorUse, TheMidiPageShowsTheLearnedParameterAndMovesATypedController)
{
    SKIP_WITHOUT_X_SERVER();
    const TypedRun& typed = Typed();
    const int assigned = typed.assigned;
    ASSERT_NE(assigned, -1);
    const Run& r = typed.run;
    const std::string& stateFile = typed.stateFile;
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string text = orvellatests::MidiConfigOfState(testsupport::ReadFileBytes(stateFile));
    EXPECT_NE(text.find("<midiconfig name=\"Mine\" factory=\"0\">"), std::string::npos) << text;
    EXPECT_NE(text.find("controller=\"20\" paramid=\"" + std::to_string(assigned) + "\""), std::string::npos) << text;
    EXPECT_EQ(text.find("controller=\"74\""), std::string::npos) << text;
}

const OrvellaEditorUse::TypedRun& OrvellaEditorUse::Typed()
{
    static const TypedRun typed = [] {
        TypedRun t;
        t.assigned = BundleParamId("LayerA_Filter_Part1Pan");
        if (t.assigned == -1)
            return t;
        const std::string data = DataWithUserConfig("orvella-editor-use-typed-data",
                                                    "<assignment controller=\"74\" paramid=\"" +
                                                        std::to_string(t.assigned) + "\" channel=\"0\"/>\n");
        const Rect learn = Gui().ByTitle("Header MIDI Learn")->rect;
        const Rect control = Gui().ByTitle("Layer A Part 2 Pan")->rect;
        const Rect list = Gui().ByTitle("MIDI Assignments List")->rect;
        // The assigned row is the list's first, the learn row the next; the controller field
        // is the second column, a tenth of the width past the rows' padding (2 %), 15
        // hundredths wide. The number typed after the field was emptied replaces the old one.
        const int pad = list.w * 2 / 100, inner = list.w - 2 * pad;
        const Rect field{list.x + pad + inner / 10, list.y, inner * 15 / 100, 20};
        t.stateFile = testsupport::FreshScratchFolder("orvella-editor-use-typed-state") + "/after.state";
        t.run = Editor(kTypedRun,
                       Click(Gui().ByTitle("Main Tab 3")->rect) + " --drag 5,630,5,630" +
                           CaptureHere(kTypedRun, "plain") + Click(learn) + Click(control) +
                           Click(Gui().ByTitle("Main Tab 11")->rect) + " --drag 5,630,5,630" + Click(field) +
                           " --key End --key BackSpace --key BackSpace --key 2 --key 0 --key Return --state-out-raw " +
                           ShellQuote(t.stateFile),
                       "XDG_DATA_HOME=" + ShellQuote(data));
        return t;
    }();
    return typed;
}

/** The host parameter id of a name, as recorded (hosts keep automation by id); -1 when none. */
int RecordedHostParamId(const std::string& name)
{
    std::ifstream file(std::string(ORVELLA_SOURCE_DIR) + "/orvella/tests/data/host_parameter_ids.txt");
    for (std::string line; std::getline(file, line);)
        if (const std::size_t tab = line.find('\t'); tab != std::string::npos && line.substr(tab + 1) == name)
            return std::stoi(line.substr(0, tab));
    return -1;
}

/** The brightest pixel of each line of text of a menu, from its top: the lines are the rows
    that hold other pixels than the menu's background. */
std::vector<int> MenuLineBrightness(const Png& screen, const Box& menu)
{
    std::vector<int> lines;
    bool inLine = false;
    for (int y = menu.top + kMenuBorder; y < menu.bottom - kMenuBorder; ++y)
    {
        int brightest = -1;
        for (int x = menu.left + kMenuBorder; x < menu.right - kMenuBorder; ++x)
            if (!Near(screen.At(x, y), kMenuBackground, 16))
                brightest = std::max(brightest, Brightness(screen.At(x, y)));
        if (brightest >= 0 && !inLine)
            lines.push_back(brightest);
        else if (brightest >= 0)
            lines.back() = std::max(lines.back(), brightest);
        inLine = brightest >= 0;
    }
    return lines;
}

// Learn from the header as a musician does it: a click on a knob, then a controller moved on
// the keyboard. The MIDI page lists the new assignment; "200" typed in its controller field
// assigns the highest controller, 127; the toolbar shows the configuration's name with "*"
// until "Save Current Config" saves it. For a factory configuration that entry is greyed.
TEST_F(OrvellaEditorUse, ALearnedControllerMakesARowWhoseTypedControllerIsHeldAndSaved)
{
    SKIP_WITHOUT_X_SERVER();
    const int assigned = BundleParamId("LayerA_Filter_Part1Pan");
    const int learned = BundleParamId("LayerA_Filter_Part2Pan");
    const int helper = RecordedHostParamId("MIDI CC helper 21 [1]");
    ASSERT_NE(assigned, -1);
    ASSERT_NE(learned, -1);
    ASSERT_NE(helper, -1);
    const std::string data =
        DataWithUserConfig("orvella-editor-use-learned-data", "<assignment controller=\"74\" paramid=\"" +
                                                                  std::to_string(assigned) + "\" channel=\"0\"/>\n");
    const Rect list = Gui().ByTitle("MIDI Assignments List")->rect;
    const Rect name = Gui().ByTitle("Toolbar_MidiConfig_ConfigName")->rect;
    const Rect menuButton = Gui().ByTitle("Toolbar_MidiConfig_MidiMenu")->rect;
    // The controller field of a row (see the test above); rows are 20 pixels high.
    const int pad = list.w * 2 / 100, inner = list.w - 2 * pad;
    const auto field = [&](int row) {
        return Rect{list.x + pad + inner / 10, list.y + 20 * row, inner * 15 / 100, 20};
    };
    const auto probe = [](const Rect& r) {
        return " --probe " + std::to_string(r.CentreX()) + "," + std::to_string(r.CentreY());
    };
    const std::string probeRows = probe(field(0)) + probe(field(1)) + probe(name);
    const std::string folder = testsupport::FreshScratchFolder("orvella-editor-use-learned-files");
    const std::string menuScreen = folder + "/menu.png", stateFile = folder + "/after.state";
    // The learned row comes after the configuration's.
    const Run r = Editor("orvella-editor-use-learned",
                         Click(Gui().ByTitle("Main Tab 3")->rect) + Click(Gui().ByTitle("Header MIDI Learn")->rect) +
                             Click(Gui().ByTitle("Layer A Part 2 Pan")->rect) + " --set-now " + std::to_string(helper) +
                             "=0.5" + " --drag 5,630,5,630" + Click(Gui().ByTitle("Main Tab 11")->rect) +
                             " --drag 5,630,5,630" + probeRows + Click(field(1)) +
                             " --key End --key BackSpace --key BackSpace --key BackSpace --key 2 --key 0 --key 0" +
                             " --key Return" + probeRows + Click(menuButton) + " --capture-screen " +
                             ShellQuote(menuScreen) + " --key Down --key Down --key Return --drag 5,630,5,630" +
                             probe(name) + " --state-out-raw " + ShellQuote(stateFile),
                         "XDG_DATA_HOME=" + ShellQuote(data));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> read = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(read.size(), 7u) << r.run.result.out;
    const char* const expected[] = {"74", "21", "Mine*", "74", "127", "Mine*", "Mine"};
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i].at("text"), expected[i]) << "probe " << i << "\n" << r.run.result.out;
    // Saved: the user's file and the state hold the typed controller.
    const std::string saved = testsupport::ReadFileBytes(data + "/Quilvane/Orvella/tmp/plugin.prefmidi.xml");
    const std::string cell = "controller=\"127\" paramid=\"" + std::to_string(learned) + "\"";
    EXPECT_NE(saved.find(cell), std::string::npos) << saved;
    EXPECT_NE(orvellatests::MidiConfigOfState(testsupport::ReadFileBytes(stateFile)).find(cell), std::string::npos);

    // The same menu over the factory configuration a fresh instance starts with.
    const std::string factoryScreen = folder + "/factory-menu.png";
    const Run factory = Editor(
        "orvella-editor-use-learned-factory",
        Click(Gui().ByTitle("Main Tab 11")->rect) + " --drag 5,630,5,630" + probe(name) + Click(menuButton) +
            " --capture-screen " + ShellQuote(factoryScreen),
        "XDG_DATA_HOME=" + ShellQuote(testsupport::FreshScratchFolder("orvella-editor-use-learned-factory-data")));
    ASSERT_TRUE(Succeeded(factory.run)) << factory.run.errors;
    const std::vector<HostFields> factoryName = HostRecords(factory.run.result.out, "probe");
    ASSERT_EQ(factoryName.size(), 1u);
    EXPECT_EQ(factoryName[0].at("text"), "Generic");
    // Under the header "MIDI Controller Configs": "Save Current Config As... ", then
    // "Save Current Config", written faint when it cannot be chosen.
    const Png user = ReadPng(menuScreen), shipped = ReadPng(factoryScreen);
    const Box userMenu = MenuAcross(user, menuButton.x + 8, menuButton.y + menuButton.h);
    const Box factoryMenu = MenuAcross(shipped, menuButton.x + 8, menuButton.y + menuButton.h);
    ASSERT_GE(userMenu.top, 0) << "no menu under the button";
    ASSERT_GE(factoryMenu.top, 0) << "no menu under the button";
    const std::vector<int> userLines = MenuLineBrightness(user, userMenu);
    const std::vector<int> factoryLines = MenuLineBrightness(shipped, factoryMenu);
    ASSERT_GE(userLines.size(), 3u);
    ASSERT_GE(factoryLines.size(), 3u);
    EXPECT_GT(userLines[1], 170);
    EXPECT_GT(userLines[2], 170) << "a modified user configuration can be saved";
    EXPECT_GT(factoryLines[1], 170);
    EXPECT_LT(factoryLines[2], 130) << "a factory configuration cannot";
}

// A host restores a state while the MIDI page is open: the page shows the restored
// configuration's name and controller at once, in place of those it showed.
TEST_F(OrvellaEditorUse, AStateRestoredWhileTheMidiPageIsOpenShowsItsConfigurationAtOnce)
{
    SKIP_WITHOUT_X_SERVER();
    const int assigned = BundleParamId("LayerA_Filter_Part1Pan");
    ASSERT_NE(assigned, -1);
    const auto cell = [assigned](int controller) {
        return "<assignment controller=\"" + std::to_string(controller) + "\" paramid=\"" + std::to_string(assigned) +
               "\" channel=\"0\"/>\n";
    };
    // The state of a session whose "Stage" configuration puts the parameter on CC 74.
    const std::string stateFile = testsupport::FreshScratchFolder("orvella-editor-use-restore-state") + "/stage.state";
    const Run saved = Editor(
        "orvella-editor-use-restore-saved", " --wait 0.2 --state-out-raw " + ShellQuote(stateFile),
        "XDG_DATA_HOME=" + ShellQuote(DataWithUserConfig("orvella-editor-use-restore-saved-data", cell(74), "Stage")));
    ASSERT_TRUE(Succeeded(saved.run)) << saved.run.errors;
    ASSERT_NE(orvellatests::MidiConfigOfState(testsupport::ReadFileBytes(stateFile)).find("controller=\"74\""),
              std::string::npos);

    // This session's "Mine" puts it on CC 20; the MIDI page is open when the host restores.
    const Rect list = Gui().ByTitle("MIDI Assignments List")->rect;
    const int pad = list.w * 2 / 100, inner = list.w - 2 * pad;
    const Rect field{list.x + pad + inner / 10, list.y, inner * 15 / 100, 20};
    const Rect name = Gui().ByTitle("Toolbar_MidiConfig_ConfigName")->rect;
    const std::string probes = " --probe " + std::to_string(field.CentreX()) + "," + std::to_string(field.CentreY()) +
                               " --probe " + std::to_string(name.CentreX()) + "," + std::to_string(name.CentreY());
    const Run r =
        Editor("orvella-editor-use-restore",
               Click(Gui().ByTitle("Main Tab 11")->rect) + probes + " --drag 5,630,5,630 --restore-raw " +
                   ShellQuote(stateFile) + probes,
               "XDG_DATA_HOME=" + ShellQuote(DataWithUserConfig("orvella-editor-use-restore-data", cell(20))));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_EQ(HostRecords(r.run.result.out, "restore").size(), 1u) << r.run.result.out;
    const std::vector<HostFields> read = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(read.size(), 4u) << r.run.result.out;
    struct Expected
    {
        const char* what;
        std::string text;
    };
    const Expected expected[] = {
        {"controller before", "20"}, {"name before", "Mine"}, {"controller after", "74"}, {"name after", "Stage"}};
    for (std::size_t i = 0; i < read.size(); ++i)
    {
        SCOPED_TRACE(expected[i].what);
        EXPECT_EQ(read[i].at("found"), "1");
        // The name may carry the unsaved mark: the restored cells are not the file's.
        const std::string text = read[i].at("text");
        EXPECT_EQ(text.substr(0, text.find('*')), expected[i].text);
    }
}

} // namespace
} // namespace editorpages
