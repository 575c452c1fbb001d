// The actions node: connections, multi-connections, actions created by tag
// and registered by name, and the look-ups of senders and receivers.

#include "ActionsTestSupport.h"

#include "Tutorials/TutorialAction.h"
#include "Utils/XMLUtilsSignals.h"

#include "CException.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/** An action that receives "reset". */
class ReceiverAction : public ui::ISmartComponentListener, public ui::Slots
{
public:
    explicit ReceiverAction(const std::string& name) : ISmartComponentListener(name)
    {
        RegisterSlot("reset", ui::e_void_void, ui::SlotFunction<void()>([this] { ++mResets; }));
    }
    int mResets = 0;
};

/** An action with a slot registry that holds no slot. */
class DeafAction : public ui::ISmartComponentListener, public ui::Slots
{
public:
    using ISmartComponentListener::ISmartComponentListener;
};

/** An action that neither sends nor receives. */
class QuietAction : public ui::ISmartComponentListener
{
public:
    using ISmartComponentListener::ISmartComponentListener;
};

template <class Action>
ui::ActionFactory::Creator MakeCreator()
{
    return [](const ui::ActionFactory::Node*, const std::string& name, ui::UIBuilder&) { return new Action(name); };
}

class ActionsNode : public ActionsFixture
{
protected:
    ActionsNode()
        : mReceiverTag("receiver", MakeCreator<ReceiverAction>()), mDeafTag("deaf", MakeCreator<DeafAction>()),
          mQuietTag("quiet", MakeCreator<QuietAction>())
    {
        MakeParamBuilder();
    }

    ScopedActionTag mReceiverTag;
    ScopedActionTag mDeafTag;
    ScopedActionTag mQuietTag;
};

TEST_F(ActionsNode, ConnectionsCallTheSlotWhenTheSignalIsSent)
{
    TestButton& knob = AddWidget("Knob");
    TestButton& display = AddWidget("Display");
    ASSERT_EQ(BuildActions(LoadActions("actions-connect.xml")), "");

    knob.mValueChanged(0.25);
    knob.mClicked();
    EXPECT_THAT(display.mSetValueCalls, ElementsAre(std::make_pair(0.25, 0.5)));
    EXPECT_EQ(display.mResets, 1);
    EXPECT_EQ(knob.mResets, 0);
}

TEST_F(ActionsNode, StarConnectsEveryComponent)
{
    Shared().mComponents.erase(ui::kRootViewName); // the plain root has no "reset"
    TestButton& knob = AddWidget("Knob");
    TestButton& other = AddWidget("Other");
    ASSERT_EQ(BuildActions(LoadActions("actions-fanout.xml", "star")), "");
    knob.mClicked();
    EXPECT_EQ(knob.mResets, 1);
    EXPECT_EQ(other.mResets, 1);
}

TEST_F(ActionsNode, SubnameConnectsEveryNameHoldingTheText)
{
    TestButton& knob = AddWidget("Knob");
    std::vector<TestButton*> matching = {&AddWidget("Osc1"), &AddWidget("OscTab"), &AddWidget("MainOsc")};
    TestButton& filter = AddWidget("Filter");
    TestButton& shortName = AddWidget("Os");
    ASSERT_EQ(BuildActions(LoadActions("actions-fanout.xml", "subname")), "");

    knob.mClicked();
    for (TestButton* widget : matching)
        EXPECT_EQ(widget->mResets, 1) << widget->GetName();
    EXPECT_EQ(filter.mResets, 0);
    EXPECT_EQ(shortName.mResets, 0);
    EXPECT_EQ(knob.mResets, 0);
    EXPECT_EQ(static_cast<ReceiverAction*>(Action("OscReceiver"))->mResets, 1);
}

TEST_F(ActionsNode, WithoutSubnameTheDestinationIsLookedUpExactly)
{
    AddWidget("Knob");
    TestButton& osc = AddWidget("Osc1");
    EXPECT_THAT(BuildActions(LoadActions("actions-fanout.xml", "exact")),
                HasSubstr("'Osc' not found in components and actions."));
    EXPECT_EQ(osc.mResets, 0);
}

