// A/B comparison, mini presets, the block modifier and the function
// generator over a block of four parameters built from GUI XML.

#include "BlockFixture.h"

#include "actions/ParamBlockActions.h"

namespace
{
using namespace actionsmore;
using namespace Quilvane::JuceQuilvaneLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class ParamBlockActions : public BlockFixture
{
protected:
    template <class T>
    T& Build(const std::string& tag, const std::string& attributes = "")
    {
        RemoveAction("A");
        const std::string error = BuildActions(ParseActions("<actions><" + tag + R"( title="A" )" + attributes + " " +
                                                            Params(4) + "</" + tag + "></actions>"));
        EXPECT_EQ(error, "");
        auto* action = dynamic_cast<T*>(Action("A"));
        if (action == nullptr)
            throw std::runtime_error("no action");
        action->SetUndoSystem(&mUndo);
        return *action;
    }
};

TEST_F(ParamBlockActions, ABComparisonKeepsEachSettingAndSwitchesInOneUndoStep)
{
    auto& buttonA = AddWidget("BtnA");
    auto& buttonB = AddWidget("BtnB");
    SetValues({0.5f, 0.5f, 0.5f, 0.5f});
    auto& ab = Build<ABComparison>("abcomparison", R"(button-a="BtnA" button-b="BtnB")");
    Listen(ab, "Selected");
    EXPECT_TRUE(buttonA.GetToggleState());
    EXPECT_FALSE(buttonB.GetToggleState());

    // B starts as a copy of A when first chosen; edits made on B stay B's.
    SetValues({0.1f, 0.2f, 0.3f, 0.4f});
    buttonB.Click();
    EXPECT_EQ(ab.GetCurrent(), 1);
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    SetValues({0.9f, 0.8f, 0.7f, 0.6f});
    CallSlot<void()>(ab, "SelectA");
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    CallSlot<void()>(ab, "Toggle");
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.9f, 0.8f, 0.7f, 0.6f}));
    EXPECT_TRUE(buttonB.GetToggleState());
    EXPECT_FALSE(buttonA.GetToggleState());
    // Selecting the current setting again writes nothing.
    const auto writes = mBlock[0]->mWrites.size();
    CallSlot<void(int)>(ab, "Select", 1);
    CallSlot<void(int)>(ab, "Select", 7);
    EXPECT_EQ(mBlock[0]->mWrites.size(), writes);

    EXPECT_THAT(mSignals, ElementsAre("Selected(1)", "Selected(0)", "Selected(1)"));
    EXPECT_THAT(mUndo.mJournal, ElementsAre("begin A A", "end", "begin A B", "end"));
}

TEST_F(ParamBlockActions, ABComparisonCopiesTheCurrentSettingToTheOther)
{
    SetValues({0.5f, 0.5f, 0.5f, 0.5f});
    auto& ab = Build<ABComparison>("abcomparison");
    CallSlot<void()>(ab, "SelectB");
    SetValues({0.9f, 0.9f, 0.9f, 0.9f}); // B's own edit
    CallSlot<void()>(ab, "SelectA");
    SetValues({0.25f, 0.0f, 1.0f, 0.75f});
    CallSlot<void()>(ab, "CopyToOther"); // B's edit is replaced by A's values
    CallSlot<void()>(ab, "SelectB");
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.25f, 0.0f, 1.0f, 0.75f}));
}

TEST_F(ParamBlockActions, MiniPresetsStoreRecallAndClearTheirSlots)
{
    auto& presets = Build<MiniPresetManager>("mini_preset_manager", R"(count="2")");
    Listen(presets, "Stored");
    Listen(presets, "Recalled");
    Listen(presets, "Cleared");
    EXPECT_EQ(presets.GetCount(), 2);
    SetValues({0.1f, 0.2f, 0.3f, 0.4f});
    CallSlot<void(int)>(presets, "Store", 1);
    SetValues({0.0f, 0.0f, 0.0f, 0.0f});
    CallSlot<void(int)>(presets, "Recall", 0); // empty: nothing
    CallSlot<void(int)>(presets, "Store", 2);  // no such slot
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    CallSlot<void(int)>(presets, "Recall", 1);
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    CallSlot<void(int)>(presets, "Clear", 1);
    EXPECT_FALSE(presets.HasPreset(1));
    EXPECT_FALSE(presets.Recall(1));
    EXPECT_THAT(mSignals, ElementsAre("Stored(1)", "Recalled(1)", "Cleared(1)"));
    EXPECT_THAT(mUndo.mJournal, ElementsAre("begin A 2", "end"));
}

