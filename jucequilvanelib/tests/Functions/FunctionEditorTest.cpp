// The function editor over the widgets' fake parameters: the segment law,
// the point block it loads and writes (one block per gesture, one step of the
// edit history), the refusal of blocks that do not fit, the clicks, drags,
// keys and menus that edit the points (and lend a file browser child's
// "Save as..."), the current preset path, the envelope modes and their pins,
// the shapes drawn cell by cell, its painted grid and curve, and its curve
// and playheads drawn through the shader.

#include "../Builder/JournalingUndo.h"
#include "../GL/GLTestSupport.h"
#include "FunctionsFixture.h"

#include "CException.h"
#include "Preset/ISamplesManager.h"
#include "ScratchFolder.h"
#include "dialogs/TextInputPopup.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/buttons/CopyBlockComponent.h"
#include "widgets/files/MiniFileBrowser.h"
#include "widgets/functions/ParamDataFunctionEditor.h"
#include "widgets/text/TextBox.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace functioneditortest
{
using namespace functionstest;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;
using lib::FunctionEditor;
using lib::ParamDataFunctionEditor;

constexpr unsigned kFuncData = widgetstest::kFirstData;
constexpr unsigned kRampData = widgetstest::kFirstData + 1;

struct Record
{
    float x, y, tension;
};

/** A block of the declared size: the count, then (x, y, tension) records. */
std::string Block(std::uint32_t count, const std::vector<Record>& records, std::size_t size = 868)
{
    std::string block(size, '\0');
    std::memcpy(block.data(), &count, 4);
    for (std::size_t i = 0; i < records.size() && 4 + 12 * (i + 1) <= size; ++i)
        std::memcpy(block.data() + 4 + 12 * i, &records[i], 12);
    return block;
}

std::vector<Record> Records(const std::string& block)
{
    std::uint32_t count = 0;
    std::memcpy(&count, block.data(), 4);
    std::vector<Record> records(count);
    for (std::uint32_t i = 0; i < count; ++i)
        std::memcpy(&records[i], block.data() + 4 + 12 * i, 12);
    return records;
}

class FunctionEditorTest : public FunctionsFixture
{
protected:
    FunctionEditorTest() { mPresets.mUndoSystem = &mUndo; }
    void SetUp() override { ASSERT_TRUE(Build("function.xml")) << mBuilder->GetBuildError(); }

    ParamDataFunctionEditor& Editor(const std::string& name) { return BuiltAs<ParamDataFunctionEditor>(name); }
    /** The host brings a block (a preset, an undo). */
    void Load(unsigned id, const std::string& block)
    {
        Param(id).mData = block;
        Param(id).Change(0.0f);
    }
    std::vector<std::tuple<float, float>> Points(const FunctionEditor& editor) const
    {
        std::vector<std::tuple<float, float>> points;
        for (int i = 0; i < editor.GetPointCount(); ++i)
            points.emplace_back(editor.GetPoint(i).mX, editor.GetPoint(i).mY);
        return points;
    }
    int DataWrites(unsigned id) const
    {
        int writes = 0;
        for (const Call& call : mCalls)
            writes += call.mParamId == id && call.mWhat == "data" ? 1 : 0;
        return writes;
    }
    /** A press on the point's handle, a drag of its centre by `by` and a release. */
    void DragPoint(FunctionEditor& editor, int index, juce::Point<float> by,
                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        lib::DraggablePoint* point = editor.GetPoint(index).mPoint.get();
        const juce::Point<float> centre = point->getLocalBounds().getCentre().toFloat();
        point->mouseDown(Event(*point, centre, centre, mods));
        point->mouseDrag(Event(*point, centre + by, centre, mods));
        point->mouseUp(Event(*point, centre + by, centre, mods));
    }
    void Start()
    {
        mCalls.clear();
        mUndo.mJournal.clear();
    }

    buildertest::JournalingUndo mUndo;
};

TEST_F(FunctionEditorTest, TheSegmentLawFollowsItsTension)
{
    const float m = 1000.0f;
    const float quarterEase = 0.5f - 0.5f * std::cos(juce::MathConstants<float>::pi * 0.25f);
    const struct
    {
        float tension;
        bool cosine;
        float x;
        float expected;
    } rows[] = {
        {0.0f, false, 0.25f, 0.25f},      // straight
        {1000.0f, false, 0.9f, 0.0f},     // a step that stays at the start
        {-1000.0f, false, 0.1f, 1.0f},    // a step that jumps at once
        {5000.0f, false, 0.5f, 0.0f},     // beyond the fixed bounds, still a step
        {0.0f, true, 0.25f, quarterEase}, // the half-cosine ease
        {0.0f, true, 0.5f, 0.5f},
    };
    for (const auto& row : rows)
        EXPECT_NEAR(FunctionEditor::EvaluateSegment(0.0f, 0.0f, 1.0f, 1.0f, row.x, row.tension, m, row.cosine),
                    row.expected, 1e-5f)
            << row.tension << " " << row.cosine << " " << row.x;
    // A positive tension keeps the value near the start, a negative one changes early.
    EXPECT_LT(FunctionEditor::EvaluateSegment(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, 5.0f, m, false), 0.2f);
    EXPECT_GT(FunctionEditor::EvaluateSegment(0.0f, 0.0f, 1.0f, 1.0f, 0.5f, -5.0f, m, false), 0.8f);
    // Falling segments too, and the result never leaves the segment's range.
    EXPECT_GT(FunctionEditor::EvaluateSegment(0.0f, 1.0f, 1.0f, 0.0f, 0.5f, 5.0f, m, false), 0.8f);
    EXPECT_FLOAT_EQ(
        FunctionEditor::EvaluateSegment(0.0f, 1.0f, 1.0f, 0.0f, 0.5f, 5.0f, m, true),
        std::clamp(FunctionEditor::EvaluateSegment(0.0f, 1.0f, 1.0f, 0.0f, 0.5f, 5.0f, m, true), 0.0f, 1.0f));
    // Two points at one x: the start value.
    EXPECT_FLOAT_EQ(FunctionEditor::EvaluateSegment(3.0f, 0.2f, 3.0f, 0.9f, 3.0f, 0.0f, m, false), 0.2f);
}

TEST_F(FunctionEditorTest, AStructMadeBlockLoadsToItsPoints)
{
    juce::MemoryBlock bytes;
    ASSERT_TRUE(juce::File(DataFolder() + "function-block.bin").loadFileAsData(bytes));
    ASSERT_EQ(bytes.getSize(), 868u);
    ParamDataFunctionEditor& editor = Editor("Func");
    Start();
    Load(kFuncData, std::string(static_cast<const char*>(bytes.getData()), bytes.getSize()));
    ASSERT_EQ(editor.GetPointCount(), 3);
    const Record expected[] = {{0.0f, 0.25f, 0.5f}, {0.4f, 1.0f, 0.2f}, {0.75f, 0.0f, 0.9f}};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ(editor.GetPoint(i).mX, expected[i].x) << i;
        EXPECT_FLOAT_EQ(editor.GetPoint(i).mY, expected[i].y) << i;
        EXPECT_FLOAT_EQ(editor.GetPoint(i).mTension01, expected[i].tension) << i;
        // The handle sits on the point: x = 10 + 200 x, y = 10 + 100 (1 - y).
        const juce::Point<int> centre = editor.GetPoint(i).mPoint->getBounds().getCentre();
        EXPECT_NEAR(centre.x, 10.0f + 200.0f * expected[i].x, 1.0f) << i;
        EXPECT_NEAR(centre.y, 10.0f + 100.0f * (1.0f - expected[i].y), 1.0f) << i;
    }
    // 0.5 is straight; 0.2 and 0.9 are raw tensions of -600 and 800.
    EXPECT_FLOAT_EQ(editor.GetTension(0), 0.0f);
    EXPECT_NEAR(editor.GetTension(1), -600.0f, 0.01f);
    EXPECT_NEAR(editor.GetTension(2), 800.0f, 0.01f);
    // A load is never written back.
    EXPECT_EQ(DataWrites(kFuncData), 0);
}

