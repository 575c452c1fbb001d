// The signal dispatcher: targets read from the "target" children, the
// private signal of each child, and what every kind of slot forwards to
// which child, checked on recording components and on the creation errors.

#include "ActionsTestSupport.h"

#include "actions/SignalDispatcher.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::SignalDispatcher;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class SignalDispatchers : public ActionsFixture
{
protected:
    SignalDispatchers()
    {
        MakeParamBuilder();
        for (const char* name : {"A", "B", "C"})
            AddRecorder(name);
        AddWidget("Knob");
        Shared().mNumericConstants["THREE"] = 3.0;
    }

    /** Builds one dispatcher "D" from its element text; the failure's text. */
    std::string BuildOne(const std::string& element)
    {
        RemoveAction("D");
        return BuildActions(ParseActions("<actions>" + element + "</actions>"));
    }
    SignalDispatcher& Dispatcher(const std::string& name = "D")
    {
        auto* dispatcher = dynamic_cast<SignalDispatcher*>(Action(name));
        if (dispatcher == nullptr)
            throw std::runtime_error("no dispatcher " + name);
        return *dispatcher;
    }

    /** Calls a slot of the dispatcher with these arguments. */
    template <class Signature, class... Args>
    void Call(const std::string& slot, Args... args)
    {
        CallSlot<Signature>(Dispatcher(), slot, args...);
    }
};

TEST_F(SignalDispatchers, AnIndexSelectsTheChildAndPlaceholdersKeepTheirPlace)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="TransfertIntToChildren">
                            <target title="A" slot="onInt"/><target/><target title="B" slot="onIntInt($1, 7)"/>
                          </signal_dispatcher>)x"),
              "");
    const auto& children = Dispatcher().GetChildren();
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[1].mTarget, nullptr);
    // The placeholder takes no signal name: B is fed by "__2".
    ui::SignalInfo info;
    EXPECT_TRUE(Dispatcher().GetSignal("__1", info));
    EXPECT_TRUE(Dispatcher().GetSignal("__2", info));
    EXPECT_FALSE(Dispatcher().GetSignal("__3", info));

    Call<void(int, int)>("TransfertIntToChildren", 5, 2);
    Call<void(int, int)>("TransfertIntToChildren", 6, 0);
    Call<void(int, int)>("TransfertIntToChildren", 9, 1);
    EXPECT_THAT(TakeJournal(), ElementsAre("B.onIntInt(5,7)", "A.onInt(6)"));
    EXPECT_THAT(mLog.LinesWith("doesnt have children index"), IsEmpty());

    for (int bad : {3, -1})
        Call<void(int, int)>("TransfertIntToChildren", 5, bad);
    EXPECT_THAT(TakeJournal(), IsEmpty());
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("The SignalDispatcher D doesnt have children index 3").size(), 1u);
        EXPECT_EQ(mLog.LinesWith("The SignalDispatcher D doesnt have children index -1").size(), 1u);
    }
}

TEST_F(SignalDispatchers, AnIncomingSignalOfAComponentReachesTheDispatcher)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="TransfertVoidToChildren" src="Knob"
                            signal="indexChanged"><target title="A" slot="onVoid"/><target title="B" slot="onVoid"/>
                          </signal_dispatcher>)x"),
              "");
    Button("Knob").mIndexChanged(1);
    EXPECT_THAT(TakeJournal(), ElementsAre("B.onVoid()"));
}

