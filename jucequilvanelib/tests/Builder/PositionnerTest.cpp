// The positionner: named layouts that move and show or hide components by
// fractions of their parent's size, chosen by index or by a discrete
// parameter that is followed on every change and parent resize.

#include "ActionsTestSupport.h"

#include "actions/Positionner.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::Positionner;
using ::testing::HasSubstr;

class PositionnerFixture : public ActionsFixture
{
protected:
    PositionnerFixture()
    {
        MakeParamBuilder();
        mPanel = &AddWidget<ui::SmartComponent>("Panel");
        mPanel->setSize(200, 100);
        for (const char* name : {"A", "B"})
        {
            ui::SmartComponent& child = AddWidget<ui::SmartComponent>(name);
            child.setBounds(10, 10, 40, 20);
            mPanel->addAndMakeVisible(child);
        }
        mMode = &Builder().AddParameter("Mode", 7, {"One", "Two"});
    }
    ~PositionnerFixture() override
    {
        // The actions go before the components they watch.
        mBuilder.reset();
    }
    ui::SmartComponent& Widget(const std::string& name) { return *Shared().mComponents.at(name); }

    static std::string Layouts(const std::string& attributes, const std::string& items)
    {
        return R"(<actions><positionner title="P" parent="Panel" )" + attributes + R"(>
              <layout name="left"><component name="A" x="20" y="PH/2"/><component name="B" hide="1"/></layout>
              <layout name="centre"><component name="A" center-x="PW/2" center-y="PH/2"/>
                <component name="B" x="0" y="0"/></layout>
              <layouts>)" +
               items + "</layouts></positionner></actions>";
    }

    ui::SmartComponent* mPanel = nullptr;
    FakeParameter* mMode = nullptr;
};

TEST_F(PositionnerFixture, UseLayoutMovesByRatiosAndShowsOrHides)
{
    ASSERT_EQ(BuildActions(ParseActions(Layouts("", R"(<item name="left"/><item name="centre"/>)"))), "");
    CallSlot<void(int)>(dynamic_cast<Positionner&>(*Action("P")), "UseLayout", 0);
    EXPECT_EQ(Widget("A").getPosition(), juce::Point<int>(20, 50));
    EXPECT_FALSE(Widget("B").isVisible());
    CallSlot<void(int)>(dynamic_cast<Positionner&>(*Action("P")), "UseLayout", 1);
    // Centred: 100 - 40 / 2 across, 50 - 20 / 2 down.
    EXPECT_EQ(Widget("A").getPosition(), juce::Point<int>(80, 40));
    EXPECT_TRUE(Widget("B").isVisible());
    EXPECT_EQ(Widget("B").getPosition(), juce::Point<int>(0, 0));
    // Out-of-range indices do nothing.
    Widget("A").setTopLeftPosition(3, 3);
    for (const int index : {-1, 2})
        CallSlot<void(int)>(dynamic_cast<Positionner&>(*Action("P")), "UseLayout", index);
    EXPECT_EQ(Widget("A").getPosition(), juce::Point<int>(3, 3));
    // Positions are fractions of the parent: truncated at a new size.
    mPanel->setSize(101, 100);
    CallSlot<void(int)>(dynamic_cast<Positionner&>(*Action("P")), "UseLayout", 0);
    EXPECT_EQ(Widget("A").getX(), 10); // 101 * 0.1 truncated
}

TEST_F(PositionnerFixture, TheControlledFormFollowsItsParameterAndTheParentsSize)
{
    ASSERT_EQ(BuildActions(ParseActions(Layouts(R"(param="Mode")", R"(<item name="left"/><item name="centre"/>)"))),
              "");
    mMode->Set(0.75f);
    EXPECT_EQ(Widget("A").getPosition(), juce::Point<int>(80, 40));
    mPanel->setSize(400, 200);
    EXPECT_EQ(Widget("A").getPosition(), juce::Point<int>(160, 80));
    mMode->Set(0.0f);
    EXPECT_FALSE(Widget("B").isVisible());
    ui::SignalInfo info;
    EXPECT_FALSE(dynamic_cast<Positionner&>(*Action("P")).GetSlot("UseLayout", info));
}

TEST_F(PositionnerFixture, CreationErrors)
{
    const struct
    {
        std::string xml;
        const char* message;
    } cases[] = {
        {R"(<actions><positionner title="P" parent="Nowhere"><layouts/></positionner></actions>)",
         "P: Component Nowhere not found."},
        {Layouts("", R"(<item name="right"/>)"), "[Positionner] P - layout right not found"},
        {Layouts(R"(param="Mode")", R"(<item name="left"/>)"), "[Positionner] P : expected 2 layouts children"},
        {R"(<actions><positionner title="P" parent="Panel"><layout name="x"/><layout name="x"/><layouts/>
            </positionner></actions>)",
         "[Positionner] P - layout x already found"},
        {R"(<actions><positionner title="P" parent="Panel"><layout name="x"><component name="A"/>
            <component name="A"/></layout><layouts/></positionner></actions>)",
         "[Positionner] P - layout x - component A already found"},
        {R"(<actions><positionner title="P" parent="Panel"><layout name="x"><component name="Z"/></layout>
            <layouts/></positionner></actions>)",
         "Component Z not found for Positionner P"},
        {R"(<actions><positionner title="P" parent="Panel"/></actions>)", "Node (layouts) required not defined"},
    };
    for (const auto& c : cases)
    {
        RemoveAction("P");
        EXPECT_THAT(BuildActions(ParseActions(c.xml)), HasSubstr(c.message)) << c.xml;
    }
}
} // namespace
