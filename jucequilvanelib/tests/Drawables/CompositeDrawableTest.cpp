// The composite drawable: side and corner texts, outlines and border paths,
// XML loading under prefixes, the attribute map and painted pixels of the
// background, border, text and foreground.

#include "DrawablesTestSupport.h"

#include "graphics/ADrawable.h"
#include "graphics/DrawableRectangles.h"

namespace
{
using namespace drawablestest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

/** The sub-paths of a path as lists of points (curves by their end points). */
std::vector<std::vector<juce::Point<float>>> SubPaths(const juce::Path& path)
{
    std::vector<std::vector<juce::Point<float>>> result;
    for (juce::Path::Iterator it(path); it.next();)
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            result.emplace_back();
        if (it.elementType == juce::Path::Iterator::closePath)
            continue;
        const bool cubic = it.elementType == juce::Path::Iterator::cubicTo;
        result.back().emplace_back(cubic ? it.x3 : it.x1, cubic ? it.y3 : it.y1);
    }
    return result;
}

/** A drawable read from the attributes, given the area (0, 0, w, h). */
struct Loaded
{
    Loaded(const std::string& attributes, float w, float h, const std::string& prefix = {})
        : node("<w " + attributes + "/>")
    {
        drawable.SetArea({0, 0, w, h});
        drawable.InitFromXML(node.Node(), nullptr, shared, prefix, false);
    }
    XmlElement node;
    ui::SShared shared;
    ADrawable drawable{"panel"};
};

TEST(DrawableSides, NumbersAndLetters)
{
    const std::pair<const char*, ADrawable::Sides> cases[] = {{"1", 15},  {"2", 0},  {"0x0", 0}, {"0", 0},
                                                              {"tbl", 7}, {"A", 15}, {"r", 8},   {"TR", 9}};
    for (const auto& [text, sides] : cases)
        EXPECT_EQ(GetSidesFromAttribute(text, "panel", 3), sides) << text;
    EXPECT_THAT(ErrorOf([] { GetSidesFromAttribute("tblr", "panel", 3); }),
                HasSubstr("Bad corner flag for drawable panel: \"tblr\".(GetSidesFromAttribute:807)"));
    EXPECT_THAT(ErrorOf([] { GetSidesFromAttribute("x", "panel", 2); }),
                HasSubstr("Unknown Corner flag 'x' for drawable panel: \"x\".(GetSidesFromAttribute:829)"));
}

TEST(DrawableBorderPath, OpenSidesRunToTheOuterEdges)
{
    struct Case
    {
        ADrawable::Sides sides;
        float radius;
        std::vector<std::vector<juce::Point<float>>> subPaths;
    };
    using P = juce::Point<float>;
    const Case cases[] = {
        {1, 0, {{P(0, 1), P(100, 1)}}},
        {5, 0, {{P(1, 1), P(100, 1)}, {P(1, 20), P(1, 1)}}},
        {11, 0, {{P(0, 1), P(99, 1), P(99, 19), P(0, 19)}}},
        // Rounded: sides stop short of rounded corners; only the joined corner is curved.
        {9, 4, {{P(5, 1), P(95, 1), P(99, 5), P(99, 15)}}},
        {3, 4, {{P(5, 1), P(95, 1)}, {P(95, 19), P(5, 19)}}},
    };
    for (const Case& c : cases)
    {
        ADrawable drawable;
        drawable.SetArea({0, 0, 100, 20});
        drawable.SetBorderSides(c.sides);
        if (c.radius > 0)
        {
            drawable.SetRoundedCorners(ADrawable::kAllSides);
            drawable.SetCornerRadius(c.radius);
        }
        const auto shape = drawable.GetBorderShape(2.0f, {});
        EXPECT_EQ(SubPaths(shape.path), c.subPaths) << c.sides;
        EXPECT_EQ(shape.bounds, juce::Rectangle<float>(0, 0, 100, 20));
    }
}

