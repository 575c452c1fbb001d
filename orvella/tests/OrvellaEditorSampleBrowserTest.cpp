// The sample browsers of the Parts page, used as a musician does: the browse
// button of Sample 1's chooser opens the instrument browser over the page,
// a click on the factory instrument loads it and a held note then sounds
// (silent before); on Synth 1's sample oscillator the browser of slot 1 loads
// a factory sample and the render changes. The state the editor leaves holds
// both paths and plays them again when a host restores it. A state naming an
// instrument that is not where it says opens the missing-sample popup with
// that path (a state naming more missing files than the editor's height holds
// rows keeps the popup and its Ok button inside the editor); "Locate", answered by the host's stand-in for the file
// chooser with the instrument where it now lies, outside the sample folders, loads it there and the note sounds. A
// sound file given to the slot's loader through its chooser, from outside the sample folders, plays there too; a drag
// of its trim start marker is one host gesture and one undo step and changes what the note plays. An impulse response
// chosen for the master convolution reverb is taken where it lies, and a note rendered through it rings on for as long
// as the response adds; the editor's picture shows a chosen response drawn down its viewer's centre columns, where the
// empty viewer showed a flat line.

#include "HeldNoteLevel.h"
#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace editorpages;
namespace WrapperLib = Quilvane::WrapperLib;

namespace
{
constexpr int kSampleBrowserPage = 1;
constexpr std::size_t kBrowserHeldFrom = 4800, kBrowserHeldTo = 38400;

class OrvellaEditorSampleBrowser : public OrvellaEditorPages
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** The click on the first row of a browser's sample list. */
    static std::string FirstSampleRow(const std::string& browser)
    {
        const InstalledGui::Element* list = Gui().ByTitle(browser + "_SampleList");
        EXPECT_NE(list, nullptr) << browser;
        if (list == nullptr)
            return {};
        return Click({list->rect.x, list->rect.y, 120, 24});
    }

    static std::string ClickOn(const std::string& title)
    {
        const InstalledGui::Element* element = Gui().ByTitle(title);
        EXPECT_NE(element, nullptr) << title;
        return element != nullptr ? Click(element->rect) : std::string();
    }

    /** The host parameters' ids by name. */
    static std::map<std::string, std::string> HostIds()
    {
        std::map<std::string, std::string> ids;
        const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-sample-browser-params");
        for (HostFields& fields : HostRecords(listed.result.out, "param"))
            ids[fields["name"]] = fields["id"];
        return ids;
    }

    /** The first row of the missing-sample popup as it lays itself out where the installed GUI
        places it (its text box and its button): below its top part, one row of 100 pixels, gaps
        of a tenth of it; margins of 70/2400 of its width, the box 4/5 of it. */
    struct PopupRow
    {
        Rect box, button;
    };
    static PopupRow FirstPopupRow()
    {
        const InstalledGui::Element* popup = Gui().ByTitle("SampleMissingPopup");
        const InstalledGui::Element* top = Gui().ByTitle("SampleMissingPopup Top");
        EXPECT_TRUE(popup != nullptr && top != nullptr);
        if (popup == nullptr || top == nullptr)
            return {};
        const int width = popup->rect.w, pitch = 100, gap = pitch / 10;
        const int x = popup->rect.x, y = popup->rect.y;
        const int margin = width * 70 / 2400, boxWidth = 4 * width / 5;
        const int rowY = y + top->rect.h + gap, buttonX = margin + boxWidth + margin;
        return {{x + margin, rowY, boxWidth, pitch - 2 * gap},
                {x + buttonX, rowY, width - buttonX - margin, pitch - 2 * gap}};
    }

    /** The first factory drum sound (by name) copied into `folder`; its copy's path. */
    static std::string FirstDrumCopiedInto(const std::string& folder)
    {
        std::string wav;
        for (const auto& entry : std::filesystem::directory_iterator(kResources + "/samples/Factory/Drums"))
            if (entry.path().extension() == ".wav" && (wav.empty() || entry.path().string() < wav))
                wav = entry.path().string();
        if (wav.empty())
            return {};
        const std::string copy = folder + "/" + std::filesystem::path(wav).filename().string();
        std::filesystem::copy_file(wav, copy);
        return copy;
    }