TEST_F(ActionsNode, MultiConnectJoinsEverySourceToEveryDestination)
{
    struct Case
    {
        const char* name;
        int resetsOfA;
        int resetsOfB;
    };
    // A and B both click once: with self connections each receives two resets.
    // A numeric constant's name, bare or as a macro, stands for its rounded value.
    for (const Case& test :
         {Case{"all", 2, 2}, Case{"no-self", 1, 1}, Case{"no-self-constant", 1, 1}, Case{"self-macro", 2, 2}})
    {
        MakeParamBuilder();
        Shared().mNumericConstants["SELF"] = 0.4;
        Shared().mNumericConstants["ONE"] = 1.2;
        mWidgets.clear();
        TestButton& a = AddWidget("A");
        TestButton& b = AddWidget("B");
        ASSERT_EQ(BuildActions(LoadActions("actions-multi-connect.xml", test.name)), "") << test.name;
        a.mClicked();
        b.mClicked();
        EXPECT_EQ(a.mResets, test.resetsOfA) << test.name;
        EXPECT_EQ(b.mResets, test.resetsOfB) << test.name;
    }
}

TEST_F(ActionsNode, OtherSlotsSkipConnectionsFromSlotZeroComponents)
{
    MakeParamBuilder(1);
    TestButton& a = AddWidget("A");
    TestButton& b = AddWidget("B");
    AddWidget("Smart_preset_browser");
    TestButton& display = AddWidget("Display");
    Shared().mStringConstants["TUTORIAL_NAME"] = "Tutorial";

    // The raw text names a slot-0 component: skipped, although no such component exists.
    EXPECT_EQ(BuildActions(LoadActions("actions-slot-zero.xml", "raw")), "");
    // The test reads the raw text: a constant that gives the name is not skipped.
    EXPECT_THAT(BuildActions(LoadActions("actions-slot-zero.xml", "constant")),
                HasSubstr("'Tutorial' not found in components and actions."));

    // The first source's pairs are made, then the element stops.
    ASSERT_EQ(BuildActions(LoadActions("actions-multi-connect.xml", "slot-zero-source")), "");
    a.mClicked();
    b.mClicked();
    EXPECT_EQ(b.mResets, 1);
    EXPECT_EQ(display.mResets, 0);

    MakeParamBuilder(0);
    mWidgets.clear();
    AddWidget("Display");
    EXPECT_THAT(BuildActions(LoadActions("actions-slot-zero.xml", "raw")),
                HasSubstr("'Tutorial' not found in components and actions."));
}

TEST_F(ActionsNode, FaultyElementsFailWithTheirTexts)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"signal-only", "connect: can't have attribute signal without attribute src."},
        {"src-only", "connect: can't have attribute src without attribute signal."},
        {"empty-src", "connect: can't have attribute signal without attribute src."},
        {"no-source", "connect: Connector to slot reset of (Display) has no attributes signal and src"},
        {"unknown-src", "'Nowhere' not found in components and actions."},
        {"unknown-dest", "'Nowhere' not found in components and actions."},
        {"missing-slot", "Attribute (slot) required not defined"},
        {"missing-dest", "Attribute (dest) required not defined"},
        {"unknown-slot",
         "Cannot connect signal clicked from component  (Knob) to slot nothing for component (Display)"},
        {"bad-arguments",
         "Cannot connect signal valueChanged from component  (Knob) to slot setValue($1,) for component (Display)"},
        {"bad-subname", "Invalid argument for attribute subname in node connect"},
        {"star-missing-slot", "Cannot connect signal clicked from component  (Knob) to slot reset for component (*)"},
        {"multi-unknown-child", "[multi_connect] Unknown node to, or missing name attribute"},
        {"multi-nameless", "[multi_connect] Unknown node src, or missing name attribute"},
        {"multi-no-dest", "[multi_connect] Missing sources or destinations"},
        {"multi-unknown-src", "[multi_connect] Connector src (Nowhere) not found on component or listener"},
        {"multi-bad-slot", "[multi_connect] Cannot connect signal clicked from component  (Knob) to slot nothing for "
                           "component (Display)"},
        {"multi-missing-signal", "Attribute (signal) required not defined"},
        {"no-title", "Attribute (title) required not defined"},
        {"unknown-tag", "Actions - Node not existing gizmo title = G"},
        {"component-name", "Name already used for component Knob."},
        {"twice", "ComponentListener Dup already found."},
        {"quiet-sender", "Action 'Q' can't send signals."},
        {"quiet-receiver", "Action 'Q' can't receive signals."},
    };
    for (const auto& [name, text] : cases)
    {
        MakeParamBuilder();
        mWidgets.clear();
        AddWidget("Knob");
        AddWidget("Display");
        EXPECT_THAT(BuildActions(LoadActions("actions-errors.xml", name)), HasSubstr(text)) << name;
    }
    EXPECT_FALSE(mLog.LinesWith("Bad argument list: setValue($1,)").empty());
}

