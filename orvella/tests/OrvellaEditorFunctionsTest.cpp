// The functions' and the controller curves' editors in the product's editor,
// from the installed bundle: with a note held, Function 1's playhead runs
// along its curve; a point pressed into Function 1, routed to a layer's
// filter cutoff, changes the rendered sound; a point pressed into the
// velocity curve changes how loud a note of one velocity plays.

#include "OrvellaEditorRuns.h"

#include "Preset/PresetData.h"
#include "VST3/StateStream.h"

#include "../../tools/vst3host/tests/HostOutput.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace editorpages;
using namespace Quilvane;

namespace
{
constexpr int kFunctionsModulationPage = 4;
constexpr int kFunctionsPageIndex = 5;
const char* const kFunctionEditor = "Function 1 Editor";
const char* const kVelocityEditor = "Velocity Curve Editor";
// Function 1 is source 10 of the matrix, layer B's filter cutoff destination 58.
const char* const kFunctionToLayerBCutoff = "Modulations_Dst58_Src10_Amount";

class OrvellaEditorFunctions : public OrvellaEditorPages
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** A state file of the values (normalised, by name). */
    static std::string StateFile(const std::string& name, const std::map<std::string, float>& values)
    {
        JuceQuilvaneLib::PresetData state;
        state.id.name = name;
        state.id.packName = "Tests";
        for (const auto& [param, value] : values)
            state.values[param] = value;
        const std::string file = testsupport::FreshScratchFolder(name + "-state") + "/in.state";
        testsupport::WriteFileBytes(file, WrapperLib::StateStream::ToArchiveText(state));
        return file;
    }

    /** A press and release at a fraction of the element's width and height. */
    static std::string ClickAt(const Rect& r, float fx, float fy)
    {
        const std::string p = std::to_string(r.x + static_cast<int>(fx * static_cast<float>(r.w))) + "," +
                              std::to_string(r.y + static_cast<int>(fy * static_cast<float>(r.h)));
        return " --drag " + p + "," + p;
    }

    /** Whether the run's editor edited the parameter of that host name. */
    static bool EditedByName(const Run& r, const std::string& name)
    {
        const std::map<std::string, std::string> edited = Edited(r.run.result.out);
        for (const HostFields& described : HostRecords(r.run.result.out, "param"))
            if (described.count("name") != 0 && described.at("name") == name && described.count("id") != 0)
                return edited.count(described.at("id")) != 0;
        return false;
    }

    /** The levels (RenderedLevels, velocity 100) of the state before and after a press at
        (fx, fy) of the editor titled `title` on `page`, which adds a point: the host
        parameter `count` (the editor's point count) is edited. Empty when it is not. */
    static std::vector<double> LevelsAroundAPress(const std::string& name, const std::string& state,
                                                  const std::string& title, int page, float fx, float fy,
                                                  const std::string& count)
    {
        const InstalledGui::Element& editor = Element(title);
        const std::string after = testsupport::FreshScratchFolder(name + "-after") + "/after.state";
        const Run r = EditorTaking(name,
                                   " --state-in-raw " + ShellQuote(state) + Reach(editor, page) +
                                       ClickAt(editor.rect, fx, fy) + " --state-out-raw " + ShellQuote(after),
                                   [&](const Run& run) { return EditedByName(run, count); });
        EXPECT_TRUE(Succeeded(r.run)) << r.run.errors;
        if (!EditedByName(r, count))
        {
            ADD_FAILURE() << "the press added no point";
            return {};
        }
        return RenderedLevels(name + "-renders", {state, after}, 100);
    }