TEST_F(ParamBlockActions, MiniPresetsKeptInADataParameterComeBackWithIt)
{
    FakeParameter& data = Builder().AddParameter("Minis", 900, {});
    data.mHoldsData = true;
    auto* presets = &Build<MiniPresetManager>("mini_preset_manager", R"(count="2" data-param="Minis")");
    SetValues({0.1f, 0.2f, 0.3f, 1.0f});
    presets->Store(1);
    // Slot 0 empty, slot 1 used with four little-endian floats.
    ASSERT_EQ(data.mData.size(), 2u * (1u + 4u * 4u));
    EXPECT_EQ(data.mData[0], 0u);
    EXPECT_EQ(data.mData[17], 1u);
    const std::vector<std::uint8_t> one = {0x00, 0x00, 0x80, 0x3F}; // 1.0f
    EXPECT_TRUE(std::equal(one.begin(), one.end(), data.mData.begin() + 17 + 1 + 12));

    // A new editor (or the same preset loaded again) finds them in the parameter.
    RemoveAction("A");
    SetValues({0.0f, 0.0f, 0.0f, 0.0f});
    presets = &Build<MiniPresetManager>("mini_preset_manager", R"(count="2" data-param="Minis")");
    EXPECT_FALSE(presets->HasPreset(0));
    ASSERT_TRUE(presets->Recall(1));
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.1f, 0.2f, 0.3f, 1.0f}));

    // Another preset's data of the wrong length is ignored with a log line; an empty one empties the slots.
    data.mData.assign(5, 1);
    data.Set(0.0f);
    EXPECT_TRUE(presets->HasPreset(1));
    EXPECT_FALSE(
        mLog.LinesWith("[MiniPresetManager] A: stored data of 5 bytes does not fit 2 slots of 4 values").empty());
    data.mData.clear();
    data.Set(0.0f);
    EXPECT_FALSE(presets->HasPreset(1));
}

TEST_F(ParamBlockActions, BlockModifierResetsOffsetsAndRandomizesWithinItsDepth)
{
    auto& modifier = Build<ParamBlockModifier>("param_block_modifier", R"(transaction_name="Edit" random-depth="0.1")");
    SetValues({0.95f, 0.5f, 0.02f, 0.3f});
    CallSlot<void(double)>(modifier, "Offset", 0.1);
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{1.0f, 0.6f, 0.12f, 0.4f}));
    modifier.SetRandomSeed(7);
    const auto before = Values();
    CallSlot<void()>(modifier, "Randomize");
    const auto after = Values();
    for (std::size_t i = 0; i < after.size(); ++i)
    {
        EXPECT_LE(std::abs(after[i] - before[i]), 0.1f + 1e-6f) << i;
        EXPECT_GE(after[i], 0.0f);
        EXPECT_LE(after[i], 1.0f);
    }
    EXPECT_NE(after, before);
    CallSlot<void()>(modifier, "Reset"); // the fake's defaults are 0
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_THAT(mUndo.mJournal, ElementsAre("begin Edit", "end", "begin Edit", "end", "begin Edit", "end"));
}

TEST_F(ParamBlockActions, FunctionGeneratorDrawsOnePeriodOfEachShape)
{
    auto& generator = Build<FunctionGenerator>("function-generator");
    Listen(generator, "Generated");
    struct Case
    {
        int mShape;
        std::vector<float> mValues;
    };
    const Case cases[] = {
        {FunctionGenerator::kSine, {0.5f, 1.0f, 0.5f, 0.0f}},
        {FunctionGenerator::kTriangle, {0.0f, 0.5f, 1.0f, 0.5f}},
        {FunctionGenerator::kRampUp, {0.0f, 0.25f, 0.5f, 0.75f}},
        {FunctionGenerator::kRampDown, {1.0f, 0.75f, 0.5f, 0.25f}},
        {FunctionGenerator::kSquare, {1.0f, 1.0f, 0.0f, 0.0f}},
        {FunctionGenerator::kFlat, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& shape : cases)
    {
        CallSlot<void(int)>(generator, "Generate", shape.mShape);
        EXPECT_THAT(Values(), FloatsNear(shape.mValues)) << shape.mShape;
    }
    SetValues({0.0f, 0.25f, 0.5f, 1.0f});
    CallSlot<void()>(generator, "Reverse");
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{1.0f, 0.5f, 0.25f, 0.0f}));
    CallSlot<void()>(generator, "Invert");
    EXPECT_THAT(Values(), FloatsNear(std::vector<float>{0.0f, 0.5f, 0.75f, 1.0f}));
    EXPECT_FALSE(generator.Generate(FunctionGenerator::kShapeCount));
    EXPECT_EQ(mSignals.size(), 6u);
}

TEST_F(ParamBlockActions, ABlockActionWithoutParametersIsRefused)
{
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><abcomparison title="X"/></actions>)")),
                HasSubstr("abcomparison X: no parameter"));
    EXPECT_THAT(
        BuildActions(ParseActions(R"(<actions><abcomparison title="Y" param="P0" button-a="Nope"/></actions>)")),
        HasSubstr("abcomparison Y: component Nope not found"));
}
} // namespace
