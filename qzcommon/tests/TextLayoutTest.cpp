// The rich text block of the GUI library ("text-layout"), built from fixture
// GUI XML over the test model (the product places none): its runs, their
// styles and line breaks, live parameter values, and the refused forms.

#include "CollectionFixture.h"

#include "widgets/text/TextLayout.h"

#include <utility>

namespace collectiontest
{
namespace
{
using lib::TextLayout;

class TextLayoutTest : public CollectionFixture
{
protected:
    TextLayoutTest()
    {
        mModel.Add("Cutoff", 0, 0.25f);
        mModel.Add("Drive", 0, 0.5f);
    }

    /** A text layout of 300 x 120 in white 14-point text over the rich text. */
    static std::string Layout(const std::string& richText)
    {
        return R"(<text-layout title="Notes" x="0" y="0" w="300" h="120" text-color="FFFFFFFF" text-fontsize="14" )"
               R"(text-justify="tl">)" +
               richText + "</text-layout>";
    }

    TextLayout& Make(const std::string& richText, const std::string& head = {})
    {
        EXPECT_TRUE(Build(Layout(richText), head)) << BuildError();
        return Built<TextLayout>("Notes");
    }

    /** The attributed string's texts of one look each (the toolkit joins
        neighbouring runs that look alike). */
    static std::string Texts(const juce::AttributedString& text)
    {
        std::string joined;
        for (int i = 0; i < text.getNumAttributes(); ++i)
        {
            const juce::Range<int> range = text.getAttribute(i).range;
            joined += "[" + text.getText().substring(range.getStart(), range.getEnd()).toStdString() + "]";
        }
        return joined;
    }
};

TEST_F(TextLayoutTest, ATextNodeKeepsItsLeadingSpacesAndJoinsItsLinesWithoutTheirIndent)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Hello \n      world", "Hello world"},
        {"  Hello\n  world", "  Helloworld"},
        {"  as it stands  ", "  as it stands  "},
        {"one\n\n\t two\n", "onetwo"},
    };
    for (const auto& [text, joined] : cases)
        EXPECT_EQ(TextLayout::JoinLines(text), joined) << text;
    TextLayout& layout = Make("<content>Hello \n      world</content>");
    ASSERT_EQ(layout.GetRuns().size(), 1u);
    EXPECT_EQ(layout.GetRuns()[0].mText, "Hello world");
}

TEST_F(TextLayoutTest, NestedFontsOverrideWhatTheySetAndTheOuterStyleComesBack)
{
    TextLayout& layout = Make(R"(<content>plain<font text-color="FFFF0000" fontsize="20">red )"
                              R"(<font fontsize="30">big red</font> red again</font> plain again</content>)");
    const juce::AttributedString text = layout.MakeAttributedString();
    ASSERT_EQ(Texts(text), "[plain][red ][big red][ red again][ plain again]");
    const auto colour = [&text](int i) { return text.getAttribute(i).colour; };
    const auto points = [&text](int i) { return text.getAttribute(i).font.getHeightInPoints(); };
    const juce::Colour white(0xFFFFFFFFu);
    const juce::Colour red(0xFFFF0000u);
    EXPECT_EQ(colour(0), white);
    EXPECT_EQ(colour(1), red);
    EXPECT_EQ(colour(2), red);
    EXPECT_EQ(colour(3), red);
    EXPECT_EQ(colour(4), white);
    EXPECT_NEAR(points(0), 14.0f, 0.01f);
    EXPECT_NEAR(points(1), 20.0f, 0.01f);
    EXPECT_NEAR(points(2), 30.0f, 0.01f);
    EXPECT_NEAR(points(3), 20.0f, 0.01f);
    EXPECT_NEAR(points(4), 14.0f, 0.01f);
}

TEST_F(TextLayoutTest, AFontsStyleGivesWhatTheElementDoesNotSet)
{
    const std::string styles = R"(<predefined-styles><predefined-style title="warning" text-color="FF00FF00" )"
                               R"(fontsize="18"/></predefined-styles>)";
    TextLayout& layout =
        Make(R"(<content><font style="warning">green</font><font predefined-style="warning" fontsize="9">)"
             R"(small green</font></content>)",
             styles);
    const juce::AttributedString text = layout.MakeAttributedString();
    ASSERT_EQ(Texts(text), "[green][small green]");
    EXPECT_EQ(text.getAttribute(0).colour, juce::Colour(0xFF00FF00u));
    EXPECT_NEAR(text.getAttribute(0).font.getHeightInPoints(), 18.0f, 0.01f);
    EXPECT_EQ(text.getAttribute(1).colour, juce::Colour(0xFF00FF00u));
    EXPECT_NEAR(text.getAttribute(1).font.getHeightInPoints(), 9.0f, 0.01f);
}