    /** The RMS level (dB) of the left channel from 0.3 to 0.7 s of each state's render of
        one note of `velocity`, each of a fresh instance in one run of the host. */
    static std::vector<double> RenderedLevels(const std::string& name, const std::vector<std::string>& states,
                                              int velocity)
    {
        const std::string folder = testsupport::FreshScratchFolder(name);
        std::string arguments;
        std::vector<std::string> wavs;
        for (const std::string& state : states)
        {
            wavs.push_back(folder + "/" + std::to_string(wavs.size()) + ".wav");
            arguments += std::string(wavs.size() == 1 ? "" : " --then") +
                         " --rate 48000 --block 512 --seconds 0.8 --note 0.05:60:" + std::to_string(velocity) +
                         ":0.7 --state-in-raw " + ShellQuote(state) + " --out " + ShellQuote(wavs.back());
        }
        const std::string command = "HOME=" + ShellQuote(folder) + " XDG_DATA_HOME=" + ShellQuote(folder + "/data") +
                                    " " + ShellQuote(kVst3Host) + " render " + ShellQuote(kBundle) + arguments;
        EXPECT_EQ(testsupport::RunCommand(command), 0) << command;
        std::vector<double> levels;
        for (const std::string& wav : wavs)
        {
            const testsupport::HostWav file = testsupport::ReadHostWav(wav);
            double sum = 0.0;
            std::size_t count = 0;
            for (std::size_t i = 48000 * 3 / 10; i < std::min<std::size_t>(file.left.size(), 48000 * 7 / 10); ++i)
            {
                sum += static_cast<double>(file.left[i]) * static_cast<double>(file.left[i]);
                ++count;
            }
            levels.push_back(count == 0 ? -400.0 : 10.0 * std::log10(sum / static_cast<double>(count) + 1e-40));
        }
        return levels;
    }

    /** The rows (from the top of `r`) of the column at `fx` of the width of `r` whose
        pixel is the outline's colour (7FB6D9, within a few steps). */
    static std::vector<int> OutlineRows(const Png& png, const Rect& r, float fx)
    {
        const int x = r.x + static_cast<int>(fx * static_cast<float>(r.w));
        std::vector<int> rows;
        for (int y = r.y; y < r.y + r.h; ++y)
        {
            const uint32_t rgb = png.At(x, y);
            const int d = std::max({std::abs(static_cast<int>((rgb >> 16) & 0xFF) - 0x7F),
                                    std::abs(static_cast<int>((rgb >> 8) & 0xFF) - 0xB6),
                                    std::abs(static_cast<int>(rgb & 0xFF) - 0xD9)});
            if (d <= 12)
                rows.push_back(y - r.y);
        }
        return rows;
    }

    /** How much brighter the dot makes the background: the sum of the three channels rises by more. */
    static constexpr int kDotStep = 60;
    /** A pixel's brightness: the sum of its three channels. */
    static int Level(uint32_t rgb)
    {
        return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
    }

    /** Where the playhead dot of the editor at `r` is in picture `a`, compared with picture `b`:
        the mean x of the columns whose pixels are brighter in `a` than in `b`
        (the dot lights the dark background); -1 when none is. The whole width
        is read: the end handles are drawn alike in both pictures, and the dot
        passes over them where the period ends and starts again. */
    static double DotX(const Png& a, const Png& b, const Rect& r)
    {
        double sum = 0.0;
        int count = 0;
        for (int x = r.x; x < r.x + r.w; ++x)
            for (int y = r.y; y < r.y + r.h; ++y)
                if (Level(a.At(x, y)) - Level(b.At(x, y)) > kDotStep)
                {
                    sum += x;
                    ++count;
                }
        return count == 0 ? -1.0 : sum / count;
    }

    /** What picture `a` shows at `r` beside picture `b` when DotX finds no dot in it: how
        many of the editor's pixels differ, and by how much the brightest step up in `a` is. */
    static std::string Seen(const Png& a, const Png& b, const Rect& r)
    {
        int differing = 0;
        int brightest = 0;
        for (int x = r.x; x < r.x + r.w; ++x)
            for (int y = r.y; y < r.y + r.h; ++y)
            {
                differing += a.At(x, y) != b.At(x, y) ? 1 : 0;
                brightest = std::max(brightest, Level(a.At(x, y)) - Level(b.At(x, y)));
            }
        if (differing == 0)
            return "the editor shows the same pixels in both pictures (no playhead, or one held still)";
        return std::to_string(differing) + " pixels of the editor differ between the pictures, the brightest step up " +
               "in this one by " + std::to_string(brightest) + " levels (the dot lights one by more than " +
               std::to_string(kDotStep) + ")";
    }
};
} // namespace

