// The GUI's parameter controllers over the controller's parameter model: a
// widget's edit is one host edit, the host's changes reach the widget's
// callback on the message thread (coalesced when they come from other
// threads), discrete parameters give their index and value names, and the
// plug-in's builder resolves the GUI's parameter names.

#include "ControllerModelSupport.h"

#include "DeclarativeUI/IViewControlled.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/ControllerHostParams.h"
#include "Params/ParamValue.h"
#include "Preset/PresetManager.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarGuiParamController.h"
#include "VST3/DadarUIBuilder.h"
#include "VST3/HardwareServices.h"
#include "VST3/IControllerFace.h"
#include "widgets/text/Combobox.h"
#include "widgets/text/TextBoxControlled.h"

#include "CException.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <random>
#include <thread>
#include <vector>

using namespace Quilvane::WrapperLib;
using controllertest::RecordingHandler;
using controllertest::WaitFor;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace
{
using controllertest::kProduct;

/** A widget's binding that counts its updates and where they ran. */
class CountingView : public ui::IViewControlled
{
public:
    using IViewControlled::IViewControlled;
    void UpdateViewFromModel(int index) override
    {
        if (!juce::MessageManager::existsAndIsCurrentThread())
            ++mOffMessageThread;
        ++mUpdates;
        mLastIndex = index;
    }
    std::atomic<int> mUpdates{0};
    std::atomic<int> mOffMessageThread{0};
    int mLastIndex = -1;
};

class DadarGuiParams : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "dadar-gui-params",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Gain\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"Mode\"><item text=\"Saw\"/><item text=\"Square\"/><item text=\"Noise\"/></param>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.75\" mapping=\"linear\" mapping-min=\"-24\" "
            "mapping-max=\"24\" mapping-precision=\"1\" unit=\"dB\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"Level\" defaultvalnorm=\"0.5\" transmittedtoprocessor=\"0\"/>\n"
            "<param name=\"SamplePath\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Gui Params Host");
        mController->Edit().setComponentHandler(&mHandler);
        Quilvane::WrapperLib::CallOnMessageThread([&] { mController->CreateUIBuilder(); });
        mBuilder = mController->UIBuilder();
        ASSERT_NE(mBuilder, nullptr);
    }
    void TearDown() override
    {
        // Controllers and builder go on the message thread, which owns what they touch.
        Quilvane::WrapperLib::CallOnMessageThread([&] { mController->ReleaseUIBuilder(); });
        mController->Edit().setComponentHandler(nullptr);
        mController.reset();
    }

    static std::uint32_t Id(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    }

    /** A controller of the parameter, made on the message thread. */
    std::unique_ptr<ui::IParameterController> Make(std::uint32_t id)
    {
        std::unique_ptr<ui::IParameterController> made;
        CallOnMessageThread([&] { made = mBuilder->CreateParameterController(id, 0, nullptr); });
        return made;
    }

    /** Destroys on the message thread. */
    template <class T>
    static void Release(std::unique_ptr<T>& owned)
    {
        CallOnMessageThread([&] { owned.reset(); });
    }

    std::unique_ptr<controllertest::ModelController> mController;
    RecordingHandler mHandler;
    DadarUIBuilder* mBuilder = nullptr;
};
} // namespace

