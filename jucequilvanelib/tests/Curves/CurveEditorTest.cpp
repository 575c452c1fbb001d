// The curve editor over a 128-point data block of the fake parameter set: a
// line drag changes exactly the points after the press up to the release,
// written once as a block of 128 little-endian floats in -1..1 (read back by
// Python's struct), undo restores the block byte for byte and redo gives the
// edit back, and the history keeps its last 100 states. Over 1,024 points, a
// paint after edits draws again only the columns they reach, with the pixels
// of the whole drawing made anew. The preview view ignores play positions
// outside the curve.

#include "CurvesFixture.h"

#include "widgets/curves/CurveEditor.h"
#include "widgets/curves/CurveSmallView.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace curveeditortest
{
using namespace framelasttest;
namespace lib = Quilvane::JuceQuilvaneLib;

constexpr unsigned kCurve = kFirstData + 1;
constexpr unsigned kTrails = kFirstData + 2;
constexpr int kPoints = 128;

std::string Block(const std::vector<float>& values)
{
    std::string bytes(values.size() * 4, '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::vector<float> Floats(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}

std::vector<float> Sine()
{
    std::vector<float> values(kPoints);
    for (int k = 0; k < kPoints; ++k)
        values[static_cast<std::size_t>(k)] =
            0.8f * std::sin(juce::MathConstants<float>::twoPi * static_cast<float>(k) / kPoints);
    return values;
}

class CurveEditorTest : public curvestest::CurvesFixture
{
protected:
    /** An editor of that size (256 x 100) on a block that already holds the values, with that glow size. */
    std::unique_ptr<lib::CurveEditor> Editor(const std::vector<float>& values, float glow = 0.0f,
                                             juce::Point<int> size = {256, 100})
    {
        mSeed = mBuilder->CreateParameterController(kCurve, 0, nullptr);
        mSeed->SetData(Block(values), false);
        auto editor = std::make_unique<lib::CurveEditor>(
            "Curve", std::vector<unsigned>{kCurve}, std::vector<std::string>{"Curve"},
            lib::CurveEditor::SCurveEditorAttribute{0xFF40C0FFu, glow, 1.0f}, mBuilder.get());
        editor->setSize(size.x, size.y);
        editor->UpdateAfterChildrenLoading();
        return editor;
    }
    std::string BlockOf(lib::CurveEditor& editor) { return editor.GetParamController(0)->GetDataAsString(); }
    static juce::Image Snapshot(lib::CurveEditor& editor, float scale = 1.0f)
    {
        return editor.createComponentSnapshot(editor.getLocalBounds(), true, scale);
    }
    /** The pixels where the editor's next paint (the picture it kept over
        the paints before, drawn again where they changed it) differs from
        the same drawing made whole), painted at that pixel scale. */
    static int DifferingFromTheWhole(lib::CurveEditor& editor, float scale = 1.0f)
    {
        const juce::Image kept = Snapshot(editor, scale);
        editor.LayoutChildren();
        EXPECT_EQ(editor.GetColumnsToRedraw(), juce::Range<int>(0, editor.getWidth()));
        const juce::Image whole = Snapshot(editor, scale);
        int differing = 0;
        for (int y = 0; y < whole.getHeight(); ++y)
            for (int x = 0; x < whole.getWidth(); ++x)
                differing += kept.getPixelAt(x, y) != whole.getPixelAt(x, y) ? 1 : 0;
        return differing;
    }
    std::unique_ptr<ui::IParameterController> mSeed;
};

TEST_F(CurveEditorTest, ALineDragChangesThePointsAfterThePressUpToTheReleaseInOneWrite)
{
    auto editor = Editor(Sine());
    ASSERT_EQ(editor->GetPointCount(), kPoints);
    const std::string before = BlockOf(*editor);
    editor->mTool = lib::CurveEditor::kLine;
    mCalls.clear();
    // From a quarter across at the middle to three quarters across at the top:
    // the points 32 (the press) to 95 (the release).
    Drag(*editor, {64.0f, 50.0f}, {{128.0f, 25.0f}, {192.0f, 0.0f}});
    const std::string after = BlockOf(*editor);
    ASSERT_EQ(after.size(), static_cast<std::size_t>(4 * kPoints));
    const std::vector<float> was = Floats(before);
    const std::vector<float> is = Floats(after);
    for (int k = 0; k < kPoints; ++k)
    {
        const bool inside = k >= 33 && k <= 95;
        if (!inside)
            EXPECT_EQ(std::memcmp(&was[static_cast<std::size_t>(k)], &is[static_cast<std::size_t>(k)], 4), 0) << k;
        else
            EXPECT_NEAR(is[static_cast<std::size_t>(k)], static_cast<float>(k - 32) / 63.5f, 1e-4f) << k;
    }
    // One host edit around one write of the block.
    EXPECT_EQ(Kinds(kCurve), (std::vector<std::string>{"begin", "data", "end"}));

    // Python reads 128 little-endian floats, all in -1..1.
    const std::string file = Scratch("curve-block.bin");
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(after.data(), 1, after.size(), out);
        std::fclose(out);
    }
    const std::string command = "/usr/bin/python3 -c \"import struct; d = open('" + file +
                                "', 'rb').read(); v = struct.unpack('<128f', d); "
                                "print(len(v), int(all(-1 <= x <= 1 for x in v)), round(v[95], 4))\"";
    std::FILE* python = ::popen(command.c_str(), "r");
    ASSERT_NE(python, nullptr);
    char line[128] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), python), nullptr);
    ::pclose(python);
    EXPECT_EQ(std::string(line), "128 1 0.9921\n");

    // Undo restores the block byte for byte; redo gives the edit back.
    editor->Undo();
    EXPECT_EQ(BlockOf(*editor), before);
    editor->Redo();
    EXPECT_EQ(BlockOf(*editor), after);
}

