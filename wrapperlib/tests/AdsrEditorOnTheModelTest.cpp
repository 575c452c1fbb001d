// Synth 1's amp envelope editor, as the product's GUI declares it, over the
// product's own parameters and the controller's edit history: a drag of the
// sustain corner edits the decay and the sustain, each write a whole host
// edit, the whole drag one step of the history, and one undo brings both
// values back (the editor follows them); a bend of the decay is one step too.

#include "EditorOnTheModelSupport.h"

#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/functions/ADSREnvelope.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace Quilvane::WrapperLib;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;

namespace
{
const std::string kTitle = "Parts Synth 1 Engine Page Envelope Editor";

class AdsrEditorOnTheModel : public controllertest::EditorOnTheModel
{
public:
    static void SetUpTestSuite() { controllertest::InstallProductContents("adsr-editor-contents", ""); }

protected:
    void SetUp() override
    {
        Open(
            "ADSR Host", controllertest::ProductElement("adsrenvelope", kTitle),
            [this](const rapidxml::xml_node<>* node) {
                return lib::ADSREnvelope::Create(node, kTitle, mController->Face().GetPresetManager(),
                                                 mBuilder->GetShared());
            },
            200, 224);
    }

    lib::ADSREnvelope& Editor() { return dynamic_cast<lib::ADSREnvelope&>(*mEditor); }
    float Value(const std::string& name)
    {
        return static_cast<float>(mController->Edit().getParamNormalized(Id("Synth1_VCAEnv_" + name)));
    }
};
} // namespace

TEST_F(AdsrEditorOnTheModel, DraggingTheSustainCornerIsOneUndoStepThatRestoresTheDecayAndTheSustain)
{
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    float decay = 0.0f, sustain = 0.0f;
    std::size_t steps = 0;
    juce::Point<int> corner;
    CallOnMessageThread([&] {
        decay = Value("Decay");
        sustain = Value("ADSR_Sustain");
        steps = undo.GetTransactionCount();
        corner = Editor().PointCentre(3);
        mHandler.mCalls.clear();
        // Down to the bottom edge and to the right: a longer decay, a lower sustain.
        Drag(*Editor().GetPoint(3), {20.0f, 300.0f});
    });
    Settle(undo);
    CallOnMessageThread([&] {
        EXPECT_GT(Value("Decay"), decay);
        EXPECT_FLOAT_EQ(Value("ADSR_Sustain"), 0.0f);
        EXPECT_GT(Editor().PointCentre(3).x, corner.x);
        EXPECT_GT(Editor().PointCentre(3).y, corner.y);
        EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
        EXPECT_FALSE(undo.IsTransactionOpen());
        controllertest::ExpectWholeEdits(mHandler);
        // The drag edited its two parameters and no other.
        EXPECT_EQ(Performed(),
                  (std::set<Steinberg::Vst::ParamID>{Id("Synth1_VCAEnv_Decay"), Id("Synth1_VCAEnv_ADSR_Sustain")}));
        ASSERT_TRUE(undo.Undo());
    });
    Settle(undo);
    CallOnMessageThread([&] {
        EXPECT_FLOAT_EQ(Value("Decay"), decay);
        EXPECT_FLOAT_EQ(Value("ADSR_Sustain"), sustain);
        EXPECT_EQ(Editor().PointCentre(3), corner);
        ASSERT_TRUE(undo.Redo());
    });
    Settle(undo);
    CallOnMessageThread([&] { EXPECT_FLOAT_EQ(Value("ADSR_Sustain"), 0.0f); });
}

TEST_F(AdsrEditorOnTheModel, BendingTheDecayIsOneUndoStepOfItsCurve)
{
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    float curve = 0.0f;
    std::size_t steps = 0;
    CallOnMessageThread([&] {
        curve = Value("ADSR_DecayCurve");
        steps = undo.GetTransactionCount();
        mHandler.mCalls.clear();
        lib::BendableSegment* decay = Editor().GetSegment(1);
        ASSERT_NE(decay, nullptr);
        ASSERT_TRUE(decay->isVisible());
        Drag(*decay, {0.0f, -40.0f});
    });
    Settle(undo);
    CallOnMessageThread([&] {
        EXPECT_NE(Value("ADSR_DecayCurve"), curve);
        EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
        controllertest::ExpectWholeEdits(mHandler);
        EXPECT_EQ(Performed(), std::set<Steinberg::Vst::ParamID>{Id("Synth1_VCAEnv_ADSR_DecayCurve")});
        ASSERT_TRUE(undo.Undo());
    });
    Settle(undo);
    CallOnMessageThread([&] { EXPECT_FLOAT_EQ(Value("ADSR_DecayCurve"), curve); });
}
