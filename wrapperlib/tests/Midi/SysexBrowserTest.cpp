// The hardware output manager's screen model: descriptions found among the
// resources (built, kept, rebuilt, dropped), the third-generation browser's
// states and global colour as the display receives them, and its back button.

#include "Midi/Controllers/Talvex3/Tvx3Browser.h"
#include "Midi/Controllers/Talvex3/Tvx3Format.h"
#include "Midi/OutputHWManager.h"
#include "ManualTimer.h"
#include "ReferenceBytes.h"
#include "Midi/OutputMidiManager.h"
#include "RecordingPort.h"

#include "../../../basictools/tests/ExternalTool.h"
#include "../../../basictools/tests/LogLinesCapture.h"
#include "../../../basictools/tests/ScratchFolder.h"
#include "Resources.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace SysexBrowserTest
{
using namespace Quilvane::WrapperLib;
namespace UI = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using namespace std::string_literals;

const char* const kBrowserDescription = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <syxcomponents>
    <tvx3_browser title="browser"><syxcomponent title="page"/></tvx3_browser>
  </syxcomponents>
</rootnode>)";

/** A manager whose display parameter records every payload, over a resources folder of its own. */
class SysexBrowserTest : public ::testing::Test
{
protected:
    SysexBrowserTest()
        : mPreviousResources(Quilvane::Resources::GetInstance()->GetResourcesFolder()),
          mResources(testsupport::FreshScratchFolder(
              "sysex-browser-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mResources);
        std::filesystem::create_directories(mResources + "/controllers/browser");
        OutputHWManager::Services services;
        services.writeDisplay = [this](const std::string& bytes) {
            mWritten.push_back(bytes);
            if (mForward)
                mForward(bytes);
            return true;
        };
        services.currentControllerName = [] { return std::string("Talvex mk3"); };
        services.makeTimer = [](std::function<void()>) { return std::make_unique<ManualTimer>(); };
        services.loadedPreset = [this] { return mLoaded; };
        services.describeParameter = [this](std::uint32_t, float) { return mDescribed; };
        services.browseStep = [this](std::int32_t step, float) { mSteps.push_back(step); };
        services.browsePress = [this](bool pressed) { mPresses.push_back(pressed); };
        services.selectAdjacent = [this](std::int32_t step) -> std::optional<Quilvane::JuceQuilvaneLib::PresetData> {
            mSelections.push_back(step);
            return std::nullopt;
        };
        mManager = std::make_unique<OutputHWManager>(nullptr, std::move(services));
    }
    ~SysexBrowserTest() override { Quilvane::Resources::GetInstance()->SetResourcesFolder(mPreviousResources); }

    void Describe(const std::string& name, const std::string& text)
    {
        std::ofstream(mResources + "/controllers/browser/" + name + "-generated.xml") << text;
    }
    static std::string Text(const Tvx3Format::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

    juce::ScopedJuceInitialiser_GUI mToolkit;
    testsupport::LogLinesCapture mLog{{"controllers", "controllers "}};
    std::string mPreviousResources;
    std::string mResources;
    std::vector<std::string> mWritten;
    /** Where the display parameter's value goes on, besides mWritten. */
    std::function<void(const std::string&)> mForward;
    std::optional<Quilvane::JuceQuilvaneLib::PresetData> mLoaded;
    DisplayedParameter mDescribed;
    std::vector<std::int32_t> mSteps;
    std::vector<bool> mPresses;
    std::vector<std::int32_t> mSelections;
    std::unique_ptr<OutputHWManager> mManager;
};

/** Records what the browser's preset-state signals say, by signal name. */
class PresetStateProbe : public UI::Slots
{
public:
    explicit PresetStateProbe(MidiControllerBrowser& browser)
    {
        for (const char* name : {"ShowSlotControls", "IsCurrentPresetHighlighted", "PresetMultiChanged",
                                 "ControlledSlotChanged", "LikeChanged"})
        {
            RegisterSlot(name, UI::e_void_int,
                         UI::SlotFunction<void(int)>([this, name](int value) { mInts[name] = value; }));
            EXPECT_TRUE(UI::SignalConnector(browser, *this).Connect(name, name));
        }
        for (const char* name : {"LoadedPresetName", "ControlledSlotColorChanged"})
        {
            RegisterSlot(name, UI::e_void_string,
                         UI::SlotFunction<void(const std::string&)>(
                             [this, name](const std::string& text) { mTexts[name] = text; }));
            EXPECT_TRUE(UI::SignalConnector(browser, *this).Connect(name, name));
        }
    }
    std::map<std::string, int> mInts;
    std::map<std::string, std::string> mTexts;
};

Quilvane::JuceQuilvaneLib::PresetData PresetNamed(const std::string& name, std::uint32_t part1, std::uint32_t part2)
{
    Quilvane::JuceQuilvaneLib::PresetData preset;
    preset.id.name = name;
    preset.id.packName = "Factory";
    preset.id.mode = part2 != 0 ? 1 : 0;
    preset.id.instrumentIndex = part2 != 0 ? 60 : static_cast<std::int32_t>(part1);
    preset.id.instrumentPart1 = part1;
    preset.id.instrumentPart2 = part2;
    return preset;
}

TEST_F(SysexBrowserTest, DescriptionsAreBuiltKeptRebuiltAndDropped)
{
    Describe("Talvex mk3", kBrowserDescription);
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    MidiControllerBrowser* first = mManager->ScreenModel().GetSysexBrowser();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), "browser");
    EXPECT_EQ(mManager->ScreenModel().GetSysexRoot()->GetName(), "Talvex mk3");
    EXPECT_EQ(first->GetParent(), mManager->ScreenModel().GetSysexRoot());
    // The same name again: nothing is done; forced (even with an empty name): the current one is rebuilt.
    EXPECT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    EXPECT_EQ(mManager->ScreenModel().GetSysexBrowser(), first);
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("[OutputHWManager] inBrowser ").size(), 1u);
    }
    EXPECT_TRUE(mManager->ScreenModel().BuildSysexBrowser("", true));
    ASSERT_NE(mManager->ScreenModel().GetSysexBrowser(), nullptr);
    EXPECT_EQ(mManager->ScreenModel().GetSysexRoot()->GetName(), "Talvex mk3");
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("[OutputHWManager] inBrowser ").size(), 2u);
    }

    // A controller without description: no model, and that is no failure.
    EXPECT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Generic MIDI Controller", false));
    EXPECT_EQ(mManager->ScreenModel().GetSysexRoot(), nullptr);
    EXPECT_EQ(mManager->ScreenModel().GetSysexBrowser(), nullptr);
    // A name with a path separator never leaves the browser folder.
    std::ofstream(mResources + "/controllers/outside-generated.xml") << kBrowserDescription;
    EXPECT_TRUE(mManager->ScreenModel().BuildSysexBrowser("../outside", false));
    EXPECT_EQ(mManager->ScreenModel().GetSysexRoot(), nullptr);
}

