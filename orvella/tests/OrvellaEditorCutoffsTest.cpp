// The Master FX page's views of the sound leaving the instrument: the output
// spectrum, drawn in the OpenGL pass under the painted components, shows a
// held note's fundamental; the master delay's and the convolution reverb's
// cut-offs over it: a drag of the high-pass point is one host edit gesture of
// the high-pass frequency alone and one step of the edit history, which the
// history's undo takes back.

#include "OrvellaEditorRuns.h"

#include <algorithm>
#include <cmath>

// In the namespace of the editor runs' helpers: a test program's sources are
// compiled together, and a using-directive here would reach the next ones.
namespace editorpages
{
namespace
{
constexpr int kMasterFxPage = 7;

class OrvellaEditorCutoffs : public OrvellaEditorPages
{
protected:
    static void SetUpTestSuite()
    {
        OrvellaEditorPages::SetUpTestSuite();
        const testsupport::HostRun listed =
            testsupport::RunHostInFreshHome(kVst3Host, "params " + ShellQuote(kBundle), "orvella-cutoffs-params");
        for (HostFields& fields : HostRecords(listed.result.out, "param"))
            sIds[fields["name"]] = fields["id"];
    }

    static std::map<std::string, std::string> sIds;
};

std::map<std::string, std::string> OrvellaEditorCutoffs::sIds;

TEST_F(OrvellaEditorCutoffs, TheOutputSpectrumPeaksAtTheHeldNotesFundamental)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* view = Gui().ByTitle("Output Spectrum View");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->tag, "spectrum");
    const Rect& r = view->rect;
    const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(kMasterFxPage + 1))->rect;
    const Run run = EditorTaking(
        "orvella-output-spectrum", " --play --hold-note 48" + Click(tab) + " --wait 2", [&](const Run& taken) {
            return taken.png.width == kEditorWidth &&
                   testsupport::Hex(taken.png.At(tab.x + 4, tab.y + tab.h - 4)) == testsupport::Hex(kTabOn);
        });
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    ASSERT_EQ(run.png.width, kEditorWidth);
    // The spectrum's fill (the outputs' warm colours) rises highest in the
    // column of the note's fundamental on the axis from 20 Hz to 20 kHz;
    // the grid's lines are grey.
    int highestX = -1;
    int highestY = r.y + r.h;
    for (int x = r.x; x < r.x + r.w; ++x)
        for (int y = r.y; y < r.y + r.h; ++y)
        {
            const std::uint32_t pixel = run.png.At(x, y);
            const int red = static_cast<int>((pixel >> 16) & 0xFF);
            const int blue = static_cast<int>(pixel & 0xFF);
            if (red - blue > 25)
            {
                if (y < highestY)
                {
                    highestY = y;
                    highestX = x;
                }
                break;
            }
        }
    ASSERT_GE(highestX, 0) << "no spectrum drawn";
    const double fundamental = 440.0 * std::pow(2.0, (48 - 69) / 12.0);
    const double expected = r.x + r.w * std::log10(fundamental / 20.0) / 3.0;
    EXPECT_NEAR(highestX, expected, r.w / 48.0)
        << "the highest column is at " << 20.0 * std::pow(10.0, 3.0 * (highestX - r.x) / r.w) << " Hz";
}

