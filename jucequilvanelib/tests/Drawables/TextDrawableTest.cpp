// The text part: the justification texts, XML reading and its exclusivity
// rules, the attribute map, font sizes under a render scale, case
// transforms, layout modes and painted text.

#include "DrawablesTestSupport.h"

#include "graphics/TextDrawable.h"

#include "Resources.h"
#include "ExternalTool.h"
#include "ScratchFolder.h"

namespace
{
using namespace drawablestest;
using ::testing::HasSubstr;
using Mode = TextDrawable::LayoutMode;
using Case = TextDrawable::TextCase;

TEST(TextJustification, NumbersAndLetterPairs)
{
    const std::pair<const char*, int> cases[] = {{"36", 36}, {"0x24", 36},  {"0", 0},  {"tl", 9},  {"LT", 9},
                                                 {"c", 36},  {"cc", 36},    {"l", 33}, {"br", 18}, {"t", 12},
                                                 {"j", 96},  {"12abc", 12}, {"Rb", 18}};
    for (const auto& [text, flags] : cases)
        EXPECT_EQ(GetJustificationFromAttribute(text, "label"), flags) << text;
}

TEST(TextJustification, BadTextsNameTheDrawableAndTheValue)
{
    const std::pair<const char*, const char*> cases[] = {
        {"lr", "2 horizontal flags in justification type for drawable label: \"lr\"."},
        {"lj", "2 horizontal flags in justification type for drawable label: \"lj\"."},
        {"tb", "2 vertical flags in justification type for drawable label: \"tb\"."},
        {"abc", "Bad justification type for drawable label: \"abc\"."},
        {"", "Bad justification type for drawable label: \"\"."},
        {"X", "Unknown justification flag 'X' for drawable label: \"X\"."},
    };
    for (const auto& [text, message] : cases)
    {
        const std::string error = ErrorOf([&text = text] { GetJustificationFromAttribute(text, "label"); });
        EXPECT_THAT(error, HasSubstr(message)) << text;
        EXPECT_THAT(error, HasSubstr("(GetJustificationFromAttribute:")) << text;
    }
}

TEST(TextXml, JustificationAttributeGivesFlagsOrRaises)
{
    ui::SShared shared;
    TextDrawable text;
    const XmlElement topLeft(R"(<w text-justify="tl"/>)");
    text.InitFromXML(topLeft.Node(), nullptr, shared, {}, false);
    EXPECT_EQ(text.GetJustification(), 9);
    const XmlElement upper(R"(<w hover-text-justify="LT"/>)");
    TextDrawable hover;
    hover.InitFromXML(upper.Node(), nullptr, shared, "hover-", false);
    EXPECT_EQ(hover.GetJustification(), 9);
    const XmlElement bad(R"(<w text-justify="lr"/>)");
    EXPECT_THAT(ErrorOf([&] { text.InitFromXML(bad.Node(), nullptr, shared, {}, false); }),
                HasSubstr("2 horizontal flags in justification type for drawable : \"lr\"."));
    // The map parses the same texts.
    const auto& entry = text.GetAttributesMap().FindAttribute("text-justify");
    EXPECT_EQ(entry.Parse("br").ToInt(), 18);
    EXPECT_EQ(entry.mDefault.ToInt(), 36);
}

TEST(TextXml, ReadsValuesFromTheNodeElseItsStyle)
{
    ui::SShared shared;
    shared.mStringConstants["GREETING"] = "Hello";
    shared.mNumericConstants["BIG"] = 20;
    const XmlElement node(R"(<w text="GREETING" text-fontsize="BIG" text-rotate="90" text-multiline="true">
        <style text-color="FF00FF00" text-glow="1" text-rotate-style="left"/></w>)");
    TextDrawable text;
    text.InitFromXML(node.Node(), node.Style(), shared, {}, false);
    EXPECT_EQ(text.GetText(), "Hello");
    EXPECT_EQ(text.GetFontSize(), 20.0f);
    EXPECT_FLOAT_EQ(text.GetRotation(), 1.5707965f);
    EXPECT_EQ(text.GetRotationStyle(), TextDrawable::Rotation::Left);
    EXPECT_EQ(text.GetColour(), juce::Colour(0xFF00FF00u));
    EXPECT_TRUE(text.GetGlow());
    EXPECT_EQ(text.GetLayoutMode(), Mode::MultiLine);
}

TEST(TextXml, LayoutAndCaseRules)
{
    struct Row
    {
        const char* attributes;
        Mode mode;
        Case textCase;
    };
    const Row rows[] = {
        {R"(text-multiline="true" text-fitted="false")", Mode::MultiLine, Case::None},
        {R"(text-fitted="true")", Mode::Fitted, Case::None},
        {R"(text-fitted="false")", Mode::SingleLine, Case::None},
        {R"(text-multiline="false" text-fitted="true")", Mode::Fitted, Case::None},
        {R"(text-uppercase="true")", Mode::SingleLine, Case::Upper},
        {R"(text-lowercase="true" text-uppercase="false")", Mode::SingleLine, Case::Lower},
        {R"(text-titlecase="false")", Mode::SingleLine, Case::None},
    };
    ui::SShared shared;
    for (const Row& row : rows)
    {
        const XmlElement node(std::string("<w ") + row.attributes + "/>");
        TextDrawable text;
        text.InitFromXML(node.Node(), nullptr, shared, {}, false);
        EXPECT_EQ(text.GetLayoutMode(), row.mode) << row.attributes;
        EXPECT_EQ(text.GetTextCase(), row.textCase) << row.attributes;
    }
    const XmlElement both(R"(<w text-multiline="true" text-fitted="true"/>)");
    TextDrawable text;
    EXPECT_THAT(ErrorOf([&] { text.InitFromXML(both.Node(), nullptr, shared, {}, false); }),
                HasSubstr("[TextDrawable] Attributes text-multiline and text-fitted are exclusive.(InitFromXML:"));
    const XmlElement cases(R"(<w text-uppercase="true" text-titlecase="1"/>)");
    EXPECT_THAT(ErrorOf([&] { text.InitFromXML(cases.Node(), nullptr, shared, {}, false); }),
                HasSubstr("text-uppercase and text-lowercase and text-titlecase are exclusive."));
    const XmlElement style(R"(<w text-rotate-style="Left"/>)");
    EXPECT_THAT(ErrorOf([&] { text.InitFromXML(style.Node(), nullptr, shared, {}, false); }),
                HasSubstr("[TextDrawable] Invalid rotation type attribute: Left"));
}

TEST(TextXml, ReadingAgainKeepsWhatTheSecondNodeDoesNotReset)
{
    ui::SShared shared;
    const XmlElement first(R"(<w text="a" text-font="DejaVu Sans" text-justify="l" text-fitted="true"
        text-rotate-style="left" text-fontsize="9"/>)");
    const XmlElement second(R"(<w text-rotate-style=""/>)");
    TextDrawable text;
    text.InitFromXML(first.Node(), nullptr, shared, {}, false);
    text.InitFromXML(first.Node(), nullptr, shared, {}, false);
    EXPECT_EQ(text.GetText(), "a");
    text.InitFromXML(second.Node(), nullptr, shared, {}, false);
    EXPECT_EQ(text.GetText(), "");
    EXPECT_FALSE(text.HasOwnFontSize());
    ASSERT_NE(text.GetOwnFont(), nullptr);
    EXPECT_EQ(text.GetOwnFont()->getTypefaceName(), "DejaVu Sans");
    EXPECT_EQ(text.GetJustification(), 33);
    EXPECT_EQ(text.GetLayoutMode(), Mode::Fitted);
    EXPECT_EQ(text.GetRotationStyle(), TextDrawable::Rotation::Left);
}

TEST(TextAttributes, MapReadsEffectiveValuesAndWritesOwnOnes)
{
    TextDrawable parent;
    TextDrawable text;
    text.SetParent(&parent);
    parent.SetLayoutMode(Mode::MultiLine);
    parent.SetTextCase(Case::Lower);
    const auto& map = text.GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "text-drawable");
    EXPECT_TRUE(map.FindAttribute("text-multiline").mGetter(text).ToBool());
    map.FindAttribute("text-fitted").mSetter(text, ui::AttributeValue(false));
    EXPECT_EQ(text.GetLayoutMode(), Mode::SingleLine);
    map.FindAttribute("text-uppercase").mSetter(text, ui::AttributeValue(false));
    EXPECT_EQ(text.GetTextCase(), Case::None);
    map.FindAttribute("text-rotate").mSetter(text, ui::AttributeValue(90.0f));
    EXPECT_EQ(text.GetRotation(), 90.0f);
    EXPECT_EQ(map.FindAttribute("text-color").mDefault.ToColour(), 0x00FFFFFFu);
    EXPECT_EQ(text.GetColour(), juce::Colour(0x00000000u));
    EXPECT_EQ(parent.GetLayoutMode(), Mode::MultiLine);
}