TEST_F(SysexBrowserTest, AFailedBuildLeavesNoHalfTree)
{
    Describe("Talvex mk3", kBrowserDescription);
    Describe("No Browser", "<rootnode><syxcomponents><syxcomponent title=\"a\"/></syxcomponents></rootnode>");
    Describe("Broken", "<rootnode><syxcomponents><tvx3_browser title=\"browser\"><bogus title=\"b\"/>"
                       "</tvx3_browser></syxcomponents></rootnode>");
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    EXPECT_FALSE(mManager->ScreenModel().BuildSysexBrowser("Broken", false));
    EXPECT_EQ(mManager->ScreenModel().GetSysexRoot(), nullptr);
    EXPECT_EQ(mManager->ScreenModel().GetSysexBrowser(), nullptr);
    EXPECT_FALSE(mManager->ScreenModel().BuildSysexBrowser("No Browser", false));
    EXPECT_EQ(mManager->ScreenModel().GetSysexRoot(), nullptr);
    // The manager keeps working: the right description builds again.
    EXPECT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    EXPECT_NE(mManager->ScreenModel().GetSysexBrowser(), nullptr);
    if (!mLog.Active())
        return;
    EXPECT_EQ(mLog.LinesWith("[SYXML] Cannot create component with tag bogus: tag not recognized").size(), 1u);
    EXPECT_EQ(mLog.LinesWith(": Midi Controller Browser not created").size(), 1u);
}

TEST_F(SysexBrowserTest, TheGlobalColourFollowsTheStatesAndTheBackButtonWalksTheHistory)
{
    Describe("Talvex mk3", kBrowserDescription);
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    MidiControllerBrowser& browser = *mManager->ScreenModel().GetSysexBrowser();
    mWritten.clear();
    UI::SignalOf<void(int)> change;
    UI::SignalOf<void()> back;
    UI::Signals driver;
    driver.RegisterSignal("Change", UI::e_void_int, &change);
    driver.RegisterSignal("Back", UI::e_void_void, &back);
    ASSERT_TRUE(UI::SignalConnector(driver, browser).Connect("Change", "ChangeState"));
    ASSERT_TRUE(UI::SignalConnector(driver, browser).Connect("Back", "UndoState"));
    std::vector<int> states;
    UI::SignalInfo info;
    ASSERT_TRUE(browser.GetSignal("StateChanged", info));
    boost::any_cast<UI::SignalOf<void(int)>*>(info.mObject)->connect([&states](int state) { states.push_back(state); });

    change(2);
    EXPECT_EQ(mWritten, (std::vector<std::string>{Text(Tvx3Format::GlobalColorMsg(0xFFFFFF))}));
    change(4);
    ASSERT_EQ(mWritten.size(), 2u);
    EXPECT_EQ(mWritten[1], "\x00\x00\x7F\x3C\x18\x00"s);
    change(4);
    static_cast<Tvx3Browser&>(browser).UpdateGlobalColor();
    EXPECT_EQ(mWritten.size(), 2u); // the colour holds: nothing more is sent
    change(3);
    change(6);
    EXPECT_EQ(browser.GetState(), 3u);
    EXPECT_EQ(browser.GetHistory(), (std::deque<std::uint64_t>{0, 2, 4}));
    back();
    back();
    back();
    EXPECT_EQ(browser.GetState(), 0u);
    EXPECT_TRUE(browser.GetHistory().empty());
    EXPECT_EQ(states, (std::vector<int>{2, 4, 3, 4, 2, 0}));
    mManager->SendSoftConnect(true);
    back(); // at the root: the plug-in leaves the controller's mode
    EXPECT_FALSE(mManager->IsSoftConnected());
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("[Tvx3Browser] Trying to set a state that does not exists. 6").size(), 1u);
    }
}

