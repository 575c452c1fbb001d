// The product's editor as a host opens it from the installed bundle: the
// installed GUI's elements by title and parameter, editor runs on a virtual X
// server of their own, and renders of a held note with parameters set.
#pragma once

#include "HostTools.h"
#include "SharedRuns.h"
#include "../../tools/vst3host/tests/EditorRuns.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <rapidxml/rapidxml.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace editorpages
{

using testsupport::HostFields;
using testsupport::HostRecords;
using testsupport::Png;
using testsupport::ReadPng;
using testsupport::ShellQuote;
using testsupport::Succeeded;

using orvellatests::kBundle;
using orvellatests::kVst3Host;
const std::string kResources = kBundle + "/Contents/Resources";

/** The page tabs, in order. */
const std::vector<std::string> kPages = {"Mix",       "Parts",        "Layer A",   "Layer B", "Modulation",
                                         "Functions", "Arp / Chords", "Master FX", "Global",  "Browser"};
/** The editor's size at 100 %, and the pages' area between the header and
    the keyboard strip. */
constexpr int kEditorWidth = 1200, kEditorHeight = 780;
constexpr int kPageTop = 104, kPageBottom = 704;
/** A chosen tab's colour. */
const uint32_t kTabOn = 0x5C7FA3u;
/** A control's empty track colour. */
const uint32_t kTrack = 0x202428u;

/** Each channel within `tolerance` of the expected colour's. */
inline bool Near(uint32_t rgb, uint32_t expected, int tolerance)
{
    for (const int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((rgb >> shift) & 0xFFu) - static_cast<int>((expected >> shift) & 0xFFu)) >
            tolerance)
            return false;
    return true;
}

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
    /** The element bound to the parameter below the titled one (a parameter
        may have a control on more than one page). */
    const Element* ByParamUnder(const std::string& param, const std::string& title) const
    {
        const Element* top = ByTitle(title);
        for (std::size_t i = 0; i < mElements.size(); ++i)
        {
            if (mParams.at(i) != param)
                continue;
            for (const Element* up = mElements[i].parent; up != nullptr; up = up->parent)
                if (up == top)
                    return &mElements[i];
        }
        return nullptr;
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
    /** The elements below the titled one, at any depth (in document order). */
    std::vector<const Element*> Below(const std::string& title) const
    {
        const Element* top = ByTitle(title);
        std::vector<const Element*> below;
        for (const Element& element : mElements)
            for (const Element* up = element.parent; up != nullptr; up = up->parent)
                if (up == top)
                {
                    below.push_back(&element);
                    break;
                }
        return below;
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

inline const InstalledGui& Gui()
{
    static const InstalledGui gui;
    return gui;
}

/** The host parameters of the installed contents, by name; `sentOnly` keeps
    those the contents send to the engine. */
inline std::vector<std::string> HostParameterNames(bool sentOnly = false)
{
    std::string text = testsupport::ReadFileBytes(kResources + "/Orvella.xml");
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    std::vector<std::string> names;
    for (auto* param = document.first_node("rootnode")->first_node("vst")->first_node("param"); param != nullptr;
         param = param->next_sibling("param"))
    {
        const auto* sent = param->first_attribute("transmittedtoprocessor");
        if (!sentOnly || sent == nullptr || std::string(sent->value()) != "0")
            names.push_back(param->first_attribute("name")->value());
    }
    return names;
}

/** The host parameters of the installed contents that are the engine's
    read-only meter values ("ismetervalue"). */
inline std::set<std::string> HostMeterValueNames()
{
    std::string text = testsupport::ReadFileBytes(kResources + "/Orvella.xml");
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    std::set<std::string> names;
    for (auto* param = document.first_node("rootnode")->first_node("vst")->first_node("param"); param != nullptr;
         param = param->next_sibling("param"))
        if (const auto* meter = param->first_attribute("ismetervalue");
            meter != nullptr && std::string(meter->value()) == "1")
            names.insert(param->first_attribute("name")->value());
    return names;
}

/** The editor's sizes, smallest first (the steps of its size parameter). */
const std::vector<std::string> kEditorSizes = {"75%", "90%", "100%", "125%", "150%", "200%"};

/** The size parameter's value of the size `percent` %. */
inline double SizeValue(int percent)
{
    const auto size = std::find(kEditorSizes.begin(), kEditorSizes.end(), std::to_string(percent) + "%");
    if (size == kEditorSizes.end())
        throw std::runtime_error("no editor size of " + std::to_string(percent) + " %");
    return static_cast<double>(size - kEditorSizes.begin()) / static_cast<double>(kEditorSizes.size() - 1);
}

/** The sizes' names as the preference file keeps them beside the size: "|" between them. */
inline std::string SizesText()
{
    std::string text;
    for (const std::string& size : kEditorSizes)
        text += (text.empty() ? "" : "|") + size;
    return text;
}

/** A fresh home's preparation: the plug-in has started there before, and its preference
    file keeps the editor's size `percent` % (the last one the musician chose) among the
    sizes it names. */
inline std::function<void(const std::string&)> HomeKeepingSize(int percent)
{
    return [percent](const std::string& home) {
        const std::string file =
            home + "/data/Quilvane/" + std::filesystem::path(kBundle).stem().string() + "/tmp/plugin.pref.xml";
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        testsupport::WriteFileBytes(file, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rootnode>\n"
                                          "  <param name=\"GUI Size\" value=\"" +
                                              std::to_string(SizeValue(percent)) +
                                              "\"/>\n"
                                              "  <guiStr name=\"__STATE__RESERVED__GUI_SIZES\" value=\"" +
                                              SizesText() +
                                              "\"/>\n"
                                              "  <guiStr name=\"StartTutoOnLaunch\" value=\"0\"/>\n</rootnode>\n");
    };
}

/** The option that has the editor report the text drawn at a box's centre. */
inline std::string ProbeAt(const Rect& rect)
{
    return " --probe " + std::to_string(rect.CentreX()) + "," + std::to_string(rect.CentreY());
}

/** The option that has the editor's run wait until the plug-in's edit history records an
    edit made now: it records nothing for 3 s after the state restored at the instance's
    start, however fast the editor opens. */
constexpr const char* kUndoReady = " --undo-ready";

/** Whether each of the run's waits for the edit history (kUndoReady) ended with it recording. */
inline bool HistoryRecording(const std::string& out)
{
    const std::vector<HostFields> ready = HostRecords(out, "undoready");
    return !ready.empty() && std::all_of(ready.begin(), ready.end(),
                                         [](const HostFields& fields) { return fields.at("recording") == "1"; });
}

inline std::string Click(const Rect& rect)
{
    return " --drag " + std::to_string(rect.CentreX()) + "," + std::to_string(rect.CentreY()) + "," +
           std::to_string(rect.CentreX()) + "," + std::to_string(rect.CentreY());
}

/** A drag along a bar (left to right) or up a fader. */
inline std::string Move(const InstalledGui::Element& control)
{
    const Rect& r = control.rect;
    if (control.tag == "fader" || r.h > r.w)
        return " --drag " + std::to_string(r.CentreX()) + "," + std::to_string(r.y + r.h - 5) + "," +
               std::to_string(r.CentreX()) + "," + std::to_string(r.y + r.h / 4);
    // A knob: from its ring (where a modulation destination edits the chosen
    // source's amount) up to the window's top, then part of the way back down.
    if (control.tag == "softknob")
    {
        const std::string x = std::to_string(r.x + r.w / 2 + r.w * 3 / 8);
        const std::string y = std::to_string(r.CentreY());
        return " --drag " + x + "," + y + "," + x + "," + std::to_string(std::max(0, r.CentreY() - 240)) + " --drag " +
               x + "," + y + "," + x + "," + std::to_string(r.CentreY() + 40);
    }
    // A bar: to its top, then three quarters of the way back (a bar at its
    // top already moves on the way back).
    if (control.tag == "knob" || control.tag == "softbar")
        return " --drag " + std::to_string(r.x + 2) + "," + std::to_string(r.CentreY()) + "," +
               std::to_string(r.x + r.w - 3) + "," + std::to_string(r.CentreY()) + " --drag " +
               std::to_string(r.x + r.w - 3) + "," + std::to_string(r.CentreY()) + "," + std::to_string(r.x + r.w / 4) +
               "," + std::to_string(r.CentreY());
    return Click(r);
}

/** The clicks that show the control: its page's tab, then the sub-page
    buttons of the groups around it. */
inline std::string Reach(const InstalledGui::Element& control, int page)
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
    static void SetUpTestSuite() { testsupport::UseOneThreadSoftwareRendering(); }

    struct Run
    {
        testsupport::HostRun run;
        Png png;
        std::string pngFile;
        /** The run's name (its scratch folders are named after it). */
        std::string name;
    };

    /** The installed GUI's element of a title; throws without one. */
    static const InstalledGui::Element& Element(const std::string& title)
    {
        const InstalledGui::Element* element = Gui().ByTitle(title);
        if (element == nullptr)
            throw std::runtime_error("no " + title);
        return *element;
    }

    /** Two first clicks on an empty corner (see Editor). */
    static constexpr const char* kFirstClicks = " --drag 5,630,5,630 --drag 5,630,5,630";

    static Run Editor(const std::string& name, const std::string& options, const std::string& environment = "",
                      const std::function<void(const std::string&)>& prepareHome = {})
    {
        Run r;
        r.name = name;
        r.pngFile = testsupport::FreshScratchFolder(name) + "/page.png";
        // Two first clicks on an empty corner let the editor finish the turns
        // of the message loop that follow its first frame (the browser page
        // fills its lists and grids then): a click on a tab that comes before
        // them may be lost.
        r.run = testsupport::RunEditor(kVst3Host, kBundle,
                                       "--wait 0.5 --png " + ShellQuote(r.pngFile) + kFirstClicks + options,
                                       name + "-home", environment, prepareHome);
        r.png = ReadPng(r.pngFile);
        return r;
    }

    /** An editor run, once more when `took` says the pointer's input was not
        taken. An editor that has just shown its first frame or a page may lose
        the first click that follows; on a loaded machine that happens now and
        then whatever the waits. A second run that loses it too is the answer.
        Tests of one program that ask for the same actions share the run that
        took them (its output, picture and home folder, which they only read). */
    static Run EditorTaking(const std::string& name, const std::string& options,
                            const std::function<bool(const Run&)>& took, const std::string& environment = "")
    {
        static std::map<std::string, Run> taken;
        const std::string key = options + "\n" + environment;
        if (const auto found = taken.find(key); found != taken.end() && took(found->second))
            return found->second;
        if (std::optional<Run> shared = SharedEditorTaking(name, options, took, environment))
        {
            if (Succeeded(shared->run) && took(*shared))
                taken[key] = *shared;
            return *shared;
        }
        Run r = Editor(name, options, environment);
        if (Succeeded(r.run) && !took(r))
        {
            std::cout << name << ": the editor did not take the input, one more run\n";
            r = Editor(name + "-again", options, environment);
        }
        if (Succeeded(r.run) && took(r))
            taken[key] = r;
        return r;
    }

    /** A fresh data folder whose maker folder holds the marker of the mode ("<mode>mode.txt"),
        for a run's XDG_DATA_HOME. */
    static std::string DataWithModeMarker(const std::string& name, const std::string& mode)
    {
        const std::string data = testsupport::FreshScratchFolder(name);
        std::filesystem::create_directories(data + "/Quilvane");
        testsupport::WriteFileBytes(data + "/Quilvane/" + mode + "mode.txt", "1");
        return data;
    }

    /** EditorTaking's run from the tree's shared runs, when its actions read
        and write no file of this program's own but its pictures (CaptureHere):
        a run another test program made that took the input, or a new one kept
        there when it took it. Its folders show in the scratch root under the
        names this program gives them. Nothing when runs are not shared. */
    static std::optional<Run> SharedEditorTaking(const std::string& name, const std::string& options,
                                                 const std::function<bool(const Run&)>& took,
                                                 const std::string& environment)
    {
        std::vector<std::string> captures;
        if (!sharedruns::NamesOnlyCaptureFolders(options + "\n" + environment, captures))
            return std::nullopt;
        const sharedruns::Entry entry(std::string("editor --wait 0.5 --png {png}") + kFirstClicks + options + "\n" +
                                      environment);
        if (entry.Folder().empty())
            return std::nullopt;
        const std::string root = testsupport::ScratchRoot();
        const auto show = [&](Run r) {
            entry.ShowIn("run", name);
            entry.ShowIn("run-home", name + "-home");
            for (const std::string& folder : captures)
                entry.ShowIn(folder, folder);
            const auto here = [&](const std::string& text) {
                return sharedruns::ReplaceAll(
                    sharedruns::ReplaceAll(
                        sharedruns::ReplaceAll(text, entry.Folder() + "/run-home", root + "/" + name + "-home"),
                        entry.Folder() + "/run/", root + "/" + name + "/"),
                    entry.Folder() + "/", root + "/");
            };
            r.run.result.out = here(r.run.result.out);
            r.run.errors = here(r.run.errors);
            r.name = name;
            r.pngFile = root + "/" + name + "/page.png";
            return r;
        };
        // The test's check reads the run through the names this program gives it.
        if (entry.Done())
        {
            Run kept;
            kept.run = entry.Kept();
            kept.png = ReadPng(entry.Folder() + "/run/page.png");
            kept = show(kept);
            if (took(kept))
                return kept;
        }
        entry.MarkUndone();
        const std::string there = entry.Folder();
        const auto make = [&] {
            for (const std::string& folder : captures)
                std::filesystem::create_directories(there + "/" + folder);
            return Editor(there + "/run", sharedruns::ReplaceAll(options, root + "/", there + "/"),
                          sharedruns::ReplaceAll(environment, root + "/", there + "/"));
        };
        Run made = make();
        Run r = show(made);
        if (Succeeded(r.run) && !took(r))
        {
            std::cout << name << ": the editor did not take the input, one more run\n";
            made = make();
            r = show(made);
        }
        if (Succeeded(r.run) && took(r))
        {
            entry.Keep(made.run);
            entry.MarkDone();
        }
        return r;
    }

    /** The option that saves the editor's picture at that point of the actions as the
        picture `stem` of the run `run` (Captured reads it): one run shows what runs of
        the actions up to each such point would. */
    static std::string CaptureHere(const std::string& run, const std::string& stem)
    {
        const std::string folder = CapturesOf(run);
        std::filesystem::create_directories(folder);
        return " --capture " + ShellQuote(folder + "/" + stem + ".png");
    }
    static Png Captured(const std::string& run, const std::string& stem)
    {
        return ReadPng(CapturesOf(run) + "/" + stem + ".png");
    }

    /** A state to render (RenderStates): its file, whether the editor's host wrote it (`raw`) or
        the host saved it, and options added to its render. */
    struct StateRender
    {
        std::string state;
        bool raw = false;
        std::string extra;
    };

    /** Renders of a held note, each from a state and of a fresh instance, made in one run of the
        host with the user data folder `data`, where the samples of the editor's run lie: the
        plug-in loads samples from its user's folders only. Each render is an export: its first block
        waits for the instrument and samples the state names, which load in the background, so a
        loaded machine does not render the note before its samples are there. */
    static std::vector<testsupport::HostWav> RenderStates(const std::string& name,
                                                          const std::vector<StateRender>& renders,
                                                          const std::string& data, int seconds = 1)
    {
        const std::string folder = testsupport::FreshScratchFolder(name);
        std::string arguments =
            "XDG_DATA_HOME=" + ShellQuote(data) + " " + ShellQuote(kVst3Host) + " render " + ShellQuote(kBundle);
        for (std::size_t i = 0; i < renders.size(); ++i)
            arguments += std::string(i == 0 ? "" : " --then") + (renders[i].raw ? " --state-in-raw " : " --state-in ") +
                         ShellQuote(renders[i].state) + " --offline --rate 48000 --seconds " + std::to_string(seconds) +
                         " --note 0:60:100:0.8" + renders[i].extra + " --out " +
                         ShellQuote(folder + "/out" + std::to_string(i) + ".wav");
        const testsupport::HostRun run = testsupport::RunHostInFreshHome("env", arguments, name + "-home");
        EXPECT_TRUE(Succeeded(run)) << run.errors;
        std::vector<testsupport::HostWav> wavs;
        for (std::size_t i = 0; i < renders.size(); ++i)
            wavs.push_back(testsupport::ReadHostWav(folder + "/out" + std::to_string(i) + ".wav"));
        return wavs;
    }

    /** The user data folder of a path below its samples folder. */
    static std::string DataFolderOf(const std::string& path) { return path.substr(0, path.find("/Quilvane/Samples/")); }

    /** The text value `name` of a state file as the plug-in writes it (up to its first zero byte). */
    static std::string TextOf(const std::string& stateFile, const std::string& name)
    {
        Quilvane::JuceQuilvaneLib::PresetData state;
        Quilvane::WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(stateFile));
        const auto found = state.textValues.find(name);
        return found != state.textValues.end() ? found->second.substr(0, found->second.find('\0')) : std::string();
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

    /** The folder of the pictures taken part of the way through the run `run`
        (it outlives a run taken again: the run that took the input wrote them last). */
    static std::string CapturesOf(const std::string& run)
    {
        return testsupport::ScratchRoot() + "/" + run + "-captures";
    }

    /** The files of renders of a held note (0.8 s of one second), one with
        each set of parameters, made in one run of the host. */
    static std::vector<std::string> RenderFiles(const std::string& name,
                                                const std::vector<std::map<std::string, std::string>>& params)
    {
        std::vector<std::string> renders;
        for (const auto& set : params)
        {
            std::string options = "--rate 48000 --seconds 1 --note 0:60:100:0.8 --out {out}";
            for (const auto& [id, value] : set)
                options += " --param " + id + "=" + value;
            renders.push_back(options);
        }
        return sharedruns::SharedRenders(name, "render " + ShellQuote(kBundle), renders);
    }
};

} // namespace editorpages