    /** A state of the plug-in's defaults with Synth 1 on its sample engine, saved once for the
        program's tests (its file only read); empty when the host could not save it. */
    static const std::string& SampleEngineState()
    {
        static const std::string file = [] {
            const std::map<std::string, std::string> ids = HostIds();
            EXPECT_EQ(ids.count("Synth 1 Engine Type"), 1u);
            if (ids.count("Synth 1 Engine Type") != 1)
                return std::string();
            // The sample player (the type's last value) shows the slot strip.
            const std::string path = testsupport::FreshScratchFolder("orvella-sample-engine-state") + "/simpler.state";
            const testsupport::HostRun saved =
                testsupport::RunHostInFreshHome(kVst3Host,
                                                "state-save " + ShellQuote(kBundle) + " " + ShellQuote(path) +
                                                    " --param " + ids.at("Synth 1 Engine Type") + "=1",
                                                "orvella-sample-engine-state-home");
            EXPECT_TRUE(Succeeded(saved)) << saved.errors;
            return Succeeded(saved) ? path : std::string();
        }();
        return file;
    }

    /** The clicks that open Synth 1's sample overlay on slot 1 and choose a file through its
        loader's chooser (the host answers with the file it was given). */
    static std::string ChooseForSynth1sFirstSlot()
    {
        return Click(Gui().ByTitle("Main Tab " + std::to_string(kSampleBrowserPage + 1))->rect) +
               " --drag 5,630,5,630" + ClickOn("Parts Synth 1 Sections Tab 2") +
               ClickOn("Parts Synth 1 Oscillator Page Simpler Slot 1") +
               ClickOn("Parts Synth 1 Oscillator Page Simpler Sample Browse") + " --wait 0.3" +
               ClickOn("Synth 1 Sample Browser Slot 1 Editor Choose") + " --wait 0.5";
    }

    /** The time of a render's last sample at or above -60 dBFS on either channel, in seconds. */
    static double LastAudible(const testsupport::HostWav& wav)
    {
        for (std::size_t i = wav.left.size(); i-- > 0;)
            if (std::fabs(wav.left[i]) >= 1e-3f || std::fabs(wav.right[i]) >= 1e-3f)
                return static_cast<double>(i) / 48000.0;
        return 0.0;
    }
};
} // namespace

TEST_F(OrvellaEditorSampleBrowser, TheInstrumentChosenInSample1sChooserSoundsAndIsRestored)
{
    const std::string folder = testsupport::FreshScratchFolder("orvella-sample-browser-instrument-states");
    const std::map<std::string, std::string> ids = HostIds();
    ASSERT_EQ(ids.count("Synth 2 Bypass"), 1u);
    // The synth parts bypassed: only the sample parts can sound.
    const std::string quiet = folder + "/quiet.state";
    const testsupport::HostRun saved =
        testsupport::RunHostInFreshHome(kVst3Host,
                                        "state-save " + ShellQuote(kBundle) + " " + ShellQuote(quiet) + " --param " +
                                            ids.at("Synth 1 Bypass") + "=1 --param " + ids.at("Synth 2 Bypass") + "=1",
                                        "orvella-sample-browser-quiet");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;
    const std::string stateFile = folder + "/after.state";
    const std::string parts = " --state-in " + ShellQuote(quiet) +
                              Click(Gui().ByTitle("Main Tab " + std::to_string(kSampleBrowserPage + 1))->rect) +
                              " --drag 5,630,5,630";
    // The browse button opens the browser on the default factory bank, whose
    // instrument is its first row.
    const Run r =
        Editor("orvella-sample-browser-instrument", parts + ClickOn("Sample 1 Instrument Browse") + " --wait 0.3" +
                                                        FirstSampleRow("Sample 1 Instrument Browser") + " --wait 0.5" +
                                                        CaptureHere("orvella-sample-browser-instrument", "chosen") +
                                                        " --state-out-raw " + ShellQuote(stateFile));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::string path = TextOf(stateFile, "MultiSample1_Mic1_FilePath");
    EXPECT_NE(path.find("/Quilvane/Samples/Factory/Keys/Keys.sfz"), std::string::npos) << path;

    const std::vector<testsupport::HostWav> renders =
        RenderStates("orvella-sample-browser-renders", {{quiet, false, ""}, {stateFile, true, ""}}, DataFolderOf(path));
    const double silent = testsupport::LevelDb(renders[0], kBrowserHeldFrom, kBrowserHeldTo);
    const double chosen = testsupport::LevelDb(renders[1], kBrowserHeldFrom, kBrowserHeldTo);
    EXPECT_LT(silent, -90.0);
    EXPECT_GT(chosen, -50.0);

    // The editor opened again on that state shows it and leaves it as it was.
    const std::string again = folder + "/again.state";
    const Run reopened = Editor("orvella-sample-browser-reopened",
                                " --state-in-raw " + ShellQuote(stateFile) + " --state-out-raw " + ShellQuote(again));
    ASSERT_TRUE(Succeeded(reopened.run)) << reopened.run.errors;
    EXPECT_EQ(TextOf(again, "MultiSample1_Mic1_FilePath"), path);
}

