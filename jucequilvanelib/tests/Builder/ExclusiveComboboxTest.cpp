// Exclusive combobox values: a value taken by one parameter of the group is
// offered disabled by every target combobox, the value it left is offered
// again, and shareable values are never disabled.

#include "ActionsTestSupport.h"

#include "actions/ExclusiveComboboxValue.h"
#include "widgets/text/Combobox.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::Combobox;
using Quilvane::JuceQuilvaneLib::ExclusiveComboboxValue;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ExclusiveComboboxFixture : public ActionsFixture
{
protected:
    ExclusiveComboboxFixture()
    {
        MakeParamBuilder();
        for (unsigned i = 0; i < 3; ++i)
        {
            const std::string name = std::string(1, static_cast<char>('A' + i));
            mParams.push_back(&Builder().AddParameter(name, 20 + i, {"0", "1", "2", "3"}));
            auto box = std::make_unique<Combobox>("Box" + name, &Builder(), std::vector<unsigned>{20 + i});
            Shared().mComponents[box->GetName()] = box.get();
            mWidgets.push_back(std::move(box));
        }
        Builder().AddParameter("Odd", 30, {"0", "1", "2"});
        AddWidget("Button");
    }
    ~ExclusiveComboboxFixture() override { mBuilder.reset(); }
    std::string Build(const std::string& attributes, const std::string& children)
    {
        RemoveAction("X");
        return BuildActions(ParseActions(R"(<actions><exclusive_combobox title="X" )" + attributes + ">" + children +
                                         "</exclusive_combobox></actions>"));
    }
    static std::string Group()
    {
        return R"(<multiple_params param="A"/><multiple_params param="B"/><multiple_params param="C"/>
                  <combobox title="BoxA"/><combobox title="BoxB"/><combobox title="BoxC"/><combobox title="Button"/>)";
    }
    std::vector<bool> Flags(const std::string& box)
    {
        return dynamic_cast<Combobox&>(*Shared().mComponents.at(box)).GetDisabledItems();
    }

    std::vector<FakeParameter*> mParams;
};

TEST_F(ExclusiveComboboxFixture, TakenValuesAreDisabledAndLeftOnesOfferedAgain)
{
    ASSERT_EQ(Build("", Group()), "");
    mParams[0]->Set(0.25f); // A: 1
    mParams[1]->Set(0.5f);  // B: 2
    for (const char* box : {"BoxA", "BoxB", "BoxC"})
        EXPECT_THAT(Flags(box), ElementsAre(false, true, true, false)) << box;
    mParams[0]->Set(1.0f); // A: 3
    EXPECT_THAT(Flags("BoxC"), ElementsAre(false, false, true, true));
}

TEST_F(ExclusiveComboboxFixture, ShareableValuesAreNeverDisabled)
{
    ASSERT_EQ(Build(R"(non-excl-values="0")", Group()), "");
    mParams[0]->Set(0.25f);
    mParams[0]->Set(0.0f);
    EXPECT_THAT(Flags("BoxB"), ElementsAre(false, false, false, false));
    ASSERT_EQ(Build(R"(non-excl-values="2,,5")", Group()), "");
    EXPECT_THAT(dynamic_cast<ExclusiveComboboxValue&>(*Action("X")).GetNonExclusiveValues(), ElementsAre(0u, 2u, 5u));
    ASSERT_EQ(Build(R"(non-excl-values="3,")", Group()), "");
    EXPECT_THAT(dynamic_cast<ExclusiveComboboxValue&>(*Action("X")).GetNonExclusiveValues(), ElementsAre(3u));
}

TEST_F(ExclusiveComboboxFixture, CreationErrors)
{
    EXPECT_THAT(Build("", R"(<multiple_params param="A"/><multiple_params param="Odd"/>)"),
                HasSubstr("[ExclusiveComboboxValue] Not all the parameters have the same number of items"));
    EXPECT_THAT(Build("", R"(<multiple_params param="A"/><param name="x"/>)"),
                HasSubstr("[ExclusiveComboboxValue] Unknown node param"));
    EXPECT_THAT(Build("", R"(<multiple_params param="A"/><combobox title="Nowhere"/>)"),
                HasSubstr("The ExclusiveComboboxValue target component Nowhere has not been found."));
}
} // namespace