TEST(DrawableOutline, RadiusGrowsByTheBorderAndShrinksByTheOffset)
{
    Loaded plain(R"(rounded-corners-size="6" border-thickness="2" border-color="FF000000")", 100, 40);
    juce::Path expected;
    expected.addRoundedRectangle(0, 0, 100, 40, 8);
    EXPECT_EQ(plain.drawable.GetShape().path, expected);

    Loaded offset(R"(rounded-corners-size="6" border-thickness="2" border-color="FF000000" border-offset="2")", 100,
                  40);
    juce::Path inset;
    inset.addRoundedRectangle(2, 2, 96, 36, 6);
    EXPECT_EQ(offset.drawable.GetShape().path, inset);
    EXPECT_EQ(offset.drawable.GetShape().bounds, juce::Rectangle<float>(0, 0, 100, 40));

    // No radius or no corners: a plain rectangle.
    Loaded noRadius(R"(rounded-corners="a")", 100, 40);
    EXPECT_EQ(noRadius.drawable.GetShape().kind, DrawableShape::Kind::Rectangle);
}

TEST(DrawableOutline, InnerShapeIsInsetByTheVisibleBorder)
{
    Loaded thin(R"(border-thickness="0.05" border-color="FF000000")", 100, 40);
    EXPECT_EQ(thin.drawable.GetInnerShape().bounds, juce::Rectangle<float>(0.1f, 0.1f, 99.8f, 39.8f));
    Loaded hidden(R"(border-thickness="3" border-color="FF000000" border="false")", 100, 40);
    EXPECT_TRUE(hidden.drawable.GetInnerShape() == hidden.drawable.GetShape());
}

TEST(DrawableXml, RadiusAloneRoundsEveryCornerUnlessCornersAreSet)
{
    EXPECT_EQ(Loaded(R"(rounded-corners-size="4")", 10, 10).drawable.GetRoundedCorners(), 15u);
    EXPECT_EQ(Loaded(R"(rounded-corners-size="4" rounded-corners="0")", 10, 10).drawable.GetRoundedCorners(), 15u);
    EXPECT_EQ(Loaded(R"(rounded-corners-size="4" rounded-corners="t")", 10, 10).drawable.GetRoundedCorners(), 1u);

    Loaded parent(R"(rounded-corners="b")", 10, 10);
    const XmlElement node(R"(<w rounded-corners-size="4"/>)");
    ADrawable child;
    child.SetParent(&parent.drawable);
    child.InitFromXML(node.Node(), nullptr, parent.shared, {}, false);
    EXPECT_EQ(child.GetRoundedCorners(), 2u);
    const auto& map = child.GetAttributesMap();
    EXPECT_EQ(map.FindAttribute("rounded-corners").Parse("tl").ToUnsigned(), 5u);
}

TEST(DrawableXml, AThicknessAloneSwitchesTheBorderOn)
{
    EXPECT_TRUE(Loaded(R"(border-thickness="1")", 10, 10).drawable.IsBorderVisible());
    EXPECT_FALSE(Loaded(R"(border-thickness="1" border="false")", 10, 10).drawable.IsBorderVisible());

    Loaded reloaded(R"(border="true")", 10, 10);
    const XmlElement without(R"(<w bg-color="FF000000"/>)");
    reloaded.drawable.InitFromXML(without.Node(), nullptr, reloaded.shared, {}, false);
    EXPECT_FALSE(reloaded.drawable.IsBorderVisible());
}

TEST(DrawableXml, PrefixedLooksSkipTheUnprefixedShortForms)
{
    const std::string attributes = R"(hover-font="DejaVu Serif" hover-gradient-color="FFFF0000" font="DejaVu Sans"
        gradient-color="FF00FF00" hover-border-style="tb" hover-bg-color="FF0000FF")";
    Loaded hover(attributes, 10, 10, "hover-");
    EXPECT_EQ(hover.drawable.GetBorderSides(), 3u);
    EXPECT_EQ(hover.drawable.GetBackground().GetColour(), kBlue);
    EXPECT_FALSE(hover.drawable.GetBackground().HasOwnGradient());
    EXPECT_EQ(hover.drawable.GetTextPart().GetOwnFont(), nullptr);

    Loaded normal(attributes, 10, 10);
    ASSERT_TRUE(normal.drawable.GetBackground().HasOwnGradient());
    EXPECT_EQ(normal.drawable.GetBackground().GetGradient().mStops.size(), 1u);
    EXPECT_EQ(normal.drawable.GetFontName(), "DejaVu Sans");
    // No gradient attributes: the background's gradient is left alone.
    Loaded none(R"(bg-color="FF000000")", 10, 10);
    EXPECT_FALSE(none.drawable.GetBackground().HasOwnGradient());
}