TEST_F(OrvellaEditorSampleBrowser, ASampleChosenForSynth1sFirstSlotChangesItsRenderAndIsRestored)
{
    const std::string folder = testsupport::FreshScratchFolder("orvella-sample-browser-slot-states");
    const std::string& typed = SampleEngineState();
    ASSERT_FALSE(typed.empty());

    const std::string stateFile = folder + "/after.state";
    const std::string shown = " --state-in " + ShellQuote(typed) +
                              Click(Gui().ByTitle("Main Tab " + std::to_string(kSampleBrowserPage + 1))->rect) +
                              " --drag 5,630,5,630" + ClickOn("Parts Synth 1 Sections Tab 2");
    const InstalledGui::Element* viewer = Gui().ByTitle("Synth 1 Sample Browser Slot 1 Editor Waveform");
    ASSERT_NE(viewer, nullptr);
    const Rect& v = viewer->rect;
    // The sample loads in the background and the curve follows it: the run
    // waits for the waveform's box to change after the row's click (a loaded
    // machine took seconds), then takes its picture.
    const Run r = Editor("orvella-sample-browser-slot",
                         shown + ClickOn("Parts Synth 1 Oscillator Page Simpler Slot 1") +
                             ClickOn("Parts Synth 1 Oscillator Page Simpler Sample Browse") + " --wait 0.3" +
                             FirstSampleRow("Synth 1 Sample Browser") + " --change-within 60 --wait-change " +
                             std::to_string(v.x) + "," + std::to_string(v.y) + "," + std::to_string(v.w) + "," +
                             std::to_string(v.h) + " --wait 2 --state-out-raw " + ShellQuote(stateFile));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    // The overlay shows the chosen sample's waveform (drawn with OpenGL under
    // the markers' shade), not the overlay's back panel: between the trim
    // markers at its ends, columns with the curve's colour.
    const Png& overlay = r.png;
    ASSERT_EQ(overlay.width, kEditorWidth);
    int curveColumns = 0;
    for (int x = v.x + v.w / 10; x < v.x + v.w - v.w / 10; ++x)
        for (int y = v.y; y < v.y + v.h; ++y)
            if (const uint32_t rgb = overlay.At(x, y); (rgb & 0xFFu) > 0x50u && ((rgb >> 8) & 0xFFu) > 0x40u)
            {
                ++curveColumns;
                break;
            }
    EXPECT_GT(curveColumns, v.w / 2) << "centre " << testsupport::Hex(overlay.At(v.CentreX(), v.CentreY()));
    const std::string path = TextOf(stateFile, "Synth1_Engine_SampleFilePath1");
    EXPECT_NE(path.find("/Quilvane/Samples/Factory/Drums/"), std::string::npos) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".wav") << path;

    const std::vector<testsupport::HostWav> renders = RenderStates(
        "orvella-sample-browser-slot-renders", {{typed, false, ""}, {stateFile, true, ""}}, DataFolderOf(path));
    const testsupport::HostWav& plain = renders[0];
    const testsupport::HostWav& chosen = renders[1];
    ASSERT_EQ(plain.left.size(), chosen.left.size());
    EXPECT_NE(plain.left, chosen.left) << "the chosen sample did not change the render";

    const std::string again = folder + "/again.state";
    const Run reopened = Editor("orvella-sample-browser-slot-reopened",
                                " --state-in-raw " + ShellQuote(stateFile) + " --state-out-raw " + ShellQuote(again));
    ASSERT_TRUE(Succeeded(reopened.run)) << reopened.run.errors;
    EXPECT_EQ(TextOf(again, "Synth1_Engine_SampleFilePath1"), path);
}

