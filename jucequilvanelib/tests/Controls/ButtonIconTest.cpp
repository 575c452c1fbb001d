// Icon buttons lay their glyph out beside the text (icon first or text
// first, 8 pixels apart by default) or above it, follow the width with the
// icon font, keep an icon box the element gives, and refuse contradictory
// icon attributes.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "TextComboSupport.h"

#include "widgets/buttons/Button.h"

#include <cmath>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;

class ButtonIconTest : public TextComboFixture
{
protected:
    Button& Icon(const std::string& attributes)
    {
        EXPECT_TRUE(BuildText("<icon-button title=\"I\" w=\"100\" h=\"30\" icon-text=\"W\" icon-fontsize=\"20\" " +
                              attributes + "/>"))
            << mBuilder->GetBuildError();
        return BuiltAs<Button>("I");
    }
    static float GlyphWidth(const Button& button) { return std::ceil(button.GetIconFont().getStringWidthFloat("W")); }
    static juce::Rectangle<float> TextRect(Button& button) { return button.GetDrawable().GetTextPart().GetPartRect(); }
};

TEST_F(ButtonIconTest, TheIconComesFirstOrSecondEightPixelsFromTheText)
{
    Button& first = Icon("text=\"Play\"");
    const float g = GlyphWidth(first);
    ASSERT_GT(g, 0.0f);
    EXPECT_FLOAT_EQ(first.GetIconBounds().getX(), 0.0f);
    EXPECT_NEAR(first.GetIconBounds().getWidth() * 100.0f, 8.0f + g, 1e-3);
    EXPECT_NEAR(TextRect(first).getX(), 16.0f + g, 1e-3);
    EXPECT_NEAR(TextRect(first).getRight(), 100.0f, 1e-3);

    Button& second = Icon("text=\"Play\" text-before-icon=\"1\"");
    EXPECT_NEAR(second.GetIconBounds().getX() * 100.0f, 100.0f - 8.0f - g, 1e-3);
    EXPECT_FLOAT_EQ(TextRect(second).getX(), 0.0f);
    EXPECT_NEAR(TextRect(second).getWidth(), 100.0f - 16.0f - g, 1e-3);

    Button& above = Icon("text=\"Play\" vertical-icon=\"1\"");
    EXPECT_NEAR(above.GetIconBounds().getY(), 0.1f, 1e-6);
    EXPECT_NEAR(above.GetIconBounds().getHeight(), 0.5f, 1e-6);
    EXPECT_NEAR(TextRect(above).getY(), 0.45f * 30.0f, 1e-3);
    EXPECT_NEAR(TextRect(above).getHeight(), 15.0f, 1e-3);

    // Alone, the glyph is centred.
    Button& alone = Icon("");
    EXPECT_NEAR(alone.GetIconBounds().getCentreX(), 0.5f, 1e-6);
}

TEST_F(ButtonIconTest, TheIconFontFollowsTheWidthAndAGivenBoxStays)
{
    Button& button = Icon("text=\"Play\" icon-margin=\"4\" icon-rotation=\"90\"");
    EXPECT_NEAR(TextRect(button).getX(), 8.0f + GlyphWidth(button), 1e-3);
    EXPECT_NEAR(button.GetIconRotation(), 1.5707964f, 1e-5);
    button.setSize(200, 30);
    EXPECT_FLOAT_EQ(button.GetIconFont().getHeight(), 40.0f);

    Button& boxed = Icon("icon-x=\"10\" icon-y=\"3\" icon-w=\"20\" icon-h=\"24\"");
    EXPECT_EQ(boxed.GetIconBounds(), juce::Rectangle<float>(0.1f, 0.1f, 0.2f, 0.8f));
    boxed.setSize(200, 60);
    EXPECT_EQ(boxed.GetIconBounds(), juce::Rectangle<float>(0.1f, 0.1f, 0.2f, 0.8f));
}

TEST_F(ButtonIconTest, ContradictoryIconAttributesFailTheBuild)
{
    ExpectBuildError("<icon-button title=\"I\" icon-x=\"1\" icon-margin=\"2\"/>",
                     "icon-button: icon-[x/y/w/h] incompatible with icon-margin, vertical-icon and text-before-icon.");
    ExpectBuildError("<icon-button title=\"I\" icon-margin=\"2\" icon-margin-after=\"3\"/>",
                     "icon-button: Can't set icon-margin if icon-margin-before or icon-margin-after is set.");
    ExpectBuildError("<icon-button title=\"I\" icon-rotation=\"400\"/>", "attribute icon-rotation too big");
}
} // namespace

namespace
{
TEST_F(ButtonIconTest, TheSwitchKnobMovesWithTheStateAndTakesItsColours)
{
    ASSERT_TRUE(BuildText("<button title=\"S\" w=\"60\" h=\"20\" bg-color=\"FF000000\" switch=\"1\" switch-w=\"16\" "
                          "switch-h=\"16\" switch-color=\"FF00FF00\" switch-inactive-color=\"FF0000FF\"/>"))
        << mBuilder->GetBuildError();
    Button& button = BuiltAs<Button>("S");
    const auto shot = [&button] { return button.createComponentSnapshot(button.getLocalBounds(), false, 1.0f); };
    EXPECT_EQ(button.GetSwitchKnob(), juce::Rectangle<float>(2.0f, 2.0f, 16.0f, 16.0f));
    EXPECT_EQ(shot().getPixelAt(10, 10), juce::Colour(0xFF0000FFu));
    EXPECT_EQ(shot().getPixelAt(50, 10), juce::Colour(0xFF000000u));
    button.SetToggleState(true);
    EXPECT_EQ(button.GetSwitchKnob(), juce::Rectangle<float>(42.0f, 2.0f, 16.0f, 16.0f));
    EXPECT_EQ(shot().getPixelAt(50, 10), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(shot().getPixelAt(10, 10), juce::Colour(0xFF000000u));

    ui::SignalInfo info;
    ASSERT_TRUE(button.GetSlot("SetSwitchColor", info));
    boost::any_cast<ui::SlotFunction<void(const std::string&)>>(info.mObject)("FFFF0000");
    EXPECT_EQ(shot().getPixelAt(50, 10), juce::Colour(0xFFFF0000u));
}
} // namespace
