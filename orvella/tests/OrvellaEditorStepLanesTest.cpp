// The arpeggiator's step lanes on the Arp / Chords page, from the installed
// bundle: the host restores a state with known step values and every lane's
// bars stand at their parameters' values. A drag across a lane sets each step
// it passes to the pointer's height, and the host reads the new values; with
// Shift it moves every step together. With a chord held, the lit step moves.
// A drag on a deviation lane edits each step it passes inside host gestures,
// every one ended, and is one step of the edit history.

#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include <cmath>

using namespace editorpages;
using namespace Quilvane;

namespace
{
constexpr int kArpPage = 6;
const char* const kLanes[] = {"Pitch", "Octave", "Velocity", "Trigger Probability", "Gate Length", "Slide"};
const char* const kLaneParams[] = {"Pitch", "Octave", "Velocity", "TrigProba", "GateLength", "Slide"};
// The lanes' bars' colour in the installed GUI.
constexpr uint32_t kBar = 0x5C7FA3u;

/** Step k of lane `lane` holds (k + lane) mod 4 + 1 fifths. */
float StepValue(int lane, int step)
{
    return static_cast<float>((step + lane) % 4 + 1) / 5.0f;
}

class OrvellaEditorStepLanes : public OrvellaEditorPages
{
protected:
    static void SetUpTestSuite()
    {
        OrvellaEditorPages::SetUpTestSuite();
        JuceQuilvaneLib::PresetData state;
        state.id.name = "Lanes";
        state.id.packName = "Tests";
        // Fast; the arpeggiator's mode is set by the host where a test needs it.
        state.values["ArpSeq_On"] = 1.0f;
        state.values["ArpSeq_RateUnSynced"] = 0.8f;
        for (int lane = 0; lane < 6; ++lane)
            for (int step = 0; step < 16; ++step)
                state.values[std::string("ArpSeq_") + kLaneParams[lane] + std::to_string(step + 1)] =
                    StepValue(lane, step);
        sState = testsupport::FreshScratchFolder("orvella-step-lanes-state") + "/lanes.state";
        testsupport::WriteFileBytes(sState, WrapperLib::StateStream::ToArchiveText(state));
        const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-step-lanes-params");
        for (HostFields& fields : HostRecords(listed.result.out, "param"))
        {
            sIds[fields["name"]] = fields["id"];
            sDefaults[fields["name"]] = std::stof(fields["default"]);
        }
    }

    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    static std::string ArpPage()
    {
        return Click(Gui().ByTitle("Main Tab " + std::to_string(kArpPage + 1))->rect) + " --drag 5,630,5,630";
    }

    static const InstalledGui::Element& Step(const std::string& lane, int step, bool background)
    {
        const std::string title = "Arp " + lane + " Lane_Step" + std::to_string(step + 1) + (background ? "_Bg" : "");
        return Element(title);
    }

    /** Where a step's bar ends: the first row from the top that shows the bar colour. */
    static int BarTop(const Png& png, const Rect& bar)
    {
        for (int y = bar.y; y < bar.y + bar.h; ++y)
            if (Near(png.At(bar.CentreX(), y), kBar, 24))
                return y;
        return bar.y + bar.h;
    }

    /** The lit step of a lane (its outline shows): the step whose background's
        left edge is brightest, -1 when none stands out. */
    static int LitStep(const Png& png, const std::string& lane)
    {
        int lit = -1;
        int best = 0;
        int second = 0;
        for (int step = 0; step < 16; ++step)
        {
            const Rect& bg = Step(lane, step, true).rect;
            const uint32_t rgb = png.At(bg.x, bg.CentreY());
            const int level = static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
            if (level > best)
            {
                second = best;
                best = level;
                lit = step;
            }
            else
                second = std::max(second, level);
        }
        return best - second > 120 ? lit : -1;
    }

