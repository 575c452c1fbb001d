// The modulation manager's declaration checks, its removal menu of a
// destination and its slot and signal transfers to groups of widgets, over
// the builder's test parameter model.

#include "ActionsTestSupport.h"

#include "actions/ModulationManager.h"
#include "actions/SignalDispatcher.h"
#include "widgets/buttons/ButtonControlled.h"
#include "widgets/common/ModulationManagerDest.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::ButtonControlled;
using Quilvane::JuceQuilvaneLib::ModulationManager;
using ::testing::ElementsAre;
using ::testing::FloatEq;
using ::testing::HasSubstr;

/** A destination: its own parameter at entry 0, the amount at entry 1. */
class FakeDest : public ui::SmartComponent,
                 public ui::IViewControlled,
                 public Quilvane::JuceQuilvaneLib::ModulationManagerDest
{
public:
    FakeDest(const std::string& name, ui::IParameterControllerGenerator* generator)
        : SmartComponent(name), IViewControlled(generator, {900, 900}, this, 0)
    {
    }
    void UpdateViewFromModel(int) override {}
    int GetAmountEntryIndex() const override { return 1; }
    float GetNeutralAmount() const override { return 0.5f; }
    void SetModulationMode(bool on) override { mModulation = on; }
    bool mModulation = false;
};

constexpr unsigned kFirstAmount = 100; // sources fastest: amount(s, d) = 100 + s + 2 d
constexpr unsigned kCurrentSrc = 10;

class ModulationManagerFixture : public ActionsFixture
{
protected:
    ModulationManagerFixture()
    {
        MakeParamBuilder();
        Builder().AddParameter("Own", 900, {});
        Builder().AddParameter("CurrentSrc", kCurrentSrc, {"None", "LFO", "Env"});
        for (unsigned i = 0; i < 4; ++i)
            mAmounts.push_back(&Builder().AddParameter("Amount" + std::to_string(i), kFirstAmount + i, {}));
        for (FakeParameter* amount : mAmounts)
            amount->mValue = 0.5f;
        for (const char* name : {"D0", "D1"})
        {
            auto dest = std::make_unique<FakeDest>(name, &Builder());
            Shared().mComponents[name] = dest.get();
            mWidgets.push_back(std::move(dest));
        }
        for (const char* name : {"S0", "S1"})
        {
            auto title = std::make_unique<ButtonControlled>(name, true, &Builder(), kCurrentSrc);
            Shared().mComponents[name] = title.get();
            mWidgets.push_back(std::move(title));
        }
        AddRecorder("M1");
        AddRecorder("M2");
    }
    ~ModulationManagerFixture() override { mBuilder.reset(); }

    static std::string Manager(const std::string& body, const std::string& attributes = "")
    {
        return R"(<actions><modulationmanager title="Mods" )" + attributes + R"(>
            <multiple_params param="Amount0" title="first-amount"/>
            <multiple_params param="CurrentSrc" title="current-mod-src"/>)" +
               body + "</modulationmanager></actions>";
    }
    static std::string TwoByTwo(const std::string& more = "")
    {
        return R"(<src title="S0"/><src title="S1"/><dest title="D0"/><dest title="D1"/>
                  <misc title="M1" group="1"/><misc title="M2" group="2"/>)" +
               more;
    }
    ModulationManager& Mods() { return dynamic_cast<ModulationManager&>(*Action("Mods")); }
    std::string Build(const std::string& body, const std::string& attributes = "")
    {
        RemoveAction("Mods");
        return BuildActions(ParseActions(Manager(body, attributes)));
    }

    std::vector<FakeParameter*> mAmounts;
};

TEST_F(ModulationManagerFixture, SelectingASourceBindsTheDestinationsToItsAmounts)
{
    ASSERT_EQ(Build(TwoByTwo()), "");
    Builder().mParameters.at(kCurrentSrc)->Set(0.5f); // number 1: source index 0... of 3 values
    auto& d1 = dynamic_cast<FakeDest&>(*Shared().mComponents.at("D1"));
    EXPECT_EQ(Mods().GetCurrentSrc(), 0);
    EXPECT_EQ(d1.GetParamIdFromIdx(1), kFirstAmount + 0 + 2 * 1);
    EXPECT_TRUE(d1.mModulation);
    Builder().mParameters.at(kCurrentSrc)->Set(1.0f);
    EXPECT_EQ(d1.GetParamIdFromIdx(1), kFirstAmount + 1 + 2 * 1);
    Builder().mParameters.at(kCurrentSrc)->Set(0.0f);
    EXPECT_FALSE(d1.mModulation);
    // The title buttons select their own source.
    EXPECT_FLOAT_EQ(dynamic_cast<ButtonControlled&>(*Shared().mComponents.at("S1")).GetStateValue(true), 1.0f);
}

