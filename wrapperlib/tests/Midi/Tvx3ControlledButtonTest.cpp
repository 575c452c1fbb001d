// The third-generation parameter buttons built from a description: the label
// over the parameter's value, the value following the parameter, the encoder
// moving it while the button is on, the reset and default requests, and the
// on/off buttons bound to a parameter's state; bytes against the references
// printed by tvx3_references.py.

#include "Midi/Controllers/MidiControllerBrowser.h"
#include "Midi/Controllers/Talvex3/Tvx3SysexButton.h"
#include "Midi/OutputHWManager.h"
#include "ManualTimer.h"
#include "ReferenceBytes.h"
#include "Params/ParamValue.h"

#include "../../../basictools/tests/LogLinesCapture.h"
#include "../../../basictools/tests/ScratchFolder.h"
#include "Resources.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
// JUCE's own one-turn dispatch (declared by its message manager, not in a header).
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace Tvx3ControlledButtonTest
{
using namespace Quilvane::WrapperLib;
namespace UI = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** Parameters 7 ("Cutoff", shown as a whole number of Hz) and 9 ("Mode", five values). */
class Tvx3ControlledButtonTest : public ::testing::Test
{
protected:
    Tvx3ControlledButtonTest()
        : mPreviousResources(Quilvane::Resources::GetInstance()->GetResourcesFolder()),
          mResources(testsupport::FreshScratchFolder(
              "tvx3-controlled-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mResources);
        std::filesystem::create_directories(mResources + "/controllers/browser");
        OutputHWManager::Services services;
        services.writeDisplay = [this](const std::string& bytes) { return mWritten.push_back(bytes), true; };
        services.makeTimer = [](std::function<void()>) { return std::make_unique<ManualTimer>(); };
        services.parameterIdOfName = [](const std::string& name) {
            return name == "Cutoff" ? 7 : name == "Mode" ? 9 : -1;
        };
        services.parameterValueText = [](std::uint32_t, float value, bool withUnit) {
            return std::to_string(static_cast<int>(value * 100.0f + 0.5f)) + (withUnit ? " Hz" : "");
        };
        services.parameterValue = [this](std::uint32_t id) { return mValues[id]; };
        services.writeParameter = [this](std::uint32_t id, float value) { mWrites.emplace_back(id, value); };
        services.parameterDefault = [](std::uint32_t) { return 0.25f; };
        services.parameterItemCount = [](std::uint32_t id) { return id == 9 ? std::size_t{5} : std::size_t{0}; };
        services.listenParameter = [this](std::uint32_t id, IParamListener*) { mListened.push_back(id); };
        mManager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
        mValues = {{7, 0.5f}, {9, 0.0f}};
    }
    ~Tvx3ControlledButtonTest() override { Quilvane::Resources::GetInstance()->SetResourcesFolder(mPreviousResources); }
    /** Builds a browser holding the buttons; the first child as a controlled button. */
    Tvx3SysexButtonControlled* Build(const std::string& buttons)
    {
        std::ofstream(mResources + "/controllers/browser/Talvex mk3-generated.xml")
            << "<rootnode><syxcomponents><tvx3_browser title=\"browser\">" << buttons
            << "</tvx3_browser></syxcomponents></rootnode>";
        if (!mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", true) ||
            mManager->ScreenModel().GetSysexBrowser() == nullptr)
            return nullptr;
        return dynamic_cast<Tvx3SysexButtonControlled*>(
            mManager->ScreenModel().GetSysexBrowser()->GetChildren().front().get());
    }
    static HardwareEvent Event(std::int32_t kind, std::int32_t steps = 0, float value = 0.0f)
    {
        HardwareEvent event;
        event.kind = kind;
        event.steps = steps;
        event.value = value;
        return event;
    }

    juce::ScopedJuceInitialiser_GUI mToolkit;
    testsupport::LogLinesCapture mLog{{"controllers"}};
    std::string mPreviousResources;
    std::string mResources;
    std::vector<std::string> mWritten;
    std::map<std::uint32_t, float> mValues;
    std::vector<std::pair<std::uint32_t, float>> mWrites;
    std::vector<std::uint32_t> mListened;
    std::unique_ptr<OutputHWManager> mManager;
};

/** Records the button's announcements and reset requests. */
class Probe : public UI::Slots
{
public:
    explicit Probe(SysexComponent& button)
    {
        RegisterSlot("Value", UI::e_void_string_int,
                     UI::SlotFunction<void(const std::string&, int)>(
                         [this](const std::string& text, int index) { mValues.emplace_back(text, index); }));
        RegisterSlot("Reset", UI::e_void_void, UI::SlotFunction<void()>([this] { ++mResets; }));
        EXPECT_TRUE(UI::SignalConnector(button, *this).Connect("SendParamValueAndIndex", "Value"));
        EXPECT_TRUE(UI::SignalConnector(button, *this).Connect("ResetControl", "Reset"));
    }
    std::vector<std::pair<std::string, int>> mValues;
    int mResets = 0;
};

TEST_F(Tvx3ControlledButtonTest, AValueButtonShowsItsLabelOverTheValueAndFollowsTheParameter)
{
    Tvx3SysexButtonControlled* button =
        Build(R"(<tvx3_buttoncontrolled title="cutoff" index="2" text="CUTOFF" param="Cutoff" unit="1"/>)");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(mListened, std::vector<std::uint32_t>{7});
    Probe probe(*button);
    button->timerCallback(SysexComponent::kRefreshTimer);
    mWritten.clear();
    button->Display(false);
    EXPECT_EQ(mWritten,
              std::vector<std::string>{ReferenceBytes("03 00 01 00 01 02 00 02 00 00 05 43 55 54 4F 46 46 00 06 35 30 "
                                                      "20 48 7A 00")});
    button->timerCallback(SysexComponent::kRefreshTimer);
    mWritten.clear();
    button->ParamChanged(7, ParamValue(0.75f), 0);
    EXPECT_EQ(probe.mValues, (std::vector<std::pair<std::string, int>>{{"75 Hz", 2}}));
    EXPECT_EQ(mWritten,
              std::vector<std::string>{ReferenceBytes("03 00 01 00 01 02 00 02 00 00 05 43 55 54 4F 46 46 00 06 37 35 "
                                                      "20 48 7A 00")});
    // The same text again, or another parameter: nothing.
    button->timerCallback(SysexComponent::kRefreshTimer);
    mWritten.clear();
    button->ParamChanged(7, ParamValue(0.751f), 0);
    button->ParamChanged(8, ParamValue(0.1f), 0);
    EXPECT_TRUE(mWritten.empty());
    EXPECT_EQ(probe.mValues.size(), 1u);
    // Off, the encoder is not the button's; on, it announces its value and takes the encoder.
    EXPECT_FALSE(button->HandleEvent(Event(HardwareEvent::kEncoderTurn, 1)));
    button->SetToggleStatus(true, true);
    EXPECT_EQ(probe.mValues.back(), (std::pair<std::string, int>{"75 Hz", 2}));
    mValues[7] = 0.5f;
    EXPECT_TRUE(button->HandleEvent(Event(HardwareEvent::kEncoderTurn, 2, 0.5f)));
    ASSERT_EQ(mWrites.size(), 1u);
    EXPECT_FLOAT_EQ(mWrites[0].second, 0.5f + 2.5f / 127.0f);
    mValues[7] = 1.0f;
    EXPECT_TRUE(button->HandleEvent(Event(HardwareEvent::kEncoderTurn, 5)));
    EXPECT_FLOAT_EQ(mWrites.back().second, 1.0f); // clamped
    EXPECT_TRUE(button->HandleEvent(Event(HardwareEvent::kEncoderClick)));
    EXPECT_EQ(probe.mResets, 1);
    // A long press goes back to the default value.
    button->OnLongPress();
    EXPECT_EQ(mWrites.back(), (std::pair<std::uint32_t, float>{7, 0.25f}));
}

TEST_F(Tvx3ControlledButtonTest, ADiscreteParameterMovesByAtLeastOneValue)
{
    Tvx3SysexButtonControlled* button = Build(R"(<tvx3_buttoncontrolled title="mode" index="0" param="Mode"/>)");
    ASSERT_NE(button, nullptr);
    button->SetToggleStatus(true, false);
    const struct
    {
        float from;
        std::int32_t steps;
        float to;
    } cases[] = {{0.0f, 1, 0.25f}, {0.5f, -1, 0.25f}, {0.0f, -1, 0.0f}, {0.75f, 127, 1.0f}};
    for (const auto& c : cases)
    {
        mValues[9] = c.from;
        EXPECT_TRUE(button->HandleEvent(Event(HardwareEvent::kEncoderTurn, c.steps)));
        EXPECT_FLOAT_EQ(mWrites.back().second, c.to) << c.from << " " << c.steps;
    }
}

TEST_F(Tvx3ControlledButtonTest, AStateButtonIsTheParametersOnOffState)
{
    Tvx3SysexButtonControlled* button =
        Build(R"(<tvx3_buttoncontrolled title="hold" index="1" text="HOLD" param="Cutoff" param-control-state="1"/>)");
    ASSERT_NE(button, nullptr);
    mValues[7] = 0.7f;
    button->SetToggleStatus(true, true); // already on: nothing is written
    EXPECT_TRUE(mWrites.empty());
    button->SetToggleStatus(false, true);
    EXPECT_EQ(mWrites, (std::vector<std::pair<std::uint32_t, float>>{{7, 0.0f}}));
    mValues[7] = 0.9f;
    button->ParamChanged(7, ParamValue(0.9f), 0);
    EXPECT_TRUE(button->GetToggleStatus());
    EXPECT_EQ(button->GetDisplayText(false), ""); // no value line
    EXPECT_FALSE(button->HandleEvent(Event(HardwareEvent::kEncoderTurn, 1)));
}

TEST_F(Tvx3ControlledButtonTest, AnUnknownOrMissingParameterRefusesTheDescription)
{
    EXPECT_EQ(Build(R"(<tvx3_buttoncontrolled title="x" index="1" param="Nothing"/>)"), nullptr);
    EXPECT_EQ(mManager->ScreenModel().GetSysexBrowser(), nullptr);
    EXPECT_EQ(Build(R"(<tvx3_buttoncontrolled title="y" index="1"/>)"), nullptr);
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("Tvx3SysexButtonControlled - Unknown parameter for comp x").size(), 1u);
        EXPECT_EQ(mLog.LinesWith("Attribute (param) required not defined").size(), 1u);
    }
}
/** Runs what is waiting on the message queue (the test thread is the message thread). */
void RunPostedMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue(true))
    {
    }
}

