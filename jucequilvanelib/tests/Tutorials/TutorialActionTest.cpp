// The tutorial action built from GUI XML over a tutorials folder: its
// registration, the signals of a tour that starts, steps and closes, the
// display names, and the delivery of a step's signals to widget slots.

#include "ActionsTestSupport.h"
#include "LogLinesCapture.h"

#include "Tutorials/TutorialAction.h"

#include "Resources.h"

#include <gmock/gmock.h>

namespace TutorialActionTest
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::TutorialAction;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class TutorialActionFixture : public ActionsFixture
{
protected:
    TutorialActionFixture() : mLog({"gui"})
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
        MakeParamBuilder();
        mRecorder = &AddRecorder("Rec");
    }

    TutorialAction* Build(const std::string& attributes = "")
    {
        const std::string error =
            BuildActions(ParseActions("<actions><tuto_action title=\"Tutorial\" " + attributes + "/></actions>"));
        EXPECT_EQ(error, "");
        auto* action = dynamic_cast<TutorialAction*>(Action("Tutorial"));
        if (action != nullptr)
        {
            Quilvane::JuceQuilvaneLib::DeclarativeUI::SignalInfo info;
            EXPECT_TRUE(action->GetSignal("TutoLaunched", info));
            boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int value) {
                mLaunched.push_back(value);
            });
        }
        return action;
    }

    testsupport::LogLinesCapture mLog;
    Recorder* mRecorder = nullptr;
    std::vector<int> mLaunched;
};

TEST_F(TutorialActionFixture, TheTagBuildsTheActionAndItsAbsenceIsTheUsualError)
{
    TutorialAction* action = Build();
    ASSERT_NE(action, nullptr);
    EXPECT_THAT(action->GetTutorialNames(), ElementsAre("3_Three_Steps", "Empty", "Host Tour"));
    RemoveAction("Tutorial");

    const ui::ActionFactory::Creator saved =
        ui::ActionFactory::GetInstance().Register("tuto_action", ui::ActionFactory::Creator());
    ui::ActionFactory::GetInstance().Unregister("tuto_action");
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><tuto_action title="Tutorial"/></actions>)")),
                HasSubstr("Node not existing tuto_action"));
    ui::ActionFactory::GetInstance().Register("tuto_action", saved);
}

TEST_F(TutorialActionFixture, EachStepSendsItsSignalsAndWithoutTheWidgetsNoStepIsShown)
{
    TutorialAction* action = Build();
    ASSERT_NE(action, nullptr);
    const int id = action->GetTutoIdFromName("3_Three_Steps");
    ASSERT_EQ(id, 0);
    const std::vector<TutorialAction::Action>& steps = action->GetTutorials()[0].actions;
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_TRUE(action->ExecuteAction(steps[0]));
    EXPECT_THAT(TakeJournal(), ElementsAre("Rec.onInt(1)"));
    EXPECT_TRUE(action->ExecuteAction(steps[1]));
    EXPECT_THAT(TakeJournal(), ElementsAre("Rec.onIntInt(2,3)"));
    EXPECT_TRUE(action->ExecuteAction(steps[2]));
    EXPECT_THAT(TakeJournal(), ElementsAre("Rec.onString('a|b')")) << "a string slot takes the whole text";

    // The tour starts (and says so) but, without its widgets, shows no step.
    EXPECT_FALSE(action->LoadTuto(id));
    EXPECT_THAT(mLaunched, ElementsAre(1));
    EXPECT_EQ(action->GetCurrentStep(), nullptr);
    EXPECT_THAT(TakeJournal(), IsEmpty()) << "the step was not prepared";
    EXPECT_FALSE(action->GoToStep(1));
    EXPECT_TRUE(action->CloseTuto());
    EXPECT_THAT(mLaunched, ElementsAre(1, 0));
    EXPECT_EQ(action->GetCurrentTutorialIndex(), -1);
}

TEST_F(TutorialActionFixture, TheCloseSlotClosesOnlyOnceATourWasStarted)
{
    TutorialAction* action = Build();
    ASSERT_NE(action, nullptr);
    CallSlot<void()>(*action, "CloseTuto");
    EXPECT_THAT(mLaunched, IsEmpty());
    action->LoadTuto(0);
    CallSlot<void()>(*action, "CloseTuto");
    EXPECT_THAT(mLaunched, ElementsAre(1, 0));
    mLaunched.clear();
    CallSlot<void()>(*action, "LoadTutoHelp");
    EXPECT_THAT(mLaunched, IsEmpty()) << "no host help tutorial";
    EXPECT_THAT(mLog.LinesWith("Tutorials - [GetTutoIdFromName] Couldn't load Tutorial "), SizeIs(1));
}

TEST_F(TutorialActionFixture, TheFirstLaunchPreferenceIsSetOnceFromTheAttribute)
{
    Build("launch-first-time=\"1\"");
    std::string value;
    ASSERT_TRUE(mPresets.GetSlotPreference(0, "StartTutoOnLaunch", value));
    EXPECT_EQ(value, "1");
    RemoveAction("Tutorial");
    Build("launch-first-time=\"0\"");
    ASSERT_TRUE(mPresets.GetSlotPreference(0, "StartTutoOnLaunch", value));
    EXPECT_EQ(value, "1") << "an existing preference is kept";
    RemoveAction("Tutorial");
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><tuto_action title="T" launch-first-time="yes"/></actions>)")),
                HasSubstr("launch-first-time"));
}

