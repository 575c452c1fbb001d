// The parameter block selector: blocks found from their first parameter's
// name, targets re-bound to the chosen block by shifting their ids, the
// selector's first item as "none", the block limit, and the declaration
// checks.

#include "ActionsTestSupport.h"

#include "actions/ParamBlockSelector.h"
#include "widgets/buttons/ButtonControlled.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::ParamBlockSelector;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/** Controllers that answer the parameter's own name. */
class NamedBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    class Named : public FakeController
    {
    public:
        Named(unsigned id, std::shared_ptr<FakeParameter> parameter, std::string name)
            : FakeController(id, std::move(parameter)), mName(std::move(name))
        {
        }
        std::string GetName() const override { return mName; }

    private:
        std::string mName;
    };
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        const auto found = mParameters.find(id);
        if (found == mParameters.end())
            return nullptr;
        for (const auto& [name, known] : mIds)
            if (known == id)
                return std::make_unique<Named>(id, found->second, name);
        return nullptr;
    }
};

/** A bound widget of the test. */
class Bound : public ui::SmartComponent, public ui::IViewControlled
{
public:
    Bound(const std::string& name, ui::IParameterControllerGenerator* generator, std::vector<unsigned> ids)
        : SmartComponent(name), IViewControlled(generator, ids, this, 0)
    {
    }
    void UpdateViewFromModel(int) override {}
};

class ParamBlockSelectorFixture : public ActionsFixture
{
protected:
    ParamBlockSelectorFixture()
    {
        mBuilder = std::make_unique<NamedBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
        // Three blocks of three: Osc1_A .. Osc1_C at 100, Osc2_* at 103, Osc3_* at 106.
        for (unsigned b = 0; b < 3; ++b)
            for (unsigned j = 0; j < 3; ++j)
                Builder().AddParameter("Osc" + std::to_string(b + 1) + "_" + std::string(1, static_cast<char>('A' + j)),
                                       100 + 3 * b + j, {});
        mSelector = &Builder().AddParameter("Select", 10, {"None", "1", "2", "3"});
        Builder().AddParameter("Other", 50, {});
        Add("Knob", {101});
        Add("Outside", {101, 50});
        auto panel = std::make_unique<ui::SmartComponent>("Panel");
        Shared().mComponents["Panel"] = panel.get();
        for (const char* name : {"InPanel", "Skipped"})
        {
            Bound& child = Add(name, {102});
            panel->addChildComponent(child);
        }
        mWidgets.push_back(std::move(panel));
    }
    ~ParamBlockSelectorFixture() override { mBuilder.reset(); }
    Bound& Add(const std::string& name, std::vector<unsigned> ids)
    {
        auto widget = std::make_unique<Bound>(name, &Builder(), ids);
        Bound& result = *widget;
        Shared().mComponents[name] = widget.get();
        mWidgets.push_back(std::move(widget));
        return result;
    }
    Bound& Widget(const std::string& name) { return dynamic_cast<Bound&>(*Shared().mComponents.at(name)); }
    std::string Build(const std::string& attributes, const std::string& children)
    {
        RemoveAction("B");
        return BuildActions(ParseActions(R"(<actions><param_block_selector title="B" param="Select" )" + attributes +
                                         ">" + children + "</param_block_selector></actions>"));
    }
    ParamBlockSelector& Selector() { return dynamic_cast<ParamBlockSelector&>(*Action("B")); }

    FakeParameter* mSelector = nullptr;
};

TEST_F(ParamBlockSelectorFixture, TargetsFollowTheChosenBlock)
{
    ASSERT_EQ(
        Build(
            R"(block-start-param="OscBLOCK_IDX_A")",
            R"(<smartcomponent title="Knob"/><smartcomponent title="Panel" include-children="1" exclude="Skipped"/>)"),
        "");
    ASSERT_EQ(Selector().GetBlocks().size(), 1u);
    EXPECT_EQ(Selector().GetBlocks()[0].mFirst, 100);
    EXPECT_EQ(Selector().GetBlocks()[0].mSize, 3);
    std::vector<std::string> signals;
    ui::SignalInfo info;
    ASSERT_TRUE(Selector().GetSignal("BlockUpdating", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&](int v) {
        signals.push_back("updating " + std::to_string(v));
    });
    mSelector->Set(0.5f); // step 2: block 2
    EXPECT_EQ(Widget("Knob").GetParamIdFromIdx(0), 107u);
    EXPECT_EQ(Widget("InPanel").GetParamIdFromIdx(0), 108u);
    EXPECT_EQ(Widget("Skipped").GetParamIdFromIdx(0), 102u);
    mSelector->Set(0.0f);
    EXPECT_EQ(Widget("Knob").GetParamIdFromIdx(0), 101u);
    EXPECT_THAT(signals, ElementsAre("updating 1", "updating 0", "updating 1", "updating 0"));
}