TEST_F(CurveEditorTest, APressWithoutADragCommitsNothingAndTheShapesFollowTheMouseHeight)
{
    auto editor = Editor(std::vector<float>(kPoints, 0.0f));
    editor->mTool = lib::CurveEditor::kSquare;
    mCalls.clear();
    const std::size_t states = editor->GetUndoCount();
    editor->mouseDown(Event(*editor, {100.0f, 30.0f}, {100.0f, 30.0f}));
    editor->mouseUp(Event(*editor, {100.0f, 30.0f}, {100.0f, 30.0f}));
    EXPECT_EQ(Kinds(kCurve), (std::vector<std::string>{"begin", "end"}));
    EXPECT_EQ(editor->GetUndoCount(), states);
    // A square from point 0 to point 9 at height 0.4: -0.4 on its first half, 0.4 on the second.
    const float x9 = (9.0f / 63.5f - 1.0f + 1.0f) * 128.0f;
    Drag(*editor, {0.0f, 50.0f}, {{x9 / 2.0f, 40.0f}, {x9, 30.0f}});
    const std::vector<float> is = Floats(BlockOf(*editor));
    EXPECT_EQ(is[0], 0.0f) << "the press point keeps its value";
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(is[static_cast<std::size_t>(k)], -0.4f, 1e-5f) << k;
    for (int k = 5; k <= 9; ++k)
        EXPECT_NEAR(is[static_cast<std::size_t>(k)], 0.4f, 1e-5f) << k;
    EXPECT_EQ(is[10], 0.0f);
}

TEST_F(CurveEditorTest, TheHistoryKeepsItsLast100States)
{
    auto editor = Editor(std::vector<float>(kPoints, 0.0f));
    ui::IParameterController& curve = *editor->GetParamController(0);
    for (int edit = 1; edit <= 150; ++edit)
        curve.SetData(Block(std::vector<float>(kPoints, static_cast<float>(edit) / 200.0f)), true);
    EXPECT_EQ(editor->GetUndoCount(), lib::CurveEditor::kHistoryLimit);
    for (int step = 0; step < 200; ++step)
        editor->Undo();
    EXPECT_EQ(editor->GetUndoCount(), 1u);
    // The oldest state kept: the 51st edit.
    EXPECT_EQ(Floats(BlockOf(*editor)).front(), 51.0f / 200.0f);
}

TEST_F(CurveEditorTest, TheEditorDrawsTheCurveWhereItsValuesAre)
{
    auto editor = Editor(Sine());
    const juce::Image image = editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f);
    Keep(*editor, "curve-editor");
    const std::vector<float> values = Sine();
    for (const int k : {10, 32, 64, 100})
    {
        const int x = k * 256 / kPoints;
        const int y = editor->RowOf(values[static_cast<std::size_t>(k)]);
        EXPECT_TRUE(ColoursNear(image.getPixelAt(x, y), juce::Colour(0xFF40C0FFu), 40)) << k;
    }
    // Far above a falling stretch of the curve: only its fill or nothing.
    EXPECT_LT(image.getPixelAt(200, 2).getAlpha(), 0x60);

    // With a glow size of 0.2 the line glows 10 pixels wide: 4 pixels beside it is lit.
    // (The first block stays: the fake parameters keep the controllers they made.)
    const std::unique_ptr<ui::IParameterController> firstSeed = std::move(mSeed);
    auto glowing = Editor(Sine(), 0.2f);
    const juce::Image lit = glowing->createComponentSnapshot(glowing->getLocalBounds(), true, 1.0f);
    const int y = glowing->RowOf(values[32]);
    EXPECT_EQ(image.getPixelAt(64, y - 4).getAlpha(), 0) << "no glow";
    EXPECT_GT(lit.getPixelAt(64, y - 4).getAlpha(), 0) << "glow";
    EXPECT_TRUE(ColoursNear(lit.getPixelAt(64, y), juce::Colour(0xFF40C0FFu), 40));
    Keep(*glowing, "curve-editor-glow");
}