TEST_F(FunctionEditorTest, AnEmptyBlockGivesTheDefaultPointsAndWritesThemBack)
{
    ParamDataFunctionEditor& periodic = Editor("Func");
    Start();
    Load(kFuncData, Block(0, {}));
    // Periodic: one point in the middle at the reset value 0.
    ASSERT_EQ(Points(periodic), (std::vector<std::tuple<float, float>>{{0.5f, 0.0f}}));
    ASSERT_EQ(DataWrites(kFuncData), 1);
    const std::string& written = Param(kFuncData).mData;
    EXPECT_EQ(written.size(), 868u);
    const std::vector<Record> records = Records(written);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_FLOAT_EQ(records[0].x, 0.5f);
    EXPECT_FLOAT_EQ(records[0].tension, 0.5f);
    // Zeros after the last record.
    EXPECT_EQ(written.find_first_not_of('\0', 16), std::string::npos);
    // Pinned ends: a flat line from 0 to 1.
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    Load(kRampData, Block(0, {}));
    EXPECT_EQ(Points(ramp), (std::vector<std::tuple<float, float>>{{0.0f, 0.0f}, {1.0f, 0.0f}}));
}

TEST_F(FunctionEditorTest, ABlockThatDoesNotFitIsRefusedAndLoggedOnce)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Load(kFuncData, Block(2, {{0.2f, 0.3f, 0.5f}, {0.6f, 0.7f, 0.5f}}));
    ASSERT_EQ(editor.GetPointCount(), 2);
    const int refused = editor.GetRefusedBlocks();
    // A count of 200 in a block of 868 bytes: the default points, one log.
    Load(kFuncData, Block(200, {{0.2f, 0.3f, 0.5f}}));
    EXPECT_EQ(Points(editor), (std::vector<std::tuple<float, float>>{{0.5f, 0.0f}}));
    EXPECT_EQ(editor.GetRefusedBlocks(), refused + 1);
    Load(kFuncData, Block(200, {{0.2f, 0.3f, 0.5f}}));
    EXPECT_EQ(editor.GetRefusedBlocks(), refused + 1);
    // A count that the block's own length cannot hold, after a good block.
    Load(kFuncData, Block(1, {{0.2f, 0.3f, 0.5f}}));
    ASSERT_EQ(editor.GetPointCount(), 1);
    Load(kFuncData, Block(5, {{0.2f, 0.3f, 0.5f}}, 40));
    EXPECT_EQ(Points(editor), (std::vector<std::tuple<float, float>>{{0.5f, 0.0f}}));
    EXPECT_EQ(editor.GetRefusedBlocks(), refused + 2);
    // Non-finite values are not taken as positions.
    Load(kFuncData, Block(1, {{std::nanf(""), INFINITY, 0.5f}}));
    ASSERT_EQ(editor.GetPointCount(), 1);
    EXPECT_TRUE(std::isfinite(editor.GetPoint(0).mX) && std::isfinite(editor.GetPoint(0).mY));
}

TEST_F(FunctionEditorTest, AListLargerThanTheBlockIsNeverWrittenPastIt)
{
    // "points-limit" 100 is capped to the block's 72 records.
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    EXPECT_EQ(ramp.mPointsLimit, 72u);
    std::vector<Record> many;
    for (int i = 0; i < 72; ++i)
        many.push_back({static_cast<float>(i) / 71.0f, 0.5f, 0.5f});
    Load(kRampData, Block(72, many));
    ASSERT_EQ(ramp.GetPointCount(), 72);
    Start();
    // A click on a full list adds nothing and writes nothing.
    ramp.mouseDown(Event(ramp, {55.0f, 30.0f}, {55.0f, 30.0f}));
    ramp.mouseUp(Event(ramp, {55.0f, 30.0f}, {55.0f, 30.0f}));
    EXPECT_EQ(ramp.GetPointCount(), 72);
    // A block declared smaller than the list holds only the records that fit.
    Load(kRampData, Block(2, {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}, 28));
    ASSERT_EQ(ramp.GetPointCount(), 2);
    ramp.mouseDown(Event(ramp, {110.0f, 60.0f}, {110.0f, 60.0f}));
    ramp.mouseUp(Event(ramp, {110.0f, 60.0f}, {110.0f, 60.0f}));
    ASSERT_EQ(ramp.GetPointCount(), 3);
    EXPECT_EQ(Param(kRampData).mData.size(), 28u);
    EXPECT_EQ(Records(Param(kRampData).mData).size(), 2u);
}

TEST_F(FunctionEditorTest, AClickAddsAPointThatTheSameGestureDragsAsOneStep)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Load(kFuncData, Block(2, {{0.2f, 0.5f, 0.5f}, {0.8f, 0.5f, 0.5f}}));
    Start();
    // Press at x 0.5, y 0.5; drag to x 0.6, y 0.9; release.
    const juce::Point<float> down{110.0f, 60.0f};
    editor.mouseDown(Event(editor, down, down));
    editor.mouseDrag(Event(editor, {130.0f, 20.0f}, down));
    editor.mouseDrag(Event(editor, {130.0f, 20.0f}, down));
    editor.mouseUp(Event(editor, {130.0f, 20.0f}, down));
    ASSERT_EQ(editor.GetPointCount(), 3);
    EXPECT_NEAR(editor.GetPoint(1).mX, 0.6f, 1e-5f);
    EXPECT_NEAR(editor.GetPoint(1).mY, 0.9f, 1e-5f);
    // One block for the whole gesture, inside one step of the history.
    EXPECT_EQ(DataWrites(kFuncData), 1);
    ASSERT_EQ(mUndo.mJournal.size(), 2u);
    EXPECT_EQ(mUndo.mJournal.front().rfind("begin ", 0), 0u);
    EXPECT_EQ(mUndo.mJournal.back(), "end");
    const std::vector<Record> records = Records(Param(kFuncData).mData);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_NEAR(records[1].x, 0.6f, 1e-5f);
    EXPECT_NEAR(records[1].y, 0.9f, 1e-5f);
    // The sustain point (index 0) stays on its point: a point added after it moves nothing.
    EXPECT_TRUE(Written(P(80)).empty());
}

TEST_F(FunctionEditorTest, DraggingAPointStaysBetweenItsNeighboursAndPinnedEndsStay)
{
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    Load(kRampData, Block(3, {{0.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.5f}}));
    Start();
    // The middle point dragged far right stops at its neighbour's x.
    DragPoint(ramp, 1, {300.0f, -20.0f});
    EXPECT_FLOAT_EQ(ramp.GetPoint(1).mX, 1.0f);
    EXPECT_NEAR(ramp.GetPoint(1).mY, 0.7f, 1e-5f);
    EXPECT_EQ(DataWrites(kRampData), 1);
    EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{mUndo.mJournal.front(), "end"}));
    // Without edge continuity the ends keep their x.
    DragPoint(ramp, 0, {50.0f, -30.0f});
    EXPECT_FLOAT_EQ(ramp.GetPoint(0).mX, 0.0f);
    EXPECT_NEAR(ramp.GetPoint(0).mY, 0.3f, 1e-5f);
    DragPoint(ramp, 2, {-50.0f, 0.0f});
    EXPECT_FLOAT_EQ(ramp.GetPoint(2).mX, 1.0f);
    // A periodic function's first point moves freely up to its neighbour.
    ParamDataFunctionEditor& periodic = Editor("Func");
    Load(kFuncData, Block(2, {{0.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}}));
    DragPoint(periodic, 0, {40.0f, 0.0f});
    EXPECT_NEAR(periodic.GetPoint(0).mX, 0.2f, 1e-5f);
}