TEST_F(DadarGuiParams, WidgetEditReachesTheHostAsOneEdit)
{
    const std::uint32_t gain = Id("Gain");
    std::unique_ptr<ui::IParameterController> widget = Make(gain);
    std::unique_ptr<ui::IParameterController> other = Make(gain);
    ASSERT_NE(widget, nullptr);
    int ownCalls = 0;
    std::atomic<int> otherCalls{0};
    CallOnMessageThread([&] {
        widget->SetChangeCallback([&] { ++ownCalls; });
        other->SetChangeCallback([&] { ++otherCalls; });
        mHandler.mCalls.clear();
        widget->SetNormalizedValue(0.75f);
    });
    using Call = RecordingHandler::Call;
    EXPECT_EQ(mHandler.mCalls, (std::vector<Call>{{'b', gain, 0.0}, {'p', gain, 0.75}, {'e', gain, 0.0}}));
    EXPECT_EQ(mController->Edit().getParamNormalized(gain), 0.75);
    CallOnMessageThread([&] { EXPECT_EQ(widget->GetNormalizedValue(), 0.75f); });
    // The edit is not echoed to the widget that made it; another widget of the parameter hears it.
    EXPECT_EQ(ownCalls, 0);
    EXPECT_EQ(otherCalls.load(), 1);

    // A gesture: one begin, the values, one end; out-of-range values are limited, NaN changes nothing.
    CallOnMessageThread([&] {
        mHandler.mCalls.clear();
        widget->BeginEdit();
        widget->PerformEdit(0.5f);
        widget->PerformEdit(1.5f);
        widget->PerformEdit(std::numeric_limits<float>::quiet_NaN());
        widget->EndEdit();
        widget->SetNormalizedValue(std::numeric_limits<float>::quiet_NaN());
    });
    EXPECT_EQ(mHandler.mCalls,
              (std::vector<Call>{{'b', gain, 0.0}, {'p', gain, 0.5}, {'p', gain, 1.0}, {'e', gain, 0.0}}));
    EXPECT_EQ(mController->Edit().getParamNormalized(gain), 1.0);
    Release(widget);
    Release(other);
}

TEST_F(DadarGuiParams, AValueForTheEngineIsNoHostEditAndNoModelChange)
{
    const std::uint32_t gain = Id("Gain");
    std::unique_ptr<ui::IParameterController> widget = Make(gain);
    ASSERT_NE(widget, nullptr);
    const double before = mController->Edit().getParamNormalized(gain);
    CallOnMessageThread([&] {
        mHandler.mCalls.clear();
        widget->SendToEngine(2000005.0f);
        widget->SendToEngine(std::numeric_limits<float>::quiet_NaN());
    });
    EXPECT_TRUE(mHandler.mCalls.empty());
    EXPECT_EQ(mController->Edit().getParamNormalized(gain), before);
    Release(widget);
}

TEST_F(DadarGuiParams, GuiControllersDrawChangeSourcesAboveTheRoadsOwn)
{
    // The road of a value gives the sources up to 12 roles (0 is host automation, 1 a silent set).
    CallOnMessageThread(
        [&] { EXPECT_GE(mController->Face().HostParams().RegisterController(kInvalidParamId, nullptr), 13); });
}

TEST_F(DadarGuiParams, HostChangeReachesTheBindingOnTheMessageThread)
{
    const std::uint32_t gain = Id("Gain");
    const std::uint32_t mode = Id("Mode");
    std::unique_ptr<CountingView> view;
    CallOnMessageThread([&] {
        view = std::make_unique<CountingView>(mBuilder, std::vector<unsigned>{mode, gain}, nullptr, 0);
    });
    ASSERT_NE(view->GetParamController(1), nullptr);

    // From the host's own thread (this one): the change waits for the message thread.
    EXPECT_EQ(mController->Edit().setParamNormalized(gain, 0.3), Steinberg::kResultOk);
    ASSERT_TRUE(WaitFor([&] { return view->mUpdates.load() >= 1; }));
    CallOnMessageThread([&] {
        EXPECT_EQ(view->mLastIndex, 1);
        EXPECT_EQ(view->GetParamController(1)->GetNormalizedValue(), 0.3f);
    });
    // On the message thread the host's change reaches the binding at once.
    CallOnMessageThread([&] {
        const int before = view->mUpdates.load();
        EXPECT_EQ(mController->Edit().setParamNormalized(mode, 0.9), Steinberg::kResultOk);
        EXPECT_EQ(view->mUpdates.load(), before + 1);
        EXPECT_EQ(view->mLastIndex, 0);
    });
    EXPECT_EQ(view->mOffMessageThread.load(), 0);
    Release(view);
}

