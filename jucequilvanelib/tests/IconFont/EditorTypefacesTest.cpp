// The editor's typefaces against the toolkit's own FreeType typeface of the
// same font file: the installed fonts (the look-and-feel tests' resources
// folder, as the bundle installs them) read both ways, their glyph outlines,
// their metrics, the advance of every pair of printable ASCII characters with
// the face's kerning, and text painted with each, compared pixel for pixel;
// and the look-and-feel's typefaces of fonts named by family, which take the
// installed file of a face where the system's face is the same.

#include "ALookAndFeel.h"
#include "Utils/AFont.h"
#include "Utils/OutlineTypeface.h"

#include "Resources.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace editortypefacestest
{
using Quilvane::JuceQuilvaneLib::AFont;
using Quilvane::JuceQuilvaneLib::ALookAndFeel;
using Quilvane::JuceQuilvaneLib::OutlineTypeface;

struct Faces
{
    juce::Typeface::Ptr ours;
    juce::Typeface::Ptr toolkits;
};

Faces Read(const std::string& fileName)
{
    juce::MemoryBlock data;
    const juce::File file(juce::String(ORVELLA_TEST_FONT_RESOURCES) + "/fonts/" + juce::String(fileName));
    EXPECT_TRUE(file.loadFileAsData(data)) << file.getFullPathName();
    return {OutlineTypeface::Create(data.getData(), data.getSize()),
            juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize())};
}

std::vector<juce::juce_wchar> Printable()
{
    std::vector<juce::juce_wchar> chars;
    for (juce::juce_wchar c = 0x20; c < 0x7F; ++c)
        chars.push_back(c);
    return chars;
}

/** The text laid out in the typeface and filled as one path (the renderer's
    glyph cache, which tells fonts apart by name and size only, stays out). */
juce::Image Paint(const juce::Typeface::Ptr& typeface, float height, const juce::String& text)
{
    juce::Image image(juce::Image::ARGB, 420, 60, true);
    juce::Graphics g(image);
    g.fillAll(juce::Colours::white);
    g.setColour(juce::Colours::black);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(juce::Font(typeface).withHeight(height), text, 2.5f, 40.0f);
    juce::Path path;
    glyphs.createPath(path);
    g.fillPath(path);
    return image;
}