TEST_F(FunctionEditorTest, TheEndsOfAPinnedFunctionCannotBeDeleted)
{
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    Load(kRampData, Block(3, {{0.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.5f}, {1.0f, 1.0f, 0.5f}}));
    const auto names = [](const std::vector<std::pair<int, std::string>>& items) {
        std::vector<std::string> texts;
        for (const auto& item : items)
            texts.push_back(item.second);
        return texts;
    };
    EXPECT_TRUE(ramp.Menus().PointMenuItems(0).empty());
    EXPECT_TRUE(ramp.Menus().PointMenuItems(2).empty());
    EXPECT_EQ(names(ramp.Menus().PointMenuItems(1)), std::vector<std::string>{"Delete point"});
    lib::DraggablePoint* first = ramp.GetPoint(0).mPoint.get();
    first->mouseDoubleClick(Event(*first, {10.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_EQ(ramp.GetPointCount(), 3);
    lib::DraggablePoint* middle = ramp.GetPoint(1).mPoint.get();
    middle->mouseDoubleClick(Event(*middle, {10.0f, 10.0f}, {10.0f, 10.0f}));
    EXPECT_EQ(Points(ramp), (std::vector<std::tuple<float, float>>{{0.0f, 0.0f}, {1.0f, 1.0f}}));
    // In the envelope mode the point menu offers the sustain; a free function has none.
    ParamDataFunctionEditor& periodic = Editor("Func");
    Load(kFuncData, Block(2, {{0.2f, 0.0f, 0.5f}, {0.6f, 1.0f, 0.5f}}));
    EXPECT_EQ(names(periodic.Menus().PointMenuItems(0)), std::vector<std::string>{"Delete point"});
    periodic.SetFunctionMode(1);
    EXPECT_EQ(names(periodic.Menus().PointMenuItems(0)), (std::vector<std::string>{"Delete point", "Set sustain"}));
    periodic.Menus().RunPointMenuItem(1, FunctionEditor::kPointSustain);
    EXPECT_EQ(periodic.GetSustainIndex(), 1);
    ASSERT_FALSE(Written(P(80)).empty());
    EXPECT_FLOAT_EQ(Written(P(80)).back(), 1.0f / 31.0f);
}

TEST_F(FunctionEditorTest, SelectedPointsMoveTogetherAndTheDeleteKeyRemovesThem)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Load(kFuncData, Block(4, {{0.1f, 0.1f, 0.5f}, {0.3f, 0.3f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.9f, 0.9f, 0.5f}}));
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    for (int index : {1, 2})
    {
        lib::DraggablePoint* point = editor.GetPoint(index).mPoint.get();
        const juce::Point<float> centre = point->getLocalBounds().getCentre().toFloat();
        point->mouseDown(Event(*point, centre, centre, ctrl));
        point->mouseUp(Event(*point, centre, centre, ctrl));
    }
    ASSERT_EQ(editor.GetSelectedPoints().size(), 2u);
    EXPECT_EQ(
        editor.Menus().BackgroundMenuItems(),
        (std::vector<std::pair<int, std::string>>{{FunctionEditor::kMenuDeleteSelected, "Delete selected points"}}));
    Start();
    // Dragging one selected point moves the other by the same offset: one block.
    DragPoint(editor, 2, {0.0f, -10.0f});
    EXPECT_NEAR(editor.GetPoint(2).mY, 0.6f, 1e-5f);
    EXPECT_NEAR(editor.GetPoint(1).mY, 0.4f, 1e-5f);
    EXPECT_NEAR(editor.GetPoint(0).mY, 0.1f, 1e-5f);
    EXPECT_EQ(DataWrites(kFuncData), 1);
    Start();
    EXPECT_TRUE(editor.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(Points(editor), (std::vector<std::tuple<float, float>>{{0.1f, 0.1f}, {0.9f, 0.9f}}));
    EXPECT_EQ(DataWrites(kFuncData), 1);
    EXPECT_TRUE(editor.GetSelectedPoints().empty());
    // No selection: the key is not the editor's.
    EXPECT_FALSE(editor.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(editor.Menus().BackgroundMenuItems().size(), 4u);
}

TEST_F(FunctionEditorTest, TheBackgroundMenuDuplicatesAndFlips)
{
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    Load(kRampData, Block(2, {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}));
    Start();
    ramp.Menus().RunBackgroundMenuItem(FunctionEditor::kMenuDuplicate);
    EXPECT_EQ(Points(ramp),
              (std::vector<std::tuple<float, float>>{{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 0.0f}, {1.0f, 1.0f}}));
    EXPECT_EQ(Records(Param(kRampData).mData).size(), 4u);
    EXPECT_EQ(DataWrites(kRampData), 1);
    // Beyond half the limit nothing is duplicated.
    std::vector<Record> many;
    for (int i = 0; i < 37; ++i)
        many.push_back({static_cast<float>(i) / 36.0f, 0.5f, 0.5f});
    Load(kRampData, Block(37, many));
    ramp.Menus().RunBackgroundMenuItem(FunctionEditor::kMenuDuplicate);
    EXPECT_EQ(ramp.GetPointCount(), 37);
    // A horizontal flip mirrors x and bends each segment the other way.
    ParamDataFunctionEditor& periodic = Editor("Func");
    Load(kFuncData, Block(3, {{0.1f, 0.2f, 0.8f}, {0.4f, 1.0f, 0.5f}, {0.7f, 0.0f, 0.3f}}));
    periodic.Menus().RunBackgroundMenuItem(FunctionEditor::kMenuHorizontalFlip);
    ASSERT_EQ(periodic.GetPointCount(), 3);
    EXPECT_NEAR(periodic.GetPoint(0).mX, 0.3f, 1e-5f);
    EXPECT_NEAR(periodic.GetPoint(1).mX, 0.6f, 1e-5f);
    EXPECT_NEAR(periodic.GetPoint(2).mX, 0.9f, 1e-5f);
    // New segment 0 (0.3 to 0.6) is old segment 1 (0.4 to 0.7) reversed: straight.
    EXPECT_NEAR(periodic.GetTension(0), 0.0f, 0.01f);
    // New segment 1 (0.6 to 0.9) is old segment 0 (0.1 to 0.4), tension 600 negated.
    EXPECT_NEAR(periodic.GetTension(1), -600.0f, 0.01f);
    // The wrapping segment keeps its own, negated: old -400 gives 400.
    EXPECT_NEAR(periodic.GetTension(2), 400.0f, 0.01f);
    periodic.Menus().RunBackgroundMenuItem(FunctionEditor::kMenuVerticalFlip);
    EXPECT_NEAR(periodic.GetPoint(0).mY, 1.0f, 1e-5f);
    EXPECT_NEAR(periodic.GetPoint(1).mY, 0.0f, 1e-5f);
    EXPECT_NEAR(periodic.GetPoint(2).mY, 0.8f, 1e-5f);
    // Reset: the flat default.
    periodic.Menus().RunBackgroundMenuItem(FunctionEditor::kMenuReset);
    EXPECT_EQ(Points(periodic), (std::vector<std::tuple<float, float>>{{0.5f, 0.0f}}));
}

TEST_F(FunctionEditorTest, DraggingASegmentHandleBendsItAsOneStep)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Load(kFuncData, Block(2, {{0.0f, 0.0f, 0.5f}, {0.5f, 1.0f, 0.5f}}));
    lib::BendableSegment* segment = editor.GetPoint(0).mSegment.get();
    const juce::Point<int> before = segment->getBounds().getCentre();
    EXPECT_EQ(before, juce::Point<int>(60, 60)); // halfway along the straight rise
    Start();
    const juce::Point<float> centre = segment->getLocalBounds().getCentre().toFloat();
    segment->mouseDown(Event(*segment, centre, centre));
    segment->mouseDrag(Event(*segment, centre + juce::Point<float>(0.0f, -30.0f), centre));
    segment->mouseDrag(Event(*segment, centre + juce::Point<float>(0.0f, -60.0f), centre));
    segment->mouseUp(Event(*segment, centre + juce::Point<float>(0.0f, -60.0f), centre));
    // Dragged up, the rising segment bulges upwards: its handle rises.
    EXPECT_NE(editor.GetTension(0), 0.0f);
    EXPECT_LT(segment->getBounds().getCentre().y, before.y - 5);
    EXPECT_EQ(DataWrites(kFuncData), 1);
    ASSERT_EQ(mUndo.mJournal.size(), 2u);
    const std::vector<Record> records = Records(Param(kFuncData).mData);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_FLOAT_EQ(records[0].tension, editor.GetPoint(0).mTension01);
    EXPECT_NE(records[0].tension, 0.5f);
}

TEST_F(FunctionEditorTest, ThePaintedEditorDrawsItsGridAndCurve)
{
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    Load(kRampData, Block(2, {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}));
    const juce::Image image = ramp.createComponentSnapshot(ramp.getLocalBounds(), false, 1.0f);
    // The rising diagonal in the default red at x 0.25 (y 0.25); the fill below it, none above.
    const juce::Colour onCurve = image.getPixelAt(60, 85);
    EXPECT_GT(onCurve.getRed(), 150) << onCurve.toDisplayString(true);
    EXPECT_LT(onCurve.getGreen(), 90);
    const juce::Colour below = image.getPixelAt(150, 100);
    const juce::Colour above = image.getPixelAt(150, 30);
    EXPECT_GT(below.getRed(), above.getRed() + 20);
    // 16 columns: every fourth grid line at full alpha.
    const float major = image.getPixelAt(11, 40).getBrightness();
    const float minor = image.getPixelAt(23, 40).getBrightness();
    EXPECT_GT(major, minor + 0.2f);
    EXPECT_GT(minor, 0.1f);
    if (const char* out = std::getenv("FUNCTION_EDITOR_PNG"))
    {
        juce::File file(out);
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat().writeImageToStream(
            ramp.getParentComponent()->createComponentSnapshot({0, 0, 220, 240}, true, 2.0f), stream);
    }
}
} // namespace functioneditortest

namespace functioneditortest
{
TEST_F(FunctionEditorTest, AShiftMovesByOneGridColumnAndKeepsTheSustainOnItsPoint)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Load(kFuncData, Block(3, {{0.1f, 0.2f, 0.5f}, {0.5f, 0.6f, 0.5f}, {0.95f, 0.9f, 0.5f}}));
    Set({{P(80), 2.0f / 31.0f}});
    ASSERT_EQ(editor.GetSustainIndex(), 2);
    const auto shift = [&editor](int direction) {
        ui::SignalInfo info;
        ASSERT_TRUE(editor.GetSlot("Shift", info));
        boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject)(direction);
    };
    // The grid's 15 sizes (1 to 12, 16, 24, 32): step 12 is 16 columns, a step of 1/16.
    Set({{P(81), 12.5f / 15.0f}});
    EXPECT_EQ(editor.mGridDivisions[0], 16);
    Start();
    shift(1);
    // The last point wraps to the start; the sustain follows it to index 0.
    ASSERT_EQ(editor.GetPointCount(), 3);
    EXPECT_NEAR(editor.GetPoint(0).mX, 0.0125f, 1e-5f);
    EXPECT_NEAR(editor.GetPoint(0).mY, 0.9f, 1e-5f);
    EXPECT_NEAR(editor.GetPoint(1).mX, 0.1625f, 1e-5f);
    EXPECT_NEAR(editor.GetPoint(2).mX, 0.5625f, 1e-5f);
    EXPECT_EQ(editor.GetSustainIndex(), 0);
    ASSERT_FALSE(Written(P(80)).empty());
    EXPECT_FLOAT_EQ(Written(P(80)).back(), 0.0f);
    EXPECT_EQ(DataWrites(kFuncData), 1);
    // A grid of 3 shifts by a sixth: two points wrap back, the sustain stays on its point.
    Set({{P(81), 2.5f / 15.0f}});
    shift(-1);
    EXPECT_NEAR(editor.GetPoint(0).mX, 0.5625f - 1.0f / 6.0f, 1e-5f);
    EXPECT_NEAR(editor.GetPoint(1).mX, 0.0125f - 1.0f / 6.0f + 1.0f, 1e-5f);
    EXPECT_NEAR(editor.GetPoint(2).mX, 0.1625f - 1.0f / 6.0f + 1.0f, 1e-5f);
    EXPECT_EQ(editor.GetSustainIndex(), 1);
    EXPECT_NEAR(editor.GetPoint(editor.GetSustainIndex()).mY, 0.9f, 1e-5f);
    // A grid of 1 (or 2) shifts by a quarter: the two last points wrap to the start.
    Set({{P(81), 0.0f}});
    const float before = editor.GetPoint(0).mX;
    shift(1);
    EXPECT_NEAR(editor.GetPoint(2).mX, before + 0.25f, 1e-5f);
    EXPECT_EQ(editor.GetSustainIndex(), 0);
    // Pinned ends have no period to shift round.
    ui::SignalInfo info;
    EXPECT_FALSE(Editor("Ramp").GetSlot("Shift", info));
}
} // namespace functioneditortest