// A restore's broadcast and the values the processor reports (from its own
// thread) reach the binding too, on the message thread.
TEST_F(DadarGuiParams, RestoresAndProcessorValuesReachTheBinding)
{
    const std::uint32_t gain = Id("Gain");
    std::unique_ptr<CountingView> view;
    CallOnMessageThread(
        [&] { view = std::make_unique<CountingView>(mBuilder, std::vector<unsigned>{gain}, nullptr, 0); });
    CallOnMessageThread([&] {
        const int before = view->mUpdates.load();
        mController->NotifyAllParamValues(0, 4);
        EXPECT_GT(view->mUpdates.load(), before);
    });
    const int before = view->mUpdates.load();
    std::thread processor([&] { mController->Face().SetParamData(3, gain, ParamValue(0.4f)); });
    processor.join();
    ASSERT_TRUE(WaitFor([&] { return view->mUpdates.load() > before; }));
    CallOnMessageThread([&] { EXPECT_EQ(view->GetParamController(0)->GetNormalizedValue(), 0.4f); });
    EXPECT_EQ(view->mOffMessageThread.load(), 0);
    Release(view);
}

TEST_F(DadarGuiParams, DiscreteParameterGivesItsIndexAndValueNames)
{
    std::unique_ptr<ui::IParameterController> mode = Make(Id("Mode"));
    std::unique_ptr<ui::IParameterController> gain = Make(Id("Gain"));
    CallOnMessageThread([&] {
        EXPECT_EQ(mode->GetNbDiscreteValues(), 3);
        EXPECT_EQ(mode->GetValueNames(), (std::vector<std::string>{"Saw", "Square", "Noise"}));
        EXPECT_EQ(mode->GetName(), "Mode");
        const struct
        {
            float mValue;
            int mIndex;
            const char* mText;
        } cases[] = {
            {0.0f, 0, "Saw"}, {0.5f, 1, "Square"}, {0.66f, 1, "Square"}, {0.67f, 2, "Noise"}, {1.0f, 2, "Noise"}};
        for (const auto& c : cases)
        {
            mode->SetNormalizedValue(c.mValue);
            EXPECT_EQ(mode->GetDiscreteIndex(), c.mIndex) << c.mValue;
            EXPECT_EQ(mode->GetValueText(), c.mText) << c.mValue;
        }
        // A continuous parameter has no values to name.
        EXPECT_EQ(gain->GetNbDiscreteValues(), 0);
        EXPECT_TRUE(gain->GetValueNames().empty());
        EXPECT_EQ(gain->GetDiscreteIndex(), 0);
    });
    Release(mode);
    Release(gain);
}

// What a slider reads of a parameter besides its value: the default a reset
// returns to, the mapping to the displayed value and the unit.
TEST_F(DadarGuiParams, WidgetsReadTheDefaultTheMappingAndTheUnit)
{
    std::unique_ptr<ui::IParameterController> cutoff = Make(Id("Cutoff"));
    std::unique_ptr<ui::IParameterController> gain = Make(Id("Gain"));
    ASSERT_NE(cutoff, nullptr);
    CallOnMessageThread([&] {
        EXPECT_FLOAT_EQ(cutoff->GetDefaultNormalizedValue(), 0.75f);
        EXPECT_EQ(cutoff->GetUnitText(), "dB");
        const Quilvane::MappingTools::PotardMapping mapping = cutoff->GetMapping();
        EXPECT_FLOAT_EQ(mapping.GetValue(0.75f), 12.0f);
        EXPECT_FLOAT_EQ(mapping.GetPosition(-24.0f), 0.0f);
        EXPECT_EQ(mapping.GetFirstUserValue(), 1);
        EXPECT_FLOAT_EQ(gain->GetDefaultNormalizedValue(), 0.25f);
        EXPECT_EQ(gain->GetUnitText(), "");
        EXPECT_FLOAT_EQ(gain->GetMapping().GetValue(0.5f), 0.5f);
        // The host's text at any position, whatever the value now (a MIDI row's range ends).
        EXPECT_EQ(cutoff->GetValueTextAt(0.0f), "-24.0");
        EXPECT_EQ(cutoff->GetValueTextAt(1.0f), "24.0");
        EXPECT_EQ(cutoff->GetValueTextAt(0.75f), "12.0");
    });
    std::unique_ptr<ui::IParameterController> mode = Make(Id("Mode"));
    CallOnMessageThread([&] {
        EXPECT_EQ(mode->GetValueTextAt(0.0f), "Saw");
        EXPECT_EQ(mode->GetValueTextAt(1.0f), "Noise");
        EXPECT_EQ(mode->GetValueText(), "Saw"); // the value itself unchanged
    });
    Release(mode);
    Release(cutoff);
    Release(gain);
}

