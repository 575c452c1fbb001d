// The vocal filter pad bound to the controller's own parameter model: a drag
// edits both of its parameters, each write a whole host edit (the model keeps
// one edit gesture open at a time), the whole drag one step of the edit
// history, and one undo restores both parameters.

#include "ControllerModelSupport.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/curves/VocalFilterComponentXY.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using controllertest::RecordingHandler;
namespace lib = Quilvane::JuceQuilvaneLib;

namespace
{
using controllertest::kProduct;

class PadsOnTheModel : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "pads-on-the-model",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Vowel\" defaultvalnorm=\"0.5\"/>\n<param name=\"Shift\" defaultvalnorm=\"0.5\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Pads Host");
        mController->Edit().setComponentHandler(&mHandler);
        CallOnMessageThread([&] {
            auto* builder = mController->CreateUIBuilder();
            ASSERT_NE(builder, nullptr);
            mPad = std::make_unique<lib::VocalFilterComponentXY>(
                "Vowel Pad", std::vector<unsigned>{Id("Vowel"), Id("Shift")}, builder);
            mPad->SetPresetManager(mController->Face().GetPresetManager());
            mPad->setBounds(0, 0, 100, 100);
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mPad.reset();
            mController->ReleaseUIBuilder();
        });
        mController->Edit().setComponentHandler(nullptr);
        mController.reset();
    }

    static std::uint32_t Id(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    }
    float Value(std::uint32_t id) const { return static_cast<float>(mController->Edit().getParamNormalized(id)); }
    juce::MouseEvent Event(juce::Point<float> at, juce::Point<float> down)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, mPad.get(),
                                mPad.get(), juce::Time(mTime), down, juce::Time(mTime), 1, at != down);
    }

    std::unique_ptr<controllertest::ModelController> mController;
    RecordingHandler mHandler;
    std::unique_ptr<lib::VocalFilterComponentXY> mPad;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};
} // namespace

TEST_F(PadsOnTheModel, AVocalPadDragIsOneUndoStepAndUndoRestoresBothParameters)
{
    const std::uint32_t vowel = Id("Vowel");
    const std::uint32_t shift = Id("Shift");
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    // Slowly, from the centre to the lower right edge of the disk: longer
    // than the history's grouping of nearby changes.
    CallOnMessageThread([&] {
        const juce::Point<float> from(50.0f, 50.0f);
        mPad->mouseDown(Event(from, from));
        for (int step = 1; step <= 5; ++step)
        {
            const float d = 10.0f * static_cast<float>(step);
            mPad->mouseDrag(Event({50.0f + d, 50.0f + d}, from));
            juce::MessageManager::getInstance()->runDispatchLoopUntil(60);
        }
        mPad->mouseUp(Event({100.0f, 100.0f}, from));
    });
    EXPECT_NEAR(Value(vowel), 0.854, 1e-3);
    EXPECT_NEAR(Value(shift), 0.146, 1e-3);
    ASSERT_EQ(undo.GetTransactionCount(), steps + 1);
    EXPECT_EQ(undo.GetTransactionName(static_cast<std::int32_t>(steps + 1)), "Vowel / Shift");
    EXPECT_FALSE(undo.IsTransactionOpen());

    // The host saw whole edits: each begin of a parameter closed by its end
    // before the next opens.
    controllertest::ExpectWholeEdits(mHandler);

    CallOnMessageThread([&] { ASSERT_TRUE(undo.Undo()); });
    EXPECT_TRUE(controllertest::WaitFor([&] { return !undo.IsBusy(); }));
    EXPECT_FLOAT_EQ(Value(vowel), 0.5f);
    EXPECT_FLOAT_EQ(Value(shift), 0.5f);
    CallOnMessageThread([&] { ASSERT_TRUE(undo.Redo()); });
    EXPECT_TRUE(controllertest::WaitFor([&] { return !undo.IsBusy(); }));
    EXPECT_NEAR(Value(vowel), 0.854, 1e-3);
    EXPECT_NEAR(Value(shift), 0.146, 1e-3);
}