TEST_F(ActionsNode, ActionsAreRegisteredForLaterElementsAndTimed)
{
    TestButton& knob = AddWidget("Knob");
    Shared().mRecordUsedTags = true;
    ASSERT_EQ(BuildActions(LoadActions("actions-kinds.xml")), "");

    ASSERT_NE(Action("Inner"), nullptr);
    knob.mClicked();
    EXPECT_EQ(static_cast<ReceiverAction*>(Action("Inner"))->mResets, 1);
    // The tutorial action is registered; an accessibility layer registers nothing.
    EXPECT_NE(dynamic_cast<Quilvane::JuceQuilvaneLib::TutorialAction*>(Action("Lesson")), nullptr);
    EXPECT_EQ(Action("Layer"), nullptr);
    EXPECT_FALSE(mLog.LinesWith("[XML] Add actions accessibilitylayer (Layer)").empty());
    EXPECT_FALSE(mLog.LinesWith("[XML] Add actions receiver (Inner)").empty());

    const auto& timing = Builder().GetActionTiming();
    EXPECT_EQ(timing.count("receiver"), 1u);
    EXPECT_EQ(timing.count("connect"), 1u);
    EXPECT_EQ(timing.count("tuto_action"), 1u);
    EXPECT_EQ(timing.count("accessibilitylayer"), 0u);
    EXPECT_EQ(timing.count("actions"), 0u);
    EXPECT_THAT(Shared().mUsedTags,
                ::testing::UnorderedElementsAre("receiver", "connect", "tuto_action", "accessibilitylayer"));
}

TEST_F(ActionsNode, UnknownTagsGoToTheCustomActionsOfTheBuilder)
{
    class CustomBuilder : public ParamBuilder
    {
    public:
        using ParamBuilder::ParamBuilder;
        ui::ISmartComponentListener* CreateCustomAction(const Node* element, const std::string& name) override
        {
            return std::string(element->name()) == "gizmo" ? new QuietAction(name) : nullptr;
        }
    };
    mBuilder = std::make_unique<CustomBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
    AddWidget("Knob");
    AddWidget("Display");
    EXPECT_EQ(BuildActions(LoadActions("actions-errors.xml", "unknown-tag")), "");
    EXPECT_NE(Action("G"), nullptr);
}

TEST_F(ActionsNode, AFaultyActionFailsTheDocumentBuild)
{
    EXPECT_FALSE(Build("actions-unknown-tag.xml"));
    EXPECT_EQ(mBuilder->GetBuildError().rfind(
                  "[XML] Error on parse file actions-unknown-tag.xml : Actions - Node not existing gizmo title = G", 0),
              0u)
        << mBuilder->GetBuildError();
}

/** What the creation functions of the calling-convention test received. */
ui::SmartComponent* gTarget = nullptr;
ui::IUIPresetManager* gPresetManager = nullptr;