TEST_F(SysexBrowserTest, TheRemovePartStateSwallowsTheEncoderAndSoftConnectRefreshesTheButtons)
{
    Describe("Talvex mk3", kBrowserDescription);
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    MidiControllerBrowser& browser = *mManager->ScreenModel().GetSysexBrowser();
    browser.EnterRemovePartState();
    HardwareEvent turn;
    turn.kind = HardwareEvent::kEncoderTurn;
    turn.steps = 1;
    EXPECT_TRUE(browser.PropagateEvent(turn));
    HardwareEvent click;
    click.kind = HardwareEvent::kEncoderClick;
    click.on = true;
    EXPECT_TRUE(browser.PropagateEvent(click));
    EXPECT_EQ(browser.GetState(), 3u);
    mWritten.clear();
    HardwareEvent soft;
    soft.kind = HardwareEvent::kSoftConnect;
    EXPECT_TRUE(browser.PropagateEvent(soft));
    ASSERT_EQ(mWritten.size(), 8u);
    EXPECT_EQ(mWritten[2], "\x03\x00\x00\x00"s);
}

TEST_F(SysexBrowserTest, ThePresetStateReachesTheScreensAndBackAtTheRootShowsTheLoadedPresetAgain)
{
    Describe("Talvex mk3", kBrowserDescription);
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    MidiControllerBrowser& browser = *mManager->ScreenModel().GetSysexBrowser();
    PresetStateProbe probe(browser);
    mLoaded = PresetNamed("Duo", 3, 7);
    mLoaded->id.isFavorite = true;
    mWritten.clear();
    mManager->ShowLoadedPreset(false);
    EXPECT_EQ(probe.mTexts["LoadedPresetName"], "Duo");
    EXPECT_EQ(probe.mInts, (std::map<std::string, int>{{"ShowSlotControls", 1},
                                                       {"IsCurrentPresetHighlighted", 0},
                                                       {"PresetMultiChanged", 1},
                                                       {"ControlledSlotChanged", 0},
                                                       {"LikeChanged", 1}}));
    EXPECT_EQ(probe.mTexts["ControlledSlotColorChanged"], "ff00bcfa");
    EXPECT_TRUE(mWritten.empty()); // blue, the colour the device starts from

    // A browsed preset: highlighted, no part controls, the root colour white.
    mManager->ShowPreset(PresetNamed("Solo", 12, 0), false, false);
    EXPECT_TRUE(mManager->IsShownNotLoaded());
    EXPECT_EQ(probe.mInts["IsCurrentPresetHighlighted"], 1);
    EXPECT_EQ(probe.mInts["ShowSlotControls"], 0);
    EXPECT_EQ(probe.mInts["LikeChanged"], 0);
    EXPECT_EQ(probe.mTexts["LoadedPresetName"], "Duo");
    EXPECT_EQ(mWritten, (std::vector<std::string>{Text(Tvx3Format::GlobalColorMsg(0xFFFFFF))}));

    // Back at the root shows the loaded preset again instead of leaving the controller's mode.
    mManager->SendSoftConnect(true);
    EXPECT_TRUE(browser.UndoState());
    EXPECT_TRUE(mManager->IsSoftConnected());
    EXPECT_FALSE(mManager->IsShownNotLoaded());
    EXPECT_EQ(mManager->GetShownPreset().id.name, "Duo");
    EXPECT_EQ(probe.mInts["IsCurrentPresetHighlighted"], 0);
    EXPECT_EQ(mWritten.back(), Text(Tvx3Format::GlobalColorMsg(0x00BCFA)));
    EXPECT_TRUE(browser.UndoState());
    EXPECT_FALSE(mManager->IsSoftConnected());
}

TEST_F(SysexBrowserTest, TheControlledSlotColoursTheRootAndTheKeyboardSettingsFollowTheParts)
{
    Describe("Talvex mk3", kBrowserDescription);
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    auto& browser = static_cast<Tvx3Browser&>(*mManager->ScreenModel().GetSysexBrowser());
    PresetStateProbe probe(browser);
    mLoaded = PresetNamed("Duo", 3, 7);
    mManager->ShowLoadedPreset(false);
    mWritten.clear();
    // Table: slot, reported slot, colour text, colour sent (none when it holds).
    struct Case
    {
        int slot;
        int reported;
        const char* text;
        std::optional<std::uint32_t> sent;
    };
    for (const Case& c : {Case{1, 1, "ffff792f", 0xFF792F}, Case{2, 2, "ff2aff86", 0x2AFF86},
                          Case{5, 5, "ff2aff86", std::nullopt}, Case{0, 0, "ff00bcfa", 0x00BCFA}})
    {
        mWritten.clear();
        browser.UpdateControlledSlot(c.slot);
        EXPECT_EQ(probe.mInts["ControlledSlotChanged"], c.reported) << c.slot;
        EXPECT_EQ(probe.mTexts["ControlledSlotColorChanged"], c.text) << c.slot;
        EXPECT_EQ(mWritten, c.sent ? std::vector<std::string>{Text(Tvx3Format::GlobalColorMsg(*c.sent))}
                                   : std::vector<std::string>{})
            << c.slot;
    }
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("[Tvx3Browser] Slot does not exist 5").size(), 1u);
    }
    // The keyboard settings of part 2 of a two-part preset are green; of a one-part preset blue.
    UI::SignalOf<void(int)> part;
    UI::Signals driver;
    driver.RegisterSignal("Part", UI::e_void_int, &part);
    ASSERT_TRUE(UI::SignalConnector(driver, browser).Connect("Part", "SetKeyboardSettingsSlot"));
    part(1);
    mWritten.clear();
    browser.EnterKeyboardSettingsState();
    EXPECT_EQ(mWritten, (std::vector<std::string>{Text(Tvx3Format::GlobalColorMsg(0x2AFF86))}));
    mManager->ShowPreset(PresetNamed("Solo", 12, 0), false, true);
    part(1);
    EXPECT_EQ(mWritten.back(), Text(Tvx3Format::GlobalColorMsg(0x00BCFA)));
}