TEST(DrawableAttributes, MapEntriesReachThePartsAndScaleLengths)
{
    ui::QuilvaneContext context;
    context.mRenderScale = 2.0f;
    ADrawable drawable;
    drawable.SetContext(&context);
    const auto& map = drawable.GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "drawable");
    map.FindAttribute("fontsize").mSetter(drawable, ui::AttributeValue(20.0f));
    EXPECT_EQ(drawable.GetTextPart().GetOwnFontSize(), 10.0f);
    EXPECT_EQ(map.FindAttribute("fontsize").mGetter(drawable).ToFloat(), 20.0f);
    map.FindAttribute("bg-color").mSetter(drawable, ui::AttributeValue(ui::AttributeValue::Colour{0xFFFF0000u}));
    EXPECT_EQ(drawable.GetBackground().GetColour(), kRed);
    map.FindAttribute("border-thickness").mSetter(drawable, ui::AttributeValue(4.0f));
    EXPECT_EQ(drawable.GetBorder().GetThickness(), 4.0f);
    map.FindAttribute("rounded-corners-size").mSetter(drawable, ui::AttributeValue(8.0f));
    context.mRenderScale = 1.0f;
    EXPECT_EQ(drawable.GetCornerRadius(), 4.0f);
    EXPECT_EQ(map.FindAttribute("text-color").mGetter(drawable).ToColour(), 0x00000000u);
    EXPECT_EQ(map.FindAttribute("text-color").mDefault.ToColour(), 0xFF000000u);
    map.FindAttribute("uppercase").mSetter(drawable, ui::AttributeValue(true));
    EXPECT_EQ(drawable.GetTextPart().GetTextCase(), TextDrawable::TextCase::Upper);
    map.FindAttribute("title").mSetter(drawable, ui::AttributeValue("renamed"));
    EXPECT_EQ(drawable.GetName(), "renamed");
}

TEST(DrawableAttributes, TextRectangleSettersStoreWithoutNotifying)
{
    RecordingHandler handler;
    ADrawable drawable;
    drawable.SetRepaintHandler(&handler);
    drawable.SetArea({0, 0, 200, 100});
    drawable.SetTextX(20);
    drawable.SetTextWidth(-5);
    EXPECT_EQ(drawable.GetTextPart().GetPartRect(), juce::Rectangle<float>(20, 0, 0, 100));
    EXPECT_TRUE(handler.mChanged.empty());
    drawable.SetBackgroundColour(kRed);
    drawable.SetBackgroundColour(kRed);
    EXPECT_THAT(handler.mChanged, ElementsAre(&drawable.GetBackground()));
}

TEST(DrawableAttributes, SetFontTakesTheSizeOnlyWhenAsked)
{
    ui::QuilvaneContext context;
    context.mRenderScale = 2.0f;
    RecordingHandler handler;
    ADrawable drawable;
    drawable.SetContext(&context);
    drawable.SetRepaintHandler(&handler);
    const juce::Font font = juce::Font("DejaVu Sans", 12.0f, juce::Font::plain).withPointHeight(20.0f);
    drawable.SetFont(font, false);
    EXPECT_FALSE(drawable.GetTextPart().HasOwnFontSize());
    drawable.SetFont(font, true);
    EXPECT_FLOAT_EQ(drawable.GetTextPart().GetOwnFontSize(), 10.0f);
    EXPECT_FLOAT_EQ(drawable.GetTextPart().GetFontSize(), 20.0f);
    const auto changes = handler.mChanged.size();
    drawable.SetFont(font, true);
    EXPECT_EQ(handler.mChanged.size(), changes);
    EXPECT_EQ(drawable.GetFontName(), "DejaVu Sans");
}

TEST(DrawableBounds, RelativeBoundsFollowTheAreaIntoTheParts)
{
    ADrawable drawable;
    drawable.SetArea({0, 0, 200, 100});
    drawable.SetBounds({20, 10, 100, 50});
    EXPECT_EQ(*drawable.GetRelativeBounds(), juce::Rectangle<float>(0.1f, 0.1f, 0.5f, 0.5f));
    drawable.SetArea({0, 0, 400, 200});
    EXPECT_EQ(drawable.GetOwnRect(), juce::Rectangle<float>(40, 20, 200, 100));
    EXPECT_EQ(drawable.GetBackground().GetEffectiveArea(), juce::Rectangle<float>(40, 20, 200, 100));
    ADrawable early;
    early.SetBounds({20, 10, 100, 50});
    EXPECT_EQ(*early.GetAbsoluteBounds(), juce::Rectangle<float>(20, 10, 100, 50));
    early.SetArea({0, 0, 200, 100});
    EXPECT_EQ(*early.GetRelativeBounds(), juce::Rectangle<float>(0.1f, 0.1f, 0.5f, 0.5f));
}

