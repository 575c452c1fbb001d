// Every component is its own drawable: its normal look, hover and disabled
// looks read with their prefixes, the free drawables of its "graphics"
// element, the highlight painted over its outline, and the height fitted to
// its text.

#include "ControlsFixture.h"

#include <cmath>

namespace
{
using namespace widgetstest;

constexpr juce::uint32 kNormalLook = 0xFF102030u;
constexpr juce::uint32 kHoverLook = 0xFF405060u;
constexpr juce::uint32 kDisabledLook = 0xFF708090u;

class ComponentLookTest : public ControlsFixture
{
protected:
    ui::SmartComponent& Built(const std::string& name) { return BuiltAs<ui::SmartComponent>(name); }
};

TEST_F(ComponentLookTest, TheHoverLookShowsOnlyWhileHoveredAndTheDisabledLookWhileDisabled)
{
    ASSERT_TRUE(BuildText(R"(<smartcomponent title="Plate" x="10" y="10" w="40" h="20" bg-color="FF102030"
                             hover-bg-color="FF405060" disable-bg-color="FF708090"/>)"))
        << mBuilder->GetBuildError();
    ui::SmartComponent& plate = Built("Plate");
    EXPECT_EQ(Snapshot(plate).getPixelAt(20, 10), juce::Colour(kNormalLook));
    EXPECT_EQ(&plate.GetCurrentDrawable(), &plate.GetDrawable());

    plate.SetForcedHover(true);
    EXPECT_TRUE(plate.IsHovered());
    EXPECT_EQ(Snapshot(plate).getPixelAt(20, 10), juce::Colour(kHoverLook));
    plate.SetForcedHover(false);
    EXPECT_EQ(Snapshot(plate).getPixelAt(20, 10), juce::Colour(kNormalLook));

    // Disabled wins over hovered.
    plate.SetForcedHover(true);
    plate.setEnabled(false);
    EXPECT_EQ(Snapshot(plate).getPixelAt(20, 10), juce::Colour(kDisabledLook));
    plate.setEnabled(true);
    plate.SetForcedHover(false);
    EXPECT_EQ(Snapshot(plate).getPixelAt(20, 10), juce::Colour(kNormalLook));
}

TEST_F(ComponentLookTest, AHoverLookThatSetsNothingLooksLikeTheNormalOne)
{
    // The hover look inherits every part from the normal look; the border
    // colour is the hover look's own.
    ASSERT_TRUE(BuildText(R"(<smartcomponent title="Plate" w="40" h="20" bg-color="FF102030"
                             hover-border-color="FFFF0000" hover-border-thickness="2"/>)"))
        << mBuilder->GetBuildError();
    ui::SmartComponent& plate = Built("Plate");
    plate.SetForcedHover(true);
    const juce::Image hovered = Snapshot(plate);
    EXPECT_EQ(hovered.getPixelAt(20, 10), juce::Colour(kNormalLook));
    EXPECT_EQ(hovered.getPixelAt(20, 0), juce::Colour(0xFFFF0000u));
    plate.SetForcedHover(false);
    EXPECT_EQ(Snapshot(plate).getPixelAt(20, 0), juce::Colour(kNormalLook));
}

TEST_F(ComponentLookTest, AComponentWithoutLookPaintsNothing)
{
    ASSERT_TRUE(BuildText(R"(<smartcomponent title="Empty" w="30" h="30"/>)")) << mBuilder->GetBuildError();
    ui::SmartComponent& empty = Built("Empty");
    empty.SetText("unseen");
    empty.setEnabled(false);
    const juce::Image image = Snapshot(empty);
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F(ComponentLookTest, TheComponentTextIsItsTextPart)
{
    ASSERT_TRUE(BuildText(R"(<smartcomponent title="Title" w="60" h="20"/>)")) << mBuilder->GetBuildError();
    ui::SmartComponent& title = Built("Title");
    title.SetText("Cutoff");
    EXPECT_EQ(title.GetTextPart().GetText(), "Cutoff");
    EXPECT_EQ(title.GetText(), "Cutoff");
    // Through the attribute map, as connections and the widget editor write it.
    const ui::AttributesMap& map = title.GetAttributesMap();
    map.FindAttribute("text").mSetter(title, ui::AttributeValue(std::string("Resonance")));
    EXPECT_EQ(title.GetText(), "Resonance");
    EXPECT_EQ(map.FindAttribute("text").mGetter(title).ToString(), "Resonance");
    EXPECT_EQ(map.FindAttribute("bg-color").mGetter(title).ToColour(), 0x00000000u);
    EXPECT_EQ(map.FindAttribute("w").mGetter(title).ToInt(), 60);
}

TEST_F(ComponentLookTest, TheGraphicsElementPaintsItsDrawableAndItsLine)
{
    ASSERT_TRUE(BuildText(R"(<smartcomponent title="Frame" w="40" h="40">
          <graphics>
            <drawable title="Box" x="0" y="0" w="20" h="20" bg-color="FFFF0000"/>
            <line title="Rule" x1="0" y1="30" x2="40" y2="30" line-color="FF00FF00" line-thickness="4"/>
          </graphics>
        </smartcomponent>)"))
        << mBuilder->GetBuildError();
    ui::SmartComponent& frame = Built("Frame");
    ASSERT_EQ(frame.GetGraphicsDrawables().size(), 2u);
    EXPECT_EQ(frame.GetGraphicsDrawables()[0]->GetName(), "Box");
    EXPECT_EQ(frame.GetGraphicsDrawables()[1]->GetName(), "Rule");
    const juce::Image image = Snapshot(frame);
    EXPECT_EQ(image.getPixelAt(10, 10), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(image.getPixelAt(30, 10).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(20, 30), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(image.getPixelAt(20, 20).getAlpha(), 0);

    // The drawables follow the component's size.
    frame.setSize(80, 80);
    const juce::Image larger = Snapshot(frame);
    EXPECT_EQ(larger.getPixelAt(30, 30), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(larger.getPixelAt(40, 60), juce::Colour(0xFF00FF00u));
}

TEST_F(ComponentLookTest, AnUnknownGraphicsChildIsNamedInTheError)
{
    EXPECT_FALSE(BuildText(R"(<smartcomponent title="Odd" w="40" h="40">
          <graphics><circle title="Round"/></graphics>
        </smartcomponent>)"));
    EXPECT_NE(mBuilder->GetBuildError().find("Unknown drawable type : circle for drawable Odd"), std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(ComponentLookTest, TheHighlightFillsTheOutlineAndFramesIt)
{
    ASSERT_TRUE(BuildText(R"(<smartcomponent title="Mark" w="40" h="40" bg-color="FF000000"/>)"))
        << mBuilder->GetBuildError();
    ui::SmartComponent& mark = Built("Mark");
    const juce::Colour colour = mark.findColour(juce::TextEditor::highlightColourId);
    mark.SetHighlighted(true);
    const juce::Image image = Snapshot(mark);
    // Inside: the highlight colour at alpha 0x33 over black.
    const juce::Colour inside = juce::Colours::black.overlaidWith(colour.withAlpha(static_cast<juce::uint8>(0x33)));
    const juce::Colour centre = image.getPixelAt(20, 20);
    EXPECT_NEAR(centre.getRed(), inside.getRed(), 1);
    EXPECT_NEAR(centre.getGreen(), inside.getGreen(), 1);
    EXPECT_NEAR(centre.getBlue(), inside.getBlue(), 1);
    // The frame: 3 pixels of the colour itself laid over the fill, along every side.
    const juce::Colour frame = inside.overlaidWith(colour);
    for (const juce::Point<int> at :
         {juce::Point<int>(1, 20), juce::Point<int>(38, 20), juce::Point<int>(20, 1), juce::Point<int>(20, 38)})
    {
        const juce::Colour pixel = image.getPixelAt(at.x, at.y);
        EXPECT_NEAR(pixel.getRed(), frame.getRed(), 2) << at.toString();
        EXPECT_NEAR(pixel.getGreen(), frame.getGreen(), 2) << at.toString();
        EXPECT_NEAR(pixel.getBlue(), frame.getBlue(), 2) << at.toString();
    }
    EXPECT_NE(image.getPixelAt(1, 20), centre);
    EXPECT_EQ(image.getPixelAt(4, 20), centre);

    mark.SetHighlighted(false);
    EXPECT_EQ(Snapshot(mark).getPixelAt(1, 20), juce::Colour(0xFF000000u));
}

TEST_F(ComponentLookTest, TheHeightFitsTheText)
{
    ASSERT_TRUE(BuildText(R"(<smartcomponent title="Box" w="200" h="100">
          <smartcomponent title="Note" x="0" y="10" w="60" h="20" text-fontsize="20" text-multiline="true"/>
        </smartcomponent>)"))
        << mBuilder->GetBuildError();
    ui::SmartComponent& box = Built("Box");
    ui::SmartComponent& note = Built("Note");
    const int font = static_cast<int>(std::ceil(note.GetTextPart().GetFont().getHeight()));
    ASSERT_GT(font, 10);

    struct Case
    {
        const char* mText;
        int mMargin;
        int mPadding;
        int mLinesAtLeast;
        int mLinesAtMost;
    };
    const Case cases[] = {
        {"", 0, 0, 1, 1},
        {"", 7, 0, 1, 1},
        {"Cut", 0, 0, 1, 1},
        {"Cut", 30, 0, 1, 1},
        {"Cut", 0, 5, 1, 1},
        {"a long line of text that wraps", 0, 0, 3, 8},
        {"a long line of text that wraps", 4, 3, 3, 8},
    };
    for (const Case& c : cases)
    {
        note.SetInnerPadding(c.mPadding);
        note.FitHeightToText(c.mText, c.mMargin);
        const int text = note.getHeight() - c.mMargin - 2 * c.mPadding;
        EXPECT_GE(text, c.mLinesAtLeast * font - c.mLinesAtLeast) << c.mText << " " << c.mMargin << " " << c.mPadding;
        EXPECT_LE(text, c.mLinesAtMost * (font + 2)) << c.mText << " " << c.mMargin << " " << c.mPadding;
        if (std::string(c.mText).empty())
        {
            EXPECT_EQ(text, font);
        }
        EXPECT_EQ(note.getWidth(), 60);
    }

    // The parent's stored placement keeps the new size through a layout.
    note.SetInnerPadding(0);
    note.FitHeightToText("Cut", 40);
    const int fitted = note.getHeight();
    box.LayoutChildren();
    EXPECT_EQ(note.getHeight(), fitted);
    EXPECT_EQ(note.getY(), 10);
    box.setSize(200, 200);
    box.LayoutChildren();
    EXPECT_EQ(note.getHeight(), 2 * fitted);
}
} // namespace