TEST_F(OrvellaEditorSampleBrowser, AMissingInstrumentOpensThePopupAndLocateLoadsItWhereItLies)
{
    const std::string folder = testsupport::FreshScratchFolder("orvella-sample-locate-states");
    const std::map<std::string, std::string> ids = HostIds();
    ASSERT_EQ(ids.count("Synth 2 Bypass"), 1u);
    // The factory instrument with its samples, moved out of the sample folders.
    const std::string elsewhere = testsupport::FreshScratchFolder("orvella-sample-locate-elsewhere") + "/Keys";
    std::filesystem::copy(kResources + "/samples/Factory/Keys", elsewhere, std::filesystem::copy_options::recursive);
    const std::string located = elsewhere + "/Keys.sfz";
    ASSERT_TRUE(std::filesystem::is_regular_file(located));
    const std::string missing = folder + "/moved/Keys/Keys.sfz";

    // The synth parts bypassed (only the sample parts can sound), Sample 1 naming the missing file.
    const std::string quiet = folder + "/quiet.state";
    const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
        kVst3Host,
        "state-save " + ShellQuote(kBundle) + " " + ShellQuote(quiet) + " --raw --param " + ids.at("Synth 1 Bypass") +
            "=1 --param " + ids.at("Synth 2 Bypass") + "=1",
        "orvella-sample-locate-quiet");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;
    Quilvane::JuceQuilvaneLib::PresetData state;
    WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(quiet));
    state.textValues["MultiSample1_Mic1_FilePath"] = missing;
    const std::string missingState = folder + "/missing.state";
    testsupport::WriteFileBytes(missingState, WrapperLib::StateStream::ToArchiveText(state));

    const PopupRow row = FirstPopupRow();
    const std::string stateFile = folder + "/after.state";
    const std::string run = "orvella-sample-locate";
    const Run r = Editor(run, " --state-in-raw " + ShellQuote(missingState) + " --choose-file " + ShellQuote(located) +
                                  CaptureHere(run, "missing") + ProbeAt(row.box) + ProbeAt(row.button) +
                                  Click(row.button) + " --wait 0.5" + CaptureHere(run, "located") + ProbeAt(row.box) +
                                  " --state-out-raw " + ShellQuote(stateFile));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_NE(r.run.result.out.find("choosers\tanswers=1"), std::string::npos) << r.run.result.out;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 3u) << r.run.result.out;
    EXPECT_EQ(probes[0].at("text"), missing) << "the popup shows the missing path";
    EXPECT_EQ(probes[1].at("text"), "Locate");
    EXPECT_NE(probes[2].at("text"), missing) << "the popup closed once the sample was located";

    // Loaded where it lies; its folder is in the run's bank file, which lets the engine read it.
    EXPECT_EQ(TextOf(stateFile, "MultiSample1_Mic1_FilePath"), located);
    const std::string data = testsupport::ScratchRoot() + "/" + run + "-home/home/data";
    const std::string bank = testsupport::ReadFileBytes(data + "/Quilvane/Samples/folder_explorer_path.xml");
    EXPECT_NE(bank.find("path=\"" + elsewhere + "\""), std::string::npos) << bank;

    const std::vector<testsupport::HostWav> renders =
        RenderStates("orvella-sample-locate-renders", {{missingState, true, ""}, {stateFile, true, ""}}, data);
    const double before = testsupport::LevelDb(renders[0], kBrowserHeldFrom, kBrowserHeldTo);
    const double after = testsupport::LevelDb(renders[1], kBrowserHeldFrom, kBrowserHeldTo);
    EXPECT_LT(before, -90.0);
    EXPECT_GT(after, -50.0);
}

