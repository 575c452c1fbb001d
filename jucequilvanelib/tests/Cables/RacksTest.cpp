// A module rack and activity rows built from GUI XML over parameters that
// keep their values: the rack's exclusive positions and columns, its
// "ModuleChanged" reports, and the rows' lighting with the countdown run by
// hand.

#include "CablesTestSupport.h"

#include "widgets/cables/ModuleManager.h"
#include "widgets/cables/VoiceModulator.h"

#include <string>
#include <utility>
#include <vector>

namespace rackstest
{
using namespace cablestest;

class RacksTest : public HistoryFixture
{
protected:
    void SetUp() override
    {
        for (unsigned n : {10u, 11u})
            mBuilder->mValueNames[Param(n)] = {"A", "B", "C"};
    }

    void BuildRacks()
    {
        ASSERT_TRUE(Build("racks.xml")) << mBuilder->GetBuildError();
        ShowInWindow();
    }

    /** Connects to the rack's "ModuleChanged" and records what it tells. */
    void Record(lib::ModuleManager& rack)
    {
        ui::SignalInfo signal;
        ASSERT_TRUE(rack.GetSignal("ModuleChanged", signal));
        boost::any_cast<ui::SignalOf<void(int, int)>*>(signal.mObject)->connect([this](int module, int shown) {
            mChanges.emplace_back(module, shown);
        });
    }

    juce::Colour Fill(const std::string& name) { return BuiltAs<ui::SmartComponent>(name).GetBackground().GetColour(); }