    static std::string sState;
    static std::map<std::string, std::string> sIds;
    static std::map<std::string, float> sDefaults;
};

std::string OrvellaEditorStepLanes::sState;
std::map<std::string, std::string> OrvellaEditorStepLanes::sIds;
std::map<std::string, float> OrvellaEditorStepLanes::sDefaults;
} // namespace

TEST_F(OrvellaEditorStepLanes, EveryLanesBarsStandAtTheirParametersValues)
{
    const Run r = Editor("orvella-step-lanes", " --state-in-raw " + ShellQuote(sState) + ArpPage());
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_EQ(r.png.width, kEditorWidth);
    for (int lane = 0; lane < 6; ++lane)
        for (int step = 0; step < 16; ++step)
        {
            SCOPED_TRACE(std::string(kLanes[lane]) + " step " + std::to_string(step + 1));
            const Rect& bar = Step(kLanes[lane], step, false).rect;
            const float expected =
                static_cast<float>(bar.y + bar.h) - StepValue(lane, step) * static_cast<float>(bar.h);
            // Pitch and velocity show their nearest step.
            EXPECT_NEAR(static_cast<float>(BarTop(r.png, bar)), expected, 4.0f);
        }
}

TEST_F(OrvellaEditorStepLanes, ADragAcrossALaneSetsEachStepItPassesAndTheHostReadsThem)
{
    // Across the gate lengths' steps 3 to 7 at a quarter of the height from the top.
    const Rect from = Step("Gate Length", 2, false).rect;
    const Rect to = Step("Gate Length", 6, false).rect;
    const int y = from.y + from.h / 4;
    const std::string drag = " --drag " + std::to_string(from.CentreX()) + "," + std::to_string(y) + "," +
                             std::to_string(to.CentreX()) + "," + std::to_string(y);
    // Without a state: the host's record of the restored values would read as edits.
    const Run r = Editor("orvella-step-lanes-drag", ArpPage() + drag);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::map<std::string, std::string> edited = Edited(r.run.result.out);
    for (int step = 3; step <= 7; ++step)
    {
        const std::string name = "Arp Gate Length " + std::to_string(step);
        SCOPED_TRACE(name);
        ASSERT_EQ(sIds.count(name), 1u);
        const auto found = edited.find(sIds.at(name));
        ASSERT_NE(found, edited.end());
        EXPECT_NEAR(std::stof(found->second), 0.75f, 0.05f);
    }
    // The steps outside the drag keep their values; opening the editor edits nothing else.
    EXPECT_EQ(edited.size(), 5u);
}

