// The envelope editors and the LFO shape screens of the installed product, as
// a host shows them while a note plays: Synth 1's amp envelope editor shows
// the voice on its sustain while the note is held and on its release after
// the host lets it go; LFO 1's screen shows its phase at another place a
// moment later; each step of LFO 1's, the vibrato's and the tremolo's
// waveform lists draws another curve on its screen; Random 1's preview draws
// the steps of its sample and hold as it runs. The
// positions are the editors' own (the text the host's probe reads), not
// pixels of a frame.

#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <regex>
#include <set>

using namespace editorpages;
using namespace Quilvane;

namespace
{
constexpr int kEnvelopesPartsPage = 1;
constexpr int kEnvelopesModulationPage = 4;
const std::string kEnvelopesAmpEditor = "Parts Synth 1 Engine Page Envelope Editor";
const std::string kEnvelopesLfoScreen = "Modulation LFO1 Shape Screen";
/** The shape screens' curve in the installed GUI. */
constexpr uint32_t kShapeCurve = 0xD8DCE0u;

class OrvellaEditorEnvelopes : public OrvellaEditorPages
{
protected:
    static void SetUpTestSuite()
    {
        OrvellaEditorPages::SetUpTestSuite();
        JuceQuilvaneLib::PresetData state;
        state.id.name = "Envelopes";
        state.id.packName = "Tests";
        // A release of several seconds, and an LFO that runs by itself (the
        // transport mode stands with the host's transport) at about a cycle a second.
        state.values["Synth1_VCAEnv_Release"] = 0.7f;
        state.values["LFO1_LFO_Mode"] = 0.5f;
        state.values["LFO1_LFO_RateUnSynced"] = 0.45f;
        sState = testsupport::FreshScratchFolder("orvella-envelopes-state") + "/envelopes.state";
        testsupport::WriteFileBytes(sState, WrapperLib::StateStream::ToArchiveText(state));
        const testsupport::HostRun listed =
            testsupport::RunHostInFreshHome(kVst3Host, "params " + ShellQuote(kBundle), "orvella-envelopes-params");
        for (HostFields& fields : HostRecords(listed.result.out, "param"))
            sIds[fields["name"]] = fields["id"];
    }

    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** A probe's text as a word and a number ("Sustain 120"); the word alone when it has none. */
    static std::pair<std::string, int> Marker(const HostFields& probe)
    {
        static const std::regex marker("([A-Za-z]+)(?: (-?[0-9]+))?");
        std::smatch match;
        const std::string text = probe.at("text");
        if (!std::regex_match(text, match, marker))
            return {text, -1};
        return {match[1].str(), match[2].matched ? std::stoi(match[2].str()) : -1};
    }

    static std::string sState;
    static std::map<std::string, std::string> sIds;
};

std::string OrvellaEditorEnvelopes::sState;
std::map<std::string, std::string> OrvellaEditorEnvelopes::sIds;
} // namespace

