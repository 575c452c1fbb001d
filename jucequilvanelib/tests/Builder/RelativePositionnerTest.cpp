// The relative positionner: a component glued to a side of its reference,
// with an offset in its own size, the reference's size and visibility taken
// over on request, rules conditioned on a visible component, and no moves
// once a watched component is gone.

#include "ActionsTestSupport.h"

#include "actions/RelativePositionner.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::RelativePositionner;
using ::testing::HasSubstr;

class RelativePositionnerFixture : public ActionsFixture
{
protected:
    RelativePositionnerFixture()
    {
        MakeParamBuilder();
        mPanel = &AddWidget<ui::SmartComponent>("Panel");
        mPanel->setSize(400, 400);
        for (const char* name : {"Ref", "Other", "If", "Comp"})
        {
            ui::SmartComponent& child = AddWidget<ui::SmartComponent>(name);
            mPanel->addAndMakeVisible(child);
        }
        Widget("Ref").setBounds(100, 100, 60, 30);
        Widget("Other").setBounds(300, 200, 50, 50);
        Widget("Comp").setBounds(0, 0, 40, 20);
    }
    ~RelativePositionnerFixture() override { mBuilder.reset(); }
    ui::SmartComponent& Widget(const std::string& name) { return *Shared().mComponents.at(name); }
    std::string Build(const std::string& body)
    {
        RemoveAction("R");
        return BuildActions(ParseActions(R"(<actions><relative-positionner title="R" comp="Comp" )" + body +
                                         "</relative-positionner></actions>"));
    }
    void Reposition() { CallSlot<void()>(dynamic_cast<RelativePositionner&>(*Action("R")), "reposition"); }

    ui::SmartComponent* mPanel = nullptr;
};

TEST_F(RelativePositionnerFixture, EachSideWithOffsetAndAdaptedSize)
{
    const struct
    {
        const char* attributes;
        juce::Rectangle<int> expected;
    } cases[] = {
        {R"(direction="bottom" offset="0.5")", {0, 140, 40, 20}},
        {R"(direction="top" offset="-1")", {0, 60, 40, 20}},
        {R"(direction="top" adapt_size="1")", {100, 80, 60, 20}},
        {R"(direction="left")", {60, 0, 40, 20}},
        {R"(direction="right" adapt_size="true" offset="0.25")", {170, 100, 40, 30}},
    };
    for (const auto& c : cases)
    {
        Widget("Comp").setBounds(0, 0, 40, 20);
        ASSERT_EQ(Build(std::string(R"(reference_comp="Ref" )") + c.attributes + ">"), "") << c.attributes;
        Reposition();
        EXPECT_EQ(Widget("Comp").getBounds(), c.expected) << c.attributes;
    }
}

TEST_F(RelativePositionnerFixture, FollowsTheReferenceAndItsVisibility)
{
    ASSERT_EQ(Build(R"(reference_comp="Ref" direction="bottom">)"), "");
    Widget("Ref").setTopLeftPosition(10, 10);
    EXPECT_EQ(Widget("Comp").getPosition(), juce::Point<int>(0, 40));
    Widget("Ref").setVisible(false);
    EXPECT_FALSE(Widget("Comp").isVisible());
    Widget("Ref").setVisible(true);
    EXPECT_TRUE(Widget("Comp").isVisible());
}

TEST_F(RelativePositionnerFixture, TheFirstRuleWhoseConditionShowsIsTaken)
{
    Widget("If").setVisible(false);
    ASSERT_EQ(Build(R"(><condition if_comp="If" reference_comp="Other" direction="left"/>
                       <condition reference_comp="Ref" direction="bottom"/>)"),
              "");
    Reposition();
    EXPECT_EQ(Widget("Comp").getPosition(), juce::Point<int>(0, 130));
    Widget("If").setVisible(true);
    EXPECT_EQ(Widget("Comp").getPosition(), juce::Point<int>(260, 130));
}

TEST_F(RelativePositionnerFixture, NothingMovesOnceAWatchedComponentIsGone)
{
    ASSERT_EQ(Build(R"(reference_comp="Other" direction="right">)"), "");
    auto& other = Widget("Other");
    Shared().mComponents.erase("Other");
    mWidgets.erase(std::find_if(mWidgets.begin(), mWidgets.end(), [&](const auto& w) { return w.get() == &other; }));
    Widget("Comp").setTopLeftPosition(5, 5);
    Reposition();
    EXPECT_EQ(Widget("Comp").getPosition(), juce::Point<int>(5, 5));
    EXPECT_TRUE(dynamic_cast<RelativePositionner&>(*Action("R")).IsStopped());
}

TEST_F(RelativePositionnerFixture, CreationErrors)
{
    EXPECT_THAT(Build(R"(reference_comp="Ref" direction="Top">)"),
                HasSubstr("Direction Top unknown for Positionner R"));
    EXPECT_THAT(Build(R"(direction="top">)"), HasSubstr("reference_comp is mandatory for repositionner R"));
    EXPECT_THAT(Build(R"(reference_comp="Nowhere">)"), HasSubstr("Component Nowhere not found for Positionner R"));
    EXPECT_THAT(Build(R"(reference_comp="Ref" adapt_size="yes">)"), HasSubstr("adapt_size"));
}
} // namespace
