// The sample browsers of the Parts page, used as a musician does: the browse
// button of Sample 1's chooser opens the instrument browser over the page,
// a click on the factory instrument loads it and a held note then sounds
// (silent before); on Synth 1's sample oscillator the browser of slot 1 loads
// a factory sample and the render changes. The state the editor leaves holds
// both paths and plays them again when a host restores it.

#include "HeldNoteLevel.h"
#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <map>
#include <string>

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

    /** A held note rendered from a state (one the host saved, or with `raw` one the editor's host
        wrote) with the user data folder `data`, where the samples of the editor's run lie: the
        plug-in loads samples from its user's folders only. */
    static testsupport::HostWav RenderState(const std::string& name, const std::string& state, bool raw,
                                            const std::string& data)
    {
        const std::string wav = testsupport::FreshScratchFolder(name) + "/out.wav";
        const std::string arguments = "XDG_DATA_HOME=" + ShellQuote(data) + " " + ShellQuote(kVst3Host) + " render " +
                                      ShellQuote(kBundle) + (raw ? " --state-in-raw " : " --state-in ") +
                                      ShellQuote(state) + " --rate 48000 --seconds 1 --note 0:60:100:0.8 --out " +
                                      ShellQuote(wav);
        const testsupport::HostRun run = testsupport::RunHostInFreshHome("env", arguments, name + "-home");
        EXPECT_TRUE(Succeeded(run)) << run.errors;
        return testsupport::ReadHostWav(wav);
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

    /** The user data folder of a path below its samples folder. */
    static std::string DataFolderOf(const std::string& path) { return path.substr(0, path.find("/Quilvane/Samples/")); }

    static std::string TextOf(const std::string& stateFile, const std::string& name)
    {
        Quilvane::JuceQuilvaneLib::PresetData state;
        WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(stateFile));
        const auto found = state.textValues.find(name);
        return found != state.textValues.end() ? found->second.substr(0, found->second.find('\0')) : std::string();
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

    const double silent =
        testsupport::LevelDb(RenderState("orvella-sample-browser-silent", quiet, false, DataFolderOf(path)),
                             kBrowserHeldFrom, kBrowserHeldTo);
    const double chosen =
        testsupport::LevelDb(RenderState("orvella-sample-browser-chosen", stateFile, true, DataFolderOf(path)),
                             kBrowserHeldFrom, kBrowserHeldTo);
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
    const std::map<std::string, std::string> ids = HostIds();
    ASSERT_EQ(ids.count("Synth 1 Engine Type"), 1u);
    // The sample player (the type's last value) shows the slot strip.
    const std::string simpler = ids.at("Synth 1 Engine Type") + "=1";
    const std::string typed = folder + "/simpler.state";
    const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
        kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(typed) + " --param " + simpler,
        "orvella-sample-browser-typed");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;

    const std::string stateFile = folder + "/after.state";
    const std::string shown = " --state-in " + ShellQuote(typed) +
                              Click(Gui().ByTitle("Main Tab " + std::to_string(kSampleBrowserPage + 1))->rect) +
                              " --drag 5,630,5,630" + ClickOn("Parts Synth 1 Sections Tab 2");
    const Run r =
        Editor("orvella-sample-browser-slot", shown + ClickOn("Parts Synth 1 Oscillator Page Simpler Slot 1") +
                                                  ClickOn("Parts Synth 1 Oscillator Page Simpler Sample Browse") +
                                                  " --wait 0.3" + FirstSampleRow("Synth 1 Sample Browser") +
                                                  " --wait 0.5" + CaptureHere("orvella-sample-browser-slot", "chosen") +
                                                  " --state-out-raw " + ShellQuote(stateFile));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    // The overlay shows the chosen sample's waveform (drawn with OpenGL under
    // the markers' shade), not the overlay's back panel: between the trim
    // markers at its ends, columns with the curve's colour.
    const Png overlay = Captured("orvella-sample-browser-slot", "chosen");
    const InstalledGui::Element* viewer = Gui().ByTitle("Synth 1 Sample Browser Slot 1 Editor Waveform");
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(overlay.width, kEditorWidth);
    const Rect& v = viewer->rect;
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

    const testsupport::HostWav plain =
        RenderState("orvella-sample-browser-slot-plain", typed, false, DataFolderOf(path));
    const testsupport::HostWav chosen =
        RenderState("orvella-sample-browser-slot-chosen", stateFile, true, DataFolderOf(path));
    ASSERT_EQ(plain.left.size(), chosen.left.size());
    EXPECT_NE(plain.left, chosen.left) << "the chosen sample did not change the render";

    const std::string again = folder + "/again.state";
    const Run reopened = Editor("orvella-sample-browser-slot-reopened",
                                " --state-in-raw " + ShellQuote(stateFile) + " --state-out-raw " + ShellQuote(again));
    ASSERT_TRUE(Succeeded(reopened.run)) << reopened.run.errors;
    EXPECT_EQ(TextOf(again, "Synth1_Engine_SampleFilePath1"), path);
}