TEST_F(OrvellaEditorStepLanes, WithAChordHeldTheLitStepMovesOnBetweenPictures)
{
    // In the arpeggiator mode the held notes take the pitch lane's place: the
    // engine gives no pitch step, and that lane lights none; the other five
    // play. In the sequencer every lane plays its own steps. The host sets
    // the mode after the state (a state's mode and its arpeggiator switch may
    // reach the engine in either order).
    struct Case
    {
        const char* name;
        std::string setMode;
        bool pitchLit;
    };
    ASSERT_EQ(sIds.count("Arp Seq Mode"), 1u);
    const Case cases[] = {
        {"arpeggiator", " --set-now " + sIds.at("Arp Seq Mode") + "=0.5", false},
        {"sequencer", " --set-now " + sIds.at("Arp Seq Mode") + "=1", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("orvella-step-lanes-") + c.name;
        // After the pictures the host waits until every lane that plays shows
        // other pixels than before the last move (its lit step moved on; its
        // bars stand still), for at most 20 s: a check that holds however far
        // apart a loaded machine takes the pictures, where two pictures may
        // show one lit step by chance (the lane came round again).
        std::string moving;
        for (int lane = c.pitchLit ? 0 : 1; lane < 6; ++lane)
        {
            const Rect& first = Step(kLanes[lane], 0, true).rect;
            const Rect& last = Step(kLanes[lane], 15, true).rect;
            moving += " --wait-change " + std::to_string(first.x) + "," + std::to_string(first.y) + "," +
                      std::to_string(last.x + last.w - first.x) + "," + std::to_string(first.h);
        }
        const std::string options =
            " --state-in-raw " + ShellQuote(sState) + " --play --hold-note 60 --hold-note 64 --hold-note 67" +
            ArpPage() + c.setMode + " --move 5,630,5,630,0.5" + CaptureHere(name, "first") +
            " --move 5,630,5,630,0.25" + CaptureHere(name, "second") + " --move 5,630,5,630,0.6" +
            CaptureHere(name, "third") + moving + " --change-within 20";
        const Run r = Editor(name, options);
        ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
        // The page's own picture comes after the wait.
        const Png pictures[] = {Captured(name, "first"), Captured(name, "second"), Captured(name, "third"), r.png};
        for (const Png& picture : pictures)
            ASSERT_EQ(picture.width, kEditorWidth);
        int moved = 0;
        for (int lane = 0; lane < 6; ++lane)
        {
            SCOPED_TRACE(kLanes[lane]);
            const int first = LitStep(pictures[0], kLanes[lane]);
            bool elsewhere = false;
            for (const Png& picture : pictures)
            {
                const int lit = LitStep(picture, kLanes[lane]);
                // One step lit in each picture, none in the pitch lane that does not play.
                if (lane == 0 && !c.pitchLit)
                    EXPECT_EQ(lit, -1);
                else
                    EXPECT_GE(lit, 0);
                elsewhere = elsewhere || lit != first;
            }
            moved += elsewhere ? 1 : 0;
        }
        // Seconds apart on a loaded machine, two pictures show one lit step
        // when the lane has come round again (one time in 16): of four, one
        // shows it elsewhere.
        EXPECT_GT(moved, 0) << "no lane's lit step moved over four pictures";
        const auto change = HostRecords(r.run.result.out, "change");
        ASSERT_EQ(change.size(), 1u) << r.run.result.out;
        EXPECT_EQ(change[0].at("changed"), "1") << "a playing lane's lit step stood still for 20 s";
    }
}

TEST_F(OrvellaEditorStepLanes, AShiftDragRaisesEveryStepOfTheLaneTogether)
{
    // Step 5 of the gate lengths, at their defaults, dragged up with Shift
    // held: it moves by its own drag, every other step by the same change.
    // Without a state: the host's record of restored values would read as edits.
    const Rect bar = Step("Gate Length", 4, false).rect;
    const std::string drag = " --key-down Shift_L --drag " + std::to_string(bar.CentreX()) + "," +
                             std::to_string(bar.CentreY()) + "," + std::to_string(bar.CentreX()) + "," +
                             std::to_string(bar.CentreY() - bar.h / 5) + " --key-up Shift_L";
    const Run r = Editor("orvella-step-lanes-shift", ArpPage() + drag);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::map<std::string, std::string> edited = Edited(r.run.result.out);
    float change = -1.0f;
    for (int step = 1; step <= 16; ++step)
    {
        const std::string param = "Arp Gate Length " + std::to_string(step);
        SCOPED_TRACE(param);
        ASSERT_EQ(sIds.count(param), 1u);
        const auto found = edited.find(sIds.at(param));
        ASSERT_NE(found, edited.end()) << "a Shift drag moves every step of the lane";
        const float moved = std::stof(found->second) - sDefaults.at(param);
        EXPECT_GT(moved, 0.02f);
        // Every step by the same change (unless it stops at the top).
        if (change < 0.0f)
            change = moved;
        if (std::stof(found->second) < 0.999f)
        {
            EXPECT_NEAR(moved, change, 0.02f);
        }
    }
    EXPECT_EQ(edited.size(), 16u) << "a Shift drag edits its lane only";
}

TEST_F(OrvellaEditorStepLanes, ADragAcrossADeviationLaneEditsEachStepInsideEndedGesturesAndIsOneUndoStep)
{
    // The lanes' second page holds the deviations. Across the pitch
    // deviation's steps 2 to 5 near the top (a large deviation), then the
    // history's undo. Without a state: the host's record of restored values
    // would read as edits.
    const InstalledGui::Element* tab = Gui().ByTitle("Arp Lanes Tab 2");
    ASSERT_NE(tab, nullptr);
    const Rect from = Step("Pitch Deviation", 1, false).rect;
    const Rect to = Step("Pitch Deviation", 4, false).rect;
    const int y = from.y + from.h / 8;
    const std::string probe = " --probe 5,630";
    const std::string options = ArpPage() + Click(tab->rect) + " --wait 0.3" + kUndoReady + probe + " --drag " +
                                std::to_string(from.CentreX()) + "," + std::to_string(y) + "," +
                                std::to_string(to.CentreX()) + "," + std::to_string(y) + " --wait 0.3" + probe +
                                " --undo --wait 0.5" + probe;
    std::map<std::string, std::string> ids;
    for (int step = 2; step <= 5; ++step)
    {
        const std::string name = "Arp Pitch Deviation " + std::to_string(step);
        ASSERT_EQ(sIds.count(name), 1u) << name;
        ids[sIds.at(name)] = name;
    }
    const Run r = EditorTaking("orvella-step-lanes-deviation", options,
                               [&](const Run& taken) { return Edited(taken.run.result.out).size() == ids.size(); });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_TRUE(HistoryRecording(r.run.result.out)) << r.run.result.out;
    // Each step the drag passed: its edits inside gestures, every gesture
    // begun ended, the drag's values high on the lane; after the last end
    // only the undo's return to the step's old value.
    std::map<std::string, std::vector<HostFields>> byParam;
    for (const HostFields& gesture : HostRecords(r.run.result.out, "gesture"))
    {
        EXPECT_EQ(ids.count(gesture.at("param")), 1u) << "a step the drag did not pass: " << gesture.at("param");
        byParam[gesture.at("param")].push_back(gesture);
    }
    ASSERT_EQ(byParam.size(), ids.size()) << r.run.result.out;
    for (const auto& [id, gestures] : byParam)
    {
        SCOPED_TRACE(ids.at(id));
        std::string kinds;
        for (const HostFields& gesture : gestures)
            kinds += gesture.at("kind") + " ";
        SCOPED_TRACE(kinds);
        const auto lastEnd =
            std::find_if(gestures.rbegin(), gestures.rend(), [](const HostFields& g) { return g.at("kind") == "end"; });
        ASSERT_NE(lastEnd, gestures.rend()) << "the step's gesture ends";
        const auto undo = lastEnd.base();
        bool open = false;
        std::string dragged;
        for (auto g = gestures.begin(); g != undo; ++g)
        {
            const std::string& kind = g->at("kind");
            if (kind == "begin")
            {
                EXPECT_FALSE(open) << "a gesture begun inside another";
                open = true;
            }
            else if (kind == "end")
            {
                EXPECT_TRUE(open) << "an end without its begin";
                open = false;
            }
            else
            {
                EXPECT_TRUE(open) << "an edit outside a gesture";
                dragged = g->at("value");
            }
        }
        ASSERT_FALSE(dragged.empty());
        EXPECT_GT(std::stof(dragged), 0.8f) << "the drag near the lane's top";
        ASSERT_NE(undo, gestures.end()) << "the undo reaches the host";
        for (auto g = undo; g != gestures.end(); ++g)
            EXPECT_EQ(g->at("kind"), "perform");
        EXPECT_NEAR(std::stof(gestures.back().at("value")), sDefaults.at(ids.at(id)), 0.001f)
            << "the undo takes the step back";
    }
    // The whole drag is one step of the edit history, and one undo takes it back.
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 3u) << r.run.result.out;
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << r.run.result.out;
    EXPECT_EQ(probes[1].at("applied"), probes[1].at("undo"));
    EXPECT_EQ(std::stoi(probes[2].at("applied")), std::stoi(probes[1].at("applied")) - 1) << r.run.result.out;
}