TEST(TextAttributes, AFontFileComesFromTheFontManagerAndKeepsItsFileName)
{
    const juce::File system("/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf");
    SKIP_WITHOUT(system.existsAsFile(), "the DejaVu font file (fonts-dejavu-core)");
    const std::string folder = testsupport::FreshScratchFolder("drawable-fonts");
    ASSERT_TRUE(juce::File(folder + "/fonts").createDirectory());
    ASSERT_TRUE(system.copyFileTo(juce::File(folder + "/fonts/Serif-Bold.ttf")));
    Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
    TextDrawable text;
    const auto& font = text.GetAttributesMap().FindAttribute("text-font");
    font.mSetter(text, ui::AttributeValue(std::string("Serif-Bold.ttf")));
    EXPECT_EQ(text.GetStoredFont().getTypefaceName().toStdString(), "DejaVu Serif");
    // The getter gives the name the font was loaded under, not its typeface name.
    EXPECT_EQ(font.mGetter(text).ToString(), "Serif-Bold.ttf");
    // A typeface of the system is taken by its name.
    font.mSetter(text, ui::AttributeValue(std::string("DejaVu Sans")));
    EXPECT_EQ(font.mGetter(text).ToString(), "DejaVu Sans");
}

TEST(TextFontSize, ScaledByTheRenderScaleOfTheChain)
{
    ui::QuilvaneContext context;
    context.mRenderScale = 2.0f;
    TextDrawable parent;
    parent.SetContext(&context);
    TextDrawable text;
    text.SetParent(&parent);
    EXPECT_EQ(text.GetFontSize(), 28.0f);
    text.GetAttributesMap().FindAttribute("text-fontsize").mSetter(text, ui::AttributeValue(20.0f));
    EXPECT_EQ(text.GetOwnFontSize(), 10.0f);
    EXPECT_EQ(text.GetFontSize(), 20.0f);
    EXPECT_FLOAT_EQ(text.GetFont().getHeightInPoints(), 20.0f);
}