TEST_F(OrvellaEditorCutoffs, ADragOfTheHighPassPointIsOneGestureAndOneUndoStep)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* view = Gui().ByTitle("Master Delay Type Delay Cut-offs");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->tag, "eq_spectrum");
    const InstalledGui::Element* value = Gui().ByTitle("Master Delay High Pass Frequency Value");
    ASSERT_NE(value, nullptr);
    // The high pass at the bottom of its range (20 Hz, the axis's start)
    // stands at the outline's left padding, 0.8 of the height up.
    const Rect& r = view->rect;
    const int x = r.x + r.w / 20;
    const int y = r.y + r.h / 5;
    const std::string probe =
        " --probe " + std::to_string(value->rect.CentreX()) + "," + std::to_string(value->rect.CentreY());
    const std::string options = Click(Gui().ByTitle("Main Tab " + std::to_string(kMasterFxPage + 1))->rect) +
                                " --drag 5,630,5,630 --wait 0.3" + kUndoReady + probe + " --drag " + std::to_string(x) +
                                "," + std::to_string(y) + "," + std::to_string(x + r.w / 5) + "," + std::to_string(y) +
                                " --wait 0.3" + probe;
    std::string highPass;
    const Run r0 = EditorTaking("orvella-cutoffs-drag", options, [&](const Run& run) {
        for (HostFields& fields : HostRecords(run.run.result.out, "param"))
            if (fields["name"] == "Master Delay High Pass Frequency")
                highPass = fields["id"];
        return Edited(run.run.result.out).count(highPass) == 1;
    });
    ASSERT_TRUE(Succeeded(r0.run)) << r0.run.errors;
    ASSERT_FALSE(highPass.empty());
    ASSERT_TRUE(HistoryRecording(r0.run.result.out)) << r0.run.result.out;
    ASSERT_EQ(Edited(r0.run.result.out).count(highPass), 1u) << r0.run.result.out;
    std::vector<std::string> kinds;
    for (const HostFields& gesture : HostRecords(r0.run.result.out, "gesture"))
    {
        EXPECT_EQ(gesture.at("param"), highPass) << "the low pass is left alone";
        kinds.push_back(gesture.at("kind"));
    }
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), "begin");
    EXPECT_EQ(kinds.back(), "end");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);
    // The knob of the high pass follows, and the drag is one step of the edit history.
    const std::vector<HostFields> probes = HostRecords(r0.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << r0.run.result.out;
    EXPECT_NE(probes[0].at("text"), probes[1].at("text"));
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << r0.run.result.out;
    EXPECT_EQ(probes[1].at("applied"), probes[1].at("undo"));
}
TEST_F(OrvellaEditorCutoffs, ADragOfTheReverbsHighPassPointIsOneGestureThatUndoTakesBack)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* view = Gui().ByTitle("Master Reverb Type Convolution Cut-offs");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->tag, "eq_spectrum");
    const InstalledGui::Element* value = Gui().ByTitle("Master Reverb Convolution High Pass Frequency Value");
    ASSERT_NE(value, nullptr);
    const InstalledGui::Element* controls = Gui().ByTitle("Master Reverb Type Convolution Pages Tab 1");
    const InstalledGui::Element* impulse = Gui().ByTitle("Master Reverb Type Convolution Pages Tab 2");
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(impulse, nullptr);
    const std::string type = sIds["Master Reverb Type"];
    const std::string highPass = sIds["Master Reverb Convolution High Pass Frequency"];
    ASSERT_FALSE(type.empty());
    ASSERT_FALSE(highPass.empty());
    // The high pass at the bottom of its range (30 Hz) on the axis from 20 Hz
    // to 20 kHz inside the outline's padding of a twentieth each side, 0.8 of
    // the height up. The cut-offs are drawn on the convolution's impulse page,
    // the high pass's knob on its first page.
    const Rect& r = view->rect;
    const int x = r.x + static_cast<int>(std::lround(r.w * (0.05 + 0.9 * std::log10(30.0 / 20.0) / 3.0)));
    const int y = r.y + r.h / 5;
    const std::string options = Click(Gui().ByTitle("Main Tab " + std::to_string(kMasterFxPage + 1))->rect) +
                                " --drag 5,630,5,630 --set-now " + type + "=1" + kUndoReady + " --wait 0.5" +
                                ProbeAt(value->rect) + Click(impulse->rect) + " --wait 0.5 --drag " +
                                std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(x + r.w / 4) + "," +
                                std::to_string(y) + " --wait 0.3" + Click(controls->rect) + " --wait 0.5" +
                                ProbeAt(value->rect) + " --undo --wait 0.5" + ProbeAt(value->rect);
    const Run run = EditorTaking("orvella-reverb-cutoffs-drag", options,
                                 [&](const Run& taken) { return Edited(taken.run.result.out).count(highPass) == 1; });
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    ASSERT_TRUE(HistoryRecording(run.run.result.out)) << run.run.result.out;
    ASSERT_EQ(Edited(run.run.result.out).count(highPass), 1u) << run.run.result.out;
    // One gesture, of the high pass alone, from the press to the release;
    // after it only the undo's return to the old value reaches the host.
    std::vector<std::string> kinds;
    std::string last;
    for (const HostFields& gesture : HostRecords(run.run.result.out, "gesture"))
    {
        EXPECT_EQ(gesture.at("param"), highPass) << "the low pass is left alone";
        kinds.push_back(gesture.at("kind"));
        if (gesture.at("kind") == "perform")
            last = gesture.at("value");
    }
    ASSERT_GE(kinds.size(), 3u) << run.run.result.out;
    EXPECT_EQ(kinds.front(), "begin");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);
    const auto end = std::find(kinds.begin(), kinds.end(), "end");
    ASSERT_NE(end, kinds.end());
    for (auto after = std::next(end); after != kinds.end(); ++after)
        EXPECT_EQ(*after, "perform") << run.run.result.out;
    EXPECT_EQ(std::stof(last), 0.0f) << "the high pass is back at the bottom of its range";
    // The knob's value follows the drag, and the drag is one step of the history.
    const std::vector<HostFields> probes = HostRecords(run.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 3u) << run.run.result.out;
    ASSERT_EQ(probes[0].at("found"), "1") << run.run.result.out;
    EXPECT_EQ(probes[0].at("text"), "30.0 Hz");
    EXPECT_NE(probes[1].at("text"), probes[0].at("text")) << run.run.result.out;
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << run.run.result.out;
    EXPECT_EQ(probes[1].at("applied"), probes[1].at("undo"));
    // The history's undo takes the step back: the knob shows the frequency it had.
    const std::vector<HostFields> undone = HostRecords(run.run.result.out, "undo");
    ASSERT_EQ(undone.size(), 1u) << run.run.result.out;
    EXPECT_EQ(undone[0].at("done"), "1");
    EXPECT_EQ(std::stoi(probes[2].at("applied")), std::stoi(probes[1].at("applied")) - 1) << run.run.result.out;
    EXPECT_EQ(probes[2].at("text"), probes[0].at("text")) << run.run.result.out;
}
} // namespace
} // namespace editorpages