TEST_F(SignalDispatchers, GeneratedSlotsAddTheirIndex)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="Void_AddIdx" nb-generated-slots="THREE">
                            <target title="A" slot="onInt"/></signal_dispatcher>)x"),
              "");
    ui::SignalInfo info;
    EXPECT_TRUE(Dispatcher().HasRegisteredSlot("Void_AddIdx_2"));
    EXPECT_FALSE(Dispatcher().HasRegisteredSlot("Void_AddIdx_3"));
    Call<void()>("Void_AddIdx_1");
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onInt(1)"));

    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="Double_AddIdx" nb-generated-slots="2">
                            <target title="B" slot="onDoubleInt"/></signal_dispatcher>)x"),
              "");
    Call<void(double)>("Double_AddIdx_1", 0.5);
    EXPECT_THAT(TakeJournal(), ElementsAre("B.onDoubleInt(0.5,1)"));

    // Without a child the generated slots touch nothing.
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="String_AddIdx" nb-generated-slots="1"/>)x"),
              "");
    Call<void(const std::string&)>("String_AddIdx_0", std::string("x"));
    EXPECT_THAT(TakeJournal(), IsEmpty());
}

TEST_F(SignalDispatchers, FanOutKeepsTheLastValueForReemitAlsoWhileDisabled)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="SignalAllDouble">
                            <target title="A" slot="onDouble"/><target title="B" slot="onDouble"/>
                          </signal_dispatcher>)x"),
              "");
    Call<void()>("Reemit");
    EXPECT_THAT(TakeJournal(), IsEmpty());
    Call<void(double)>("SignalAllDouble", 0.25);
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onDouble(0.25)", "B.onDouble(0.25)"));

    Call<void(int)>("Enable", -1);
    EXPECT_FALSE(Dispatcher().IsEnabled());
    Call<void(double)>("SignalAllDouble", 0.75);
    EXPECT_THAT(TakeJournal(), IsEmpty());
    Call<void(int)>("Enable", 1);
    Call<void()>("Reemit");
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onDouble(0.75)", "B.onDouble(0.75)"));

    Dispatcher().SendToAllChildren("text");
    EXPECT_THAT(TakeJournal(), IsEmpty()) << "children of another signature are not fed by the text form";
}

TEST_F(SignalDispatchers, TheStringFormsAreSentToEveryChild)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="SignalAllStringInt">
                            <target title="A" slot="onStringInt"/><target title="C" slot="onString($1)"/>
                          </signal_dispatcher>)x"),
              "");
    Dispatcher().SendToAllChildren("hello", 4);
    Call<void()>("Reemit");
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onStringInt('hello',4)", "C.onString('hello')"))
        << "a direct call keeps no value for Reemit";
    Call<void(const std::string&, int)>("SignalAllStringInt", std::string("x"), 2);
    Call<void()>("Reemit");
    EXPECT_THAT(TakeJournal(),
                ElementsAre("A.onStringInt('x',2)", "C.onString('x')", "A.onStringInt('x',2)", "C.onString('x')"));
}

TEST_F(SignalDispatchers, LogicKindsSignalANewResultOnly)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="And" nb-generated-slots="2">
                            <target title="A" slot="onInt"/></signal_dispatcher>)x"),
              "");
    EXPECT_THAT(Dispatcher().GetLogicInputs(), ElementsAre(0, 0, SignalDispatcher::kNoResult));
    Call<void(int)>("And_0", 1);
    Call<void(int)>("And_1", 1);
    Call<void(int)>("And_1", 1);
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onInt(0)", "A.onInt(1)"));
    Call<void(int)>("AndNot_0", 1);
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onInt(0)"));
    Call<void(int)>("AndNot_0", 0);
    EXPECT_THAT(Dispatcher().GetLogicInputs(), ElementsAre(1, 1, 1));
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onInt(1)"));

    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="And" nb-generated-slots="1"
                            always-evaluate-and-signal="true"><target title="A" slot="onInt"/></signal_dispatcher>)x"),
              "");
    Call<void(int)>("And_0", 1);
    Call<void(int)>("And_0", 1);
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onInt(1)", "A.onInt(1)"));

    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="OrVoid" nb-generated-slots="1">
                            <target title="B" slot="onVoid"/></signal_dispatcher>)x"),
              "");
    Call<void(int)>("Or_0", 0);
    Call<void(int)>("Or_0", 3);
    Call<void(int)>("Or_0", -2);
    EXPECT_THAT(TakeJournal(), ElementsAre("B.onVoid()"));
    EXPECT_TRUE(Dispatcher().HasRegisteredSlot("OrNot_0"));
}