TEST_F(SysexBrowserTest, EncoderEventsTheModelLeavesGoToThePresetBrowsing)
{
    Describe("Talvex mk3", kBrowserDescription);
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    mManager->OnEncoderTurn(2, 0.0f);
    mManager->OnEncoderPress(false);
    EXPECT_EQ(mSteps, std::vector<std::int32_t>{2});
    EXPECT_EQ(mPresses, std::vector<bool>{false});
    // The remove-part state swallows both.
    mManager->ScreenModel().GetSysexBrowser()->EnterRemovePartState();
    mManager->OnEncoderTurn(-1, 0.0f);
    mManager->OnEncoderPress(true);
    EXPECT_EQ(mSteps.size(), 1u);
    EXPECT_EQ(mPresses.size(), 1u);
}

TEST_F(SysexBrowserTest, TheAuthoredTalvexMk3ShowsTheLoadedPresetOnTheDeviceThroughItsLcdAction)
{
    const std::string authored = ORVELLA_SOURCE_DIR "/orvella/resources/controllers/browser/Talvex mk3-generated.xml";
    std::filesystem::copy_file(authored, mResources + "/controllers/browser/Talvex mk3-generated.xml");
    // The output side with the product's controller descriptions on a loopback port.
    const std::map<std::string, std::int32_t> ids = {{"HW Controller Shift", 40},
                                                     {"Oct Minus", 41},
                                                     {"Oct Plus", 42},
                                                     {"Select Preset Timeout", 43},
                                                     {"Hardware Display", 44}};
    auto factory = std::make_unique<LoopbackPortFactory>(std::vector<std::string>{"Talvex mk3 MIDI 1"});
    LoopbackPortFactory& loopback = *factory;
    OutputMidiServices services;
    services.listOutputDevices = [&loopback] { return loopback.mDevices; };
    OutputMidiManager output(
        std::move(factory), std::move(services),
        [&ids](const std::string& name) {
            const auto found = ids.find(name);
            return found == ids.end() ? -1 : found->second;
        },
        nullptr, std::make_unique<ManualTimer>(), [] { return std::chrono::steady_clock::time_point{}; });
    ASSERT_TRUE(
        output.LoadMIDIControllersFile(ORVELLA_SOURCE_DIR "/orvella/resources/controllers/controllers.prefmidi.xml"));
    ASSERT_TRUE(output.SelectController("Talvex mk3"));
    mForward = [&output](const std::string& bytes) {
        output.ParamChanged(44, ParamValue(bytes.data(), bytes.size()), 1);
    };
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    loopback.mSent.clear();

    mLoaded = PresetNamed("Warm Keys", 12, 0);
    mLoaded->id.type = "Keys";
    mManager->OnPresetLoaded(*mLoaded, 0, 0);
    while (!mWritten.empty() && loopback.mSent.size() < mWritten.size())
    {
        const std::size_t before = loopback.mSent.size();
        output.timerCallback();
        if (loopback.mSent.size() == before)
            break;
    }
    // Every payload arrives framed by the lcd action, in order, and one carries the preset's name.
    ASSERT_EQ(loopback.mSent.size(), mWritten.size());
    for (std::size_t at = 0; at < mWritten.size(); ++at)
    {
        MidiBytes framed = {0xF0, 0x00, 0x7D, 0x2A, 0x7F, 0x42, 0x00, 0x02, 0x1F};
        framed.insert(framed.end(), mWritten[at].begin(), mWritten[at].end());
        framed.push_back(0xF7);
        EXPECT_EQ(loopback.mSent[at], framed) << at;
    }
    const std::string browse =
        Text(Tvx3Format::TwoLineIconMsg(16, {"Warm Keys", 0xFFFFFF, true}, {"Keys"}, *Tvx3Format::InstrumentIcon(12)));
    EXPECT_EQ(std::count(mWritten.begin(), mWritten.end(), browse), 1);

    // The browse screen takes the encoder: steps move the selection, the release loads it later.
    mManager->OnEncoderTurn(3, 0.0f);
    mManager->OnEncoderPress(true);
    EXPECT_FALSE(mManager->IsTimerRunning(8));
    mManager->OnEncoderPress(false);
    EXPECT_EQ(mSelections, (std::vector<std::int32_t>{3, 0}));
    EXPECT_TRUE(mManager->IsTimerRunning(8));
    EXPECT_TRUE(mSteps.empty());
    EXPECT_TRUE(mPresses.empty());
}