template <typename T>
std::vector<T> Values(const juce::Array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

struct Case
{
    const char* file;
    /** Code points beyond ASCII the face draws (icons, accented letters). */
    std::vector<juce::juce_wchar> more;
    /** Whether the face kerns pairs of printable ASCII characters. */
    bool kerns;
    /** Whether it has a glyph of its own for each printable ASCII character. */
    bool ascii;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.file;
}

class EditorTypefaces : public ::testing::TestWithParam<Case>
{
};

TEST_P(EditorTypefaces, DrawAndLayOutTextAsTheToolkitsTypefaceOfTheFile)
{
    const Case& c = GetParam();
    const Faces faces = Read(c.file);
    ASSERT_NE(faces.ours, nullptr);
    ASSERT_NE(faces.toolkits, nullptr);
    EXPECT_EQ(faces.ours->getName(), faces.toolkits->getName());
    EXPECT_EQ(faces.ours->getStyle(), faces.toolkits->getStyle());
    EXPECT_EQ(faces.ours->getAscent(), faces.toolkits->getAscent());
    EXPECT_EQ(faces.ours->getDescent(), faces.toolkits->getDescent());
    EXPECT_EQ(faces.ours->getHeightToPointsFactor(), faces.toolkits->getHeightToPointsFactor());

    // Pairs first, on faces that have loaded no glyph yet: each glyph is loaded
    // while laying out a pair, with its right-hand neighbours still unloaded.
    const std::vector<juce::juce_wchar> printable = Printable();
    int kerned = 0;
    for (juce::juce_wchar left : printable)
        for (juce::juce_wchar right : printable)
        {
            const juce::String pair = juce::String::charToString(left) + juce::String::charToString(right);
            juce::Array<int> ourGlyphs, toolkitGlyphs;
            juce::Array<float> ourOffsets, toolkitOffsets;
            faces.ours->getGlyphPositions(pair, ourGlyphs, ourOffsets);
            faces.toolkits->getGlyphPositions(pair, toolkitGlyphs, toolkitOffsets);
            ASSERT_EQ(Values(ourGlyphs), Values(toolkitGlyphs)) << pair;
            ASSERT_EQ(Values(ourOffsets), Values(toolkitOffsets)) << pair;
            ASSERT_EQ(faces.ours->getStringWidth(pair), faces.toolkits->getStringWidth(pair)) << pair;
            juce::Array<int> alone;
            juce::Array<float> aloneOffsets;
            faces.toolkits->getGlyphPositions(juce::String::charToString(left), alone, aloneOffsets);
            kerned += ourOffsets[1] != aloneOffsets[1] ? 1 : 0;
        }
    if (c.kerns)
    {
        EXPECT_GT(kerned, 100) << "the face kerns few pairs: the comparison shows little";
    }
    else
    {
        EXPECT_EQ(kerned, 0);
    }

    std::vector<juce::juce_wchar> all = printable;
    all.insert(all.end(), c.more.begin(), c.more.end());
    // A code point no face maps draws the face's missing glyph.
    all.push_back(0x10FFF);
    for (juce::juce_wchar ch : all)
    {
        juce::Path ours, toolkits;
        EXPECT_EQ(faces.ours->getOutlineForGlyph(static_cast<int>(ch), ours),
                  faces.toolkits->getOutlineForGlyph(static_cast<int>(ch), toolkits));
        EXPECT_TRUE(ours == toolkits) << "glyph " << static_cast<int>(ch);
        if (c.ascii && ch > 0x20 && ch < 0x7F)
        {
            EXPECT_FALSE(ours.isEmpty()) << "glyph " << static_cast<int>(ch);
        }
    }

    juce::String line;
    for (juce::juce_wchar ch : all)
        line += juce::String::charToString(ch);
    EXPECT_EQ(faces.ours->getStringWidth(line), faces.toolkits->getStringWidth(line));
    for (const juce::String& text : {juce::String("AVAST! Tyre Wave, To yoke LT 7.4 Hz"), line})
        for (float height : {9.0f, 13.5f, 31.0f})
        {
            const juce::Image ours = Paint(faces.ours, height, text);
            const juce::Image toolkits = Paint(faces.toolkits, height, text);
            int differing = 0, ink = 0;
            for (int y = 0; y < ours.getHeight(); ++y)
                for (int x = 0; x < ours.getWidth(); ++x)
                {
                    differing += ours.getPixelAt(x, y) != toolkits.getPixelAt(x, y) ? 1 : 0;
                    ink += ours.getPixelAt(x, y).getBrightness() < 0.5f ? 1 : 0;
                }
            EXPECT_EQ(differing, 0) << text << " at " << height;
            if (c.ascii)
            {
                EXPECT_GT(ink, 50) << text << " at " << height;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(InstalledFonts, EditorTypefaces,
                         ::testing::Values(Case{"DejaVuSans.ttf", {0xE9, 0x3A9, 0x2192}, true, true},
                                           Case{"DejaVuSans-Bold.ttf", {0xE9, 0x3A9}, true, true},
                                           Case{"DejaVuSansCondensed.ttf", {0xE9, 0x3A9, 0x2192}, true, true},
                                           Case{"Quilvane.ttf", {0xE905, 0xE908, 0xE913, 0xEA1C, 0xEAAD}, true, true},
                                           Case{"Inter-Regular.ttf", {0xE9, 0x2192}, false, true},
                                           Case{"fontawesome-webfont.ttf", {0xF000, 0xF04B, 0xF1DE}, false, false}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             std::string name;
                             for (const char* p = param.param.file; *p != '.'; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });
class SystemTypefaces : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(ORVELLA_TEST_FONT_RESOURCES);
        CSingleton<ALookAndFeel>::DestroyInstance();
    }
    void TearDown() override { CSingleton<ALookAndFeel>::DestroyInstance(); }
};

TEST_F(SystemTypefaces, TheLookupGivesTheToolkitsTypefaceOnceTheFontRegistryIsReleasedAndDoesNotMakeItAgain)
{
    const juce::Font font(14.0f);
    const juce::Typeface::Ptr system = juce::Font::getDefaultTypefaceForFont(font);
    ASSERT_NE(system, nullptr);
    {
        ALookAndFeel look;
        EXPECT_NE(dynamic_cast<OutlineTypeface*>(look.getTypefaceForFont(font).get()), nullptr);
    }
    CSingleton<AFont>::DestroyInstance();
    Quilvane::JuceQuilvaneLib::BaseLookAndFeel look("plain");
    const juce::Typeface::Ptr drawn = look.getTypefaceForFont(font);
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(dynamic_cast<OutlineTypeface*>(drawn.get()), nullptr);
    EXPECT_EQ(drawn->getName(), system->getName());
    EXPECT_FALSE(CSingleton<AFont>::Exists());
}

TEST_F(SystemTypefaces, AFaceTheFontsFolderHoldsIsDrawnFromItsFileAndAnyOtherAsTheToolkitFindsIt)
{
    ALookAndFeel& look = *CSingleton<ALookAndFeel>::GetInstance();
    struct Request
    {
        juce::Font font;
        const char* standIn; // the installed file drawn instead, or null
    };
    const Request requests[] = {
        {juce::Font(14.0f), "DejaVuSans.ttf"},
        {juce::Font(17.0f, juce::Font::bold), "DejaVuSans-Bold.ttf"},
        {juce::Font("DejaVu Sans", 12.0f, juce::Font::plain), "DejaVuSans.ttf"},
        // DejaVu Sans has no face named "Italic": the toolkit takes its first, plain face.
        {juce::Font("DejaVu Sans", 12.0f, juce::Font::italic), "DejaVuSans.ttf"},
        {juce::Font("DejaVu Sans", "Oblique", 12.0f), nullptr},
        {juce::Font("Inter", 12.0f, juce::Font::plain), nullptr},
        {juce::Font("DejaVu Serif", 12.0f, juce::Font::plain), nullptr},
    };
    for (const Request& request : requests)
    {
        SCOPED_TRACE(request.font.toString());
        const juce::Typeface::Ptr system = juce::Font::getDefaultTypefaceForFont(request.font);
        ASSERT_NE(system, nullptr);
        // The machine's default sans-serif face is Debian's DejaVu Sans (fonts-dejavu-core).
        if (request.font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        {
            ASSERT_EQ(system->getName(), "DejaVu Sans");
        }
        const juce::Typeface::Ptr drawn = look.getTypefaceForFont(request.font);
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->getName(), system->getName());
        EXPECT_EQ(drawn->getStyle(), system->getStyle());
        EXPECT_EQ(drawn->getAscent(), system->getAscent());
        if (request.standIn == nullptr)
        {
            EXPECT_EQ(dynamic_cast<OutlineTypeface*>(drawn.get()), nullptr);
            continue;
        }
        EXPECT_EQ(drawn, AFont::GetInstance()->StandInFor(system->getName(), system->getStyle()));
        const Faces file = Read(request.standIn);
        ASSERT_NE(file.ours, nullptr);
        EXPECT_EQ(drawn->getName(), file.ours->getName());
        EXPECT_EQ(drawn->getStyle(), file.ours->getStyle());
        for (const juce::String& text : {juce::String("AVAST! Tyre Wave, To yoke LT 7.4 Hz"), juce::String("fj{}Q@")})
        {
            juce::Array<int> drawnGlyphs, systemGlyphs;
            juce::Array<float> drawnOffsets, systemOffsets;
            drawn->getGlyphPositions(text, drawnGlyphs, drawnOffsets);
            system->getGlyphPositions(text, systemGlyphs, systemOffsets);
            EXPECT_EQ(Values(drawnGlyphs), Values(systemGlyphs)) << text;
            EXPECT_EQ(Values(drawnOffsets), Values(systemOffsets)) << text;
            for (int glyph : systemGlyphs)
            {
                juce::Path drawnPath, systemPath;
                drawn->getOutlineForGlyph(glyph, drawnPath);
                system->getOutlineForGlyph(glyph, systemPath);
                EXPECT_TRUE(drawnPath == systemPath) << "glyph " << glyph;
            }
        }
    }
}
} // namespace editortypefacestest