namespace functioneditortest
{
TEST_F(FunctionEditorTest, ABlockFromTheHostDuringADragIsNotMovedByTheOldHandles)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Load(kFuncData, Block(2, {{0.2f, 0.5f, 0.5f}, {0.6f, 0.5f, 0.5f}}));
    lib::DraggablePoint* point = editor.GetPoint(1).mPoint.get();
    lib::BendableSegment* segment = editor.GetPoint(0).mSegment.get();
    const juce::Point<float> centre = point->getLocalBounds().getCentre().toFloat();
    point->mouseDown(Event(*point, centre, centre));
    const juce::Point<float> segmentCentre = segment->getLocalBounds().getCentre().toFloat();
    segment->mouseDown(Event(*segment, segmentCentre, segmentCentre));
    // Automation brings other points while both handles are held.
    Load(kFuncData, Block(2, {{0.1f, 0.3f, 0.5f}, {0.7f, 0.8f, 0.5f}}));
    point->mouseDrag(Event(*point, centre + juce::Point<float>(-20.0f, 20.0f), centre));
    segment->mouseDrag(Event(*segment, segmentCentre + juce::Point<float>(0.0f, -40.0f), segmentCentre));
    EXPECT_EQ(Points(editor), (std::vector<std::tuple<float, float>>{{0.1f, 0.3f}, {0.7f, 0.8f}}));
    EXPECT_FLOAT_EQ(editor.GetTension(0), 0.0f);
    point->mouseUp(Event(*point, centre, centre));
    segment->mouseUp(Event(*segment, segmentCentre, segmentCentre));
    EXPECT_EQ(Points(editor), (std::vector<std::tuple<float, float>>{{0.1f, 0.3f}, {0.7f, 0.8f}}));
}
} // namespace functioneditortest

namespace functioneditortest
{
constexpr unsigned kPlayData = widgetstest::kFirstData + 2;

/** The straight-line value of the editor's points at x (no bends). */
float ValueAt(const FunctionEditor& editor, float x)
{
    int next = 0;
    while (next < editor.GetPointCount() && editor.GetPoint(next).mX <= x)
        ++next;
    const auto& a = editor.GetPoint(std::max(0, next - 1));
    const auto& b = editor.GetPoint(std::min(editor.GetPointCount() - 1, next));
    return b.mX == a.mX ? a.mY : a.mY + (b.mY - a.mY) * (x - a.mX) / (b.mX - a.mX);
}

TEST_F(FunctionEditorTest, AControlDragSelectsThePointsAndSegmentsInsideItsBand)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Load(kFuncData, Block(3, {{0.1f, 0.2f, 0.5f}, {0.5f, 0.6f, 0.5f}, {0.9f, 0.9f, 0.5f}}));
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // Points at (30, 90), (110, 50), (190, 20); the first segment's handle halfway between the first two.
    const juce::Point<float> down{20.0f, 40.0f};
    Start();
    editor.mouseDown(Event(editor, down, down, ctrl));
    editor.mouseDrag(Event(editor, {120.7f, 100.9f}, down, ctrl));
    EXPECT_EQ(editor.GetSelectionRect(), juce::Rectangle<int>(20, 40, 100, 60));
    EXPECT_EQ(editor.GetSelectedPoints(),
              (std::vector<lib::DraggablePoint*>{editor.GetPoint(0).mPoint.get(), editor.GetPoint(1).mPoint.get()}));
    EXPECT_EQ(editor.GetSelectedSegments(), std::vector<lib::BendableSegment*>{editor.GetPoint(0).mSegment.get()});
    EXPECT_FALSE(editor.GetPoint(0).mSegment->mArrowsOnHoverOnly);
    EXPECT_TRUE(editor.GetPoint(1).mSegment->mArrowsOnHoverOnly);
    // The band neither adds points nor writes.
    EXPECT_EQ(editor.GetPointCount(), 3);
    EXPECT_EQ(DataWrites(kFuncData), 0);
    // Shrunk, it lets the second point go.
    editor.mouseDrag(Event(editor, {60.0f, 100.0f}, down, ctrl));
    EXPECT_EQ(editor.GetSelectedPoints(), std::vector<lib::DraggablePoint*>{editor.GetPoint(0).mPoint.get()});
    editor.mouseUp(Event(editor, {60.0f, 100.0f}, down, ctrl));
    EXPECT_TRUE(editor.GetSelectionRect().isEmpty());
    // A click on the background only clears the selection, points and segments.
    editor.mouseDown(Event(editor, {150.0f, 60.0f}, {150.0f, 60.0f}));
    editor.mouseDrag(Event(editor, {160.0f, 70.0f}, {150.0f, 60.0f}));
    editor.mouseUp(Event(editor, {160.0f, 70.0f}, {150.0f, 60.0f}));
    EXPECT_TRUE(editor.GetSelectedPoints().empty());
    EXPECT_TRUE(editor.GetSelectedSegments().empty());
    EXPECT_TRUE(editor.GetPoint(0).mSegment->mArrowsOnHoverOnly);
    EXPECT_EQ(editor.GetPointCount(), 3);
    EXPECT_EQ(DataWrites(kFuncData), 0);
}