TEST_F(SysexBrowserTest, TheBrowseScreenShowsTheShownPresetBetweenItsPartsIcons)
{
    Describe("Talvex mk3", R"(<rootnode><syxcomponents><tvx3_browser title="browser">
      <tvx3_browse_presets title="browse"/>
      <tvx3_browse_presets title="slot" is-hotswap-slot="1" hide="1"/>
    </tvx3_browser></syxcomponents></rootnode>)");
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    MidiControllerBrowser& browser = *mManager->ScreenModel().GetSysexBrowser();
    auto& slot = *browser.GetChildren().back();
    mLoaded = PresetNamed("Duo", 3, 7);
    mLoaded->id.subtype = "Pad\nwide";
    mWritten.clear();
    mManager->ShowLoadedPreset(false);
    const auto icon = [](std::uint32_t index) { return *Tvx3Format::InstrumentIcon(index); };
    const auto sent = [this](const Tvx3Format::Bytes& payload) {
        return std::count(mWritten.begin(), mWritten.end(), Text(payload));
    };
    ASSERT_FALSE(mWritten.empty());
    EXPECT_EQ(mWritten.front(), Text(Tvx3Format::TwoLineTwoIconsMsg({"Duo"}, {"Pad"}, icon(3), icon(7), 0)));
    // A browsed one-part preset: its name and type beside its instrument's icon alone.
    mWritten.clear();
    browser.GetChildren().front()->timerCallback(SysexComponent::kRefreshTimer);
    Quilvane::JuceQuilvaneLib::PresetData solo = PresetNamed("Solo", 12, 0);
    solo.id.type = "Keys";
    mManager->ShowPreset(solo, false, false);
    EXPECT_EQ(sent(Tvx3Format::TwoLineIconMsg(16, {"Solo"}, {"Keys"}, icon(12))), 1);
    // The hot-swap screen validates with the browser's press.
    slot.SetVisible(true);
    browser.GetChildren().front()->SetVisible(false);
    mManager->OnEncoderPress(false);
    EXPECT_EQ(mPresses, std::vector<bool>{false});
    EXPECT_TRUE(mSelections.empty());
}

void FireRefreshTimers(SysexComponent& component)
{
    component.timerCallback(SysexComponent::kRefreshTimer);
    for (const auto& child : component.GetChildren())
        FireRefreshTimers(*child);
}

/** A screen whose action needs what the plug-in does not have yet. */
class Failing : public SysexComponent
{
public:
    Failing() : SysexComponent("failing") {}
    bool HandleEvent(const HardwareEvent&) override
    {
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    }
};

TEST_F(SysexBrowserTest, AnEventWhoseActionThrowsEndsAtTheManager)
{
    Describe("Talvex mk3", kBrowserDescription);
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    mManager->ScreenModel().GetSysexBrowser()->AddChild(std::make_unique<Failing>()).SetLoaded();
    HardwareEvent press;
    press.kind = HardwareEvent::kScreenButton;
    EXPECT_NO_THROW(EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(press)));
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("The preset Browser Controller hasn't been created yet").size(), 1u);
    }
    // Without a model nothing is consumed.
    EXPECT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Generic MIDI Controller", false));
    EXPECT_FALSE(mManager->ScreenModel().OfferSysexEvent(press));
}

TEST_F(SysexBrowserTest, TheProductsDescriptionBuildsAndItsPagesFollowTheScreenButtons)
{
    const std::string resources = ORVELLA_SOURCE_DIR "/orvella/resources";
    if (testsupport::ToolToCheckWith("xmllint"))
    {
        EXPECT_EQ(0, testsupport::RunCommand(
                         "xmllint --noout " +
                         testsupport::ShellQuote(resources + "/controllers/browser/Talvex mk3-generated.xml")));
    }
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    if (mLog.Active())
    {
        EXPECT_TRUE(mLog.LinesWith("[SYXML]").empty());
    }
    MidiControllerBrowser& browser = *mManager->ScreenModel().GetSysexBrowser();
    mWritten.clear();
    browser.Display(true);
    // No preset shown yet: the browse screen's lines are empty.
    const std::string browse = Text(Tvx3Format::TwoLineMsg(12, {"", 0xFFFFFFFF, true}, {""}));
    // The playlists page lists the preset browser's playlists: none without a controller.
    const std::string playlists = "\x14\x00Playlists\x00\x02\x00\x00\x00"s;
    const auto sent = [this](const std::string& payload) {
        return std::count(mWritten.begin(), mWritten.end(), payload);
    };
    EXPECT_EQ(sent(browse), 1);
    EXPECT_EQ(sent(playlists), 0); // its page is hidden
    // The refresh timers end (fired here): the next displays are immediate.
    FireRefreshTimers(browser);
    // Screen button 2 (index 1): the playlist page comes up, its tab lit, the browse tab dark.
    mWritten.clear();
    HardwareEvent press;
    press.kind = HardwareEvent::kScreenButton;
    press.index = 1;
    press.on = true;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(press));
    press.on = false;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(press));
    EXPECT_EQ(sent(playlists), 1);
    EXPECT_EQ(sent(browse), 0);
    EXPECT_EQ(sent(Text(Tvx3Format::ButtonTextMsg(1, 3, "PLAYLIST", "", std::nullopt, 0xFF00BCFA))), 1);
    EXPECT_EQ(sent(Text(Tvx3Format::ButtonTextMsg(0, 2, "BROWSE", ""))), 1);
    // The split-point popup answers the keyboard's split event.
    mWritten.clear();
    HardwareEvent split;
    split.kind = HardwareEvent::kSplitPoint;
    split.note = 61;
    split.on = true;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(split));
    EXPECT_EQ(mWritten, (std::vector<std::string>{Text(Tvx3Format::TwoLineMsg(24, {"SPLIT POINT C#3", 0xFFFF792F, true},
                                                                              {"ON", 0xFFFFFFFF, true}))}));
    // The back button at the root: the plug-in leaves the controller's mode.
    mManager->SendSoftConnect(true);
    HardwareEvent back;
    back.kind = HardwareEvent::kBackButton;
    back.on = true;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(back));
    EXPECT_FALSE(mManager->IsSoftConnected());
}