TEST_F(OrvellaEditorSampleBrowser, MoreMissingSamplesThanTheEditorsHeightHoldsKeepThePopupAndItsOkButtonInside)
{
    // Both sample parts' first microphones and Synth 1's six slots name files that are not there:
    // eight rows of 100 under the popup's parts (60 each) want 920 of the editor's 780.
    const std::string folder = testsupport::FreshScratchFolder("orvella-sample-missing-many-states");
    const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
        kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(folder + "/plain.state") + " --raw",
        "orvella-sample-missing-many-plain");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;
    Quilvane::JuceQuilvaneLib::PresetData state;
    WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(folder + "/plain.state"));
    std::vector<std::string> names = {"MultiSample1_Mic1_FilePath", "MultiSample2_Mic1_FilePath"};
    for (int slot = 1; slot <= 6; ++slot)
        names.push_back("Synth1_Engine_SampleFilePath" + std::to_string(slot));
    for (const std::string& name : names)
        state.textValues[name] = folder + "/moved/" + name + (name.rfind("Multi", 0) == 0 ? ".sfz" : ".wav");
    const std::string missingState = folder + "/missing.state";
    testsupport::WriteFileBytes(missingState, WrapperLib::StateStream::ToArchiveText(state));

    // The popup fills the editor's height, its parts at the top and the bottom; the first row
    // under the top part, the Ok button in the bottom part as the installed GUI lays it out.
    const InstalledGui::Element* popup = Gui().ByTitle("SampleMissingPopup");
    const InstalledGui::Element* bottom = Gui().ByTitle("SampleMissingPopup Bottom");
    const InstalledGui::Element* ok = Gui().ByTitle("SampleMissingPopup Ok Button");
    ASSERT_TRUE(popup != nullptr && bottom != nullptr && ok != nullptr);
    const Rect firstBox = {popup->rect.x + popup->rect.w * 70 / 2400, 60 + 10, 4 * popup->rect.w / 5, 80};
    const Rect okButton = {ok->rect.x, kEditorHeight - bottom->rect.h + (ok->rect.y - bottom->rect.y), ok->rect.w,
                           ok->rect.h};
    const std::string run = "orvella-sample-missing-many";
    // The slots' files also fail in the shared sample memory: that failure is left to the
    // popup, no message over the editor hides it (the probes find its row and its Ok button).
    const Run r = Editor(run, " --state-in-raw " + ShellQuote(missingState) + " --wait 1.3" +
                                  CaptureHere(run, "missing") + ProbeAt(firstBox) + ProbeAt(okButton) +
                                  Click(okButton) + " --wait 0.3" + CaptureHere(run, "closed") + ProbeAt(firstBox));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 3u) << r.run.result.out;
    EXPECT_EQ(probes[0].at("text"), state.textValues[names[0]]) << "the first row under the top part";
    EXPECT_EQ(probes[1].at("text"), "Ok") << "the Ok button at the editor's foot";
    EXPECT_NE(probes[2].at("text"), state.textValues[names[0]]) << "Ok closed the popup";
}

