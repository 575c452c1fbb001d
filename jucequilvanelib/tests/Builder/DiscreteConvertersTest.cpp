// The discrete converters: the child of an index sent on the signal of the
// converter's type, from slots, a discrete parameter or a constant, and the
// errors of their declarations.

#include "ActionsTestSupport.h"

#include "actions/DiscreteConverters.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::DiscreteParamConverter;
using Quilvane::JuceQuilvaneLib::DiscreteSignalConverter;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class DiscreteConverters : public ActionsFixture
{
protected:
    DiscreteConverters()
    {
        MakeParamBuilder();
        AddRecorder("Out");
        AddWidget("Knob");
        mMode = &Builder().AddParameter("Mode", 1, {"Sine", "Saw", "Square", "Noise"});
        mFive = &Builder().AddParameter("Five", 2, {"a", "b", "c", "d", "e"});
        mOne = &Builder().AddParameter("One", 3, {"only"});
    }

    std::string BuildOne(const std::string& element)
    {
        RemoveAction("C");
        return BuildActions(ParseActions("<actions>" + element + "</actions>"));
    }
    DiscreteSignalConverter& Converter() { return dynamic_cast<DiscreteSignalConverter&>(*Action("C")); }
    template <class Signature, class... Args>
    void Call(const std::string& slot, Args... args)
    {
        CallSlot<Signature>(Converter(), slot, args...);
    }

    FakeParameter* mMode = nullptr;
    FakeParameter* mFive = nullptr;
    FakeParameter* mOne = nullptr;
};

TEST_F(DiscreteConverters, AnIndexSendsItsChildAndOutOfRangeIndicesSendNothing)
{
    ASSERT_EQ(BuildOne(R"x(<discrete_signal_converter title="C" type="int_int" src="Knob" signal="indexChanged"
                            dest="Out" slot="onIntInt"><child int1="1" int2="10"/><child ignore="true" double="2"/>
                            <child int1="3" int2="30"/></discrete_signal_converter>)x"),
              "");
    for (int index : {2, 1, 0, 3, -1})
        Button("Knob").mIndexChanged(index);
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onIntInt(3,30)", "Out.onIntInt(1,10)"));
    Call<void(int)>("SetDisabled", 2);
    Call<void()>("ConvertVoid");
    EXPECT_THAT(TakeJournal(), IsEmpty());
    Call<void(int)>("SetDisabled", -1);
    Call<void()>("ConvertVoid");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onIntInt(1,10)", "Out.onIntInt(3,30)"));
}

TEST_F(DiscreteConverters, AStringConverterWithoutChildrenSendsTheIndexText)
{
    ASSERT_EQ(BuildOne(R"x(<discrete_signal_converter title="C" type="string" dest="Out" slot="onString"/>)x"), "");
    Call<void(int)>("SetDisabled", 1);
    Call<void(int)>("Convert", -3);
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('-3')"));
}

TEST_F(DiscreteConverters, ColoursAreSentAsHexadecimalTextAndChildValuesChange)
{
    ASSERT_EQ(BuildOne(R"x(<discrete_signal_converter title="C" type="color" dest="Out" slot="onString">
                            <child color="ff102030"/><child color="80ABCDEF"/></discrete_signal_converter>)x"),
              "");
    Call<void()>("ConvertVoid");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('FF102030')", "Out.onString('80ABCDEF')"));
    Call<void(const std::string&, int)>("ChangeChildValue", std::string("red"), 1);
    Call<void(const std::string&, int)>("ChangeChildValue", std::string("blue"), 7);
    Call<void(int)>("Convert", 1);
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('red')"));

    EXPECT_THAT(BuildOne(R"x(<discrete_signal_converter title="C" type="int" dest="Out" slot="onString($1)">
                              <child int="4"/></discrete_signal_converter>)x"),
                HasSubstr("Cannot connect discrete converter (C) to slot onString($1) for component (Out)"))
        << "an int output does not feed a text slot";
}

