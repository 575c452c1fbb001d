// The function editor that keeps its points in one data parameter, over the
// product's parameters with one data parameter more (the product keeps no
// function in a block) and the controller's edit history: a point drag
// commits the block once and is one undo step that brings the block and the
// points back; a deleted point before the sustain also moves the sustain, a
// host parameter, in one whole host edit, and one undo restores both.

#include "EditorOnTheModelSupport.h"

#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/functions/ParamDataFunctionEditor.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace Quilvane::WrapperLib;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;

namespace
{
const std::string kBlock = "TestFunction_Points";
const std::string kSustain = "Function1_MultiPointEnvelope_SustainPoint";

std::string EditorXml()
{
    return R"(<paramdata-functioneditor title="Model Function" points-limit="64" point-size="20"
        segment-handle-size="10"><multiple_params param=")" +
           kBlock + R"(" title="function-data"/><multiple_params param=")" + kSustain +
           R"(" title="sustain-point"/></paramdata-functioneditor>)";
}

using Points = std::vector<std::tuple<float, float>>;

class FunctionEditorOnTheModel : public controllertest::EditorOnTheModel
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProductContents("function-editor-contents",
                                               "<param name=\"" + kBlock +
                                                   "\" display_name=\"Test Function Points\" datasize=\"868\" "
                                                   "savedinstate=\"1\" savedinpreset=\"1\"/>\n");
    }

protected:
    void SetUp() override
    {
        Open(
            "Function Host", EditorXml(),
            [this](const rapidxml::xml_node<>* node) {
                return lib::ParamDataFunctionEditor::Create(
                    node, "Model Function", mController->Face().GetPresetManager(), mBuilder->GetShared());
            },
            220, 120);
        Settle();
    }

    lib::ParamDataFunctionEditor& Editor() { return dynamic_cast<lib::ParamDataFunctionEditor&>(*mEditor); }
    UndoSystem& Undo() { return *mController->Face().GetUndoSystem(); }
    std::vector<std::uint8_t> Block() { return mBuilder->CreateParameterController(Id(kBlock), 0, nullptr)->GetData(); }
    float Sustain() { return static_cast<float>(mController->Edit().getParamNormalized(Id(kSustain))); }
    Points EditorPoints()
    {
        Points points;
        for (int i = 0; i < Editor().GetPointCount(); ++i)
            points.emplace_back(Editor().GetPoint(i).mX, Editor().GetPoint(i).mY);
        return points;
    }
    /** The history's moves done, and longer than its grouping of nearby changes. */
    void Settle()
    {
        EXPECT_TRUE(controllertest::WaitFor([&] { return !Undo().IsBusy(); }));
        CallOnMessageThread([] {});
        std::this_thread::sleep_for(std::chrono::nanoseconds(UndoSystem::kGroupingNs + 30000000));
        CallOnMessageThread([] {});
    }
    juce::MouseEvent Event(juce::Component& on, juce::Point<float> at, juce::Point<float> down)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &on, &on,
                                juce::Time(mTime), down, juce::Time(mTime), 1, at != down);
    }

    juce::int64 mTime = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F(FunctionEditorOnTheModel, APointDragCommitsTheBlockOnceAndUndoingItBringsThePointsBack)
{
    std::vector<std::uint8_t> before;
    Points pointsBefore;
    std::size_t steps = 0;
    std::unique_ptr<ui::IParameterController> watcher;
    int changes = 0;
    CallOnMessageThread([&] {
        before = Block();
        pointsBefore = EditorPoints();
        ASSERT_FALSE(pointsBefore.empty());
        steps = Undo().GetTransactionCount();
        mHandler.mCalls.clear();
        // Another view of the block, told of each change of it.
        watcher = mBuilder->CreateParameterController(Id(kBlock), 0, nullptr);
        watcher->SetChangeCallback([&changes] { ++changes; });
        // The first point, up in a few moves: each move changes the points.
        lib::DraggablePoint* point = Editor().GetPoint(0).mPoint.get();
        const juce::Point<float> centre = point->getLocalBounds().getCentre().toFloat();
        point->mouseDown(Event(*point, centre, centre));
        for (int step = 1; step <= 4; ++step)
        {
            point->mouseDrag(
                Event(*point, centre - juce::Point<float>(0.0f, 10.0f * static_cast<float>(step)), centre));
            juce::MessageManager::getInstance()->runDispatchLoopUntil(60);
        }
        point->mouseUp(Event(*point, centre - juce::Point<float>(0.0f, 40.0f), centre));
    });
    Settle();
    std::vector<std::uint8_t> after;
    Points pointsAfter;
    CallOnMessageThread([&] {
        after = Block();
        pointsAfter = EditorPoints();
        EXPECT_NE(after, before);
        EXPECT_NE(pointsAfter, pointsBefore);
        EXPECT_EQ(Undo().GetTransactionCount(), steps + 1);
        EXPECT_FALSE(Undo().IsTransactionOpen());
        // The block written once, at the release.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(Undo().GetTransaction(Undo().GetCurrentTransactionNumber()).mChanges.size(), 1u);
        // The block is no host parameter: the host hears of no edit.
        EXPECT_TRUE(mHandler.mCalls.empty()) << mHandler.mCalls.size();
        ASSERT_TRUE(Undo().Undo());
    });
    Settle();
    CallOnMessageThread([&] {
        EXPECT_EQ(Block(), before);
        EXPECT_EQ(EditorPoints(), pointsBefore);
        ASSERT_TRUE(Undo().Redo());
    });
    Settle();
    CallOnMessageThread([&] {
        EXPECT_EQ(Block(), after);
        EXPECT_EQ(EditorPoints(), pointsAfter);
        watcher.reset();
    });
}

