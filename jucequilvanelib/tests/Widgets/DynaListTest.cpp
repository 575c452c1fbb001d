// The dynamic list: copies of its template named by their index, grown and
// shrunk through its slots, wired by the declared connections, stacked in a
// column or placed in a grid, and the list's height fitted to them.

#include "ParamFixture.h"

#include "widgets/buttons/Button.h"
#include "widgets/lists/DynaList.h"

#include <boost/any.hpp>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::DynaList;

class DynaListTest : public WidgetFixture
{
protected:
    DynaList& List(const std::string& name)
    {
        EXPECT_TRUE(Build("dynalist.xml")) << mBuilder->GetBuildError();
        return BuiltAs<DynaList>(name);
    }
    static std::vector<std::string> Names(const DynaList& list)
    {
        std::vector<std::string> names;
        for (const ui::SmartComponent* element : list.GetElements())
            names.push_back(element->GetName());
        return names;
    }
};

TEST_F(DynaListTest, ElementsAreNamedByIndexAndTheTemplateHides)
{
    DynaList& list = List("D");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"0row", "1row", "2row"}));
    EXPECT_FALSE(list.GetTemplate()->isVisible());
    EXPECT_NE(list.GetElements()[1]->FindChild("1lab", true), nullptr);
    // Vertical, padding 5, three elements 20 high: 5 + 3 x 25.
    EXPECT_EQ(list.getHeight(), 80);
    list.GetElements()[1]->setVisible(false);
    list.LayoutElements(0);
    EXPECT_EQ(list.getHeight(), 55);

    ui::SignalInfo slot;
    ASSERT_TRUE(list.GetSlot("Resize", slot));
    boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject)(1);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"0row"}));
    boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject)(-4);
    EXPECT_TRUE(list.GetElements().empty());
    // Empty: the list is as high as its padding.
    ASSERT_TRUE(list.GetSlot("DeleteBack", slot));
    boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
    EXPECT_EQ(list.getHeight(), 5);
}

TEST_F(DynaListTest, EachElementGetsTheDeclaredConnections)
{
    DynaList& list = List("D");
    auto* button = dynamic_cast<Button*>(list.GetElements()[2]->FindChild("2btn", true));
    auto* label = dynamic_cast<ui::SmartComponent*>(list.GetElements()[2]->FindChild("2lab", true));
    ASSERT_NE(button, nullptr);
    ASSERT_NE(label, nullptr);
    button->SetToggleState(true);
    EXPECT_TRUE(label->GetTooltip().GetDisplayOnlyParamName());
    auto* other = dynamic_cast<ui::SmartComponent*>(list.GetElements()[1]->FindChild("1lab", true));
    EXPECT_FALSE(other->GetTooltip().GetDisplayOnlyParamName());
}

TEST_F(DynaListTest, AGridFillsRowsWithinTheListsWidth)
{
    DynaList& grid = List("G");
    for (int i = 0; i < 4; ++i)
        grid.EmplaceBack();
    const auto& cells = grid.GetElements();
    EXPECT_EQ(cells[0]->getPosition(), juce::Point<int>(10, 10));
    EXPECT_EQ(cells[1]->getPosition(), juce::Point<int>(120, 10));
    EXPECT_EQ(cells[2]->getPosition(), juce::Point<int>(230, 10));
    EXPECT_EQ(cells[3]->getPosition(), juce::Point<int>(10, 50));
    EXPECT_EQ(grid.getHeight(), 90);
}

TEST_F(DynaListTest, AMissingTemplateStopsTheBuild)
{
    EXPECT_FALSE(Build("dynalist-no-template.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("D: can't find template_comp 'missing'. Must be a direct child of D."),
              std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace
