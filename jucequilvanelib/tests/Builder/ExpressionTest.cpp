// The expression action: formulas over parameters, constants, signal-fed
// variables and other expressions, the typed "Result", text templates, and
// the errors of its declaration.

#include "ActionsTestSupport.h"

#include "actions/Expression.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::Expression;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

class Expressions : public ActionsFixture
{
protected:
    Expressions()
    {
        MakeParamBuilder();
        AddRecorder("Out");
        AddWidget("Knob");
        mA = &Builder().AddParameter("A", 1, {});
        mB = &Builder().AddParameter("B", 2, {});
        mMode = &Builder().AddParameter("Mode", 3, {"x", "y", "z", "w"});
        mName = &Builder().AddParameter("Name", 4, {});
        mName->mHoldsData = true;
        Shared().mNumericConstants["HALF"] = 0.5;
    }

    /** Builds the actions and runs the end-of-build hook of every expression. */
    std::string BuildAll(const std::string& elements)
    {
        std::vector<std::string> built;
        for (const char* name : {"E", "F", "G"})
            if (Action(name) != nullptr)
                built.push_back(name);
        const std::string error = BuildActions(ParseActions("<actions>" + elements + "</actions>"));
        if (!error.empty())
            return error;
        try
        {
            for (const char* name : {"E", "F", "G"})
                if (ui::ISmartComponentListener* action = Action(name);
                    action != nullptr && std::find(built.begin(), built.end(), name) == built.end())
                    action->OnGUIBuilt();
        }
        catch (const std::exception& failure)
        {
            return failure.what();
        }
        return {};
    }
    Expression& Expr(const std::string& name = "E") { return dynamic_cast<Expression&>(*Action(name)); }
    template <class Signature, class... Args>
    void Call(const std::string& name, const std::string& slot, Args... args)
    {
        CallSlot<Signature>(Expr(name), slot, args...);
    }

    FakeParameter* mA = nullptr;
    FakeParameter* mB = nullptr;
    FakeParameter* mMode = nullptr;
    FakeParameter* mName = nullptr;
};

TEST_F(Expressions, TheSumOfTwoParametersIsSentOnEveryChange)
{
    mA->mValue = 0.25f;
    ASSERT_EQ(BuildAll(R"x(<expression title="E" evaluate="a+b" type="double" a="normVal(A)" b="normVal(B)"
                            dest="Out" slot="onDouble"/>)x"),
              "");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onDouble(0.25)"));
    mB->Set(0.5f);
    mA->Set(0.125f);
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onDouble(0.75)", "Out.onDouble(0.625)"));
}

TEST_F(Expressions, ResultTypesAndWhatDependentsReceive)
{
    ASSERT_EQ(BuildAll(R"x(<expression title="E" evaluate="HALF" type="bool" dest="Out" slot="onInt"/>
                          <expression title="F" evaluate="v*10" type="double" v="exprVal(E)" dest="Out"
                            slot="onDouble"/>)x"),
              "");
    // E emits 1 for 0.5 (once more when F links to it); F reads E's value truncated to 0.
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onInt(1)", "Out.onInt(1)", "Out.onDouble(0)"));

    ASSERT_EQ(BuildAll(R"x(<expression title="G" evaluate="m+1" type="int" m="mappedVal(Mode)" dest="Out"
                            slot="onInt"/>)x"),
              "");
    TakeJournal();
    mMode->Set(0.5f);
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onInt(3)"));
}

TEST_F(Expressions, AConstantChangesThroughItsSlotAndAnUnchangedValueDoesNotEvaluate)
{
    ASSERT_EQ(BuildAll(R"x(<expression title="E" evaluate="k*2" type="double" k="HALF+1" dest="Out"
                            slot="onDouble"/>)x"),
              "");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onDouble(3)"));
    Call<void(double)>("E", "SetDouble_k", 1.5);
    EXPECT_THAT(TakeJournal(), IsEmpty());
    Call<void(int)>("E", "SetInt_k", 4);
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onDouble(8)"));
    EXPECT_FALSE(Expr().HasRegisteredSlot("SetString_k"));
}

