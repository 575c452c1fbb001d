// The result list header: sort buttons flip the direction of the current
// column and select another one with its stored direction, header
// components select their column, and a select button offers the column's
// options; every change reaches the header's listeners.

#include "../GuiToolkitEnvironment.h"

#include "widgets/buttons/Button.h"
#include "widgets/lists/ResultListHeader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
namespace jql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** A header of two columns whose option menu answers a set item. */
class TestHeader : public jql::ResultListHeader
{
public:
    TestHeader() : ResultListHeader("Head", Infos())
    {
        setSize(300, 40);
        GetColumns().resize(2);
        GetColumns()[0].mTitle = "Name";
        GetColumns()[1].mTitle = "Type";
        GetColumns()[1].mOptions = {"Type", "Bank", "Author"};
        Add(std::make_unique<jql::Button>("Head Sort Button 1", false));
        Add(std::make_unique<jql::Button>("Head Sort Button 2", false));
        Add(std::make_unique<jql::Button>("Head Sel Button 2", false));
        Add(std::make_unique<ui::SmartComponent>("Head Header Component 2"));
        UpdateAfterChildrenLoading();
    }
    static jql::SResultListInfos Infos()
    {
        jql::SResultListInfos infos;
        infos.mTextColour = juce::Colour(0xFFFFFFFFu);
        infos.mTextGreyColour = juce::Colour(0xFF808080u);
        return infos;
    }
    void Add(std::unique_ptr<ui::SmartComponent> child)
    {
        addAndMakeVisible(*child);
        AddChildEntry(child.get());
        mNamed.push_back(child.get());
        AdoptChild(std::move(child));
    }
    ui::SmartComponent* Child(const std::string& name)
    {
        for (ui::SmartComponent* child : mNamed)
            if (child->GetName() == name)
                return child;
        return nullptr;
    }
    int RunOptionMenu(const juce::PopupMenu& menu, jql::Button&) override
    {
        ++mMenus;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            mTicks.push_back(it.getItem().isTicked);
        return mAnswer;
    }

    std::vector<ui::SmartComponent*> mNamed;
    int mAnswer = 0;
    int mMenus = 0;
    std::vector<bool> mTicks;
};

class HeaderRecorder : public jql::ResultListHeader::IListener
{
public:
    void OnColumnOptionSelected(std::size_t column, std::size_t option, bool) override
    {
        mEvents.push_back("option " + std::to_string(column) + " " + std::to_string(option));
    }
    void OnSortChanged(std::size_t column, std::size_t option, bool ascending) override
    {
        mEvents.push_back("sort " + std::to_string(column) + " " + std::to_string(option) +
                          (ascending ? " up" : " down"));
    }
    std::vector<std::string> mEvents;
};

class ResultListHeaderTest : public ::testing::Test
{
protected:
    ResultListHeaderTest() { mHeader.AddListener(&mRecorder); }
    TestHeader mHeader;
    HeaderRecorder mRecorder;
};

TEST_F(ResultListHeaderTest, TheSortButtonOfTheCurrentColumnFlipsItsDirection)
{
    ui::SmartComponent* sort = mHeader.Child("Head Sort Button 1");
    mHeader.OnClick(sort);
    mHeader.OnClick(sort);
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"sort 0 0 down", "sort 0 0 up"}));
    EXPECT_EQ(sort->GetText(), jql::ResultListHeader::kAscendingGlyph);
    // Another column's sort button selects it with its stored direction.
    mHeader.OnClick(mHeader.Child("Head Sort Button 2"));
    EXPECT_EQ(mRecorder.mEvents.back(), "sort 1 0 up");
    EXPECT_EQ(mHeader.GetCurrentSortColumn(), 1u);
}

TEST_F(ResultListHeaderTest, AHeaderComponentSelectsItsColumnAndGreysTheOthers)
{
    auto* component = mHeader.Child("Head Header Component 2");
    // With a header component, the column's sort button shows only while current.
    EXPECT_FALSE(mHeader.Child("Head Sort Button 2")->isVisible());
    mHeader.OnClick(component);
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"option 1 0", "sort 1 0 up"}));
    EXPECT_TRUE(mHeader.Child("Head Sort Button 2")->isVisible());
    EXPECT_EQ(dynamic_cast<jql::Button*>(mHeader.Child("Head Sort Button 1"))->GetTextColour(),
              juce::Colour(0xFF808080u));
    // A second click on the current column flips its direction.
    mHeader.OnClick(component);
    EXPECT_EQ(mRecorder.mEvents.back(), "sort 1 0 down");
}

TEST_F(ResultListHeaderTest, TheSelectButtonOffersTheColumnsOptions)
{
    mHeader.mAnswer = 3;
    mHeader.OnClick(mHeader.Child("Head Sel Button 2"));
    EXPECT_EQ(mHeader.mTicks, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(mHeader.GetColumns()[1].mTitle, "Author");
    EXPECT_EQ(mRecorder.mEvents, (std::vector<std::string>{"option 1 2", "sort 1 2 up"}));
    // Dismissed: nothing.
    mHeader.mAnswer = 0;
    mRecorder.mEvents.clear();
    mHeader.OnClick(mHeader.Child("Head Sel Button 2"));
    EXPECT_TRUE(mRecorder.mEvents.empty());
}

TEST_F(ResultListHeaderTest, ColourSlotsReadHexadecimalNumbers)
{
    ui::SignalInfo slot;
    ASSERT_TRUE(mHeader.GetSlot("SetTitleColor", slot));
    auto set = boost::any_cast<ui::SlotFunction<void(const std::string&)>>(slot.mObject);
    set("FF102030");
    EXPECT_EQ(mHeader.GetTitleColour(), juce::Colour(0xFF102030u));
    set("not a colour");
    EXPECT_EQ(mHeader.GetTitleColour(), juce::Colour(0x00FFFFFFu));
}

TEST_F(ResultListHeaderTest, ColumnsShareTheWidthInsideThePadding)
{
    mHeader.GetColumns()[0].mRelativeWidth = 0.25f;
    mHeader.GetColumns()[1].mRelativeWidth = 0.75f;
    mHeader.GetColumns()[1].mRelativeInset = 0.1f;
    mHeader.LayoutChildren();
    EXPECT_EQ(mHeader.GetColumns()[0].mX, 0);
    EXPECT_EQ(mHeader.GetColumns()[1].mX, 75);
    EXPECT_EQ(mHeader.GetColumns()[1].mTextX, 105);
    EXPECT_EQ(mHeader.GetColumns()[1].mTextWidth, 195);
}
} // namespace