TEST_F(ParamBlockSelectorFixture, ControlsTakeTheirLearnRecordsToTheChosenBlock)
{
    // Real controls with MIDI learn records: after a switch, learning a
    // controller must reach the new block's parameters, not the old ones.
    using Quilvane::JuceQuilvaneLib::ButtonControlled;
    auto single = std::make_unique<ButtonControlled>("Single", true, &Builder(), 101u);
    auto pair = std::make_unique<ButtonControlled>("Pair", false, &Builder(), std::vector<unsigned>{102u, 100u});
    const auto learnedId = [](ButtonControlled& control, int paramId) {
        return control.GetMidiLearn().Get(paramId).GetParamId();
    };
    ButtonControlled& singleRef = *single;
    ButtonControlled& pairRef = *pair;
    for (auto* control : {&singleRef, &pairRef})
    {
        control->InitMidiLearn(&mMidi);
        Shared().mComponents[control->GetName()] = control;
    }
    mWidgets.push_back(std::move(single));
    mWidgets.push_back(std::move(pair));
    ASSERT_EQ(learnedId(singleRef, -1), 101);
    ASSERT_EQ(learnedId(pairRef, 100), 100);
    ASSERT_EQ(Build(R"(block-start-param="OscBLOCK_IDX_A")",
                    R"(<smartcomponent title="Single"/><smartcomponent title="Pair"/>)"),
              "");
    struct Row
    {
        float mSelector;
        int mSingle;
        int mPairFirst;
        int mPairSecond;
    };
    for (const Row& row : {Row{0.5f, 107, 108, 106}, Row{0.25f, 104, 105, 103}, Row{0.0f, 101, 102, 100}})
    {
        mSelector->Set(row.mSelector);
        EXPECT_EQ(singleRef.GetParamIdFromIdx(0), static_cast<unsigned>(row.mSingle));
        EXPECT_EQ(learnedId(singleRef, row.mSingle), row.mSingle) << row.mSelector;
        EXPECT_EQ(learnedId(pairRef, row.mPairFirst), row.mPairFirst) << row.mSelector;
        EXPECT_EQ(learnedId(pairRef, row.mPairSecond), row.mPairSecond) << row.mSelector;
    }
}

TEST_F(ParamBlockSelectorFixture, FirstItemNoneAndTheBlockLimit)
{
    ASSERT_EQ(Build(R"(block-start-param="OscBLOCK_IDX_A" param-first-item-none="1" max-block="2")",
                    R"(<smartcomponent title="Knob"/>)"),
              "");
    mSelector->Set(0.5f); // step 2: block 1
    EXPECT_EQ(Widget("Knob").GetParamIdFromIdx(0), 104u);
    mSelector->Set(0.0f); // none: no change
    EXPECT_EQ(Widget("Knob").GetParamIdFromIdx(0), 104u);
    mSelector->Set(0.75f); // block 2 is beyond the limit
    EXPECT_EQ(Selector().GetCurrentBlock(), 1);
}

TEST_F(ParamBlockSelectorFixture, DeclarationChecks)
{
    const struct
    {
        std::string attributes;
        std::string children;
        const char* message;
    } cases[] = {
        {R"(start-value="9" block-start-param="OscBLOCK_IDX_A")", "",
         "B: can't have a start value greater than 8 (the code needs to be changed)."},
        {R"(block-start-param="Osc1_A")", "", "block-start-param attribute MUST contain the BLOCK_IDX macro."},
        {R"(block-start-param="OscBLOCK_IDX_BLOCK_IDX")", "", "macro ONLY ONCE."},
        {R"(block-start-param="OscBLOCK_IDX_B")", "",
         "B: block-start-param 'OscBLOCK_IDX_B' is not the first param of the block. There's at least one parameter "
         "before: 'Osc1_A'"},
        {"", "", "B: param_block_selector needs at least one block-start-param attribute."},
        {R"(block-start-param="OscBLOCK_IDX_A")", R"(<smartcomponent title="Outside"/>)",
         "ParamBlockSelector 'B': Bad parameter in target \"Outside\":\n  Got param Other (id 50)."},
        {R"(block-start-param="OscBLOCK_IDX_A")", R"(<smartcomponent title="Knob" exclude="x"/>)",
         "B: exclude is accepted only if include-children is true"},
        {R"(block-start-param="OscBLOCK_IDX_A")", R"(<smartcomponent title="Nowhere"/>)",
         "B: smartcomponent Nowhere not found."},
    };
    for (const auto& c : cases)
        EXPECT_THAT(Build(c.attributes, c.children), HasSubstr(c.message)) << c.attributes << c.children;
    EXPECT_EQ(Build(R"(block-start-param="OscBLOCK_IDX_A" ignore-params-outside-block-range="1")",
                    R"(<smartcomponent title="Outside"/>)"),
              "");
    mSelector->Set(0.25f);
    EXPECT_EQ(Widget("Outside").GetParamIdFromIdx(0), 104u);
    EXPECT_EQ(Widget("Outside").GetParamIdFromIdx(1), 50u);
}
} // namespace