TEST_F(CurveEditorTest, APaintAfterEditsDrawsAgainOnlyTheColumnsTheyReachWithTheWholeDrawingsPixels)
{
    // 1,024 points over 512 x 160 with the full glow (50 pixels wide).
    std::vector<float> values(1024);
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = 0.7f * std::sin(juce::MathConstants<float>::twoPi * 3.0f * static_cast<float>(k) / 1024.0f);
    auto editor = Editor(values, 1.0f, {512, 160});
    ASSERT_EQ(editor->GetPointCount(), 1024);
    const auto paint = [&editor] { return Snapshot(*editor); };
    paint();
    EXPECT_TRUE(editor->GetColumnsToRedraw().isEmpty()) << "nothing changed";
    // The picture kept over the paints since the last comparison, pixel for
    // pixel against the same drawing made whole.
    const auto compare = [&editor](const std::string& step) { EXPECT_EQ(DifferingFromTheWhole(*editor), 0) << step; };
    // The next paint draws again the columns from..to of the change and those
    // the glow's reach spreads them to, but not many more.
    const auto drawnAgain = [&](const std::string& step, int from, int to) {
        const juce::Range<int> columns = editor->GetColumnsToRedraw();
        EXPECT_FALSE(columns.isEmpty()) << step;
        EXPECT_LE(columns.getStart(), std::max(0, from - 20)) << step;
        EXPECT_GE(columns.getEnd(), std::min(512, to + 20)) << step;
        EXPECT_GE(columns.getStart(), from - 40) << step;
        EXPECT_LE(columns.getEnd(), to + 40) << step;
        paint();
    };
    const auto drag = [&](int tool, juce::Point<float> from, const std::vector<juce::Point<float>>& to) {
        editor->mTool = tool;
        editor->mouseDown(Event(*editor, from, from));
        for (const juce::Point<float>& point : to)
        {
            editor->mouseDrag(Event(*editor, point, from));
            paint();
        }
        editor->mouseUp(Event(*editor, to.back(), from));
    };

    // A pencil stroke, each of its moves drawn again where it wrote.
    editor->mTool = lib::CurveEditor::kPencil;
    editor->mouseDown(Event(*editor, {100.0f, 60.0f}, {100.0f, 60.0f}));
    editor->mouseDrag(Event(*editor, {104.0f, 70.0f}, {100.0f, 60.0f}));
    drawnAgain("a pencil move", 100, 105);
    editor->mouseDrag(Event(*editor, {110.0f, 30.0f}, {100.0f, 60.0f}));
    drawnAgain("the next move", 104, 111);
    editor->mouseUp(Event(*editor, {110.0f, 30.0f}, {100.0f, 60.0f}));
    compare("pencil");
    // A line's preview growing, turning and shrinking, then committed.
    drag(lib::CurveEditor::kLine, {200.0f, 80.0f}, {{230.0f, 40.0f}, {262.0f, 150.0f}, {240.0f, 10.0f}});
    compare("line");
    editor->Undo();
    drawnAgain("undo", 200, 241);
    compare("undo");
    editor->Redo();
    compare("redo");
    // Shapes at either edge, one drawn from right to left, and a sine over the middle.
    drag(lib::CurveEditor::kSquare, {490.0f, 80.0f}, {{505.0f, 60.0f}, {511.0f, 30.0f}});
    compare("square at the right edge");
    drag(lib::CurveEditor::kExponential, {30.0f, 80.0f}, {{10.0f, 100.0f}, {0.0f, 20.0f}});
    drag(lib::CurveEditor::kCurvature, {20.0f, 80.0f}, {{20.0f, 40.0f}});
    compare("a ramp at the left edge and its curvature");
    drag(lib::CurveEditor::kSine, {380.0f, 80.0f}, {{330.0f, 30.0f}, {300.0f, 50.0f}});
    compare("sine");
    // At twice the pixels, as on a dense screen.
    Snapshot(*editor, 2.0f);
    editor->mTool = lib::CurveEditor::kPencil;
    editor->mouseDown(Event(*editor, {150.0f, 40.0f}, {150.0f, 40.0f}));
    editor->mouseDrag(Event(*editor, {157.0f, 120.0f}, {150.0f, 40.0f}));
    EXPECT_LT(editor->GetColumnsToRedraw().getLength(), 80);
    Snapshot(*editor, 2.0f);
    editor->mouseDrag(Event(*editor, {163.0f, 60.0f}, {150.0f, 40.0f}));
    editor->mouseUp(Event(*editor, {163.0f, 60.0f}, {150.0f, 40.0f}));
    EXPECT_EQ(DifferingFromTheWhole(*editor, 2.0f), 0) << "twice the pixels";
    // Two changes far apart before one paint, and a change from the host.
    editor->mTool = lib::CurveEditor::kEraser;
    editor->mouseDown(Event(*editor, {60.0f, 50.0f}, {60.0f, 50.0f}));
    editor->mouseDrag(Event(*editor, {66.0f, 50.0f}, {60.0f, 50.0f}));
    editor->mouseUp(Event(*editor, {66.0f, 50.0f}, {60.0f, 50.0f}));
    std::vector<float> now = Floats(BlockOf(*editor));
    for (std::size_t k = 900; k < 910; ++k)
        now[k] = -0.95f;
    editor->GetParamController(0)->SetData(Block(now), true);
    drawnAgain("the eraser and the host", 60, 455);
    compare("eraser and host");
    Keep(*editor, "curve-editor-edited");

    // With the engine's play positions: one at point 600 come from 560.
    auto trails = mBuilder->CreateParameterController(kTrails, 0, nullptr);
    std::vector<float> rows(64, 0.0f);
    rows[0] = 600.0f;
    rows[1] = 560.0f;
    trails->SetData(Block(rows), false);
    lib::CurveEditor played("Played", {kCurve, kTrails}, {"Curve", "Remanence"},
                            lib::CurveEditor::SCurveEditorAttribute{0xFF40C0FFu, 1.0f, 1.0f}, mBuilder.get());
    played.setSize(512, 160);
    played.UpdateAfterChildrenLoading();
    const auto samePixels = [&played](const std::string& step) { EXPECT_EQ(DifferingFromTheWhole(played), 0) << step; };
    Snapshot(played);
    // A stroke away from the trail: its columns alone; one under it, once the
    // engine's next positions come: the whole, the trail following the curve.
    played.mTool = lib::CurveEditor::kPencil;
    Drag(played, {100.0f, 60.0f}, {{110.0f, 30.0f}});
    EXPECT_LT(played.GetColumnsToRedraw().getLength(), 120);
    samePixels("a stroke away from the trail");
    Drag(played, {285.0f, 60.0f}, {{295.0f, 140.0f}});
    played.UpdateViewFromModel(-1);
    EXPECT_EQ(played.GetColumnsToRedraw(), juce::Range<int>(0, 512));
    samePixels("a stroke under the trail");
    Keep(played, "curve-editor-played");
}