TEST_F(FunctionEditorTest, SelectedSegmentsBendTogetherInOneStep)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Load(kFuncData, Block(3, {{0.1f, 0.2f, 0.5f}, {0.5f, 0.6f, 0.5f}, {0.9f, 0.9f, 0.5f}}));
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    lib::BendableSegment* first = editor.GetPoint(0).mSegment.get();
    lib::BendableSegment* second = editor.GetPoint(1).mSegment.get();
    const juce::Point<float> c = second->getLocalBounds().getCentre().toFloat();
    first->mouseDown(Event(*first, c, c, ctrl));
    first->mouseUp(Event(*first, c, c, ctrl));
    Start();
    second->mouseDown(Event(*second, c, c, ctrl));
    second->mouseDrag(Event(*second, c + juce::Point<float>(0.0f, -30.0f), c));
    second->mouseUp(Event(*second, c + juce::Point<float>(0.0f, -30.0f), c));
    // Both rising segments bent the same way by the one drag, one block written.
    EXPECT_NE(editor.GetTension(0), 0.0f);
    EXPECT_FLOAT_EQ(editor.GetTension(0), editor.GetTension(1));
    EXPECT_FLOAT_EQ(editor.GetTension(2), 0.0f);
    EXPECT_EQ(DataWrites(kFuncData), 1);
}

TEST_F(FunctionEditorTest, TheLoopableModeKeepsItsPinsOnTheLoopPoints)
{
    ParamDataFunctionEditor& editor = Editor("Play");
    Load(
        kPlayData,
        Block(5, {{0.1f, 0.2f, 0.5f}, {0.3f, 0.8f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.7f, 0.6f, 0.5f}, {0.9f, 0.1f, 0.5f}}));
    editor.SetFunctionMode(2);
    EXPECT_TRUE(editor.GetPin(0).isVisible() && editor.GetPin(1).isVisible());
    Start();
    editor.SetSustainPoint(3);
    editor.SetLoopStartPoint(1);
    // Written as index / (limit - 1), the limit being 16.
    EXPECT_FLOAT_EQ(Written(P(82)).back(), 3.0f / 15.0f);
    EXPECT_FLOAT_EQ(Written(P(83)).back(), 1.0f / 15.0f);
    // The start pin's left edge on point 1 (x 70), the end pin's right edge on point 3 (x 150).
    EXPECT_EQ(editor.GetPin(0).getX(), 70);
    EXPECT_EQ(editor.GetPin(1).getRight(), 150);
    // The loop points take the specific colour.
    const juce::Colour specific(0xFF0000FFu);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(editor.GetPoint(i).mPoint->mStyle.mColour == specific, i == 1 || i == 3) << i;
    const auto names = [&editor](int index) {
        std::vector<std::string> texts;
        for (const auto& item : editor.Menus().PointMenuItems(index))
            texts.push_back(item.second);
        return texts;
    };
    EXPECT_EQ(names(0), (std::vector<std::string>{"Delete point", "Set loop start"}));
    EXPECT_EQ(names(2), (std::vector<std::string>{"Delete point", "Set loop start", "Set loop end"}));
    EXPECT_EQ(names(4), (std::vector<std::string>{"Delete point", "Set loop end"}));
    // A loop start set beyond the loop end swaps the two.
    editor.SetLoopStartPoint(4);
    EXPECT_EQ(editor.GetLoopStartIndex(), 3);
    EXPECT_EQ(editor.GetSustainIndex(), 4);
    editor.SetLoopStartPoint(1);
    // The end pin dragged onto point 0 stops one point after the loop start.
    lib::LooperPin& end = editor.GetPin(1);
    const juce::Point<float> c = end.getLocalBounds().getCentre().toFloat();
    const juce::Point<float> to = c + juce::Point<float>(30.0f - static_cast<float>(end.getRight()), 0.0f);
    end.mouseDown(Event(end, c, c));
    end.mouseDrag(Event(end, to, c));
    end.mouseUp(Event(end, to, c));
    EXPECT_EQ(editor.GetSustainIndex(), 2);
    EXPECT_EQ(editor.GetPin(1).getRight(), 110);
    // Deleting a point before the loop moves both indices with their points.
    editor.SetSustainPoint(3);
    editor.SetLoopStartPoint(2);
    editor.DeletePoint(0);
    EXPECT_EQ(editor.GetLoopStartIndex(), 1);
    EXPECT_EQ(editor.GetSustainIndex(), 2);
    EXPECT_FLOAT_EQ(editor.GetPoint(editor.GetLoopStartIndex()).mX, 0.5f);
    EXPECT_FLOAT_EQ(editor.GetPoint(editor.GetSustainIndex()).mX, 0.7f);
    EXPECT_FLOAT_EQ(Written(P(83)).back(), 1.0f / 15.0f);
}

TEST_F(FunctionEditorTest, TheEnvelopeModesPaintTheSustainLineOrTheLoopRegion)
{
    ParamDataFunctionEditor& editor = Editor("Play");
    Load(
        kPlayData,
        Block(5, {{0.1f, 0.2f, 0.5f}, {0.3f, 0.8f, 0.5f}, {0.5f, 0.5f, 0.5f}, {0.7f, 0.6f, 0.5f}, {0.9f, 0.1f, 0.5f}}));
    const auto snapshot = [&editor] { return editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f); };
    // Mode 1: a line in the pin colour (white) on the sustain point, x 150.
    editor.SetFunctionMode(1);
    editor.SetSustainPoint(3);
    juce::Image image = snapshot();
    EXPECT_GT(image.getPixelAt(149, 100).getBrightness(), 0.9f) << image.getPixelAt(149, 100).toDisplayString(true);
    EXPECT_LT(image.getPixelAt(140, 100).getRed(), 100);
    // Mode 2: the loop region (red by default) from the loop start (x 70) to the loop end.
    editor.SetFunctionMode(2);
    editor.SetLoopStartPoint(1);
    image = snapshot();
    const juce::Colour inside = image.getPixelAt(110, 80);
    EXPECT_GT(inside.getRed(), 200) << inside.toDisplayString(true);
    EXPECT_LT(inside.getGreen(), 60);
    EXPECT_LT(image.getPixelAt(40, 80).getRed(), 100);
    EXPECT_LT(image.getPixelAt(180, 80).getRed(), 100);
}

TEST_F(FunctionEditorTest, AnEnvelopeModeWithoutItsParametersIsRefused)
{
    const struct
    {
        const char* editor;
        int mode;
        const char* text;
    } rows[] = {{"Ramp", 1, "[FunctionEditor] Must declare parameter sustain-point to use the envelope mode"},
                {"Func", 2,
                 "[FunctionEditor] Must declare parameters sustain-point and loopstart-point to use the loopable "
                 "envelope mode"}};
    for (const auto& row : rows)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(Editor(row.editor).GetSlot("SetFunctionMode", info));
        try
        {
            boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject)(row.mode);
            ADD_FAILURE() << row.editor;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find(row.text), std::string::npos) << error.what();
        }
        EXPECT_FALSE(Editor(row.editor).GetPin(0).isVisible());
    }
}

