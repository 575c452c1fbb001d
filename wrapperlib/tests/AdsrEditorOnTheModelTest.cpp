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

/** The product GUI's element with that title, as its file holds it. */
std::string ProductElement(const std::string& tag, const std::string& title)
{
    const std::string gui =
        testsupport::ReadFileBytes(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/gui_xml/Orvella_main.xml");
    const std::size_t begin = gui.find("<" + tag + " title=\"" + title + "\"");
    EXPECT_NE(begin, std::string::npos) << title;
    const std::string close = "</" + tag + ">";
    const std::size_t end = gui.find(close, begin);
    EXPECT_NE(end, std::string::npos) << title;
    return gui.substr(begin, end + close.size() - begin);
}

class AdsrEditorOnTheModel : public controllertest::EditorOnTheModel
{
public:
    static void SetUpTestSuite() { controllertest::InstallProductContents("adsr-editor-contents", ""); }

protected:
    void SetUp() override
    {
        Open(
            "ADSR Host", ProductElement("adsrenvelope", kTitle),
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
    /** A press on the handle's centre, a drag by `by` in a few steps, a release. */
    void Drag(juce::Component& handle, juce::Point<float> by)
    {
        const juce::Point<float> from = handle.getLocalBounds().getCentre().toFloat();
        const auto event = [&](juce::Point<float> at) {
            mTime += 20;
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                    juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &handle,
                                    &handle, juce::Time(mTime), from, juce::Time(mTime), 1, at != from);
        };
        handle.mouseDown(event(from));
        for (int step = 1; step <= 4; ++step)
        {
            handle.mouseDrag(event(from + by * (static_cast<float>(step) / 4.0f)));
            // Longer than the history's grouping of nearby changes.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(60);
        }
        handle.mouseUp(event(from + by));
    }
    void Settle(UndoSystem& undo)
    {
        EXPECT_TRUE(controllertest::WaitFor([&] { return !undo.IsBusy(); }));
        CallOnMessageThread([] {});
    }

    juce::int64 mTime = juce::Time::currentTimeMillis();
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