TEST_F(DiscreteConverters, AParameterConverterGeneratesItsChildrenAndFollowsTheParameter)
{
    ASSERT_EQ(BuildOne(R"x(<discrete_param_converter title="C" param="Mode" type="string" dest="Out"
                            slot="onString"/>)x"),
              "");
    EXPECT_EQ(Converter().GetChildren().size(), 4u);
    Converter().OnGUIBuilt();
    for (float value : {0.49f, 0.5f, 1.f})
        mMode->Set(value);
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('Sine')", "Out.onString('Saw')", "Out.onString('Square')",
                                           "Out.onString('Noise')"));

    ASSERT_EQ(BuildOne(R"x(<discrete_param_converter title="C" param="Five" type="int" dest="Out" slot="onInt"
                            signal_on_param_changed="false"/>)x"),
              "");
    Call<void(int)>("SetParamValue", 2);
    Call<void(int)>("SetParamValue", -1);
    Call<void(int)>("SetParamValue", 5);
    Call<void()>("SetParamValue_4");
    EXPECT_THAT(mFive->mWrites, ElementsAre(FloatEq(0.5f), FloatEq(1.f)));
    EXPECT_THAT(TakeJournal(), IsEmpty());
    Call<void()>("ConvertAndSignalParam");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onInt(4)"));

    ASSERT_EQ(BuildOne(R"x(<discrete_param_converter title="C" param="One" type="int"/>)x"), "");
    Call<void(int)>("SetParamValue", 0);
    EXPECT_THAT(mOne->mWrites, ElementsAre(0.f));
}

TEST_F(DiscreteConverters, AConstantConverterSendsItsChildOnConnection)
{
    ASSERT_EQ(BuildOne(R"x(<discrete_constant_converter title="C" type="double" constant="1" dest="Out"
                            slot="onDouble"><child double="0.5"/><child double="0.25"/>
                          </discrete_constant_converter>)x"),
              "");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onDouble(0.25)"));
    ASSERT_EQ(BuildOne(R"x(<discrete_constant_converter title="C" type="double" constant="1" dest="Out"
                            slot="onDouble"><child double="0.5"/></discrete_constant_converter>)x"),
              "");
    EXPECT_THAT(TakeJournal(), IsEmpty());
    ASSERT_EQ(BuildOne(R"x(<discrete_constant_converter title="C" type="string" constant="0" dest="Out"
                            slot="onString"/>)x"),
              "");
    EXPECT_THAT(TakeJournal(), ElementsAre("Out.onString('0')"));
}

TEST_F(DiscreteConverters, CreationErrors)
{
    const struct
    {
        const char* element;
        const char* text;
    } cases[] = {
        {R"x(<discrete_signal_converter title="C" type="float"/>)x", "[discrete_signal_converter] Unknown type float"},
        {R"x(<discrete_param_converter title="C" param="Mode" type="Int"/>)x",
         "[discrete_param_converter] Unknown type Int"},
        {R"x(<discrete_signal_converter title="C" type="int"><child ignore="1" int="2"/></discrete_signal_converter>)x",
         "[discrete_signal_converter] ignored child can't have a value.C"},
        {R"x(<discrete_signal_converter title="C" type="int_int"><child int1="2"/></discrete_signal_converter>)x",
         "Attribute (int2) required not defined"},
        {R"x(<discrete_param_converter title="C" param="Mode" type="int"><child int="0"/><child int="1"/>
            <child int="2"/></discrete_param_converter>)x",
         "has 4 values for 3 children"},
        {R"x(<discrete_constant_converter title="C" type="string" constant="-1"/>)x",
         "C: attribute constant must be positive."},
        {R"x(<discrete_constant_converter title="C" type="string" constant="1"/>)x", "attribute constant too big"},
        {R"x(<discrete_signal_converter title="C" type="int" src="Knob" signal="valueChanged"/>)x",
         "Cannot connect signal valueChanged from component (Knob) to discrete converter (C)"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(BuildOne(c.element), HasSubstr(c.text)) << c.element;
}

TEST_F(DiscreteConverters, AnySignalNameOfTheTableCanBeAskedFor)
{
    ASSERT_EQ(BuildOne(R"x(<discrete_signal_converter title="C" type="int"><child int="1"/>
                          </discrete_signal_converter>)x"),
              "");
    EXPECT_EQ(Converter().GetSignalKind("StringChanged"), ui::e_void_string);
    EXPECT_EQ(Converter().GetSignalKind("IntIntIntChanged"), ui::e_void_int_int_int);
    ui::SignalInfo info;
    EXPECT_FALSE(Converter().GetSignal("Nothing", info));
}
} // namespace