TEST_F(ActionsNode, CallingConventionsHandTheTargetAndThePresetManager)
{
    auto& factory = ui::ActionFactory::GetInstance();
    factory.RegisterWithTarget("test-mover",
                               [](const ui::ActionFactory::Node*, const std::string& name, ui::SmartComponent* target,
                                  ui::SShared&) -> ui::ISmartComponentListener* {
                                   gTarget = target;
                                   return new QuietAction(name);
                               });
    factory.RegisterWithPresetManager("test-presets",
                                      [](const ui::ActionFactory::Node*, const std::string& name,
                                         ui::IUIPresetManager* presets, ui::SShared&) -> ui::ISmartComponentListener* {
                                          gPresetManager = presets;
                                          return new QuietAction(name);
                                      });
    TestButton& knob = AddWidget("Knob");
    EXPECT_EQ(BuildActions(ParseActions(R"(<actions><test-mover title="M" component="Knob"/>
        <test-presets title="P"/></actions>)")),
              "");
    EXPECT_EQ(gTarget, &knob);
    EXPECT_EQ(gPresetManager, &mPresets);
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><test-mover title="M2"/></actions>)")),
                HasSubstr("Attribute (component) required not defined"));
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><test-mover title="M3" component="Nope"/></actions>)")),
                HasSubstr("Widget (Nope) not found on node test-mover"));
    factory.Unregister("test-mover");
    factory.Unregister("test-presets");
}

// ---------------------------------------------------------------- look-ups

class SampleMemory : public ui::ISampleMemory, public ui::Signals
{
public:
    int GetMemoryIndex() const override { return 3; }
    const std::string& GetName() const override { return mName; }
    std::string mName = "Memory";
};

class ActionLookups : public ActionsFixture
{
protected:
    ActionLookups() { MakeParamBuilder(); }
};

TEST_F(ActionLookups, SendersIncludeSampleMemoriesAndReceiversDoNot)
{
    SampleMemory memory;
    Shared().mSampleMemories.push_back(&memory);
    TestButton& knob = AddWidget("Knob");
    EXPECT_EQ(Shared().GetSender("Memory"), &memory);
    EXPECT_EQ(Shared().GetSender("Knob"), &knob);
    EXPECT_EQ(Shared().GetReceiver("Knob"), &knob);
    try
    {
        Shared().GetReceiver("Memory");
        FAIL() << "a sample memory is no receiver";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("'Memory' not found in components and actions."));
    }
}

TEST_F(ActionLookups, SlotDestinationsNeedBothAttributes)
{
    TestButton& display = AddWidget("Display");
    const std::vector<std::pair<const char*, const char*>> failures = {
        {R"(<conv dest="Display"/>)", "conv: can't have attribute dest without attribute slot."},
        {R"(<conv slot="reset" dest=""/>)", "conv: can't have attribute slot without attribute dest."},
        {R"(<conv dest="Nowhere" slot="reset"/>)", "'Nowhere' not found in components and actions."},
    };
    std::string slot;
    std::string destination;
    for (const auto& [text, message] : failures)
    {
        try
        {
            XMLUtils::GetSlotDestination(Shared(), ParseActions(text), slot, destination);
            ADD_FAILURE() << text;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_THAT(error.what(), HasSubstr(message)) << text;
        }
    }
    EXPECT_EQ(XMLUtils::GetSlotDestination(Shared(), ParseActions("<conv/>"), slot, destination), nullptr);
    EXPECT_EQ(XMLUtils::GetSlotDestination(Shared(), ParseActions(R"(<conv dest="Display" slot="reset"/>)"), slot,
                                           destination),
              &display);
    EXPECT_EQ(slot, "reset");
    EXPECT_EQ(destination, "Display");
}

TEST_F(ActionLookups, ItemListExpandsToTheValueNamesOfADiscreteParameter)
{
    Builder().AddParameter("Mode", 7, {"Low", "High", "Band"});
    Builder().AddParameter("Gain", 8, {});
    EXPECT_EQ(Shared().ExpandText("item_list(Mode)"), "Low,High,Band");
    EXPECT_EQ(Shared().ExpandText("Item_list(Mode)"), "Item_list(Mode)");
    EXPECT_EQ(Shared().ExpandText("item_list(Mode"), "item_list(Mode");
    EXPECT_THROW(Shared().ExpandText("item_list(Gain)"), Quilvane::CException);
    try
    {
        Shared().ExpandText("item_list()");
        FAIL() << "an unknown parameter has no value names";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("item_list(param) needs a discrete parameter.  is not discrete."));
    }
    EXPECT_EQ(Builder().mAskedNames, (std::vector<std::string>{"Mode", "Gain", ""}));
    // Every controller made for the look-up is gone again.
    EXPECT_TRUE(Builder().mParameters[7]->mCallbacks.empty());
}
} // namespace