TEST(TextCases, ByteByByteTransforms)
{
    EXPECT_EQ(TextDrawable::ApplyCase("hello wORLD  x", Case::Title), "Hello World  X");
    EXPECT_EQ(TextDrawable::ApplyCase("Mix 1", Case::Upper), "MIX 1");
    EXPECT_EQ(TextDrawable::ApplyCase("Mix 1", Case::Lower), "mix 1");
    EXPECT_EQ(TextDrawable::ApplyCase("Mix 1", Case::None), "Mix 1");
}

/** A white text part over the area, with the given setup. */
struct TextFixture
{
    TextFixture(const std::string& string, juce::Rectangle<float> area)
    {
        text.SetArea(area);
        text.SetText(string);
        text.SetColour(juce::Colours::white);
        text.SetFontSize(20.0f);
    }
    TextDrawable text;
};

TEST(TextPaint, DrawsItsTextInsideItsArea)
{
    TextFixture f("Hello", {0, 0, 120, 40});
    const auto image = Render(f.text, 160, 60);
    const int inside = 120 * 40 - CountNear(image, {0, 0, 120, 40}, juce::Colour(0x00000000u), 0);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(CountNear(image, {120, 0, 40, 60}, juce::Colour(0x00000000u), 0), 40 * 60);
    // Centred: both halves carry ink.
    EXPECT_LT(CountNear(image, {0, 0, 60, 40}, juce::Colour(0x00000000u), 0), 60 * 40);
    EXPECT_LT(CountNear(image, {60, 0, 60, 40}, juce::Colour(0x00000000u), 0), 60 * 40);

    f.text.SetColour(juce::Colour(0x00FFFFFFu));
    EXPECT_TRUE(f.text.IsNothingToDraw());
    EXPECT_EQ(CountNear(Render(f.text, 160, 60), {0, 0, 160, 60}, juce::Colour(0x00000000u), 0), 160 * 60);
}