TEST_F(FunctionEditorTest, TheResetSignalAndTheColourSlots)
{
    ParamDataFunctionEditor& editor = Editor("Play");
    Load(kPlayData, Block(3, {{0.1f, 0.2f, 0.5f}, {0.5f, 0.6f, 0.5f}, {0.9f, 0.9f, 0.5f}}));
    ui::SignalInfo signal;
    ASSERT_TRUE(editor.GetSignal("FunctionReset", signal));
    int resets = 0;
    boost::any_cast<ui::SignalOf<void()>*>(signal.mObject)->connect([&resets] { ++resets; });
    const auto slot = [&editor](const char* name, const std::string& text) {
        ui::SignalInfo info;
        ASSERT_TRUE(editor.GetSlot(name, info)) << name;
        boost::any_cast<ui::SlotFunction<void(const std::string&)>>(info.mObject)(text);
    };
    // "Clear" resets without the signal; the menu's "Reset" emits it.
    ui::SignalInfo clear;
    ASSERT_TRUE(editor.GetSlot("Clear", clear));
    boost::any_cast<ui::SlotFunction<void()>>(clear.mObject)();
    EXPECT_EQ(resets, 0);
    editor.Menus().RunBackgroundMenuItem(FunctionEditor::kMenuReset);
    EXPECT_EQ(resets, 1);
    Load(kPlayData, Block(3, {{0.1f, 0.2f, 0.5f}, {0.5f, 0.6f, 0.5f}, {0.9f, 0.9f, 0.5f}}));
    editor.SetFunctionMode(1);
    editor.SetSustainPoint(1);
    slot("SetPointColor", "FF112233");
    slot("SetSpecificPointColor", "0xFF445566");
    EXPECT_EQ(editor.GetPoint(0).mPoint->mStyle.mColour, juce::Colour(0xFF112233u));
    EXPECT_EQ(editor.GetPoint(1).mPoint->mStyle.mColour, juce::Colour(0xFF445566u));
    slot("SetLoopColor", "80FF0000");
    slot("SetPinColor", "zz");
    EXPECT_EQ(editor.mLoopColour, juce::Colour(0x80FF0000u));
    EXPECT_EQ(editor.mPinColour, juce::Colour(0x00FFFFFFu));
}

TEST_F(FunctionEditorTest, TheBackgroundMenuCopiesThroughTheCopyBlockChild)
{
    ParamDataFunctionEditor& editor = Editor("Play");
    std::vector<std::pair<int, int>> copies;
    ui::SignalInfo info;
    ASSERT_TRUE(BuiltAs<lib::CopyBlockComponent>("PlayCopy").GetSignal("PerformCopyPaste", info));
    boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject)->connect([&copies](int source, int target) {
        copies.emplace_back(source, target);
    });
    // The copy block's other blocks, numbered from 6 in a "Copy to" submenu.
    std::vector<std::pair<int, std::string>> items;
    const juce::PopupMenu menu = editor.Menus().BackgroundMenu();
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().subMenu == nullptr)
            items.emplace_back(it.getItem().itemID, it.getItem().text.toStdString());
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[4], (std::pair<int, std::string>{7, "Curve 2"}));
    EXPECT_EQ(items[5], (std::pair<int, std::string>{8, "Curve 3"}));
    editor.Menus().RunBackgroundMenuItem(8);
    EXPECT_EQ(copies, (std::vector<std::pair<int, int>>{{0, 2}}));
}

TEST_F(FunctionEditorTest, TheDrawModesPaintTheirShapeIntoTheCellUnderThePointer)
{
    ParamDataFunctionEditor& editor = Editor("Func");
    Param(P(89)).mSteps = 4;
    // 16 cells of 12.5 pixels; cell 4 spans x 0.25 to 0.3125; y 35 is the value 0.75.
    const juce::Point<float> at{64.0f, 35.0f};
    const struct
    {
        float mode;
        float nearLeft, nearRight;
    } rows[] = {{1.0f, 0.75f, 0.75f}, {2.0f, 0.0f, 0.75f}, {3.0f, 0.75f, 0.0f}};
    for (const auto& row : rows)
    {
        Load(kFuncData, Block(2, {{0.0f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.5f}}));
        Set({{P(89), row.mode / 3.0f}});
        ASSERT_EQ(editor.mDrawMode, static_cast<int>(row.mode));
        Start();
        editor.mouseDown(Event(editor, at, at));
        editor.mouseUp(Event(editor, at, at));
        EXPECT_NEAR(ValueAt(editor, 0.25f + 1e-4f), row.nearLeft, 0.01f) << row.mode;
        EXPECT_NEAR(ValueAt(editor, 0.3125f - 1e-4f), row.nearRight, 0.01f) << row.mode;
        // Outside the cell the function is as it was; one block for the gesture.
        EXPECT_NEAR(ValueAt(editor, 0.2f), 0.2f, 1e-5f) << row.mode;
        EXPECT_NEAR(ValueAt(editor, 0.4f), 0.2f, 1e-5f) << row.mode;
        EXPECT_EQ(DataWrites(kFuncData), 1) << row.mode;
    }
    // The step in cell 4 is two vertical jumps.
    Load(kFuncData, Block(2, {{0.0f, 0.2f, 0.5f}, {0.5f, 0.2f, 0.5f}}));
    Set({{P(89), 1.0f / 3.0f}});
    editor.mouseDown(Event(editor, at, at));
    editor.mouseUp(Event(editor, at, at));
    EXPECT_EQ(Points(editor),
              (std::vector<std::tuple<float, float>>{
                  {0.0f, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.75f}, {0.3125f, 0.75f}, {0.3125f, 0.2f}, {0.5f, 0.2f}}));
    // One fast drag from cell 6 to cell 10 draws all five cells at the pointer's value.
    Start();
    const juce::Point<float> from{10.0f + 200.0f * 6.5f / 16.0f, 60.0f};
    const juce::Point<float> to{10.0f + 200.0f * 10.5f / 16.0f, 60.0f};
    editor.mouseDown(Event(editor, from, from));
    editor.mouseDrag(Event(editor, to, from));
    editor.mouseUp(Event(editor, to, from));
    for (int cell = 6; cell <= 10; ++cell)
        EXPECT_NEAR(ValueAt(editor, (static_cast<float>(cell) + 0.5f) / 16.0f), 0.5f, 1e-5f) << cell;
    EXPECT_NEAR(ValueAt(editor, 5.5f / 16.0f), 0.2f, 1e-5f);
    EXPECT_NEAR(ValueAt(editor, 11.5f / 16.0f), 0.2f, 1e-5f);
    EXPECT_LE(editor.GetPointCount(), 32);
    EXPECT_EQ(DataWrites(kFuncData), 1);
    // Back to point editing: a click adds one point.
    Set({{P(89), 0.0f}});
    const int count = editor.GetPointCount();
    editor.mouseDown(Event(editor, {200.0f, 30.0f}, {200.0f, 30.0f}));
    editor.mouseUp(Event(editor, {200.0f, 30.0f}, {200.0f, 30.0f}));
    EXPECT_EQ(editor.GetPointCount(), count + 1);
}

TEST_F(FunctionEditorTest, TheGridSizesComeFromTheGridParametersItemTexts)
{
    MakeBuilder();
    mBuilder->mValueNames[P(81)] = {"2", "4", "8"};
    mBuilder->mValueNames[P(82)] = {"3", "300"};
    ASSERT_TRUE(Build("function-grid.xml")) << mBuilder->GetBuildError();
    ParamDataFunctionEditor& editor = Editor("Bad");
    EXPECT_EQ(editor.mGridChoices[0], (std::vector<int>{2, 4, 8}));
    // A size beyond a byte is held at 255.
    EXPECT_EQ(editor.mGridChoices[1], (std::vector<int>{3, 255}));
    Set({{P(81), 0.5f}, {P(82), 0.9f}});
    EXPECT_EQ(editor.mGridDivisions[0], 4);
    EXPECT_EQ(editor.mGridDivisions[1], 255);
    const struct
    {
        const char* file;
        const char* text;
    } rows[] = {
        {"function-bad-grid.xml", "[FunctionEditor] The grid size 'fine' of horizontal-grid is not a whole number"},
        {"function-bad-feedback.xml", "[FunctionEditor] Unknown feedback type sparkles"},
        {"function-lone-stereo.xml", "Mandatory param feedback-next-segment-index-additional not found "}};
    for (const auto& row : rows)
    {
        MakeBuilder();
        mBuilder->mValueNames[P(81)] = {"2", "fine"};
        EXPECT_FALSE(Build(row.file)) << row.file;
        EXPECT_NE(mBuilder->GetBuildError().find(row.text), std::string::npos)
            << row.file << ": " << mBuilder->GetBuildError();
    }
}