TEST_F(SysexBrowserTest, TheProductsDescriptionShowsOnePageAState)
{
    Quilvane::Resources::GetInstance()->SetResourcesFolder(ORVELLA_SOURCE_DIR "/orvella/resources");
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    MidiControllerBrowser& browser = *mManager->ScreenModel().GetSysexBrowser();
    mLoaded = PresetNamed("Duo", 3, 7);
    mManager->ShowLoadedPreset(false);
    FireRefreshTimers(browser);
    const auto sent = [this](const std::string& payload) {
        return std::count(mWritten.begin(), mWritten.end(), payload);
    };
    // The "more" page: the two-part preset's actions under its name.
    mWritten.clear();
    mManager->OnScreenButton(2, true);
    mManager->OnScreenButton(2, false);
    FireRefreshTimers(browser); // the menu rebuilt for the preset follows the page's first display
    EXPECT_EQ(sent(ReferenceBytes("14 00 44 55 4F 00 02 00 04 00")), 1);
    EXPECT_EQ(sent(ReferenceBytes("15 00 52 45 4D 4F 56 45 20 50 41 52 54 20 32 00 02 00 00 03 00 00 00")), 1);
    // The filter button opens the filter page: without filter values, the empty result.
    FireRefreshTimers(browser);
    mWritten.clear();
    mManager->OnScreenButton(4, true);
    mManager->OnScreenButton(4, false);
    EXPECT_EQ(browser.GetState(), 1u);
    FireRefreshTimers(browser);
    EXPECT_GE(sent(ReferenceBytes("0D 00 4E 6F 20 70 72 65 73 65 74 73 20 66 6F 75 6E 64 00 01 01 00 02 01 01 01 00 03 "
                                  "43 4C 45 41 52 20 42 52 4F 57 53 49 4E 47 20 46 49 4C 54 45 52 53 00 04 00 00")),
              1);
    // Its back button leaves the empty page for the root, whose back action ends the mode.
    mManager->SendSoftConnect(true);
    HardwareEvent back;
    back.kind = HardwareEvent::kBackButton;
    back.on = true;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(back));
    EXPECT_EQ(browser.GetState(), 0u);
    // The removal page from the "more" menu's third row, confirmed by the encoder's release.
    FireRefreshTimers(browser);
    mManager->OnEncoderTurn(2, 0.0f);
    mManager->OnEncoderPress(true);
    mManager->OnEncoderPress(false);
    EXPECT_EQ(browser.GetState(), 3u);
}

TEST_F(SysexBrowserTest, PopupsAnswerTheirOwnEventOnce)
{
    Describe("Talvex mk3", R"(<rootnode><syxcomponents><tvx3_browser title="browser">
      <tvx3_popup title="split" event-type="split-point" text-l1="SPLIT" color-l1="#FF792F"/>
      <tvx3_popup title="transpose" event-type="transpose-event"/>
      <tvx3_popup title="plain" event-type="unknown" text-l1="A" text-l2="B"/>
    </tvx3_browser></syxcomponents></rootnode>)");
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    mWritten.clear();
    mManager->ScreenModel().GetSysexBrowser()->Display(true); // popups draw only on request
    EXPECT_TRUE(mWritten.empty());
    HardwareEvent split;
    split.kind = HardwareEvent::kSplitPoint;
    split.note = 60;
    split.on = true;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(split));
    split.on = false;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(split));
    split.note = 130;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(split));
    HardwareEvent part;
    part.kind = HardwareEvent::kTranspose;
    part.index = 2;
    part.text = "-3 st";
    part.on = true;
    part.steps = -3;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(part));
    part.on = false;
    part.steps = 0;
    part.text = "0";
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(part));
    const Tvx3Format::TextLine orange{"", 0xFFFF792F, true};
    auto line = [](const Tvx3Format::TextLine& look, const std::string& text) {
        Tvx3Format::TextLine copy = look;
        copy.text = text;
        return copy;
    };
    EXPECT_EQ(mWritten, (std::vector<std::string>{
                            Text(Tvx3Format::TwoLineMsg(24, line(orange, "SPLIT C3"), {"ON"})),
                            Text(Tvx3Format::TwoLineMsg(24, line(orange, "SPLIT C3"), {"OFF"})),
                            Text(Tvx3Format::TwoLineMsg(24, line(orange, "SPLIT "), {"OFF"})),
                            Text(Tvx3Format::TwoLineIconMsg(27, {"Part 2 - Transp"}, {"-3 st", 0xFF2AFF86, true}, 81)),
                            Text(Tvx3Format::TwoLineIconMsg(27, {"Part 2 - Oct"}, {"0", 0xFF2AFF86, true}, 82)),
                        }));
    // The popup of no known kind takes no event and draws its lines when asked.
    HardwareEvent turn;
    turn.kind = HardwareEvent::kEncoderTurn;
    EXPECT_FALSE(mManager->ScreenModel().OfferSysexEvent(turn));
}