TEST_F(TutorialActionFixture, TheHostParameterNamesTheHelpTutorialAndMappedValuesAreNormalised)
{
    FakeParameter& host =
        Builder().AddParameter("Host", 5, {"Other", "Ableton Live 12 Suite", "Cakewalk by X", "Bitwig"});
    FakeParameter& mode = Builder().AddParameter("Mode", 6, {"a", "b", "c", "d", "e"});
    TutorialAction* action = Build("param=\"Host\"");
    ASSERT_NE(action, nullptr);
    EXPECT_THAT(action->GroupByCategory(),
                ElementsAre(std::pair<std::string, std::vector<std::string>>{"Basics", {"3_Three_Steps", "Empty"}},
                            std::pair<std::string, std::vector<std::string>>{"Hosts", {"Host Tour"}}));
    const std::pair<float, const char*> hosts[] = {
        {0.4f, "Ableton Live"}, {0.7f, "Cakewalk"}, {1.0f, "Bitwig"}, {0.0f, "Other"}};
    for (const auto& [value, name] : hosts)
    {
        host.Set(value);
        EXPECT_EQ(action->GetHostHelpName(), name);
    }
    mode.Set(1.0f);
    EXPECT_EQ(action->GetHostHelpName(), "Other") << "another bound parameter names no host";

    // The tour's step sets Mode to its third value text (2 of 0..4).
    const int tour = action->GetTutoIdFromName("Host Tour");
    ASSERT_GE(tour, 0);
    ASSERT_TRUE(action->ExecuteAction(action->GetTutorials()[static_cast<std::size_t>(tour)].actions.at(0)));
    ASSERT_FALSE(mode.mWrites.empty());
    EXPECT_FLOAT_EQ(mode.mWrites.back(), 0.5f);
}

TEST(TutorialActionNames, TheDisplayNameDropsALeadingNumber)
{
    const std::pair<const char*, const char*> cases[] = {
        {"3_Arp", "Arp"},          {"Arp", "Arp"}, {"x1_Arp", "x1"},   {"01_Filters_Part2", "Filters"},
        {"Intro_Basics", "Intro"}, {"12", "12"},   {" -4_Neg", "Neg"},
    };
    for (const auto& [name, shown] : cases)
    {
        TutorialAction::Tutorial tutorial;
        tutorial.name = name;
        EXPECT_EQ(TutorialAction::GetDisplayName(tutorial), shown) << name;
    }
}

TEST_F(TutorialActionFixture, PreSignalsReachTheirSlotsOnceAndLeaveNoConnection)
{
    TutorialAction* action = Build();
    ASSERT_NE(action, nullptr);
    mRecorder->RegisterSlot("onIntIntInt", ui::e_void_int_int_int,
                            ui::SlotFunction<void(int, int, int)>([this](int, int, int) { mJournal.push_back("3"); }));
    struct Case
    {
        const char* dest;
        const char* slot;
        const char* value;
        bool sent;
        const char* journal;
        const char* log;
    };
    const Case cases[] = {
        {"Rec", "onVoid", "", true, "Rec.onVoid()", nullptr},
        {"Rec", "onInt", "7", true, "Rec.onInt(7)", nullptr},
        {"Rec", "onIntInt", "4|5", true, "Rec.onIntInt(4,5)", nullptr},
        {"Rec", "onIntInt", "4", false, nullptr, "Tutorials - [SendPreSignal] Couldn't send signal to : Rec"},
        {"Rec", "onInt", "abc", false, nullptr, "Tutorials - [SendPreSignal] Slot destination doesn't exist "},
        {"Rec", "onStringInt", "s|2", true, "Rec.onStringInt('s',2)", nullptr},
        {"Rec", "onDoubleInt", "0.5|2", true, "Rec.onDoubleInt(0.5,2)", nullptr},
        {"Rec", "onIntIntInt", "1|2|3", true, nullptr, nullptr},
        {"Rec", "absent", "1", false, nullptr, "Tutorials - [SendPreSignal] slot doesn't exist : absent"},
        {"Nobody", "onInt", "1", false, nullptr, "Tutorials - [SendPreSignal] Slot destination doesn't exist "},
    };
    for (const Case& c : cases)
    {
        mLog.Clear();
        EXPECT_EQ(action->SendPreSignal({c.dest, c.slot, c.value}), c.sent) << c.slot << " " << c.value;
        const std::vector<std::string> journal = TakeJournal();
        if (c.journal != nullptr)
        {
            EXPECT_THAT(journal, ElementsAre(c.journal)) << c.slot;
        }
        else
        {
            EXPECT_THAT(journal, IsEmpty()) << c.slot;
        }
        if (c.log != nullptr)
        {
            EXPECT_THAT(mLog.LinesWith(c.log), SizeIs(1)) << c.slot;
        }
    }
    EXPECT_THAT(action->GetConnections(), IsEmpty());

    // A failing signal ends the step's preparation: later ones are not sent.
    TutorialAction::Action step;
    step.preSignals = {{"Rec", "onInt", "1"}, {"Rec", "absent", ""}, {"Rec", "onInt", "2"}};
    EXPECT_FALSE(action->ExecuteAction(step));
    EXPECT_THAT(TakeJournal(), ElementsAre("Rec.onInt(1)"));
}
} // namespace TutorialActionTest