TEST_F(Tvx3ControlledButtonTest, AChangeHeardOnAnotherThreadIsFollowedOnTheMessageThreadWhileTheButtonLives)
{
    const std::string description =
        R"(<tvx3_buttoncontrolled title="cutoff" index="2" text="CUTOFF" param="Cutoff" unit="1"/>)";
    Tvx3SysexButtonControlled* button = Build(description);
    ASSERT_NE(button, nullptr);
    Probe probe(*button);
    button->timerCallback(SysexComponent::kRefreshTimer);
    RunPostedMessages();
    mWritten.clear();
    std::thread([button] { button->ParamChanged(7, ParamValue(0.75f), 0); }).join();
    // The other thread touched nothing of the screens.
    EXPECT_EQ(button->GetValueText(), "50 Hz");
    EXPECT_TRUE(mWritten.empty());
    EXPECT_TRUE(probe.mValues.empty());
    RunPostedMessages();
    EXPECT_EQ(button->GetValueText(), "75 Hz");
    EXPECT_EQ(probe.mValues, (std::vector<std::pair<std::string, int>>{{"75 Hz", 2}}));
    EXPECT_EQ(mWritten.size(), 1u);

    // A change still waiting when the model is rebuilt is dropped with the old button.
    button->timerCallback(SysexComponent::kRefreshTimer);
    std::thread([button] { button->ParamChanged(7, ParamValue(0.25f), 0); }).join();
    Tvx3SysexButtonControlled* rebuilt = Build(description);
    ASSERT_NE(rebuilt, nullptr);
    mWritten.clear();
    RunPostedMessages();
    EXPECT_EQ(rebuilt->GetValueText(), "50 Hz");
    EXPECT_EQ(probe.mValues.size(), 1u);
}
} // namespace Tvx3ControlledButtonTest
