// The icon font as the editor draws with it: the installed "Quilvane.ttf"
// (the editor's fonts copied into a resources folder of the build tree, as
// the bundle installs them) loaded through the look-and-feel, its icons
// painted into images and read back: ink where the glyph stands, and not the
// font's missing-glyph box.

#include "../GuiToolkitEnvironment.h"

#include "ALookAndFeel.h"
#include "Utils/AFont.h"

#include "Resources.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace iconglyphstest
{
using Quilvane::JuceQuilvaneLib::AFont;
using Quilvane::JuceQuilvaneLib::ALookAndFeel;

constexpr int kSide = 64;
// A private-use code point the icon font has no glyph for.
constexpr juce::juce_wchar kMissing = 0xE800;

juce::String Glyph(juce::juce_wchar codePoint)
{
    return juce::String::charToString(codePoint);
}

/** The text in opaque black on white, centred in a kSide square at font height 48. */
juce::Image Draw(const juce::Font& font, const juce::String& text)
{
    juce::Image image(juce::Image::ARGB, kSide, kSide, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    g.setFont(font.withHeight(48.0f));
    g.drawText(text, image.getBounds(), juce::Justification::centred, false);
    return image;
}

/** Where a pixel is dark (ink on white) or, with onTransparent, opaque. */
std::vector<bool> InkOf(const juce::Image& image, bool onTransparent = false)
{
    std::vector<bool> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            ink.push_back(onTransparent ? c.getAlpha() > 128 : c.getBrightness() < 0.5f);
        }
    return ink;
}

int Count(const std::vector<bool>& ink)
{
    int n = 0;
    for (bool b : ink)
        n += b ? 1 : 0;
    return n;
}

int Differing(const std::vector<bool>& a, const std::vector<bool>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

/** The middle of the inked pixels. */
juce::Point<float> InkCentre(const std::vector<bool>& ink, int width)
{
    double sx = 0.0, sy = 0.0;
    int n = 0;
    for (size_t i = 0; i < ink.size(); ++i)
        if (ink[i])
        {
            sx += static_cast<double>(static_cast<int>(i) % width);
            sy += static_cast<double>(static_cast<int>(i) / width);
            ++n;
        }
    return n == 0 ? juce::Point<float>() : juce::Point<float>(static_cast<float>(sx / n), static_cast<float>(sy / n));
}

/** The ink is not the missing-glyph box: a good part of it lies elsewhere. */
void ExpectNotTheMissingBox(const std::vector<bool>& ink, const std::vector<bool>& missing, const std::string& what)
{
    const int most = std::max(Count(ink), Count(missing));
    EXPECT_GE(Differing(ink, missing), most / 4) << what << " draws like the missing-glyph box";
}

class IconGlyphs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(ORVELLA_TEST_FONT_RESOURCES);
        CSingleton<ALookAndFeel>::DestroyInstance();
    }
    void TearDown() override { CSingleton<ALookAndFeel>::DestroyInstance(); }

    ALookAndFeel& Look() { return *CSingleton<ALookAndFeel>::GetInstance(); }
};

TEST_F(IconGlyphs, TheLookAndFeelsIconFontIsTheInstalledFile)
{
    const juce::Font icons = Look().GetIconFont();
    EXPECT_EQ(icons.getTypefacePtr(), AFont::GetInstance()->LoadTypeface("Quilvane.ttf").getTypefacePtr());
    EXPECT_EQ(icons.getTypefaceName(), "DejaVu Sans");
    // The missing-glyph box the icons are told apart from has ink of its own.
    EXPECT_GT(Count(InkOf(Draw(icons, Glyph(kMissing)))), 40);
}

TEST_F(IconGlyphs, EachIconHasInkWhereItStandsAndIsNotTheMissingGlyph)
{
    const juce::Font icons = Look().GetIconFont();
    const std::vector<bool> missing = InkOf(Draw(icons, Glyph(kMissing)));
    struct Case
    {
        juce::juce_wchar codePoint;
        const char* what;
    };
    const Case cases[] = {
        {0xE905, "the close and delete cross"},
        {0xEA1C, "save"},
        {0xE90E, "the message popups' glyph"},
        {0xEA0A, "delete"},
        {0xE908, "the combobox arrow"},
        {0xE913, "the soft knob's marker"},
        {0xEAAD, "the result list's liked heart"},
        {0xEAAC, "the result list's hover heart"},
        {0xE900, "the featured and factory mark"},
        {0xEA0D, "the result list's open icon"},
    };
    std::vector<std::vector<bool>> seen;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::vector<bool> ink = InkOf(Draw(icons, Glyph(c.codePoint)));
        // The arrow and the marker are small carets; the others fill much of the square.
        EXPECT_GT(Count(ink), kSide * kSide / 40);
        const juce::Point<float> centre = InkCentre(ink, kSide);
        EXPECT_NEAR(centre.x, kSide / 2.0f, kSide / 5.0f);
        EXPECT_NEAR(centre.y, kSide / 2.0f, kSide / 5.0f);
        ExpectNotTheMissingBox(ink, missing, c.what);
        for (const auto& other : seen)
            EXPECT_GT(Differing(ink, other), 0) << "two icons draw alike";
        seen.push_back(ink);
    }
}

TEST_F(IconGlyphs, TextInTheIconFontReadsAsDejaVuSans)
{
    const juce::Font icons = Look().GetIconFont();
    const juce::Font dejaVu("DejaVu Sans", 48.0f, juce::Font::plain);
    ASSERT_EQ(dejaVu.getTypefaceName(), "DejaVu Sans");
    const std::vector<bool> missing = InkOf(Draw(icons, Glyph(kMissing)));
    for (const char* text : {"Sa", "Ok", "42"})
    {
        SCOPED_TRACE(text);
        const std::vector<bool> ink = InkOf(Draw(icons, text));
        EXPECT_EQ(Differing(ink, InkOf(Draw(dejaVu, text))), 0);
        EXPECT_GT(Count(ink), 100);
        ExpectNotTheMissingBox(ink, missing, text);
    }
}

TEST_F(IconGlyphs, TheWindowCloseButtonShowsTheCross)
{
    std::unique_ptr<juce::Button> button(Look().createDocumentWindowButton(juce::DocumentWindow::closeButton));
    auto* drawable = dynamic_cast<juce::DrawableButton*>(button.get());
    ASSERT_NE(drawable, nullptr);
    ASSERT_NE(drawable->getNormalImage(), nullptr);
    const auto paint = [](const juce::Drawable& image) {
        juce::Image out(juce::Image::ARGB, kSide, kSide, true);
        juce::Graphics g(out);
        image.drawWithin(g, out.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
        return out;
    };
    const std::unique_ptr<juce::Drawable> missingImage = drawable->getNormalImage()->createCopy();
    auto* missingText = dynamic_cast<juce::DrawableText*>(missingImage.get());
    ASSERT_NE(missingText, nullptr);
    ASSERT_EQ(missingText->getText(), Glyph(0xE905));
    missingText->setText(Glyph(kMissing));

    const std::vector<bool> ink = InkOf(paint(*drawable->getNormalImage()), true);
    const std::vector<bool> missing = InkOf(paint(*missingImage), true);
    EXPECT_GT(Count(ink), kSide * kSide / 20);
    EXPECT_GT(Count(missing), 40);
    ExpectNotTheMissingBox(ink, missing, "the close button");
}
} // namespace iconglyphstest