TEST_F(SignalDispatchers, ReindexMapsThroughTheArguments)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="ReindexVoid" arguments="3,_,7">
                            <target title="A" slot="onInt"/></signal_dispatcher>)x"),
              "");
    for (int index : {0, 1, 2, 3})
        Call<void(int)>("ReindexVoid", index);
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onInt(3)", "A.onInt(7)"));
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("Index 3 out of range for SignalDispatcher D in Reindex mode.").size(), 1u);
        EXPECT_THAT(mLog.LinesWith("Index 1 out of range"), IsEmpty());
    }

    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="ReindexInt1" arguments=",5">
                            <target title="B" slot="onIntInt"/></signal_dispatcher>)x"),
              "");
    Call<void(int, int)>("ReindexInt1", 0, 9);
    Call<void(int, int)>("ReindexInt1", 1, 9);
    EXPECT_THAT(TakeJournal(), ElementsAre("B.onIntInt(5,9)"));
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("Index 1 out of range for SignalDispatcher D in Reindex_IdxFirst mode.").size(), 1u);
    }

    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="ReindexString" arguments="2">
                            <target title="C" slot="onStringInt"/></signal_dispatcher>)x"),
              "");
    Call<void(const std::string&, int)>("ReindexString", std::string("s"), 0);
    EXPECT_THAT(TakeJournal(), ElementsAre("C.onStringInt('s',2)"));
}

TEST_F(SignalDispatchers, DropKindsSendNothingButTheCall)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="DropStringInt">
                            <target title="A" slot="onVoid"/></signal_dispatcher>)x"),
              "");
    Call<void(const std::string&, int)>("DropStringInt", std::string("x"), 4);
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onVoid()"));

    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="DropInt"><target/></signal_dispatcher>)x"),
              "");
    Call<void(int)>("DropInt", 1);
    EXPECT_THAT(TakeJournal(), IsEmpty());
}

TEST_F(SignalDispatchers, TheSlotTextKeepsItsArgumentListForTheIncomingConnection)
{
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="TransfertIntToChildren($1, 1)" src="Knob"
                            signal="indexChanged"><target title="A" slot="onInt"/><target title="B" slot="onInt"/>
                          </signal_dispatcher>)x"),
              "");
    EXPECT_EQ(Dispatcher().GetSlotKind(), "TransfertIntToChildren");
    Button("Knob").mIndexChanged(42);
    EXPECT_THAT(TakeJournal(), ElementsAre("B.onInt(42)"));
}

TEST_F(SignalDispatchers, ArgumentsAreSplitAtEveryCommaUntrimmed)
{
    EXPECT_THAT(SignalDispatcher::SplitArguments("3,_,7"), ElementsAre("3", "_", "7"));
    EXPECT_THAT(SignalDispatcher::SplitArguments(",5"), ElementsAre("5"));
    EXPECT_THAT(SignalDispatcher::SplitArguments("3, 4"), ElementsAre("3", " 4"));
    EXPECT_THAT(SignalDispatcher::SplitArguments("3,,4"), ElementsAre("3", "", "4"));
    EXPECT_THAT(SignalDispatcher::SplitArguments(""), ElementsAre(""));
}