TEST_F(Expressions, TextTemplatesAndParameterTexts)
{
    mName->mData = {'l', 'e', 'a', 'd', 0, 'x'};
    mA->mValue = 0.25f;
    ASSERT_EQ(BuildAll(R"x(<expression title="E" evaluate="${a}-${b}/${n}/${p}" type="string" a="x" b="y"
                            n="dataVal(Name)" p="normVal(A)" dest="Out" slot="onString"/>)x"),
              "");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('x-y/lead/0.250000')"));
    Call<void(const std::string&)>("E", "SetString_a", std::string("z"));
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('z-y/lead/0.250000')"));

    ASSERT_EQ(BuildAll(R"x(<expression title="F" evaluate="${missing}" type="string" dest="Out" slot="onString"/>)x"),
              "");
    EXPECT_THAT(TakeJournal(), IsEmpty());
    if (mLog.Active())
    {
        EXPECT_EQ(mLog.LinesWith("[Expression]FFailed to evaluate expression ${missing}. Error returned: ").size(), 1u);
    }
}

TEST_F(Expressions, NothingIsSentUntilEvaluateWithoutEvaluationOnChange)
{
    ASSERT_EQ(BuildAll(R"x(<expression title="E" evaluate="a" type="int" a="normVal(A)" evaluate-on-change="false"
                            dest="Out" slot="onInt"/>)x"),
              "");
    mA->Set(1.f);
    EXPECT_THAT(TakeJournal(), IsEmpty());
    Call<void()>("E", "Evaluate");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onInt(1)"));
}

TEST_F(Expressions, SignalFedVariablesConnectNowOrOnceTheGuiIsBuilt)
{
    ASSERT_EQ(BuildAll(R"x(<expression title="E" evaluate="i*2+j" type="int" dest="Out" slot="onInt">
                            <i src="Knob" signal="indexChanged" default="1"/><j type="double" src="F" signal="Result"/>
                          </expression>
                          <expression title="F" evaluate="3" type="double"/>)x"),
              "");
    // E evaluated with j = 0 at its load, then F's result reached it.
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onInt(2)", "Out.onInt(5)"));
    Button("Knob").mIndexChanged(4);
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onInt(11)"));

    EXPECT_THAT(BuildAll(R"x(<expression title="G" evaluate="i" type="int"><i src="Nobody" signal="s"/>
                            </expression>)x"),
                HasSubstr("[Expression] no component nor action found under the name Nobody"));
}

TEST_F(Expressions, ACycleThatSettlesStopsAndOneThatNeverSettlesEndsWithAnError)
{
    ASSERT_EQ(BuildAll(R"x(<expression title="E" evaluate="f" type="int" f="exprVal(F)" dest="Out" slot="onInt"/>
                          <expression title="F" evaluate="e" type="int" e="exprVal(E)"/>)x"),
              "");
    TakeJournal();
    ASSERT_EQ(BuildAll(R"x(<expression title="G" evaluate="g+1" type="int" g="exprVal(G)"/>)x"), "");
    if (mLog.Active())
    {
        EXPECT_THAT(mLog.LinesWith("Cyclic dependency between expressions does not settle"), Not(IsEmpty()));
    }
}

TEST_F(Expressions, CreationErrors)
{
    const struct
    {
        const char* element;
        const char* text;
    } cases[] = {
        {R"x(<expression title="E" type="int"/>)x", "Attribute (evaluate) required not defined"},
        {R"x(<expression title="E" evaluate="1"/>)x", "Attribute (type) required not defined"},
        {R"x(<expression title="E" evaluate="1" type="float"/>)x", "[Expression] Invalid type float"},
        {R"x(<expression title="E" evaluate="a" type="int" a="normVal(Nope)"/>)x",
         "[Expression] Unknown parameter in attributenormVal(Nope)"},
        {R"x(<expression title="E" evaluate="a" type="int" a="1"><a/></expression>)x",
         "Argument a is already defined. Remove it from the standard value attributes"},
        {R"x(<expression title="E" evaluate="a" type="string" a="dataVal(A)"/>)x",
         "[Expression] Parameter a has been defined as a data but is not actually a data."},
        {R"x(<expression title="E" evaluate="a" type="int" a="normVal(Name)"/>)x",
         "[Expression] Parameter a has been not defined as a data but is actually a data."},
        {R"x(<expression title="E" evaluate="a" type="int" a="dataVal(Name)"/>)x", "dataVal(Name)"},
        {R"x(<expression title="E" evaluate="1" type="int" dest="Out" slot="missing"/>)x",
         "Cannot connect expression (E) to slot missing for component (Out)"},
        {R"x(<expression title="E" evaluate="v" type="int" v="exprVal(Nope)"/>)x",
         "[Expression] Expression Nope not found"},
    };
    for (const auto& c : cases)
    {
        RemoveAction("E");
        EXPECT_THAT(BuildAll(c.element), HasSubstr(c.text)) << c.element;
    }
}
} // namespace