TEST_F(TextLayoutTest, ParametersShowTheirValuesLiveOnePerElement)
{
    TextLayout& layout = Make(R"(<content>Cutoff <param param="Cutoff"/>, again <param param="Cutoff"/>, )"
                              R"(drive <param param="Drive"/></content>)");
    ASSERT_EQ(layout.GetParamCount(), 3u);
    EXPECT_EQ(layout.GetParamIdFromIdx(0), layout.GetParamIdFromIdx(1));
    const auto shown = [&layout] { return layout.MakeAttributedString().getText().toStdString(); };
    const std::string quarter = std::to_string(0.25f);
    EXPECT_EQ(shown(), "Cutoff " + quarter + ", again " + quarter + ", drive " + std::to_string(0.5f));
    const int linesBefore = layout.GetLayout().getNumLines();
    mModel.Change("Cutoff", 0.75f);
    const std::string moved = std::to_string(0.75f);
    EXPECT_EQ(shown(), "Cutoff " + moved + ", again " + moved + ", drive " + std::to_string(0.5f));
    // The laid-out text follows the change, not only the string made from it.
    std::string laidOut;
    for (int l = 0; l < layout.GetLayout().getNumLines(); ++l)
        for (int r = 0; r < layout.GetLayout().getLine(l).runs.size(); ++r)
        {
            const juce::Range<int> range = layout.GetLayout().getLine(l).runs[r]->stringRange;
            laidOut +=
                layout.MakeAttributedString().getText().substring(range.getStart(), range.getEnd()).toStdString();
        }
    EXPECT_NE(laidOut.find(moved), std::string::npos) << laidOut;
    EXPECT_EQ(layout.GetLayout().getNumLines(), linesBefore);
}

TEST_F(TextLayoutTest, ABreakStartsANewLineAndLoopsWorkInsideRichText)
{
    TextLayout& layout =
        Make(R"(<content><for src="ROWNUM" from="1" to="3">row ROWNUM<br/></for></content><content>end</content>)");
    std::string runs;
    for (const TextLayout::AttributedString& run : layout.GetRuns())
        runs += "[" + run.mText + "]";
    EXPECT_EQ(runs, "[row 1][\n][row 2][\n][row 3][\n][end]");
    EXPECT_EQ(layout.MakeAttributedString().getText().toStdString(), "row 1\nrow 2\nrow 3\nend");
    EXPECT_EQ(layout.GetLayout().getNumLines(), 4);
    // Drawn: the first line in white at the top left, nothing far below the last one.
    const juce::Image picture = layout.createComponentSnapshot(layout.getLocalBounds(), true, 1.0f);
    int lit = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            lit += picture.getPixelAt(x, y).getBrightness() > 0.6f ? 1 : 0;
    EXPECT_GT(lit, 10);
    for (int x = 0; x < 300; ++x)
        EXPECT_EQ(picture.getPixelAt(x, 110).getAlpha(), 0) << x;
}

TEST_F(TextLayoutTest, WithoutContentTheTextIsEmpty)
{
    TextLayout& layout = Make("");
    EXPECT_TRUE(layout.GetRuns().empty());
    EXPECT_EQ(layout.GetLayout().getNumLines(), 0);
}

TEST_F(TextLayoutTest, UnknownElementsChildrenOfBreaksAndParametersAndUnknownParametersFailTheBuild)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<content><b>bold</b></content>", "[TextLayout] found unknown node <b> !"},
        {"<content><br>x</br></content>", "[TextLayout] node <br> can't have child nodes ! (Found x)"},
        {R"(<content><param param="Cutoff"><br/></param></content>)",
         "[TextLayout] node <param> can't have child nodes ! (Found br)"},
        {"<content><param/></content>", "Attribute (param) required not defined"},
        {R"(<content><param param="Resonance"/></content>)", "[TextLayout] parameter Resonance not found"},
    };
    for (const auto& [richText, message] : cases)
    {
        EXPECT_FALSE(Build(Layout(richText))) << richText;
        EXPECT_NE(BuildError().find(message), std::string::npos) << BuildError();
    }
}
} // namespace
} // namespace collectiontest