TEST_F(FunctionEditorOnTheModel, DeletingAPointBeforeTheSustainIsOneStepOfTheBlockAndTheSustain)
{
    // Four points (the default one duplicated twice), the sustain on the last.
    for (int copy = 0; copy < 2; ++copy)
    {
        CallOnMessageThread([&] { Editor().Menus().RunBackgroundMenuItem(lib::FunctionEditor::kMenuDuplicate); });
        Settle();
    }
    int last = 0;
    CallOnMessageThread([&] {
        last = Editor().GetPointCount() - 1;
        ASSERT_GE(last, 3);
        Editor().Menus().RunPointMenuItem(last, lib::FunctionEditor::kPointSustain);
        EXPECT_EQ(Editor().GetSustainIndex(), last);
    });
    Settle();
    std::vector<std::uint8_t> before;
    Points pointsBefore;
    float sustainBefore = 0.0f;
    std::size_t steps = 0;
    CallOnMessageThread([&] {
        before = Block();
        pointsBefore = EditorPoints();
        sustainBefore = Sustain();
        EXPECT_GT(sustainBefore, 0.0f);
        steps = Undo().GetTransactionCount();
        mHandler.mCalls.clear();
        Editor().Menus().RunPointMenuItem(1, lib::FunctionEditor::kPointDelete);
    });
    Settle();
    CallOnMessageThread([&] {
        EXPECT_EQ(Editor().GetPointCount(), last);
        EXPECT_EQ(Editor().GetSustainIndex(), last - 1);
        EXPECT_LT(Sustain(), sustainBefore);
        EXPECT_NE(Block(), before);
        EXPECT_EQ(Undo().GetTransactionCount(), steps + 1);
        // The block and the sustain, each written once.
        EXPECT_EQ(Undo().GetTransaction(Undo().GetCurrentTransactionNumber()).mChanges.size(), 2u);
        controllertest::ExpectWholeEdits(mHandler);
        EXPECT_EQ(Performed(), std::set<Steinberg::Vst::ParamID>{Id(kSustain)});
        ASSERT_TRUE(Undo().Undo());
    });
    Settle();
    CallOnMessageThread([&] {
        EXPECT_EQ(Block(), before);
        EXPECT_EQ(EditorPoints(), pointsBefore);
        EXPECT_FLOAT_EQ(Sustain(), sustainBefore);
        EXPECT_EQ(Editor().GetSustainIndex(), last);
    });
}