TEST_F(OrvellaEditorSampleBrowser, AFileChosenThroughSynth1sSlotLoaderPlaysWhereItLiesAndIsRestored)
{
    const std::string folder = testsupport::FreshScratchFolder("orvella-sample-loader-states");
    // A factory drum sound, outside the sample folders.
    const std::string elsewhere = testsupport::FreshScratchFolder("orvella-sample-loader-elsewhere");
    const std::string chosen = FirstDrumCopiedInto(elsewhere);
    ASSERT_FALSE(chosen.empty());

    const std::string& typed = SampleEngineState();
    ASSERT_FALSE(typed.empty());
    const std::string stateFile = folder + "/after.state";
    const std::string run = "orvella-sample-loader";
    const Run r = Editor(run, " --state-in " + ShellQuote(typed) + " --choose-file " + ShellQuote(chosen) +
                                  ChooseForSynth1sFirstSlot() + CaptureHere(run, "chosen") + " --state-out-raw " +
                                  ShellQuote(stateFile));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_NE(r.run.result.out.find("choosers\tanswers=1"), std::string::npos) << r.run.result.out;
    EXPECT_EQ(TextOf(stateFile, "Synth1_Engine_SampleFilePath1"), chosen);
    const std::string data = testsupport::ScratchRoot() + "/" + run + "-home/home/data";
    const std::string bank = testsupport::ReadFileBytes(data + "/Quilvane/Samples/folder_explorer_path.xml");
    EXPECT_NE(bank.find("path=\"" + elsewhere + "\""), std::string::npos) << bank;

    // The restored state plays the file where it lies.
    const std::vector<testsupport::HostWav> renders =
        RenderStates("orvella-sample-loader-renders", {{typed, false, ""}, {stateFile, true, ""}}, data);
    const testsupport::HostWav& plain = renders[0];
    const testsupport::HostWav& played = renders[1];
    ASSERT_EQ(plain.left.size(), played.left.size());
    EXPECT_NE(plain.left, played.left) << "the chosen file did not change the render";
}

TEST_F(OrvellaEditorSampleBrowser, ADragOfTheSlotsTrimStartIsOneGestureAndOneUndoStepAndChangesTheRender)
{
    const std::string folder = testsupport::FreshScratchFolder("orvella-trim-drag-states");
    const std::map<std::string, std::string> ids = HostIds();
    ASSERT_EQ(ids.count("Synth 1 Engine Type"), 1u);
    ASSERT_EQ(ids.count("Synth 1 Sample Slot 1 Trim Start"), 1u);
    const std::string trimStart = ids.at("Synth 1 Sample Slot 1 Trim Start");
    const std::string chosen = FirstDrumCopiedInto(testsupport::FreshScratchFolder("orvella-trim-drag-elsewhere"));
    ASSERT_FALSE(chosen.empty());
    const std::string& typed = SampleEngineState();
    ASSERT_FALSE(typed.empty());

    // The trim start's triangle hangs from the markers' top left corner (the slot's start); the
    // drag takes it a quarter of the way in.
    const InstalledGui::Element* markers = Gui().ByTitle("Synth 1 Sample Browser Slot 1 Editor Markers");
    ASSERT_NE(markers, nullptr);
    const Rect& m = markers->rect;
    const int grabX = m.x + 3, grabY = m.y + m.h * 15 / 200;
    const std::string drag = " --drag " + std::to_string(grabX) + "," + std::to_string(grabY) + "," +
                             std::to_string(grabX + m.w / 4) + "," + std::to_string(grabY);
    const std::string stateFile = folder + "/after.state";
    const std::string run = "orvella-trim-drag";
    const Run r = Editor(run, " --state-in " + ShellQuote(typed) + " --choose-file " + ShellQuote(chosen) +
                                  ChooseForSynth1sFirstSlot() + ProbeAt(m) + drag + " --wait 0.3" + ProbeAt(m) +
                                  CaptureHere(run, "trimmed") + " --state-out-raw " + ShellQuote(stateFile));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(TextOf(stateFile, "Synth1_Engine_SampleFilePath1"), chosen);

    // One gesture of the trim start between the probes: its begin, its performs, its end. (The
    // restored state's values reach the host as edits while the editor opens, before the first.)
    const std::string& out = r.run.result.out;
    const std::size_t firstProbe = out.find("probe\t");
    ASSERT_NE(firstProbe, std::string::npos) << out;
    std::vector<std::string> kinds;
    std::string seen;
    double last = 0.0;
    for (const HostFields& gesture : HostRecords(out.substr(firstProbe), "gesture"))
        if (gesture.at("param") == trimStart)
        {
            kinds.push_back(gesture.at("kind"));
            seen += " " + gesture.at("kind");
            if (gesture.at("kind") == "perform")
                last = std::stod(gesture.at("value"));
        }
    ASSERT_GE(kinds.size(), 3u) << r.run.result.out;
    EXPECT_EQ(kinds.front(), "begin") << seen;
    EXPECT_EQ(kinds.back(), "end") << seen;
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);
    EXPECT_NEAR(last, 0.25, 0.05);
    // One step of the edit history, the last one, applied.
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << r.run.result.out;
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << r.run.result.out;
    EXPECT_EQ(probes[1].at("applied"), probes[1].at("undo"));

    // The restored state plays the sample from the new start: the same state with the trim start
    // put back at the slot's start plays otherwise.
    const std::string data = testsupport::ScratchRoot() + "/" + run + "-home/home/data";
    const std::vector<testsupport::HostWav> renders =
        RenderStates("orvella-trim-drag-renders",
                     {{stateFile, true, ""}, {stateFile, true, " --param " + trimStart + "=0@0"}}, data);
    const testsupport::HostWav& trimmed = renders[0];
    const testsupport::HostWav& whole = renders[1];
    ASSERT_EQ(trimmed.left.size(), whole.left.size());
    ASSERT_FALSE(trimmed.left.empty());
    // Both renders sound: equal silences would say nothing of the trim.
    EXPECT_GT(testsupport::LevelDb(trimmed, 0, trimmed.left.size()), -60.0) << "the chosen sample did not sound";
    EXPECT_GT(testsupport::LevelDb(whole, 0, whole.left.size()), -60.0) << "the chosen sample did not sound";
    EXPECT_NE(trimmed.left, whole.left) << "the trim start did not change the render";
}