TEST_F(SignalDispatchers, CreationErrors)
{
    const struct
    {
        const char* element;
        const char* text;
    } cases[] = {
        {R"x(<signal_dispatcher title="D"/>)x", "slot_transfered"},
        {R"x(<signal_dispatcher title="D" slot_transfered="Nope"/>)x",
         "The SignalDispatcher D cannot handle slot Nope"},
        {R"x(<signal_dispatcher title="D" slot_transfered="SignalAllVoid"><other/></signal_dispatcher>)x",
         "[SIGNAL DISPATCHER] Unknown node other"},
        {R"x(<signal_dispatcher title="D" slot_transfered="SignalAllVoid"><target slot="x"/></signal_dispatcher>)x",
         "SignalDispatcher : a child with no title can't have any attributes"},
        {R"x(<signal_dispatcher title="D" slot_transfered="SignalAllVoid"><target title="Z" slot="x"/>
            </signal_dispatcher>)x",
         "The SignalDispatcher target component \"Z\" has not been found."},
        {R"x(<signal_dispatcher title="D" slot_transfered="SignalAllVoid"><target title="A"/></signal_dispatcher>)x",
         "Attribute (slot) required not defined"},
        {R"x(<signal_dispatcher title="D" slot_transfered="SignalAllVoid"><target title="A" slot="onVoid"/>
            <target title="B" slot="missing"/></signal_dispatcher>)x",
         "SignalDispatcher D: failed to connect to children slots."},
        {R"x(<signal_dispatcher title="D" slot_transfered="SignalAllInt" arguments="1"/>)x",
         "SignalDispatcher D: \"arguments\" are useless for slot SignalAllInt"},
        {R"x(<signal_dispatcher title="D" slot_transfered="SignalAllInt" arguments=""/>)x",
         "SignalDispatcher D: \"arguments\" are useless for slot SignalAllInt"},
        {R"x(<signal_dispatcher title="D" slot_transfered="Void_AddIdx"><target/><target/></signal_dispatcher>)x",
         "The SignalDispatcher D cannot have more than one child for slot Void_AddIdx"},
        {R"x(<signal_dispatcher title="D" slot_transfered="And"><target title="A" slot="onInt"/></signal_dispatcher>)x",
         "SignalDispatcher D: slot And requires a 'nb-generated-slots' attribute"},
        {R"x(<signal_dispatcher title="D" slot_transfered="And" nb-generated-slots="2"/>)x",
         "The SignalDispatcher D must have at least one child for slot And"},
        {R"x(<signal_dispatcher title="D" slot_transfered="DropInt"/>)x",
         "The SignalDispatcher D must have exactly one child for slot DropInt"},
        {R"x(<signal_dispatcher title="D" slot_transfered="DropInt" nb-generated-slots="1"><target/>
            </signal_dispatcher>)x",
         "SignalDispatcher D: slot DropInt doesn't use 'nb-generated-slots' attribute."},
        {R"x(<signal_dispatcher title="D" slot_transfered="ReindexVoid"/>)x",
         "SignalDispatcher D: must have an \"arguments\" attribute for slot ReindexVoid"},
        {R"x(<signal_dispatcher title="D" slot_transfered="ReindexVoid" arguments="3, 4"/>)x",
         "SignalDispatcher D: bad argument \" 4\"  for ReindexVoid. Expected integer or \"_\"."},
        {R"x(<signal_dispatcher title="D" slot_transfered="ReindexVoid" arguments="-1"/>)x", "bad argument \"-1\""},
        {R"x(<signal_dispatcher title="D" slot_transfered="ReindexVoid" arguments="3,,4"/>)x", "bad argument \"\""},
    };
    for (const auto& c : cases)
        EXPECT_THAT(BuildOne(c.element), HasSubstr(c.text)) << c.element;
    if (mLog.Active())
    {
        EXPECT_EQ(
            mLog.LinesWith("SignalDispatcher D: Can't connect SignalAllVoid to slot missing of component B").size(),
            1u);
    }
}

TEST_F(SignalDispatchers, AComponentWinsOverAnActionOfTheSameName)
{
    Shared().mActions["A"] = new SignalDispatcher("A", "SignalAllVoid", 0, {});
    ASSERT_EQ(BuildOne(R"x(<signal_dispatcher title="D" slot_transfered="SignalAllVoid">
                            <target title="A" slot="onVoid"/></signal_dispatcher>)x"),
              "");
    Call<void()>("SignalAllVoid");
    EXPECT_THAT(TakeJournal(), ElementsAre("A.onVoid()"));
}
} // namespace