/** A 40 by 30 panel: red background, blue 2-pixel border, a white "X". */
struct Panel : Loaded
{
    Panel(const std::string& extra = {})
        : Loaded(R"(bg-color="FFFF0000" border-thickness="2" border-color="FF0000FF" text="X"
            text-color="FFFFFFFF" text-fontsize="20" )" +
                     extra,
                 40, 30)
    {
    }
};

TEST(DrawablePaint, BackgroundBorderAndTextInTheirPlaces)
{
    Panel panel;
    const auto image = Render(panel.drawable, 40, 30);
    EXPECT_EQ(image.getPixelAt(5, 5), kRed);
    EXPECT_THAT(image.getPixelAt(0, 15), IsColourNear(kBlue, 4));
    EXPECT_THAT(image.getPixelAt(39, 15), IsColourNear(kBlue, 4));
    EXPECT_THAT(image.getPixelAt(20, 0), IsColourNear(kBlue, 4));
    EXPECT_GT(CountNear(image, {10, 5, 20, 20}, juce::Colours::white, 40), 5);
    EXPECT_EQ(CountNear(image, {0, 0, 10, 30}, juce::Colours::white, 40), 0);
}

TEST(DrawablePaint, HiddenTextNoBorderSidesAndRoundedCorners)
{
    Panel hidden(R"(text-display="false" border-style="2")");
    const auto image = Render(hidden.drawable, 40, 30);
    EXPECT_EQ(CountNear(image, {0, 0, 40, 30}, juce::Colours::white, 40), 0);
    EXPECT_EQ(image.getPixelAt(0, 15), kRed);

    Panel rounded(R"(rounded-corners-size="8")");
    const auto corners = Render(rounded.drawable, 40, 30);
    EXPECT_EQ(corners.getPixelAt(0, 0), kClear);
    EXPECT_EQ(corners.getPixelAt(39, 29), kClear);
    EXPECT_EQ(corners.getPixelAt(0, 15), kBlue);
}

TEST(DrawablePaint, AnEmptyHoverLookPaintsLikeTheNormalOne)
{
    Panel normal;
    ADrawable hover;
    hover.SetParent(&normal.drawable);
    hover.SetArea({0, 0, 40, 30});
    const auto a = Render(normal.drawable, 40, 30);
    const auto b = Render(hover, 40, 30);
    EXPECT_EQ(CountNear(b, {0, 0, 40, 30}, kRed, 0), CountNear(a, {0, 0, 40, 30}, kRed, 0));
    for (const auto& point : {juce::Point<int>(5, 5), juce::Point<int>(0, 15), juce::Point<int>(20, 15)})
        EXPECT_EQ(a.getPixelAt(point.x, point.y), b.getPixelAt(point.x, point.y));
    const XmlElement node(R"(<w hover-bg-color="FF00FF00"/>)");
    hover.InitFromXML(node.Node(), nullptr, normal.shared, "hover-", false);
    EXPECT_EQ(Render(hover, 40, 30).getPixelAt(5, 5), juce::Colour(0xFF00FF00u));
}

TEST(DrawablePaint, TextOfAnOffsetDrawableIsRelativeToIt)
{
    ADrawable drawable;
    drawable.SetArea({0, 0, 100, 40});
    drawable.SetBounds({60, 0, 40, 40});
    drawable.SetText("X");
    drawable.SetTextColour(juce::Colours::white);
    const auto image = Render(drawable, 100, 40);
    EXPECT_EQ(CountNear(image, {0, 0, 60, 40}, juce::Colours::white, 40), 0);
    EXPECT_GT(CountNear(image, {60, 0, 40, 40}, juce::Colours::white, 40), 5);
}

