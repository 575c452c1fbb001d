// Sound-design tips: a highlight container marks its control, colours its
// caption and offers its edit button while a tip is shown or edited; the
// overlay covers the editor except where a tip is; declaration faults are
// named.

#include "ParamFixture.h"

#include "widgets/buttons/Button.h"
#include "widgets/highlights/HighlightContainer.h"
#include "widgets/highlights/HighlightOverlay.h"

#include <boost/any.hpp>

#include <cstring>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::HighlightContainer;
using Quilvane::JuceQuilvaneLib::HighlightOverlay;

constexpr unsigned kShowId = kFirstNumbered + 1;
constexpr unsigned kEditId = kFirstNumbered + 2;
constexpr unsigned kHoverId = kFirstNumbered + 3;
constexpr unsigned kRegionId = kFirstData + 1;

class HighlightTest : public WidgetFixture
{
protected:
    HighlightContainer& Container(const std::string& name = "Cut bg")
    {
        EXPECT_TRUE(Build("highlights.xml")) << mBuilder->GetBuildError();
        auto& container = BuiltAs<HighlightContainer>(name);
        ui::SignalInfo signal;
        EXPECT_TRUE(container.GetSignal("HasHighlight", signal));
        boost::any_cast<ui::SignalOf<void(int)>*>(signal.mObject)->connect([this](int on) { mHas.push_back(on); });
        return container;
    }
    /** A change of the parameter, heard by every widget bound to it. */
    void Set(unsigned id, float value)
    {
        for (FakeController* controller : mBuilder->mMade)
            if (controller->mId == id)
                controller->Change(value);
    }
    void SetRegion(unsigned id, float start, float end)
    {
        const float values[2] = {start, end};
        std::string bytes(sizeof(values), '\0');
        std::memcpy(bytes.data(), values, sizeof(values));
        mBuilder->Controller(id)->SetData(bytes, true);
    }

    std::vector<int> mHas;
};

TEST_F(HighlightTest, AShownTipMarksTheControlAndTheCaption)
{
    HighlightContainer& container = Container();
    auto& cut = BuiltAs<Button>("Cut");
    auto& caption = BuiltAs<Button>("Cut Text");
    const juce::Colour plainCaption = caption.GetTextColour();
    EXPECT_EQ(container.GetHighlightedComponent(), &cut);
    EXPECT_FALSE(container.IsRegionSet());

    // Show on without a tip: nothing is marked.
    Set(kShowId, 1.0f);
    EXPECT_FALSE(container.IsShown());
    EXPECT_NE(cut.GetDrawable().GetBorder().GetColour(), juce::Colour(0x80FF0000u));

    // A tip: the border and the caption take the highlight colour.
    SetRegion(kRegionId, 0.2f, 0.6f);
    EXPECT_TRUE(container.IsShown());
    EXPECT_EQ(cut.GetDrawable().GetBorder().GetColour(), juce::Colour(0x80FF0000u));
    EXPECT_EQ(caption.GetTextColour(), juce::Colour(0x80FF0000u));
    EXPECT_FALSE(container.GetEditButton().isVisible());
    EXPECT_TRUE(mHas.empty());

    // Editing: the edit button shows, and the container reports its tip.
    Set(kEditId, 1.0f);
    EXPECT_TRUE(container.GetEditButton().isVisible());
    EXPECT_EQ(mHas, (std::vector<int>{1}));

    // The tip removed through the slot: everything returns.
    ui::SignalInfo slot;
    ASSERT_TRUE(container.GetSlot("RemoveHighlight", slot));
    boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
    EXPECT_FALSE(container.IsRegionSet());
    EXPECT_EQ(caption.GetTextColour(), plainCaption);
    EXPECT_EQ(mHas, (std::vector<int>{1, 0}));
}

TEST_F(HighlightTest, TheEditButtonCreatesAndRemovesTheTip)
{
    HighlightContainer& container = Container();
    Set(kShowId, 1.0f);
    Set(kEditId, 1.0f);
    Button& edit = container.GetEditButton();
    EXPECT_EQ(edit.getBounds(), juce::Rectangle<int>(6, 6, 24, 34));
    edit.SetToggleState(true);
    container.OnClick(&edit);
    EXPECT_EQ(container.GetRegion(), (HighlightContainer::Region{0.0f, 1.0f}));
    EXPECT_TRUE(edit.isVisible());
    edit.SetToggleState(false);
    container.OnClick(&edit);
    EXPECT_EQ(container.GetRegion(), (HighlightContainer::Region{-1.0f, -1.0f}));
    // Without a tip and without the mouse inside, the button goes.
    EXPECT_FALSE(edit.isVisible());
}

TEST_F(HighlightTest, HoverOnlyNeedsEditOrHover)
{
    HighlightContainer& container = Container("Res bg");
    SetRegion(kFirstData + 2, 0.5f, -1.0f); // a start alone counts as set
    EXPECT_TRUE(container.IsRegionSet());
    Set(kShowId, 1.0f);
    EXPECT_FALSE(container.IsShown());
    Set(kEditId, 1.0f);
    EXPECT_TRUE(container.IsShown());
    Set(kEditId, 0.0f);
    Set(kHoverId, 1.0f);
    EXPECT_TRUE(container.IsShown());
    // The hover preview gives the container its highlighted background.
    EXPECT_EQ(container.GetDrawable().GetBackground().GetColour(), juce::Colour(0x90000000u));
}

TEST_F(HighlightTest, TheOverlayCoversAllButTheTips)
{
    HighlightContainer& container = Container();
    auto& overlay = BuiltAs<HighlightOverlay>("Highlight Overlay");
    ShowInWindow();
    overlay.Show();
    EXPECT_TRUE(overlay.isAlwaysOnTop());
    juce::Image image = overlay.createComponentSnapshot(overlay.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(50, 40), juce::Colour(0x80000000u));
    SetRegion(kRegionId, 0.1f, 0.2f);
    ASSERT_TRUE(container.IsRegionSet());
    image = overlay.createComponentSnapshot(overlay.getLocalBounds(), false, 1.0f);
    EXPECT_EQ(image.getPixelAt(50, 40).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(150, 40), juce::Colour(0x80000000u));
    overlay.Hide();
    EXPECT_FALSE(overlay.isVisible());
}

TEST(HighlightColours, TheEditButtonsOffColourHasHalfTheAlpha)
{
    EXPECT_EQ(HighlightContainer::HalfAlpha(juce::Colour(0x80FF0000u)), juce::Colour(0x40FF0000u));
    EXPECT_EQ(HighlightContainer::HalfAlpha(juce::Colour(0xFFFF0000u)), juce::Colour(0x80FF0000u));
    EXPECT_EQ(HighlightContainer::HalfAlpha(juce::Colour(0x01FF0000u)).getAlpha(), 0);
}

TEST_F(HighlightTest, DeclarationFaultsAreNamed)
{
    const std::pair<const char*, const char*> cases[] = {
        {"highlights-bad-method.xml", "Cut bg: highlight-method unknown: Border"},
        {"highlights-no-overlay.xml", "highlightcontainer: can't find component \"Highlight Overlay\""},
        {"highlights-overlay-name.xml", "highlight_overlay: must be named Highlight Overlay"},
        {"highlights-knob-not-highlightable.xml", "HighlightContainer: comp 'Cut' is not highlightable."},
    };
    for (const auto& [file, text] : cases)
    {
        MakeBuilder();
        EXPECT_FALSE(Build(file)) << file;
        EXPECT_NE(mBuilder->GetBuildError().find(text), std::string::npos) << mBuilder->GetBuildError();
    }
}
} // namespace