TEST_F(OrvellaEditorEnvelopes, TheAmpEnvelopesMarkerIsOnTheSustainWhileHeldAndOnTheReleaseAfter)
{
    const InstalledGui::Element& editor = Element(kEnvelopesAmpEditor);
    const std::string name = "orvella-envelopes-amp";
    const std::string options = " --state-in-raw " + ShellQuote(sState) + " --wait 0.3 --play --hold-note 60" +
                                Reach(editor, kEnvelopesPartsPage) + " --move 5,630,5,630,1.5" +
                                CaptureHere(name, "held") + ProbeAt(editor.rect) + " --release-now" +
                                CaptureHere(name, "released") + ProbeAt(editor.rect);
    const Run r = Editor(name, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << r.run.result.out;
    ASSERT_EQ(HostRecords(r.run.result.out, "release").size(), 1u) << r.run.result.out;
    for (const HostFields& probe : probes)
        EXPECT_EQ(probe.at("name"), kEnvelopesAmpEditor);
    const auto [held, heldX] = Marker(probes[0]);
    const auto [released, releasedX] = Marker(probes[1]);
    EXPECT_EQ(held, "Sustain") << probes[0].at("text");
    EXPECT_EQ(released, "Release") << probes[1].at("text");
    // The marker stands inside the editor, and the release runs after the plateau.
    EXPECT_GE(heldX, 0);
    EXPECT_LT(releasedX, editor.rect.w);
    EXPECT_GT(releasedX, heldX);
    // The marker is drawn: the pictures differ inside the editor.
    const Png before = Captured(name, "held");
    const Png after = Captured(name, "released");
    ASSERT_EQ(before.width, kEditorWidth);
    ASSERT_EQ(after.width, kEditorWidth);
    int changed = 0;
    for (int y = editor.rect.y; y < editor.rect.y + editor.rect.h; ++y)
        for (int x = editor.rect.x; x < editor.rect.x + editor.rect.w; ++x)
            changed += before.At(x, y) != after.At(x, y) ? 1 : 0;
    EXPECT_GT(changed, 20);
}

TEST_F(OrvellaEditorEnvelopes, TwoPicturesOfLfoOneTwoHundredMillisecondsApartShowItsPhaseAtTwoPlaces)
{
    const InstalledGui::Element& screen = Element(kEnvelopesLfoScreen);
    const std::string name = "orvella-envelopes-lfo";
    // Each probe waits 0.2 s of the message loop before it reads.
    const std::string options = " --state-in-raw " + ShellQuote(sState) + " --wait 0.2 --play --hold-note 60" +
                                Reach(screen, kEnvelopesModulationPage) + " --move 5,630,5,630,0.5" +
                                ProbeAt(screen.rect) + ProbeAt(screen.rect) + CaptureHere(name, "later");
    const Run r = Editor(name, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << r.run.result.out;
    const auto [first, firstX] = Marker(probes[0]);
    const auto [second, secondX] = Marker(probes[1]);
    EXPECT_EQ(first, "Phase") << probes[0].at("text");
    EXPECT_EQ(second, "Phase") << probes[1].at("text");
    for (const int x : {firstX, secondX})
    {
        EXPECT_GE(x, 0);
        EXPECT_LE(x, screen.rect.w);
    }
    EXPECT_NE(firstX, secondX);
}

TEST_F(OrvellaEditorEnvelopes, EachStepOfTheLfoVibratoAndTremoloWaveformListsDrawsItsOwnCurve)
{
    // Each shape screen on its source's sub-page of the Modulation page.
    struct Screen
    {
        const char* title;
        const char* waveform;
        const char* tab; // the source's sub-page tab; the first shows by itself
    };
    const Screen screens[] = {{"Modulation LFO1 Shape Screen", "LFO 1 Waveform", nullptr},
                              {"Modulation Vibrato Shape Screen", "Vibrato LFO Waveform", "Modulation Sources Tab 5"},
                              {"Modulation Tremolo Shape Screen", "Tremolo LFO Waveform", "Modulation Sources Tab 6"}};
    for (const Screen& shown : screens)
    {
        SCOPED_TRACE(shown.title);
        const InstalledGui::Element& screen = Element(shown.title);
        ASSERT_EQ(sIds.count(shown.waveform), 1u);
        const std::string name = std::string("orvella-envelopes-waveforms-") + shown.waveform[0];
        constexpr int kSteps = 6;
        std::string options = " --wait 0.3" + Reach(screen, kEnvelopesModulationPage);
        if (shown.tab != nullptr)
            options += Click(Gui().ByTitle(shown.tab)->rect);
        for (int step = 0; step < kSteps; ++step)
            options += " --set-now " + sIds.at(shown.waveform) + "=" +
                       std::to_string((static_cast<float>(step) + 0.5f) / kSteps) +
                       CaptureHere(name, "step" + std::to_string(step));
        const Run r = Editor(name, options);
        ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
        ASSERT_EQ(HostRecords(r.run.result.out, "automation").size(), static_cast<std::size_t>(kSteps));
        std::vector<Png> pictures;
        for (int step = 0; step < kSteps; ++step)
        {
            pictures.push_back(Captured(name, "step" + std::to_string(step)));
            ASSERT_EQ(pictures.back().width, kEditorWidth) << step;
        }
        const Rect& s = screen.rect;
        // The curve is drawn: some of the screen in the accent colour.
        int drawn = 0;
        for (int y = s.y; y < s.y + s.h; ++y)
            for (int x = s.x; x < s.x + s.w; ++x)
                drawn += Near(pictures[0].At(x, y), kShapeCurve, 40) ? 1 : 0;
        EXPECT_GT(drawn, s.w / 2) << "the sine's curve";
        // The triangle (step 1, automated to the middle of its step) is the
        // engine's triangle alone: its curve's top moves a few rows a column,
        // never a jump (a blend with the next waveform drew the saw's).
        int worst = 0, last = -1;
        for (int x = s.x + 4; x < s.x + s.w - 4; ++x)
        {
            int top = -1;
            for (int y = s.y; y < s.y + s.h && top < 0; ++y)
                if (Near(pictures[1].At(x, y), kShapeCurve, 40))
                    top = y;
            if (top >= 0 && last >= 0)
                worst = std::max(worst, std::abs(top - last));
            last = top;
        }
        EXPECT_LT(worst, 8) << "the triangle's curve jumps";
        // Each step draws its own waveform, the sample and hold its held
        // levels apart from the square.
        for (int a = 0; a < kSteps; ++a)
            for (int b = a + 1; b < kSteps; ++b)
            {
                int differing = 0;
                for (int y = s.y; y < s.y + s.h; ++y)
                    for (int x = s.x; x < s.x + s.w; ++x)
                        differing += Near(pictures[a].At(x, y), pictures[b].At(x, y), 24) ? 0 : 1;
                EXPECT_GT(differing, 200) << "waveform steps " << a << " and " << b;
            }
    }
}

namespace
{
/** The rows of a view holding the shape screens' curve colour. */
std::set<int> CurveRows(const Png& png, const Rect& view)
{
    std::set<int> rows;
    for (int y = view.y; y < view.y + view.h; ++y)
        for (int x = view.x; x < view.x + view.w; ++x)
            if (Near(png.At(x, y), kShapeCurve, 30))
            {
                rows.insert(y);
                break;
            }
    return rows;
}
} // namespace

// Random 1 as a sample and hold of 8 Hz at full amount, retriggered by the
// held note: its preview draws the steps of its output at many levels, and a
// second later other steps.
TEST_F(OrvellaEditorEnvelopes, TheRandomSourcesPreviewDrawsItsOutputAsItRuns)
{
    const InstalledGui::Element& view = Element("Modulation Random1 Output View");
    ASSERT_EQ(view.tag, "source-history-view");
    JuceQuilvaneLib::PresetData state;
    state.id.name = "Random";
    state.id.packName = "Tests";
    state.values["Random1_ModuleType"] = 1.0f;
    state.values["Random1_Amp"] = 1.0f;
    state.values["Random1_TrigMode"] = 0.5f;
    state.values["Random1_RandSnH_Mode"] = 0.5f;
    state.values["Random1_RandSnH_Amp"] = 1.0f;
    state.values["Random1_RandSnH_RateUnSynced"] = 0.6f; // about 8 Hz
    const std::string file = testsupport::FreshScratchFolder("orvella-random-state") + "/random.state";
    testsupport::WriteFileBytes(file, WrapperLib::StateStream::ToArchiveText(state));
    const std::string name = "orvella-random-preview";
    const std::string options = " --state-in-raw " + ShellQuote(file) + " --play --hold-note 60" +
                                Reach(view, kEnvelopesModulationPage) +
                                Click(Gui().ByTitle("Modulation Sources Tab 3")->rect) + " --wait 3" +
                                CaptureHere(name, "first") + " --drag 5,630,5,630 --wait 1";
    const Run r = Editor(name, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png first = Captured(name, "first");
    ASSERT_EQ(first.width, kEditorWidth);
    ASSERT_EQ(r.png.width, kEditorWidth);
    EXPECT_GT(CurveRows(first, view.rect).size(), 10u) << "steps at many levels";
    int differing = 0;
    for (int y = view.rect.y; y < view.rect.y + view.rect.h; ++y)
        for (int x = view.rect.x; x < view.rect.x + view.rect.w; ++x)
            differing += Near(first.At(x, y), r.png.At(x, y), 24) ? 0 : 1;
    EXPECT_GT(differing, 100) << "the output moved on";
}