    std::vector<std::pair<int, int>> mChanges;
};

TEST_F(RacksTest, ChoosingAHeldModuleEmptiesTheOtherPosition)
{
    mValues[Param(11)] = 1.0f; // position 1 holds module 2
    BuildRacks();
    auto& rack = BuiltAs<lib::ModuleManager>("Rack");
    auto& c = BuiltAs<ui::SmartComponent>("Module C");
    EXPECT_TRUE(c.isVisible());
    EXPECT_EQ(c.getX(), 200);
    EXPECT_FALSE(BuiltAs<ui::SmartComponent>("Module B").isVisible());
    Record(rack);
    HostSets(Param(10), 1.0f); // module 2 at position 0
    EXPECT_EQ(Written(Param(11)), (std::vector<float>{0.0f}));
    EXPECT_EQ(Written(Param(10)), std::vector<float>{});
    EXPECT_EQ(c.getX(), 0);
    EXPECT_TRUE(c.isVisible());
    // Position 1's own notification follows: it now holds the empty index.
    HostSets(Param(11), 0.0f);
    EXPECT_EQ(c.getX(), 0);
    EXPECT_TRUE(c.isVisible());
    // Emptying position 0 hides the module that was there.
    mChanges.clear();
    HostSets(Param(10), 0.0f);
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(mChanges, (std::vector<std::pair<int, int>>{{2, 0}}));
}

TEST_F(RacksTest, FourPositionsPlaceTheirModulesInFourColumns)
{
    for (unsigned n = 70; n < 74; ++n)
        mBuilder->mValueNames[Param(n)] = {"0", "1", "2", "3", "none"};
    // Position i holds module 3 - i.
    for (unsigned n = 70; n < 74; ++n)
        mValues[Param(n)] = static_cast<float>(73 - n) / 4.0f;
    BuildRacks();
    for (int m = 0; m < 4; ++m)
    {
        auto& module = BuiltAs<ui::SmartComponent>("Wide " + std::to_string(m));
        EXPECT_TRUE(module.isVisible()) << m;
        EXPECT_EQ(module.getX(), (3 - m) * 250) << m;
    }
}

TEST_F(RacksTest, TheRackReportsEveryModuleOnceTheGuiIsBuilt)
{
    mValues[Param(10)] = 0.5f; // module 1 at position 0, position 1 empty
    BuildRacks();
    auto& rack = BuiltAs<lib::ModuleManager>("Rack");
    Record(rack);
    ui::SShared& shared = mBuilder->GetShared();
    rack.InitAfterAllGUILoaded(shared);
    // Module 0 stands for the empty index here, which position 1 holds.
    EXPECT_EQ(mChanges, (std::vector<std::pair<int, int>>{{0, 1}, {1, 1}, {2, 0}}));
}

TEST_F(RacksTest, TheSingleRowLightsTheIndicatorOfTheValue)
{
    BuildRacks();
    auto& row = BuiltAs<lib::VoiceModulator>("Row");
    const juce::Colour blue(0xff0000ff);
    const juce::Colour red(0xffff0000);
    HostSets(Param(12), 0.5f); // 3.5 rounds to 4
    EXPECT_TRUE(row.IsLit(4));
    EXPECT_EQ(Fill("Dot 4"), red);
    EXPECT_TRUE(row.IsCountingDown());
    HostSets(Param(12), 1.0f); // the other goes out at once
    EXPECT_TRUE(row.IsLit(7));
    EXPECT_FALSE(row.IsLit(4));
    EXPECT_EQ(Fill("Dot 4"), blue);
    HostSets(Param(12), 0.0f);
    EXPECT_TRUE(row.IsLit(0));
    // 300 ms after the last lighting every lit indicator has its colour back.
    row.CountdownEnded();
    EXPECT_FALSE(row.IsLit(0));
    EXPECT_EQ(Fill("Dot 0"), blue);
    EXPECT_FALSE(row.IsCountingDown());
}

TEST_F(RacksTest, TheMultiRowLightsOnFullValuesAndKeepsTheLastLit)
{
    BuildRacks();
    auto& row = BuiltAs<lib::VoiceModulator>("Voices");
    const juce::Colour green(0xff00ff00);
    const juce::Colour dark(0xff202020);
    HostSets(Param(23), 1.0f);
    EXPECT_TRUE(row.IsLit(3));
    EXPECT_EQ(Fill("Voice 3"), green);
    HostSets(Param(23), 1.0f); // still the last lit: the countdown restarts, it stays lit
    EXPECT_TRUE(row.IsLit(3));
    HostSets(Param(25), 1.0f);
    HostSets(Param(23), 0.5f); // lit, but another was lit after it: out at once
    EXPECT_FALSE(row.IsLit(3));
    EXPECT_EQ(Fill("Voice 3"), dark);
    EXPECT_TRUE(row.IsLit(5));
    row.CountdownEnded();
    EXPECT_EQ(Fill("Voice 5"), dark);
}

TEST_F(RacksTest, AHiddenRowLightsNothing)
{
    BuildRacks();
    auto& row = BuiltAs<lib::VoiceModulator>("Row");
    row.setVisible(false);
    HostSets(Param(12), 0.5f);
    EXPECT_FALSE(row.IsLit(4));
    EXPECT_FALSE(row.IsCountingDown());
}
TEST_F(RacksTest, AnIdOutsideTheRowLightsNothing)
{
    BuildRacks();
    auto& row = BuiltAs<lib::VoiceModulator>("Gapped");
    HostSets(Param(69), 1.0f); // 9 past the first of eight: no indicator, not the second
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_FALSE(row.IsLit(i)) << i;
    EXPECT_FALSE(row.IsCountingDown());
    HostSets(Param(61), 1.0f);
    EXPECT_TRUE(row.IsLit(1));
}

TEST_F(RacksTest, AnIndexPastTheModulesIsLoggedAndChangesNothing)
{
    mBuilder->mValueNames[Param(10)] = {"A", "B", "C", "D"}; // one value more than modules
    BuildRacks();
    auto& c = BuiltAs<ui::SmartComponent>("Module C");
    HostSets(Param(10), 2.0f / 3.0f);
    EXPECT_TRUE(c.isVisible());
    mLines.Clear();
    HostSets(Param(10), 1.0f); // index 3 of three modules
    EXPECT_EQ(mLines.LinesWith("Module Manager - Incorrect index value").size(), 1u);
    EXPECT_TRUE(c.isVisible());
    EXPECT_TRUE(Written(Param(11)).empty());
}
} // namespace rackstest