// Automation from a host thread while the message thread reads the widget's
// values: every update runs on the message thread, and the last value wins.
TEST_F(DadarGuiParams, AutomationFromAnotherThreadWhileTheMessageThreadReads)
{
    const std::uint32_t gain = Id("Gain");
    std::unique_ptr<CountingView> view;
    CallOnMessageThread(
        [&] { view = std::make_unique<CountingView>(mBuilder, std::vector<unsigned>{gain}, nullptr, 0); });
    std::atomic<bool> done{false};
    std::thread host([&] {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> values(0.0, 0.99);
        for (int change = 0; change < 2000; ++change)
            mController->Edit().setParamNormalized(gain, values(random));
        mController->Edit().setParamNormalized(gain, 0.995);
        done = true;
    });
    while (!done)
        CallOnMessageThread([&] {
            const float value = view->GetParamController(0)->GetNormalizedValue();
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f);
            EXPECT_FALSE(view->GetParamController(0)->GetValueText().empty());
        });
    host.join();
    EXPECT_TRUE(WaitFor([&] { return view->GetParamController(0)->GetNormalizedValue() == 0.995f; }));
    EXPECT_GE(view->mUpdates.load(), 1);
    EXPECT_EQ(view->mOffMessageThread.load(), 0);
    Release(view);
}

TEST_F(DadarGuiParams, BuilderResolvesTheSlotsParameterNames)
{
    bool found = false;
    EXPECT_EQ(mBuilder->GetParamIdFromName("knob", "Gain", found), Id("Gain"));
    EXPECT_TRUE(found);
    const unsigned level = mBuilder->GetParamIdFromName("knob", "Level", found);
    EXPECT_TRUE(found);
    EXPECT_TRUE(IsInternalParamId(level));
    EXPECT_EQ(mBuilder->GetParamIdFromName("knob", "Absent", found), DadarUIBuilder::kInvalidParamId);
    EXPECT_FALSE(found);
    EXPECT_EQ(mBuilder->CreateParameterController(DadarUIBuilder::kInvalidParamId, 0, nullptr), nullptr);

    // The controller's builds are strict: an unknown name is an error of the GUI.
    mBuilder->SetBuildFlags(2);
    const struct
    {
        bool mInternal;
        const char* mText;
    } cases[] = {{false, "Vst Parameter (name:Absent,idx:-1) not defined for component knob"},
                 {true, "Internal Parameter (name:Absent,idx:-1) not defined for component knob"}};
    for (const auto& c : cases)
    {
        found = c.mInternal;
        try
        {
            mBuilder->GetParamIdFromName("knob", "Absent", found);
            ADD_FAILURE() << c.mText;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_EQ(std::string(error.what()).rfind(c.mText, 0), 0u) << error.what();
        }
    }
}

TEST_F(DadarGuiParams, RebindFollowsTheNewParameterOnly)
{
    const std::uint32_t gain = Id("Gain");
    const std::uint32_t mode = Id("Mode");
    std::unique_ptr<ui::IParameterController> widget = Make(gain);
    std::atomic<int> calls{0};
    CallOnMessageThread([&] {
        widget->SetChangeCallback([&] { ++calls; });
        mBuilder->RebindParameterController(*widget, mode, 0, nullptr);
        EXPECT_EQ(widget->GetParamId(), mode);
        mController->Edit().setParamNormalized(gain, 0.6);
        EXPECT_EQ(calls.load(), 0);
        mController->Edit().setParamNormalized(mode, 0.6);
        EXPECT_EQ(calls.load(), 1);
    });
    Release(widget);
}

TEST_F(DadarGuiParams, BuilderServicesOfTheController)
{
    EXPECT_TRUE(mController->MidiAssignments().CheckMidiAssignmentConfig(16, 130));
    EXPECT_FALSE(mController->MidiAssignments().CheckMidiAssignmentConfig(16, 128));
    EXPECT_FALSE(mController->MidiAssignments().CheckMidiAssignmentConfig(15, 130));
    PresetManager& presets = *mController->Face().GetPresetManager();
    std::string text;
    EXPECT_FALSE(presets.GetSlotPreference(0, "__SKIN__", text));
    presets.SetSlotPreference(0, "__SKIN__", "dark", true);
    ASSERT_TRUE(presets.GetSlotPreference(0, "__SKIN__", text));
    EXPECT_EQ(text, "dark");
    EXPECT_FALSE(presets.GetSlotPreference(1, "__SKIN__", text));
    EXPECT_EQ(presets.GetInstrumentVariations(), nullptr);
}