// ---------------------------------------------------------------- OpenGL

class FunctionEditorGLTest : public FunctionEditorTest
{
protected:
    FunctionEditorGLTest() : mWindow(220, 120) {}
    void SetUp() override
    {
        FunctionEditorTest::SetUp();
        gltest::UseBundleResources();
        for (const char* name : {"Ramp", "Play"})
            Editor(name).SetRenderingContext(&mWindow.GetRecord());
    }
    std::vector<gltest::Pixel> Render(FunctionEditor& editor, const std::vector<juce::Point<int>>& points)
    {
        editor.PublishFrame();
        return gltest::DrawAndRead(
            mWindow,
            [&editor] {
                editor.RenderOpenGLWithinParentContext();
                lib::OpenGLGraphicalUtility::CheckGLError(__FILE__, __LINE__);
            },
            points);
    }
    gltest::GLWindow mWindow;
};

TEST_F(FunctionEditorGLTest, TheCurveIsCachedWithTwoVerticesPerStraightSegmentAndOnePerColumnWhenBent)
{
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    Load(kRampData, Block(2, {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}));
    ramp.PublishFrame();
    EXPECT_FALSE(ramp.IsDirty());
    const auto frame = [&ramp]() -> const FunctionEditor::Frame& { return ramp.LatestFrame(); };
    // The first point, then the straight segment's two ends (y up from the bottom).
    ASSERT_EQ(frame().mVertexCount, 3);
    EXPECT_EQ(frame().mVertices[0], juce::Point<float>(10.0f, 10.0f));
    EXPECT_EQ(frame().mVertices[2], juce::Point<float>(210.0f, 110.0f));
    // 64 zero pairs behind them.
    ASSERT_EQ(frame().mVertices.size(), 3u + 64u);
    for (std::size_t i = 3; i < frame().mVertices.size(); ++i)
        EXPECT_EQ(frame().mVertices[i], juce::Point<float>()) << i;
    // Bent: one vertex per pixel column of its 200.
    Load(kRampData, Block(2, {{0.0f, 0.0f, 0.9f}, {1.0f, 1.0f, 0.5f}}));
    EXPECT_TRUE(ramp.IsDirty());
    ramp.PublishFrame();
    EXPECT_GE(frame().mVertexCount, 201);
    EXPECT_LE(frame().mVertexCount, 203);
    // Nothing changed: the next frame is the same curve without a rebuild.
    const int count = frame().mVertexCount;
    ramp.PublishFrame();
    EXPECT_FALSE(ramp.IsDirty());
    EXPECT_EQ(frame().mVertexCount, count);
}

TEST_F(FunctionEditorGLTest, TheShaderDrawsTheCurveWithItsFillAndNothingAbove)
{
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    EXPECT_TRUE(ramp.RendersWithOpenGL());
    Load(kRampData, Block(2, {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}));
    // The rising diagonal: at x 60 it is 35 pixels up; at x 150, 80 up.
    const auto pixels = Render(ramp, {{60, 35}, {150, 100}, {150, 40}});
    EXPECT_GT(pixels[0].r, 150) << pixels[0].r << "," << pixels[0].g;
    EXPECT_LT(pixels[0].g, 90);
    EXPECT_LT(pixels[1].r, 10) << pixels[1].r;
    EXPECT_GT(pixels[2].r, pixels[1].r + 10) << pixels[2].r;
    EXPECT_LT(pixels[2].r, pixels[0].r);
}

TEST_F(FunctionEditorGLTest, EachPlayheadIsADotInTheCurveColourOnItsSegment)
{
    ParamDataFunctionEditor& play = Editor("Play");
    Load(kPlayData, Block(2, {{0.0f, 0.2f, 0.5f}, {0.5f, 0.8f, 0.5f}}));
    for (const unsigned id : {P(85), P(87)})
        Param(id).mSteps = 9;
    // Channel 0 halfway along segment 1 (x 60, 60 up), channel 1 halfway along segment 2 (x 160).
    const std::vector<juce::Point<int>> inside{{60, 55}, {160, 55}};
    auto pixels = Render(play, inside);
    const int unlit = pixels[0].g;
    Set({{P(84), 0.5f}, {P(85), 1.0f / 8.0f}, {P(86), 0.5f}, {P(87), 2.0f / 8.0f}});
    juce::Rectangle<float> square;
    ASSERT_TRUE(play.ComputeFeedbackMarker(0, square));
    EXPECT_NEAR(square.getCentreX(), 60.0f, 0.01f);
    EXPECT_NEAR(square.getCentreY(), 60.0f, 0.01f);
    ASSERT_TRUE(play.ComputeFeedbackMarker(1, square));
    EXPECT_NEAR(square.getCentreX(), 160.0f, 0.01f);
    pixels = Render(play, inside);
    for (const auto& pixel : pixels)
    {
        EXPECT_GT(pixel.g, 200) << pixel.r << "," << pixel.g << "," << pixel.b;
        EXPECT_LT(pixel.r + pixel.b, 60);
    }
    EXPECT_LT(unlit, 170);
    // A segment past the last point shows no playhead.
    Set({{P(85), 3.0f / 8.0f}});
    EXPECT_FALSE(play.ComputeFeedbackMarker(0, square));
    EXPECT_LT(Render(play, inside)[0].g, 170);
}

TEST_F(FunctionEditorGLTest, TheRubberBandIsDrawnOverTheCurveWhileItIsDragged)
{
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    Load(kRampData, Block(2, {{0.0f, 0.0f, 0.5f}, {1.0f, 1.0f, 0.5f}}));
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    // A band from (120, 10) to (200, 50): 70 to 110 up from the bottom, above the curve.
    ramp.mouseDown(Event(ramp, {120.0f, 10.0f}, {120.0f, 10.0f}, ctrl));
    ramp.mouseDrag(Event(ramp, {200.0f, 50.0f}, {120.0f, 10.0f}, ctrl));
    const auto pixels = Render(ramp, {{150, 100}, {110, 100}});
    EXPECT_GT(pixels[0].r, 100);
    EXPECT_GT(pixels[0].g, 100);
    EXPECT_LT(pixels[1].g, 10);
    ramp.mouseUp(Event(ramp, {200.0f, 50.0f}, {120.0f, 10.0f}, ctrl));
    EXPECT_LT(Render(ramp, {{150, 100}})[0].g, 10);
}

TEST_F(FunctionEditorGLTest, PointsEditedWhileFramesRenderReachTheNextFrame)
{
    ParamDataFunctionEditor& ramp = Editor("Ramp");
    Load(kRampData, Block(3, {{0.0f, 0.0f, 0.5f}, {0.5f, 0.5f, 0.3f}, {1.0f, 1.0f, 0.5f}}));
    ramp.PublishFrame();
    // The edits run from the message loop while the render thread draws.
    float y = 0.0f;
    for (int frame = 0; frame < 30; ++frame)
    {
        for (int edit = 0; edit < 3; ++edit)
            juce::MessageManager::callAsync([&ramp, &y] {
                y = y >= 1.0f ? 0.0f : y + 0.05f;
                ramp.MovePoint(1, ramp.ScreenOf(0.5f, y), true);
                ramp.PublishFrame();
            });
        EXPECT_TRUE(mWindow.Run([&ramp] { ramp.RenderOpenGLWithinParentContext(); })) << frame;
    }
    // Settled: the middle point at the top draws the curve there (x 110, 110 up).
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    ramp.MovePoint(1, ramp.ScreenOf(0.5f, 1.0f), true);
    const auto pixels = Render(ramp, {{110, 110}, {110, 60}});
    EXPECT_GT(pixels[0].r, 150);
    EXPECT_LT(pixels[1].r, pixels[0].r);
}
} // namespace functioneditortest

