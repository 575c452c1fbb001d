// The active-filter chips' delete cross on a virtual X server: the text-size
// settings the strip gives a chip and its cross, and the cross's glyph as a
// snapshot of the chip shows it, drawn in the active text colour at the
// size the settings give, next to the same glyph drawn alone at that size.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "BrowserGridFixture.h"

#include "PresetBrowser/BrowserFilterLists.h"
#include "PresetBrowser/gui/SmartFilledActiveFilters.h"
#include "Utils/AFont.h"

namespace chipcrosstest
{
using namespace gridtest;

constexpr juce::uint32 kCrossColour = 0xFFFF3030u;

/** The rows and columns of an image whose pixels are near the colour. */
juce::Rectangle<int> InkBounds(const juce::Image& image, juce::Colour colour)
{
    int left = image.getWidth(), top = image.getHeight(), right = -1, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            if (pixel.getAlpha() > 200 && std::abs(pixel.getRed() - colour.getRed()) < 40 &&
                std::abs(pixel.getGreen() - colour.getGreen()) < 40 &&
                std::abs(pixel.getBlue() - colour.getBlue()) < 40)
            {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>(left, top, right - left + 1, bottom - top + 1);
}

/** Reads the icon font from the look-and-feel tests' resources before the
    GUI is built (the font manager keeps what it read, or failed to read). */
struct IconFontLoaded
{
    IconFontLoaded()
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(ORVELLA_TEST_FONT_RESOURCES);
        qj::AFont::GetInstance()->LoadTypeface("Quilvane.ttf");
    }
};

class ChipCrossTest : private IconFontLoaded, public BrowserGridFixture<GridsBrowserView>
{
protected:
    ChipCrossTest() : BrowserGridFixture("filter-more-chips", "browser-views.xml") {}

    qj::ActiveFiltersComponent& Chips() { return Grid<qj::ActiveFiltersComponent>("Active Filters"); }
};

TEST_F(ChipCrossTest, ACrossTakesSixTenthsOfItsChipsTextSizeOverTheirWidths)
{
    qj::ActiveFiltersComponent& strip = Chips();
    struct Case
    {
        int chipWidth;
        int crossWidth;
        float chipSize;
        float crossSize;
    };
    const Case cases[] = {
        {100, 20, 0.02f, 0.06f}, // 2 / 100, then 0.6 x 0.02 x 100 / 20
        {50, 10, 0.04f, 0.12f},
        {0, 20, 2.0f, 0.06f}, // a chip without width counts as 1 pixel wide
    };
    for (const Case& c : cases)
    {
        qj::EditableButton chip("probe chip", false);
        chip.SetIconSize(c.crossWidth);
        chip.setSize(c.chipWidth, 30);
        strip.SetupItem(chip, "Keys", true, true);
        auto* cross = dynamic_cast<qj::ChipCross*>(chip.GetDeleteButton());
        ASSERT_NE(cross, nullptr) << c.chipWidth;
        ASSERT_EQ(cross->getWidth(), c.crossWidth);
        EXPECT_EQ(cross->GetName(), "probe chip delete");
        EXPECT_FLOAT_EQ(chip.GetTextSize(), c.chipSize) << c.chipWidth;
        EXPECT_FLOAT_EQ(cross->GetTextSize(), c.crossSize) << c.chipWidth;
        EXPECT_EQ(cross->GetText(), qj::ActiveFiltersComponent::kCrossGlyph);
        bool clicks = true, childClicks = true;
        cross->getInterceptsMouseClicks(clicks, childClicks);
        EXPECT_FALSE(clicks) << "a click on the cross is a click on the chip";
        // Made once: a second set-up keeps the cross.
        strip.SetupItem(chip, "Keys", true, true);
        EXPECT_EQ(chip.GetDeleteButton(), cross);
    }
}

TEST_F(ChipCrossTest, TheCrossGlyphIsDrawnInTheActiveTextColourAtTheSizeItsSettingGives)
{
    mBrowser->Filters().GetTypesFilter().ToggleValue("Keys", false, true, true);
    qj::ActiveFiltersComponent& strip = Chips();
    ASSERT_EQ(Texts(strip), (std::vector<std::string>{"Keys", "Clear all"}));
    ShowInWindow();
    qj::EditableButton& chip = *strip.GetItem(0);
    auto* cross = dynamic_cast<qj::ChipCross*>(chip.GetDeleteButton());
    ASSERT_NE(cross, nullptr);
    ASSERT_GT(cross->getHeight(), 0);
    EXPECT_EQ(cross->GetFont().getTypefaceName(), "DejaVu Sans") << "the icon font file was read";
    // The glyph's height: 0.6 of the scale on which the chip's own setting fills its height.
    const float glyphHeight =
        cross->GetTextSize() * static_cast<float>(cross->getWidth()) / 2.0f * static_cast<float>(cross->getHeight());
    EXPECT_NEAR(glyphHeight, 0.6f * static_cast<float>(cross->getHeight()), 0.01f);
    EXPECT_NEAR(cross->GetFont().getHeight(), glyphHeight, 0.01f);

    // The chip's snapshot shows the glyph inside the cross, in the active text colour.
    const juce::Image snapshot = chip.createComponentSnapshot(chip.getLocalBounds(), true, 1.0f);
    const juce::Rectangle<int> ink = InkBounds(snapshot, juce::Colour(kCrossColour));
    ASSERT_FALSE(ink.isEmpty()) << "no cross drawn";
    EXPECT_TRUE(cross->getBounds().contains(ink)) << ink.toString() << " outside " << cross->getBounds().toString();

    // The same glyph drawn alone at that height has the same ink height.
    juce::Image alone(juce::Image::ARGB, cross->getWidth(), cross->getHeight(), true);
    {
        juce::Graphics g(alone);
        g.setColour(juce::Colour(kCrossColour));
        g.setFont(cross->GetFont().withHeight(glyphHeight));
        g.drawText(juce::String::fromUTF8(qj::ActiveFiltersComponent::kCrossGlyph), alone.getBounds(),
                   juce::Justification::centred, false);
    }
    const juce::Rectangle<int> reference = InkBounds(alone, juce::Colour(kCrossColour));
    ASSERT_FALSE(reference.isEmpty());
    EXPECT_NEAR(ink.getHeight(), reference.getHeight(), 2) << ink.toString() << " vs " << reference.toString();
    EXPECT_NEAR(ink.getWidth(), reference.getWidth(), 2) << ink.toString() << " vs " << reference.toString();
}
} // namespace chipcrosstest