// The combobox and the parameter-bound text box against the controller's
// parameter model: a choice is one host edit of i / (n - 1); a typed index is
// one gesture, and a text that is no number keeps the value.
TEST_F(DadarGuiParams, AComboboxAndABoundTextBoxEditTheModel)
{
    using Quilvane::JuceQuilvaneLib::Combobox;
    using Quilvane::JuceQuilvaneLib::TextBox;
    using Quilvane::JuceQuilvaneLib::TextBoxControlled;
    using Call = RecordingHandler::Call;
    const std::uint32_t mode = Id("Mode");
    CallOnMessageThread([&] {
        Combobox combo("Mode Box", mBuilder, {mode});
        EXPECT_EQ(combo.GetText(), "Saw");
        mHandler.mCalls.clear();
        combo.ApplyMenuResult(3);
        EXPECT_EQ(mHandler.mCalls, (std::vector<Call>{{'b', mode, 0.0}, {'p', mode, 1.0}, {'e', mode, 0.0}}));
        EXPECT_EQ(mController->Edit().getParamNormalized(mode), 1.0);
        EXPECT_EQ(combo.GetText(), "Noise");
        // A change from the host shows in the box.
        mController->Edit().setParamNormalized(mode, 0.5);
        EXPECT_EQ(combo.GetText(), "Square");

        TextBox::STextBoxAttribute attributes;
        attributes.mDataType = TextBox::Decimal;
        attributes.mEditable = true;
        TextBoxControlled box("Mode Index", attributes, mBuilder, mode);
        box.UpdateViewFromModel(-1);
        EXPECT_EQ(box.GetText(), "1");
        mHandler.mCalls.clear();
        box.SetTextBoxText("0");
        box.SetTextBoxText("2");
        box.textEditorReturnKeyPressed(box.GetEditor());
        EXPECT_EQ(mHandler.mCalls,
                  (std::vector<Call>{{'b', mode, 0.0}, {'p', mode, 0.0}, {'p', mode, 1.0}, {'e', mode, 0.0}}));
        EXPECT_EQ(mController->Edit().getParamNormalized(mode), 1.0);
        mHandler.mCalls.clear();
        box.SetTextBoxText("abc");
        EXPECT_EQ(mController->Edit().getParamNormalized(mode), 1.0);
        EXPECT_EQ(box.GetText(), "2");
        box.textEditorReturnKeyPressed(box.GetEditor());
    });
}

TEST_F(DadarGuiParams, DataParametersGiveAndTakeTheirBytes)
{
    std::unique_ptr<ui::IParameterController> path = Make(Id("SamplePath"));
    std::unique_ptr<ui::IParameterController> other = Make(Id("SamplePath"));
    std::unique_ptr<ui::IParameterController> gain = Make(Id("Gain"));
    ASSERT_NE(path, nullptr);
    std::atomic<int> otherCalls{0};
    CallOnMessageThread([&] {
        other->SetChangeCallback([&] { ++otherCalls; });
        EXPECT_TRUE(path->IsData());
        EXPECT_EQ(path->GetDataSize(), 8);
        EXPECT_FALSE(gain->IsData());
        EXPECT_EQ(gain->GetDataSize(), 0);

        const std::string bytes("ab\0cdefg", 8);
        path->SetData(bytes, true);
        EXPECT_EQ(path->GetDataAsString(), bytes);
        EXPECT_EQ(other->GetDataAsString(), bytes);

        // A number parameter takes no bytes and keeps its value.
        const float before = gain->GetNormalizedValue();
        gain->SetData("xxxx", true);
        EXPECT_EQ(gain->GetNormalizedValue(), before);
        EXPECT_EQ(gain->GetDataAsString(), "");
    });
    EXPECT_TRUE(WaitFor([&] { return otherCalls.load() >= 1; }));
    Release(path);
    Release(other);
    Release(gain);
}