TEST_F(OrvellaEditorFunctions, WithANoteHeldFunction1sPlayheadMovesAlongItsCurve)
{
    // A triangle over the whole period (the last point at its end), run
    // again at each note, about two thirds of a cycle a second,
    // routed to layer B's cutoff so that the engine runs it.
    const std::string state =
        StateFile("orvella-functions-playhead", {{"Function1_MultiPointEnvelope_Mode", 0.5f},
                                                 {"Function1_MultiPointEnvelope_RateUnSynced", 0.3f},
                                                 {"Function1_MultiPointEnvelope_PointX2", 0.5f},
                                                 {"Function1_MultiPointEnvelope_PointX3", 1.0f},
                                                 {"Function1_MultiPointEnvelope_Tension1", 0.5f},
                                                 {"Function1_MultiPointEnvelope_Tension2", 0.5f},
                                                 {"Function1_MultiPointEnvelope_PointY1", 0.2f},
                                                 {"Function1_MultiPointEnvelope_PointY2", 0.8f},
                                                 {"Function1_MultiPointEnvelope_PointY3", 0.2f},
                                                 {kFunctionToLayerBCutoff, 0.75f}});
    const InstalledGui::Element& editor = Element(kFunctionEditor);
    const std::string name = "orvella-functions-playhead";
    // The page's own picture comes once the editor shows other pixels than
    // at the first picture (the dot moved on), for at most 20 s: however far
    // apart a loaded machine takes the pictures, where a fixed pause may end
    // before the editor painted again.
    const Rect& box = editor.rect;
    const std::string options = " --state-in-raw " + ShellQuote(state) + " --play --hold-note 60" +
                                Reach(editor, kFunctionsPageIndex) + " --move 5,630,5,630,0.5" +
                                CaptureHere(name, "first") + " --move 5,630,5,630,0.2" + " --wait-change " +
                                std::to_string(box.x) + "," + std::to_string(box.y) + "," + std::to_string(box.w) +
                                "," + std::to_string(box.h) + " --change-within 20";
    const Run r = Editor(name, options);
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png first = Captured(name, "first");
    const Png& second = r.png;
    ASSERT_EQ(first.width, kEditorWidth);
    ASSERT_EQ(second.width, kEditorWidth);
    const double before = DotX(first, second, editor.rect);
    const double after = DotX(second, first, editor.rect);
    ASSERT_GE(before, 0.0) << "no dot lit in the first picture: " << Seen(first, second, editor.rect);
    ASSERT_GE(after, 0.0) << "no dot lit in the second picture: " << Seen(second, first, editor.rect);
    EXPECT_GT(std::abs(after - before), 4.0) << before << " then " << after;
}

TEST_F(OrvellaEditorFunctions, BothFunctionEditorsDrawTheirOutlineAlongTheFloorAndThroughAPressedPoint)
{
    // The installed functions lie flat on the floor: the outline runs along
    // the bottom between the end handles. A point pressed high into
    // Function 1 lifts its outline there.
    const std::string name = "orvella-functions-outline";
    const InstalledGui::Element& first = Element(kFunctionEditor);
    const InstalledGui::Element& second = Element("Function 2 Editor");
    const Run r =
        Editor(name, Reach(first, kFunctionsPageIndex) + " --move 5,630,5,630,0.3" + CaptureHere(name, "flat") +
                         ClickAt(first.rect, 0.5f, 0.15f) + " --move 5,630,5,630,0.3" + CaptureHere(name, "pressed"));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png flat = Captured(name, "flat");
    const Png pressed = Captured(name, "pressed");
    ASSERT_EQ(flat.width, kEditorWidth);
    ASSERT_EQ(pressed.width, kEditorWidth);
    for (const InstalledGui::Element* editor : {&first, &second})
    {
        const std::vector<int> rows = OutlineRows(flat, editor->rect, 0.25f);
        ASSERT_FALSE(rows.empty()) << editor->rect.w << " x " << editor->rect.h << ": no outline";
        EXPECT_GT(rows.front(), editor->rect.h * 3 / 4) << "the flat outline lies near the bottom";
    }
    // Halfway between the first point and the pressed one the outline has risen.
    const std::vector<int> lifted = OutlineRows(pressed, first.rect, 0.25f);
    ASSERT_FALSE(lifted.empty()) << "no outline after the press";
    EXPECT_LT(lifted.front(), first.rect.h * 3 / 4);
}