TEST_F(SysexBrowserTest, AMovedParameterReachesTheParameterPopupAsARequest)
{
    Describe("Talvex mk3", R"(<rootnode><syxcomponents><tvx3_browser title="browser">
      <tvx3_popup title="param" event-type="param-value"/>
    </tvx3_browser></syxcomponents></rootnode>)");
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    auto& popup = *mManager->ScreenModel().GetSysexBrowser()->GetChildren().front();
    UI::SignalOf<void(const std::string&)> colour;
    UI::Signals driver;
    driver.RegisterSignal("Colour", UI::e_void_string, &colour);
    ASSERT_TRUE(UI::SignalConnector(driver, popup).Connect("Colour", "SetParamValueColor"));
    colour("FF792F");
    mDescribed.name = "Cutoff";
    mDescribed.valueText = "1.2 kHz";
    mWritten.clear();
    // Not caught up yet: starred; a moved control of another assignment than mode 4: layout 29.
    mManager->DisplayParameterChange(7, 74, false, false, 0.5f);
    mDescribed.valueText = "1.5 kHz";
    mManager->DisplayParameterChange(7, 74, true, true, 1.0f); // within the refresh: waits
    EXPECT_EQ(mWritten,
              (std::vector<std::string>{Text(Tvx3Format::TextPairMsg("1.2 kHz*", "Cutoff", 63, 0xFF792F, 29))}));
    popup.timerCallback(SysexComponent::kRefreshTimer);
    mManager->OnTimer(1);
    ASSERT_EQ(mWritten.size(), 2u);
    EXPECT_EQ(mWritten[1], Text(Tvx3Format::TextPairMsg("1.5 kHz", "Cutoff", 127, 0xFF792F, 28)));
    // The modulation wheel is never shown.
    mManager->OnTimer(9);
    mManager->OnTimer(1);
    mWritten.clear();
    mManager->DisplayParameterChange(8, 1, false, true, 0.25f);
    EXPECT_TRUE(mWritten.empty());
}

TEST_F(SysexBrowserTest, TheKeyboardSettingsNameThePartThenTheParameter)
{
    Describe("Talvex mk3", R"(<rootnode><syxcomponents><tvx3_browser title="browser">
      <tvx3_keyboard_settings title="keys" color-l1="#FF792F" color-l2="#2AFF86"/>
    </tvx3_browser></syxcomponents></rootnode>)");
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    MidiControllerBrowser& browser = *mManager->ScreenModel().GetSysexBrowser();
    auto& keys = *browser.GetChildren().front();
    UI::SignalOf<void(int)> control;
    UI::SignalOf<void(int, int)> param;
    UI::SignalOf<void(const std::string&, int, int)> value;
    UI::Signals driver;
    driver.RegisterSignal("Control", UI::e_void_int, &control);
    driver.RegisterSignal("Param", UI::e_void_int_int, &param);
    driver.RegisterSignal("Value", UI::e_void_string_int_int, &value);
    ASSERT_TRUE(UI::SignalConnector(driver, keys).Connect("Control", "SetActiveControl"));
    ASSERT_TRUE(UI::SignalConnector(driver, keys).Connect("Param", "SetControlActiveParam"));
    ASSERT_TRUE(UI::SignalConnector(driver, keys).Connect("Value", "SetParamValue"));
    const Tvx3Format::TextLine title{"KEYBOARD SETTINGS", 0xFFFF792F, true};
    // Top page: the part of a loaded two-part preset, else the whole preset.
    mLoaded = PresetNamed("Duo", 3, 7);
    mManager->ShowLoadedPreset(false);
    mWritten.clear();
    keys.timerCallback(SysexComponent::kRefreshTimer);
    control(1);
    EXPECT_EQ(mWritten,
              (std::vector<std::string>{Text(Tvx3Format::TwoLineIconMsg(16, title, {"EDITING PART 2"}, 66))}));
    keys.timerCallback(SysexComponent::kRefreshTimer);
    mLoaded = PresetNamed("Solo", 12, 0);
    mManager->ShowLoadedPreset(false);
    keys.timerCallback(SysexComponent::kRefreshTimer);
    mWritten.clear();
    control(0);
    EXPECT_EQ(mWritten,
              (std::vector<std::string>{Text(Tvx3Format::TwoLineIconMsg(16, title, {"EDITING PRESET"}, 66))}));
    // A parameter page: the value text over the parameter's name (layout 14).
    keys.timerCallback(SysexComponent::kRefreshTimer);
    control(1);
    param(1, 3);
    keys.timerCallback(SysexComponent::kRefreshTimer);
    mWritten.clear();
    value("+5 st", 1, 1); // not the active parameter
    EXPECT_TRUE(mWritten.empty());
    value("+5 st", 1, 2);
    EXPECT_EQ(mWritten,
              (std::vector<std::string>{Text(Tvx3Format::TwoLineMsg(14, {"+5 st"}, {"TRANSPOSE", 0xFF2AFF86, true}))}));
    // Out of range: refused with the log.
    mWritten.clear();
    param(0, 5);
    EXPECT_TRUE(mWritten.empty());
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("[SYXML] Tvx3 Param Control Screen keys - Trying to set an active parameter that does "
                                 "not exists 5 for control 0")
                      .size(),
                  1u);
    }
    // The back button is not this screen's: it goes on to the browser's history.
    HardwareEvent back;
    back.kind = HardwareEvent::kBackButton;
    back.on = true;
    EXPECT_FALSE(keys.HandleEvent(back));
}