TEST_F(CurveEditorTest, APreviewIgnoresPlayPositionsOutsideTheCurveAndNeedsItsCurve)
{
    mSeed = mBuilder->CreateParameterController(kCurve, 0, nullptr);
    mSeed->SetData(Block(Sine()), false);
    auto trails = mBuilder->CreateParameterController(kTrails, 0, nullptr);
    // 32 rows of 2 columns: a row at point 1000, one at -7, one at 40 coming from 36.
    std::vector<float> rows(64, 0.0f);
    rows[0] = 1000.0f;
    rows[2] = -7.0f;
    rows[4] = 40.0f;
    rows[5] = 36.0f;
    trails->SetData(Block(rows), false);
    lib::CurveSmallView view("Preview", {kCurve, kTrails}, {"Curve", "Remanence"}, 0xFFFFFFFFu, mBuilder.get());
    view.setSize(256, 100);
    view.UpdateAfterChildrenLoading();
    view.UpdateViewFromModel(-1);
    EXPECT_FALSE(view.GetCurvePath().isEmpty());
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    EXPECT_GT(image.getPixelAt(76, view.RowOf(Sine()[38])).getAlpha(), 0x40) << "the trail from 40 back to 36";

    lib::CurveSmallView unbound("R", {kTrails}, {"Remanence"}, 0xFFFFFFFFu, mBuilder.get());
    try
    {
        unbound.UpdateAfterChildrenLoading();
        ADD_FAILURE();
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_THAT(error.what(), ::testing::HasSubstr("Not curve param id for curve-small-view R"));
    }
}

TEST_F(CurveEditorTest, APreviewFadesItsLineBehindThePlayPosition)
{
    constexpr unsigned kTracking = kFirstNumbered + 30;
    constexpr unsigned kActive = kFirstNumbered + 31;
    mSeed = mBuilder->CreateParameterController(kCurve, 0, nullptr);
    mSeed->SetData(Block(std::vector<float>(kPoints, 0.0f)), false);
    lib::CurveSmallView view("Preview", {kCurve, kTracking, kActive}, {"Curve", "Tracking", "Active"}, 0xFFFFFFFFu,
                             mBuilder.get());
    view.setSize(256, 100);
    view.UpdateAfterChildrenLoading();
    auto* tracking = dynamic_cast<FakeController*>(view.GetParamController(1));
    auto* active = dynamic_cast<FakeController*>(view.GetParamController(2));
    ASSERT_NE(tracking, nullptr);
    ASSERT_NE(active, nullptr);
    // The parameters' changes as the view hears of them.
    const auto set = [&view](FakeController* controller, float value) {
        controller->mValue = value;
        view.UpdateViewFromModel(-1);
    };
    set(active, 1.0f);
    // (The first update, with no direction, played every point and stood at the middle, point 64.)
    // Forward at the middle, then on to position 0.5 (point 95).
    set(tracking, 100.0f);
    set(tracking, 100.5f);
    const std::vector<int>& ages = view.GetPointAges();
    ASSERT_EQ(ages.size(), static_cast<std::size_t>(kPoints));
    EXPECT_EQ(ages[0], 2);
    EXPECT_EQ(ages[63], 2);
    EXPECT_EQ(ages[64], 0);
    EXPECT_EQ(ages[95], 0);
    EXPECT_EQ(ages[96], 2);
    // Fifty updates standing at point 95: everything else fades to about half.
    for (int update = 0; update < 50; ++update)
        set(tracking, 100.5f);
    EXPECT_EQ(view.GetPointAges()[95], 0);
    EXPECT_EQ(view.GetPointAges()[30], 52);
    const juce::Image faded = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    const int row = view.RowOf(0.0f);
    const auto alphaAt = [&](const juce::Image& image, int x) {
        return std::max(image.getPixelAt(x, row).getAlpha(), image.getPixelAt(x, row - 1).getAlpha());
    };
    EXPECT_GT(alphaAt(faded, 189), alphaAt(faded, 60) + 40) << "the point just passed is the brightest";
    EXPECT_GT(alphaAt(faded, 60), 0) << "an older stretch is faint, not gone";
    // A play position outside the curve refreshes nothing and reads nothing outside it.
    set(tracking, 107.0f);
    EXPECT_EQ(view.GetPointAges()[95], 1);
    // No direction: every point just played, the line opaque.
    set(tracking, 0.0f);
    for (const int age : view.GetPointAges())
        ASSERT_EQ(age, 0);
    const juce::Image plain = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(alphaAt(plain, 60), alphaAt(plain, 189));
    // "Active" at 0: the line is not drawn.
    set(active, 0.0f);
    const juce::Image hidden = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(alphaAt(hidden, 60), 0);
    EXPECT_EQ(alphaAt(hidden, 189), 0);
}
} // namespace curveeditortest