TEST_F(OrvellaEditorFunctions, APointPressedIntoAFreshFunctionLeavesTheSegmentsEitherSideStraight)
{
    // The installed function's segments are straight: a point pressed high
    // at the middle of Function 1 splits one of them into two straight
    // segments, stored with the tension of a straight line (0 of -1000..1000,
    // normalised 0.5) and drawn as a line: a quarter of the way along, the
    // outline lies about halfway between the floor and the pressed point, not
    // at the pressed height as a segment jumping to its end would put it.
    const std::string name = "orvella-functions-straight";
    const InstalledGui::Element& editor = Element(kFunctionEditor);
    const std::string after = testsupport::FreshScratchFolder(name + "-state") + "/after.state";
    const Run r = Editor(name, Reach(editor, kFunctionsPageIndex) + ClickAt(editor.rect, 0.5f, 0.15f) +
                                   " --move 5,630,5,630,0.3" + CaptureHere(name, "pressed") + " --state-out-raw " +
                                   ShellQuote(after));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    JuceQuilvaneLib::PresetData state;
    WrapperLib::StateStream::ReadFromArchiveText(state, testsupport::ReadFileBytes(after));
    const auto value = [&state](const std::string& param) {
        const auto found = state.values.find(param);
        return found == state.values.end() ? -1.0f : found->second;
    };
    // Four points now: the press is the third, between the two the function had at its end.
    EXPECT_NEAR(value("Function1_MultiPointEnvelope_LastActivePointIndex"), 3.0f / 63.0f, 1e-4f);
    EXPECT_GT(value("Function1_MultiPointEnvelope_PointY3"), 0.7f) << "the pressed point lies high";
    for (const char* segment : {"Tension2", "Tension3"})
        EXPECT_NEAR(value(std::string("Function1_MultiPointEnvelope_") + segment), 0.5f, 1e-4f) << segment;
    const Png pressed = Captured(name, "pressed");
    ASSERT_EQ(pressed.width, kEditorWidth);
    const std::vector<int> rows = OutlineRows(pressed, editor.rect, 0.25f);
    ASSERT_FALSE(rows.empty()) << "no outline a quarter of the way along";
    const int h = editor.rect.h;
    EXPECT_GT(rows.front(), h * 35 / 100) << "the outline is not at the pressed height";
    EXPECT_LT(rows.front(), h * 3 / 4) << "the outline has risen";
}

TEST_F(OrvellaEditorFunctions, APointPressedIntoFunction1ChangesTheLayerItModulates)
{
    // Function 1 at full amount on layer B's cutoff, the filter on and
    // nearly closed: the function's points, all at the floor, leave it so.
    const std::string state =
        StateFile("orvella-functions-function-edit", {{"Function1_MultiPointEnvelope_Mode", 0.5f},
                                                      {"Function1_MultiPointEnvelope_RateUnSynced", 0.3f},
                                                      {kFunctionToLayerBCutoff, 1.0f},
                                                      {"LayerB_FilterOn1", 1.0f},
                                                      {"LayerB_Filter_Cutoff", 0.25f}});
    const std::vector<double> levels =
        LevelsAroundAPress("orvella-functions-function-edit", state, kFunctionEditor, kFunctionsPageIndex, 0.3f, 0.15f,
                           "Function 1 Last Active Point Index");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_GT(levels[0], -90.0) << "the layer sounds";
    EXPECT_GT(std::abs(levels[1] - levels[0]), 1.0) << levels[0] << " dB before, " << levels[1] << " dB after";
}

TEST_F(OrvellaEditorFunctions, APointPressedIntoTheVelocityCurveChangesHowLoudAVelocityPlays)
{
    // The level follows the velocity through its curve; the installed curve
    // is a straight line. A point pressed low at three quarters of the way
    // makes a velocity of 100 (0.79) play much softer.
    const std::string state =
        StateFile("orvella-functions-velocity", {{"VeloAmpAmount", 1.0f}, {"VeloAmpCurveOn", 1.0f}});
    const std::vector<double> levels =
        LevelsAroundAPress("orvella-functions-velocity", state, kVelocityEditor, kFunctionsModulationPage, 0.75f, 0.85f,
                           "Velocity Curve Last Active Point Index");
    ASSERT_EQ(levels.size(), 2u);
    EXPECT_GT(levels[0], -90.0) << "the note sounds";
    EXPECT_LT(levels[1], levels[0] - 3.0) << levels[0] << " dB before, " << levels[1] << " dB after";
}