TEST_F(OrvellaEditorSampleBrowser, AnImpulseResponseChosenThroughItsLoaderIsTakenWhereItLiesAndLengthensTheTail)
{
    const std::string folder = testsupport::FreshScratchFolder("orvella-impulse-loader-states");
    const std::map<std::string, std::string> ids = HostIds();
    for (const char* name : {"Master Reverb Type", "Master Reverb Mix", "Reverb", "Master Reverb Convolution Wet"})
        ASSERT_EQ(ids.count(name), 1u) << name;
    // A factory drum sound as the impulse response, outside the sample folders.
    const std::string chosen = FirstDrumCopiedInto(testsupport::FreshScratchFolder("orvella-impulse-loader-elsewhere"));
    ASSERT_FALSE(chosen.empty());

    // The master reverb as its convolution (the type's last value), the parts sent to it, the slot
    // and the convolution all wet (the slot's own mix starts dry: through it nothing is heard).
    const std::string typed = folder + "/convolution.state";
    const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
        kVst3Host,
        "state-save " + ShellQuote(kBundle) + " " + ShellQuote(typed) + " --param " + ids.at("Master Reverb Type") +
            "=1 --param " + ids.at("Master Reverb Mix") + "=1 --param " + ids.at("Reverb") + "=1 --param " +
            ids.at("Master Reverb Convolution Wet") + "=1",
        "orvella-impulse-loader-typed");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;
    const InstalledGui::Element* choose = Gui().ByTitle("Master Reverb Type Convolution Impulse Choose");
    ASSERT_NE(choose, nullptr);
    const int masterFx = static_cast<int>(std::find(kPages.begin(), kPages.end(), "Master FX") - kPages.begin());
    const std::string stateFile = folder + "/after.state";
    const std::string run = "orvella-impulse-loader";
    const Run r = Editor(run, " --state-in " + ShellQuote(typed) + " --choose-file " + ShellQuote(chosen) +
                                  Reach(*choose, masterFx) + Click(choose->rect) + " --wait 0.5" +
                                  CaptureHere(run, "chosen") + " --state-out-raw " + ShellQuote(stateFile));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_NE(r.run.result.out.find("choosers\tanswers=1"), std::string::npos) << r.run.result.out;
    EXPECT_EQ(TextOf(stateFile, "MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath"), chosen);
    const std::string data = testsupport::ScratchRoot() + "/" + run + "-home/home/data";
    const std::string bank = testsupport::ReadFileBytes(data + "/Quilvane/Samples/folder_explorer_path.xml");
    EXPECT_NE(bank.find("path=\"" + std::filesystem::path(chosen).parent_path().string() + "\""), std::string::npos)
        << bank;

    // The note (0.8 s) rings on through the response: the drum sound's third of a second
    // lengthens what is heard after it by a tenth of a second at least.
    const std::vector<testsupport::HostWav> renders =
        RenderStates("orvella-impulse-loader-renders", {{typed, false, ""}, {stateFile, true, ""}}, data, 2);
    const testsupport::HostWav& plain = renders[0];
    const testsupport::HostWav& played = renders[1];
    ASSERT_EQ(plain.left.size(), played.left.size());
    const double plainEnd = LastAudible(plain), playedEnd = LastAudible(played);
    EXPECT_GT(plainEnd, 0.8);
    EXPECT_GT(playedEnd, plainEnd + 0.1) << "the impulse response did not lengthen the tail";

    // The response drawn: a sox-made response of half a second of noise fading out at its end
    // stands well above and below the middle down the viewer's centre columns, where the empty
    // viewer drew its flat line. (The drum above has died away by its middle.)
    SKIP_WITHOUT_TOOL("sox");
    const std::string noise = testsupport::FreshScratchFolder("orvella-impulse-viewer-elsewhere") + "/noise.wav";
    ASSERT_EQ(std::system(("sox -n -r 48000 -c 2 -b 16 " + ShellQuote(noise) +
                           " synth 0.5 whitenoise vol 0.5 fade t 0 0.5 0.1 2>/dev/null")
                              .c_str()),
              0);
    const InstalledGui::Element* viewer = Gui().ByTitle("Master Reverb Type Convolution Impulse Response");
    ASSERT_NE(viewer, nullptr);
    const std::string shown = "orvella-impulse-viewer";
    const Run drawn = Editor(shown, " --state-in " + ShellQuote(typed) + " --choose-file " + ShellQuote(noise) +
                                        Reach(*choose, masterFx) + " --wait 0.5" + CaptureHere(shown, "before") +
                                        Click(choose->rect) + " --wait 0.5" + CaptureHere(shown, "chosen"));
    ASSERT_TRUE(Succeeded(drawn.run)) << drawn.run.errors;
    // The rows of the centre columns away from the background (the column's top pixel) by more
    // than a gradient's step: from the first to the last.
    const auto drawnHeight = [&](const Png& png) {
        const Rect& at = viewer->rect;
        if (png.width < at.x + at.w || png.height < at.y + at.h)
            return -1;
        int top = at.y + at.h, bottom = at.y - 1;
        for (int x = at.CentreX() - 3; x <= at.CentreX() + 3; ++x)
        {
            const uint32_t background = png.At(x, at.y + 1);
            for (int y = at.y; y < at.y + at.h; ++y)
            {
                int most = 0;
                for (const int shift : {0, 8, 16})
                    most = std::max(most, std::abs(static_cast<int>((png.At(x, y) >> shift) & 0xFF) -
                                                   static_cast<int>((background >> shift) & 0xFF)));
                if (most > 24)
                {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        return bottom - top + 1;
    };
    EXPECT_LE(drawnHeight(Captured(shown, "before")), 2) << "the empty viewer's flat line";
    EXPECT_GT(drawnHeight(Captured(shown, "chosen")), viewer->rect.h / 4) << "the response at the viewer's centre";
}