TEST(DrawablePaint, TintAndOutlineFollowTheOutline)
{
    Loaded rounded(R"(rounded-corners-size="10")", 40, 30);
    RecordingHandler handler;
    rounded.drawable.SetRepaintHandler(&handler);
    juce::Image image(juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g(image);
        rounded.drawable.FillShapeWithColour(g, kRed);
        rounded.drawable.PaintOutline(g, kBlue, {}, 3.0f);
    }
    EXPECT_EQ(image.getPixelAt(0, 0), kClear);
    EXPECT_EQ(image.getPixelAt(20, 15), kRed);
    EXPECT_EQ(image.getPixelAt(1, 15), kBlue);
    EXPECT_EQ(image.getPixelAt(4, 15), kRed);
    // The border part itself is unchanged, and painting the outline asks for no repaint.
    EXPECT_EQ(rounded.drawable.GetBorder().GetThickness(), 0.0f);
    EXPECT_TRUE(handler.mChanged.empty());
}
/** The look painted by Paint through the transform, and by PaintLookAsRectangles. */
struct BothWays
{
    BothWays(ADrawable& look, const juce::AffineTransform& transform)
    {
        {
            juce::Graphics g(byPaint);
            g.addTransform(transform);
            look.Paint(g);
        }
        juce::Graphics g(byRectangles);
        painted = PaintLookAsRectangles(look, g, transform);
    }
    /** The pixels where the two images differ by more than the rounding of
        a stroked edge (two levels). */
    int Differences() const
    {
        int count = 0;
        for (int y = 0; y < byPaint.getHeight(); ++y)
            for (int x = 0; x < byPaint.getWidth(); ++x)
                count += Near(byPaint.getPixelAt(x, y), byRectangles.getPixelAt(x, y), 2) ? 0 : 1;
        return count;
    }
    juce::Image byPaint{juce::Image::ARGB, 100, 80, true};
    juce::Image byRectangles{juce::Image::ARGB, 100, 80, true};
    bool painted = false;
};

TEST(DrawablePaint, PlainLooksPaintAsRectanglesWithThePixelsOfPaint)
{
    using T = juce::AffineTransform;
    const struct
    {
        const char* attributes;
        T transform;
    } cases[] = {
        {R"(bg-color="FFE4E7EB")", {}},
        {R"(bg-color="FFE4E7EB" border-thickness="1" border-color="FF1E2227")", {}},
        {R"(bg-color="80FF0000" border-thickness="3" border-color="800000FF" fg-color="4000FF00")",
         T::translation(5, 3)},
        {R"(bg-color="FFFF0000" border-thickness="2" border-color="FF0000FF" border-offset="3")",
         T::scale(2.0f).translated(1, 2)},
        {R"(border-thickness="1" border-color="FF0000FF")", T::scale(1.0f, 3.0f)},
        {R"(bg-color="FFFF0000" text="X" text-display="false" border-thickness="2" border-color="00000000")", {}},
    };
    for (const auto& c : cases)
    {
        Loaded look(c.attributes, 30, 20);
        const BothWays both(look.drawable, c.transform);
        EXPECT_TRUE(both.painted) << c.attributes;
        EXPECT_EQ(both.Differences(), 0) << c.attributes;
        EXPECT_LT(CountNear(both.byRectangles, {0, 0, 100, 80}, kClear, 0), 100 * 80) << c.attributes;
    }
}

TEST(DrawablePaint, OtherLooksAreLeftToPaint)
{
    const struct
    {
        const char* attributes;
        juce::AffineTransform transform;
    } cases[] = {
        {R"(bg-color="FFFF0000" rounded-corners-size="4")", {}},
        {R"(bg-color="FFFF0000" bg-gradient="true")", {}},
        {R"(bg-color="FFFF0000" text="X" text-color="FFFFFFFF" text-fontsize="12")", {}},
        {R"(bg-color="FFFF0000" border-thickness="1" border-color="FF0000FF" border-style="tl")", {}},
        {R"(bg-color="FFFF0000" border-thickness="1" border-color="FF0000FF" border-dash-length="3")", {}},
        {R"(bg-color="FFFF0000" border-thickness="10" border-color="FF0000FF")", {}},
        {R"(bg-color="FFFF0000")", juce::AffineTransform::rotation(0.5f)},
    };
    for (const auto& c : cases)
    {
        Loaded look(c.attributes, 30, 20);
        const BothWays both(look.drawable, c.transform);
        EXPECT_FALSE(both.painted) << c.attributes;
        EXPECT_EQ(CountNear(both.byRectangles, {0, 0, 100, 80}, kClear, 0), 100 * 80) << c.attributes;
    }
}

} // namespace