TEST(TextPaint, LeftJustifiedTextStaysLeftAndMirroringMovesIt)
{
    TextFixture f("Hi", {0, 0, 120, 40});
    f.text.SetJustification(GetJustificationFromAttribute("l", {}));
    const juce::Colour clear(0x00000000u);
    const auto left = Render(f.text, 120, 40);
    EXPECT_LT(CountNear(left, {0, 0, 40, 40}, clear, 0), 40 * 40);
    EXPECT_EQ(CountNear(left, {80, 0, 40, 40}, clear, 0), 40 * 40);
    f.text.SetFlipHorizontally(true);
    const auto mirrored = Render(f.text, 120, 40);
    EXPECT_EQ(CountNear(mirrored, {0, 0, 40, 40}, clear, 0), 40 * 40);
    EXPECT_LT(CountNear(mirrored, {80, 0, 40, 40}, clear, 0), 40 * 40);
}

/** The bounds of the pixels that are not fully transparent. */
juce::Rectangle<int> InkBounds(const juce::Image& image)
{
    juce::Rectangle<int> ink;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                ink = ink.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : ink.getUnion({x, y, 1, 1});
    return ink;
}

TEST(TextPaint, RotationTurnsTheTextAboutTheAreaCentreAndGlowSpreadsIt)
{
    TextFixture f("HELLO WORLD", {0, 0, 120, 120});
    const auto flat = InkBounds(Render(f.text, 120, 120));
    EXPECT_GT(flat.getWidth(), 2 * flat.getHeight());
    f.text.SetRotation(juce::MathConstants<float>::halfPi);
    const auto turned = InkBounds(Render(f.text, 120, 120));
    EXPECT_GT(turned.getHeight(), 2 * turned.getWidth());
    EXPECT_NEAR(turned.getCentreY(), 60, 3);
    EXPECT_NEAR(turned.getCentreX(), 60, 4);

    f.text.SetRotation(0.0f);
    f.text.SetGlow(true);
    const auto glowing = InkBounds(Render(f.text, 120, 120));
    EXPECT_TRUE(glowing.contains(flat));
    EXPECT_GT(glowing.getHeight(), flat.getHeight() + 4);
}

TEST(TextLayout, AutoReduceShrinksALineToTheWidth)
{
    TextFixture f("A rather long label text", {0, 0, 100, 40});
    const float natural = f.text.GetFont().getStringWidthFloat("A rather long label text");
    ASSERT_GT(natural, 100.0f);
    f.text.SetAutoReduceFontSize(true);
    EXPECT_LE(f.text.GetTextBounds("A rather long label text", false).getWidth(), 101.0f);
    EXPECT_TRUE(f.text.GetTextBounds("", false).isEmpty());
}

TEST(TextLayout, MultiLineEllipsisEndsTheLastFittingLineWithDots)
{
    TextFixture f("one two three four five six seven eight nine ten eleven twelve", {0, 0, 90, 50});
    f.text.SetLayoutMode(Mode::MultiLine);
    f.text.SetEllipsize(true);
    juce::GlyphArrangement glyphs;
    f.text.LayoutText(glyphs, f.text.GetText(), true);
    const int n = glyphs.getNumGlyphs();
    ASSERT_GT(n, 3);
    for (int i = n - 3; i < n; ++i)
        EXPECT_EQ(glyphs.getGlyph(i).getCharacter(), '.');
    EXPECT_LE(glyphs.getBoundingBox(0, -1, true).getBottom(), 51.0f);
}

TEST(TextLayout, FittedTextWithMoreLinesThanAllowedShrinks)
{
    TextFixture f("a\nb\nc\nd", {0, 0, 100, 200});
    f.text.SetLayoutMode(Mode::Fitted);
    f.text.SetFittedMaxLines(2);
    juce::GlyphArrangement glyphs;
    f.text.LayoutText(glyphs, f.text.GetText(), false);
    // Four explicit lines stay four: the font shrinks down to height 8.
    EXPECT_LE(glyphs.getGlyph(0).getBounds().getHeight(), 8.5f);
}
} // namespace