namespace functioneditortest
{
/** A samples manager that only names its folder. */
class SamplesRoot : public lib::ISamplesManager
{
public:
    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    std::vector<std::string> GetFileExtensions() const override { return {}; }
    std::string GetSamplesFolder() const override { return mFolder; }
    std::int32_t SetSamplePath(const std::string&, std::int32_t, bool) override { return 0; }
    std::string mFolder;
};

constexpr unsigned kPresetPathData = widgetstest::kFirstData + 4;

/** Function editors with a mini file browser child and a current preset
    path, written for a scratch folder: "Saved" keeps its presets below the
    resources folder, "Sampled" below the samples folder. */
class FunctionEditorFilesTest : public FunctionEditorTest
{
protected:
    void SetUp() override
    {
        const std::string scratch = testsupport::FreshScratchFolder("function-editor-files");
        mFolder = scratch + "/curves";
        std::filesystem::create_directories(mFolder);
        mSamples.mFolder = scratch + "/samples";
        mBuilder->GetShared().mSamplesManager = &mSamples;
        const std::string file = scratch + "/editors.xml";
        std::ofstream(file) << R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <components w="400" h="400">
    <paramdata-functioneditor title="Saved" x="0" y="0" w="220" h="120" point-size="20" preset-folder="Curves/User">
      <multiple_params param="Data3" title="function-data"/>
      <multiple_params param="Data4" title="current-preset-path"/>
      <mini_file_browser title="SavedFiles" x="200" y="0" w="10" h="10" extension=".xml">
        <folder path=")" + mFolder +
                                   R"(" is-sample-path="1"/>
      </mini_file_browser>
    </paramdata-functioneditor>
    <paramdata-functioneditor title="Sampled" x="0" y="120" w="220" h="120" point-size="20" is-sample-path="1"
                              preset-folder="Shapes">
      <multiple_params param="Data5" title="function-data"/>
    </paramdata-functioneditor>
    <text-input-popup title="TextInputPopup" x="0" y="240" w="300" h="150">
      <label title="TextInputPopup Title" w="260" h="30"/>
      <label title="TextInputPopup Title Icon" x="270" w="30" h="30"/>
      <label title="TextInputPopup Message" y="30" w="300" h="30"/>
      <textbox title="TextInputPopup Text Entry" y="70" w="300" h="30"/>
      <button title="TextInputPopup Buttons 1" y="110" w="100" h="30"/>
      <button title="TextInputPopup Buttons 2" x="110" y="110" w="100" h="30"/>
    </text-input-popup>
  </components>
</rootnode>
)";
        ASSERT_TRUE(mBuilder->BuildUI(file, "", "", true, nullptr)) << mBuilder->GetBuildError();
    }
    /** The menu's own items (not those of its submenus), by text. */
    static std::vector<std::string> Texts(const juce::PopupMenu& menu)
    {
        std::vector<std::string> texts;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            texts.push_back(it.getItem().text.toStdString());
        return texts;
    }
    std::string PathWritten()
    {
        const std::string& bytes = Param(kPresetPathData).mData;
        return bytes.substr(0, bytes.find('\0'));
    }

    SamplesRoot mSamples;
    std::string mFolder;
};

TEST_F(FunctionEditorFilesTest, TheBackgroundMenuLendsTheFileBrowsersSaveAsForCurveFiles)
{
    ParamDataFunctionEditor& editor = Editor("Saved");
    std::vector<std::string> saved;
    ui::SignalInfo info;
    ASSERT_TRUE(BuiltAs<lib::MiniFileBrowser>("SavedFiles").GetSignal("SaveFile", info));
    boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([&saved](const std::string& path) {
        saved.push_back(path);
    });
    const juce::PopupMenu menu = editor.Menus().BackgroundMenu();
    ASSERT_EQ(Texts(menu),
              (std::vector<std::string>{"Reset", "Duplicate", "Horizontal Flip", "Vertical Flip", "Save as..."}));
    // The item carries the browser's own action: the name popup, then a file of the browser's folder.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        if (it.getItem().text == "Save as...")
        {
            // Not an id the editor's own handler runs: the action is the item's.
            EXPECT_LT(it.getItem().itemID, 1);
            ASSERT_TRUE(it.getItem().action);
            it.getItem().action();
        }
    auto& popup = BuiltAs<lib::TextInputPopup>("TextInputPopup");
    EXPECT_TRUE(popup.isVisible());
    auto& entry = BuiltAs<lib::TextBox>("TextInputPopup Text Entry");
    entry.SetTextBoxText("Soft Rise");
    popup.OnReturnKeyPressed(&entry);
    EXPECT_EQ(saved, std::vector<std::string>{mFolder + "/Soft Rise.xml"});
    EXPECT_FALSE(popup.isVisible());
    // An editor without a browser has no such item; a selection leaves only its deletion.
    EXPECT_EQ(Texts(Editor("Sampled").Menus().BackgroundMenu()),
              (std::vector<std::string>{"Reset", "Duplicate", "Horizontal Flip", "Vertical Flip"}));
    Load(widgetstest::kFirstData + 3, Block(3, {{0.0f, 0.2f, 0.5f}, {0.5f, 0.6f, 0.5f}, {0.9f, 0.9f, 0.5f}}));
    lib::DraggablePoint* point = editor.GetPoint(1).mPoint.get();
    const juce::Point<float> centre = point->getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys ctrl(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    point->mouseDown(Event(*point, centre, centre, ctrl));
    point->mouseUp(Event(*point, centre, centre, ctrl));
    ASSERT_EQ(editor.GetSelectedPoints().size(), 1u);
    EXPECT_EQ(Texts(editor.Menus().BackgroundMenu()), std::vector<std::string>{"Delete selected points"});
}

TEST_F(FunctionEditorFilesTest, TheCurrentPresetPathIsTheRootFolderJoinedWithTheText)
{
    ParamDataFunctionEditor& saved = Editor("Saved");
    const std::string resources = std::filesystem::path(guitest::DataFolder()).lexically_normal().string();
    EXPECT_EQ(saved.GetPresetRootFolder(), guitest::DataFolder());
    EXPECT_EQ(saved.GetPresetFolder(), resources + "Curves/User");
    EXPECT_EQ(Editor("Sampled").GetPresetRootFolder(), mSamples.mFolder);
    EXPECT_EQ(Editor("Sampled").GetPresetFolder(), mSamples.mFolder + "/Shapes");
    // The path parameter is a text block of 256 bytes.
    Param(kPresetPathData).mData.assign(256, '\0');
    ui::SignalInfo info;
    ASSERT_TRUE(saved.GetSlot("SetCurrentPresetRelativeToPresetRootFolder", info));
    const auto slot = boost::any_cast<ui::SlotFunction<void(const std::string&)>>(info.mObject);
    slot("Curves/User/Soft Rise.xml");
    EXPECT_EQ(PathWritten(), resources + "Curves/User/Soft Rise.xml");
    EXPECT_EQ(Param(kPresetPathData).mData.size(), 256u);
    // Texts that would leave the root folder, or a path the block cannot hold, write nothing.
    for (const std::string& text : {std::string("../outside.xml"), std::string("Curves/../../outside.xml"),
                                    std::string("/etc/outside.xml"), std::string(300, 'a')})
    {
        mCalls.clear();
        slot(text);
        EXPECT_EQ(DataWrites(kPresetPathData), 0) << text;
        EXPECT_EQ(PathWritten(), resources + "Curves/User/Soft Rise.xml") << text;
    }
    EXPECT_EQ(mLog.LinesWith("preset path outside the root folder refused").size(), 3u);
    EXPECT_EQ(mLog.LinesWith("preset path longer than its parameter refused").size(), 1u);
    // Without the parameter the slot writes nowhere.
    EXPECT_FALSE(Editor("Sampled").SetCurrentPresetPath("Shapes/a.xml"));
}
} // namespace functioneditortest