TEST_F(SysexBrowserTest, TheManagersSplitTransposeAndButtonEventsGoToTheModel)
{
    Describe("Talvex mk3", R"(<rootnode><syxcomponents><tvx3_browser title="browser">
      <tvx3_popup title="split" event-type="split-point" text-l1="SPLIT"/>
      <tvx3_popup title="transpose" event-type="transpose-event"/>
      <tvx3_button title="button" index="1" text="B"/>
    </tvx3_browser></syxcomponents></rootnode>)");
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    mWritten.clear();
    mManager->ShowSplitPoint(60, true);
    mManager->PartPages().ShowTransposeOctave(1, "+1", false, 1);
    EXPECT_EQ(mWritten, (std::vector<std::string>{
                            Text(Tvx3Format::TwoLineMsg(24, {"SPLIT C3"}, {"ON"})),
                            Text(Tvx3Format::TwoLineIconMsg(27, {"Part 1 - Oct"}, {"+1", 0xFFFF792F, true}, 83))}));
    // A screen button reaches the model's button (its press turns it on).
    int toggles = 0;
    UI::SignalInfo info;
    auto& button = *mManager->ScreenModel().GetSysexBrowser()->GetChildren().back();
    ASSERT_TRUE(button.GetSignal("ToggleOn", info));
    boost::any_cast<UI::SignalOf<void()>*>(info.mObject)->connect([&toggles] { ++toggles; });
    mManager->OnScreenButton(1, true);
    mManager->OnScreenButton(1, false);
    EXPECT_EQ(toggles, 1);
    // Without a model the plain texts come back.
    EXPECT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Generic MIDI Controller", false));
    mWritten.clear();
    mManager->ShowSplitPoint(60, false);
    EXPECT_EQ(mWritten, std::vector<std::string>{"Split Point:\nOff"});
}

TEST_F(SysexBrowserTest, TheEditPresetScreenNamesTheSectionThenTheParameter)
{
    Describe("Talvex mk3", R"(<rootnode><syxcomponents><tvx3_browser title="browser">
      <tvx3_edit_preset title="edit" color-l1="#FF792F" color-l2="#2AFF86"/>
    </tvx3_browser></syxcomponents>
    <actions>
      <connect signal="Control" src="browser" slot="SetActiveControl" dest="edit"/>
    </actions></rootnode>)");
    // The browser offers no "Control" signal: the description is refused and no model is left.
    EXPECT_FALSE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", false));
    Describe("Talvex mk3", R"(<rootnode><syxcomponents><tvx3_browser title="browser">
      <tvx3_edit_preset title="edit" color-l1="#FF792F" color-l2="#2AFF86"/>
    </tvx3_browser></syxcomponents></rootnode>)");
    ASSERT_TRUE(mManager->ScreenModel().BuildSysexBrowser("Talvex mk3", true));
    MidiControllerBrowser& browser = *mManager->ScreenModel().GetSysexBrowser();
    UI::SignalOf<void(int)> control;
    UI::SignalOf<void(int, int)> param;
    UI::SignalOf<void(const std::string&, int, int)> value;
    UI::Signals driver;
    driver.RegisterSignal("Control", UI::e_void_int, &control);
    driver.RegisterSignal("Param", UI::e_void_int_int, &param);
    driver.RegisterSignal("Value", UI::e_void_string_int_int, &value);
    auto& edit = *browser.GetChildren().front();
    ASSERT_TRUE(UI::SignalConnector(driver, edit).Connect("Control", "SetActiveControl"));
    ASSERT_TRUE(UI::SignalConnector(driver, edit).Connect("Param", "SetControlActiveParam"));
    ASSERT_TRUE(UI::SignalConnector(driver, edit).Connect("Value", "SetParamValue"));
    mWritten.clear();
    control(2);
    const Tvx3Format::TextLine orange{"EDIT PRESET", 0xFFFF792F, true};
    EXPECT_EQ(mWritten,
              (std::vector<std::string>{Text(Tvx3Format::TwoLineIconMsg(16, orange, {"EDITING MASTER"}, 77))}));
    edit.timerCallback(SysexComponent::kRefreshTimer);
    mWritten.clear();
    param(2, 3);
    value("+2 dB", 2, 1); // not the active parameter: nothing
    edit.timerCallback(SysexComponent::kRefreshTimer);
    value("+2 dB", 2, 2);
    EXPECT_EQ(mWritten,
              (std::vector<std::string>{Text(Tvx3Format::TwoLineMsg(14, {""}, {"TREBLE", 0xFF2AFF86, true})),
                                        Text(Tvx3Format::TwoLineMsg(14, {"+2 dB"}, {"TREBLE", 0xFF2AFF86, true}))}));
    mWritten.clear();
    edit.timerCallback(SysexComponent::kRefreshTimer);
    param(0, 5); // the parameter count: refused
    control(3);
    EXPECT_TRUE(mWritten.empty());
    // Back returns to browsing from the edit page.
    browser.EnterEditPresetState();
    HardwareEvent back;
    back.kind = HardwareEvent::kBackButton;
    back.on = true;
    EXPECT_TRUE(mManager->ScreenModel().OfferSysexEvent(back));
    EXPECT_EQ(browser.GetState(), 0u);
}
} // namespace SysexBrowserTest