TEST_F(ModulationManagerFixture, ADestinationAnotherWidgetShowedARouteOnReturnsToTheChosenSource)
{
    ASSERT_EQ(Build(TwoByTwo()), "");
    Builder().mParameters.at(kCurrentSrc)->Set(1.0f); // source 1
    auto& d0 = dynamic_cast<FakeDest&>(*Shared().mComponents.at("D0"));
    auto& d1 = dynamic_cast<FakeDest&>(*Shared().mComponents.at("D1"));
    // Another widget shows source 0's route on D1 and switches it off.
    d1.SetParamId(1, kFirstAmount + 0 + 2 * 1, true);
    d1.SetModulationMode(false);
    d0.SetParamId(1, 900, true);
    d1.ReturnToManager();
    EXPECT_EQ(d1.GetParamIdFromIdx(1), kFirstAmount + 1 + 2 * 1);
    EXPECT_TRUE(d1.mModulation);
    EXPECT_EQ(d0.GetParamIdFromIdx(1), 900u) << "only the destination given back is shown again";
    // Without a chosen source it goes back out of modulation mode.
    Builder().mParameters.at(kCurrentSrc)->Set(0.0f);
    d1.SetModulationMode(true);
    d1.ReturnToManager();
    EXPECT_FALSE(d1.mModulation);
}

TEST_F(ModulationManagerFixture, TheRemovalMenuListsTheAssignedSourcesAndRemovesThem)
{
    ASSERT_EQ(Build(TwoByTwo()), "");
    std::vector<std::int64_t> listed;
    auto items = Mods().GetRemovalMenuItems(1, listed);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].mText, "No modulation assigned");
    EXPECT_FALSE(items[0].mEnabled);

    mAmounts[2]->mValue = 0.8f; // source 0 on destination 1
    items = Mods().GetRemovalMenuItems(1, listed);
    std::vector<std::string> texts;
    for (const auto& item : items)
        texts.push_back(std::to_string(item.mResult) + " " + item.mText);
    EXPECT_THAT(texts, ElementsAre("1 Remove LFO", "2 Mute All", "3 Unmute All"));

    mAmounts[3]->mValue = 0.1f; // source 1 too
    items = Mods().GetRemovalMenuItems(1, listed);
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[4].mText, "Remove All");
    Mods().ApplyRemovalMenuResult(1, 1);
    EXPECT_THAT(mAmounts[2]->mWrites, ElementsAre(FloatEq(0.5f)));
    EXPECT_TRUE(mAmounts[3]->mWrites.empty());
    Mods().ApplyRemovalMenuResult(1, 0); // dismissed
    Mods().ApplyRemovalMenuResult(1, 4); // with one source left, item 4 is beyond the menu
    EXPECT_TRUE(mAmounts[3]->mWrites.empty());
}

TEST_F(ModulationManagerFixture, SlotAndSignalTransfersReachTheirGroups)
{
    ASSERT_EQ(Build(TwoByTwo(R"(<slot title="Tell" transfer-to-group="1" slot="onString" type="string"/>
                               <slot title="Ping" transfer-to-group="1,2" slot="onVoid" type="void"/>)")),
              "");
    CallSlot<void(const std::string&)>(Mods(), "Tell", std::string("hello"));
    CallSlot<void()>(Mods(), "Ping");
    EXPECT_THAT(TakeJournal(), ElementsAre("M1.onString('hello')", "M1.onVoid()", "M2.onVoid()"));
    EXPECT_EQ(Mods().GetTransferDispatcherCount(), 2u);
    EXPECT_EQ(Mods().GetTransferDispatcher(0).GetName(), "Mods_internal_dispatcher");
}

TEST_F(ModulationManagerFixture, DeclarationErrors)
{
    const struct
    {
        std::string body;
        const char* message;
    } cases[] = {
        {"<src/><src/><src/>", "Mods: modulationmanager has 3 sources, but the param for current mod source has 3 "
                               "discrete values. It should have 4 values. (counting the value 0 for no src)"},
        {R"(<src/><src/><dest title="D0"><dest title="D1"/></dest>)",
         "[ModulationManager]Mods: <dest/> nodes should either have attibutes or child nodes, but not both."},
        {R"(<src/><src/><dest title="D0"/><dest title="D0"/>)",
         "Mods: title Component D0 already used in another select or in another title"},
        {R"(<src/><src/><dest title="D0" group="1,2,3,4"/>)", "Mods: dests are currently limited to 3 groups maximum."},
        {R"(<src/><src/><dest title="M1"/>)", "Mods: Component M1 doesn't control a parameter."},
        {R"(<src title="M1"/><src/>)", "[Mods] Mandatory component M1 has wrong type. Must be a ButtonControlled."},
        {TwoByTwo(R"(<slot title="T" transfer-to-group="1" slot="onInt" type="float"/>)"),
         "Mods: slot \"type\" must be \"string\", \"int\" or \"void\"."},
        {TwoByTwo(R"(<signal title="T" from-group="1" signal="x" type="float" combine="Xor"/>)"),
         "Mods: signal \"type\" only supports \"int\"."},
        {TwoByTwo(R"(<signal title="T" from-group="1" signal="x" type="int" combine="Xor"/>)"),
         "Mods: signal \"combine\" method must be \"Or\" or \"And\"."},
        {R"(<misc title="M1"/><src/><src/>)", "misc: Attribute (group) required not defined"},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Build(c.body), HasSubstr(c.message)) << c.body;
    RemoveAction("Mods");
    EXPECT_THAT(
        BuildActions(ParseActions(R"(<actions><modulationmanager title="Mods">
        <multiple_params param="Amount0" title="first-amount"/></modulationmanager></actions>)")),
        HasSubstr("Mods: ModulationManager requires at least 2 parameters: first mod amount and current mod src"));
}
} // namespace
