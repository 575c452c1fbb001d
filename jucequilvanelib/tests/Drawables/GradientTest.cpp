// Gradients: the stop and direction texts, their errors, the layout of the
// toolkit gradient (size and mirroring) and painted pixels, the angular sweep
// included.

#include "DrawablesTestSupport.h"

#include "graphics/FilledDrawable.h"
#include "graphics/Gradient.h"
#include "graphics/StrokeDrawable.h"

#include <memory>

namespace
{
using namespace drawablestest;
using ::testing::HasSubstr;

constexpr const char* kRedToBlue = "0.0,FFFF0000;1.0,FF0000FF";

TEST(GradientText, TwoStopsRoundTripThroughTheTextForm)
{
    const auto stops = Gradient::ParseGradientColor(kRedToBlue, nullptr);
    ASSERT_EQ(stops.size(), 2u);
    EXPECT_EQ(stops[0].position, 0.0f);
    EXPECT_EQ(stops[0].colour, juce::Colour(0xFFFF0000u));
    EXPECT_EQ(stops[1].position, 1.0f);
    EXPECT_EQ(stops[1].colour, juce::Colour(0xFF0000FFu));
    const std::string text = Gradient::ToString(stops);
    EXPECT_EQ(text, "0.000000,FFFF0000;1.000000,FF0000FF");
    const auto again = Gradient::ParseGradientColor(text, nullptr);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(Gradient::ToString(again), text);
}

TEST(GradientText, OneColourIsOneStopWrittenWithoutPosition)
{
    const auto stops = Gradient::ParseGradientColor("FFFF0000", nullptr);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].position, 1.0f);
    EXPECT_EQ(Gradient::ToString(stops), "FFFF0000");
    EXPECT_TRUE(Gradient::ParseGradientColor("", nullptr).empty());
    EXPECT_EQ(Gradient::ToString({}), "");
}

TEST(GradientText, PositionsAreExpressionsOverTheConstants)
{
    ui::SShared shared;
    shared.mNumericConstants["HALF"] = 0.5;
    const auto stops = Gradient::ParseGradientColor("0,FFFF0000;HALF,FF00FF00;1,FF0000FF", &shared);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[1].position, 0.5f);
}

TEST(GradientText, MalformedStopListsRaiseTheirErrors)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"0.0,FFFF0000;1.0,FF0000FF;", "Bad syntax for gradient-color attribute"},
        {"0.0,FFFF0000;;1.0,FF0000FF", "Bad syntax for gradient-color attribute"},
        {"0.0,FFFF0000;1.0", "Bad syntax for gradient-color attribute"},
        {"0.1,FFFF0000;1.0,FF0000FF", "gradient-color attribute malformed"},
        {"0.0,FFFF0000;0.9,FF0000FF", "gradient-color attribute malformed"},
        {"0.0,FFFF0000", "Attribute color malformed"},
    };
    for (const Case& c : cases)
        EXPECT_THAT(ErrorOf([&] { Gradient::ParseGradientColor(c.text, nullptr); }), HasSubstr(c.error)) << c.text;
    EXPECT_THAT(ErrorOf([] { Gradient::ParseGradientColor("0,FFFF0000;1;", nullptr); }),
                HasSubstr("graphics/Gradient:191"));
    // Positions in between are not checked.
    EXPECT_EQ(Gradient::ParseGradientColor("0,FFFF0000;2,FF00FF00;1,FF0000FF", nullptr).size(), 3u);
}

TEST(GradientText, DirectionsAreKeywordsOrFourCoordinates)
{
    using P = juce::Point<float>;
    EXPECT_EQ(Gradient::ParseGradientDirection("up", {}), std::make_pair(P(0, 1), P(0, 0)));
    EXPECT_EQ(Gradient::ParseGradientDirection("down", {}), std::make_pair(P(0, 0), P(0, 1)));
    EXPECT_EQ(Gradient::ParseGradientDirection("left", {}), std::make_pair(P(1, 0), P(0, 0)));
    EXPECT_EQ(Gradient::ParseGradientDirection("right", {}), std::make_pair(P(0, 0), P(1, 0)));
    EXPECT_EQ(Gradient::ParseGradientDirection("0, 0.5, 1, 1/2", {}), std::make_pair(P(0, 0.5f), P(1, 0.5f)));
    EXPECT_THAT(ErrorOf([] { Gradient::ParseGradientDirection("Down", "knob"); }),
                HasSubstr("GradientDirection must explicit x0, y0, x1 & y1 coordinates for component knob"));
    EXPECT_THAT(ErrorOf([] { Gradient::ParseGradientDirection("0,0,1", "knob"); }), HasSubstr("Gradient:168"));
}

TEST(GradientXml, ReadsEveryAttributeWithThePrefix)
{
    const XmlElement node(R"(<w bg-gradient-color="0,FFFF0000;1,FF0000FF" bg-gradient-size="0.5"
        bg-mirror-gradient="true" bg-gradient-direction="right" bg-gradient-type="angular"/>)");
    ui::SShared shared;
    const auto gradient = Gradient::LoadOptionalFromXML(node.Node(), nullptr, shared, "bg-");
    ASSERT_TRUE(gradient.has_value());
    EXPECT_EQ(gradient->mStops.size(), 2u);
    EXPECT_EQ(gradient->mSize, 0.5f);
    EXPECT_TRUE(gradient->mMirror);
    EXPECT_EQ(gradient->mEnd, juce::Point<float>(1, 0));
    EXPECT_EQ(gradient->mType, Gradient::Type::Angular);
    EXPECT_FALSE(Gradient::LoadOptionalFromXML(node.Node(), nullptr, shared, "fg-").has_value());
}

TEST(GradientXml, AnyOfItsAttributesOnTheElementOrItsStyleMakesAGradient)
{
    struct Case
    {
        const char* element;
        const char* style; // null: no style element
        const char* prefix;
        bool gradient;
    };
    const Case cases[] = {
        {R"(<w gradient-color="red"/>)", nullptr, "", true},
        {R"(<w gradient-direction="right"/>)", nullptr, "", true},
        {R"(<w gradient-size="0.5"/>)", nullptr, "", true},
        {R"(<w gradient-type="linear"/>)", nullptr, "", true},
        {R"(<w mirror-gradient="true"/>)", nullptr, "", true},
        {R"(<w radial-gradient="true"/>)", nullptr, "", true},
        {R"(<w a="1" b="2" bg-gradient-type="linear"/>)", nullptr, "bg-", true},
        {R"(<w bg-gradient-type="linear"/>)", nullptr, "", false},
        {R"(<w gradient-type="linear"/>)", nullptr, "bg-", false},
        {R"(<w bg-gradient-types="linear" bg-gradient-typ="x" bg-="y" bg-Gradient-type="z"/>)", nullptr, "bg-", false},
        {R"(<w colour="red"/>)", R"(<s bg-mirror-gradient="true"/>)", "bg-", true},
        {R"(<w colour="red"/>)", R"(<s mirror-gradient="true"/>)", "bg-", false},
        {R"(<w/>)", R"(<s/>)", "", false},
    };
    for (const Case& c : cases)
    {
        const XmlElement element(c.element);
        const std::unique_ptr<XmlElement> style = c.style != nullptr ? std::make_unique<XmlElement>(c.style) : nullptr;
        EXPECT_EQ(Gradient::HasXMLAttributes(element.Node(), style != nullptr ? style->Node() : nullptr, c.prefix),
                  c.gradient)
            << c.element << " " << (c.style != nullptr ? c.style : "") << " prefix '" << c.prefix << "'";
    }
}

TEST(GradientXml, TypeTextsAndTheOlderRadialFlag)
{
    ui::SShared shared;
    const XmlElement radialFlag(R"(<w radial-gradient="true"/>)");
    Gradient gradient;
    Gradient::LoadFromXML(gradient, radialFlag.Node(), nullptr, shared, "w", {});
    EXPECT_EQ(gradient.mType, Gradient::Type::Radial);
    const XmlElement capital(R"(<w gradient-type="Radial"/>)");
    EXPECT_THAT(ErrorOf([&] { Gradient::LoadFromXML(gradient, capital.Node(), nullptr, shared, "w", {}); }),
                HasSubstr("Unknown gradient-type value. Authorized values are: linear, radial & angular."));
    const XmlElement style(R"(<w><style gradient-type="linear" radial-gradient="true"/></w>)");
    Gradient::LoadFromXML(gradient, style.Node(), style.Style(), shared, "w", {});
    EXPECT_EQ(gradient.mType, Gradient::Type::Linear);
}

TEST(GradientLayout, SizeAndMirrorPlaceTheToolkitGradient)
{
    Gradient gradient;
    gradient.mStops = Gradient::ParseGradientColor(kRedToBlue, nullptr);
    const juce::Rectangle<float> rect(10, 20, 100, 50);
    auto plain = Gradient::ToColourGradient(gradient, rect, {});
    EXPECT_EQ(plain.point1, juce::Point<float>(10, 20));
    EXPECT_EQ(plain.point2, juce::Point<float>(10, 70));
    EXPECT_FALSE(plain.isRadial);

    gradient.mSize = 0.5f;
    EXPECT_EQ(Gradient::ToColourGradient(gradient, rect, {}).point1, juce::Point<float>(10, 45));

    gradient.mSize = 1.0f;
    gradient.mMirror = true;
    auto mirrored = Gradient::ToColourGradient(gradient, rect, {});
    EXPECT_EQ(mirrored.point1, juce::Point<float>(10, -30));
    EXPECT_EQ(mirrored.point2, juce::Point<float>(10, 70));
    EXPECT_EQ(mirrored.getColourAtPosition(0.5), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(mirrored.getColourAtPosition(0.0), juce::Colour(0xFF0000FFu));
    EXPECT_EQ(mirrored.getColourAtPosition(1.0), juce::Colour(0xFF0000FFu));

    // Mirrored at half size: the start colour holds over the middle half and
    // the colours run over the outer half of each side.
    gradient.mSize = 0.5f;
    auto half = Gradient::ToColourGradient(gradient, rect, {});
    EXPECT_EQ(half.getColourAtPosition(0.5), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(half.getColourAtPosition(0.25), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(half.getColourAtPosition(0.75), juce::Colour(0xFFFF0000u));
    EXPECT_EQ(half.getColourAtPosition(0.0), juce::Colour(0xFF0000FFu));
    EXPECT_THAT(half.getColourAtPosition(0.125), IsColourNear(juce::Colour(0xFF7F0080u), 2));
}

TEST(GradientLayout, StopListsOfZeroAndOneStopDeriveFromThePartColour)
{
    const juce::Colour base(0xFF808080u);
    Gradient none;
    const auto derived = Gradient::ToColourGradient(none, {0, 0, 10, 10}, base);
    EXPECT_EQ(derived.getColour(0), base.withMultipliedBrightness(0.9f));
    EXPECT_EQ(derived.getColour(1), base.withMultipliedBrightness(1.1f));
    Gradient one;
    one.mStops = Gradient::ParseGradientColor("FFFF0000", nullptr);
    const auto fromBase = Gradient::ToColourGradient(one, {0, 0, 10, 10}, base);
    EXPECT_EQ(fromBase.getColour(0), base);
    EXPECT_EQ(fromBase.getColour(1), juce::Colour(0xFFFF0000u));
}

TEST(GradientLayout, EqualityIgnoresThePositionOfASingleStop)
{
    Gradient a;
    Gradient b;
    a.mStops = {{0.2f, juce::Colours::red}};
    b.mStops = {{0.7f, juce::Colours::red}};
    EXPECT_FALSE(a != b);
    b.mStops = {{0.0f, juce::Colours::red}, {1.0f, juce::Colours::red}};
    EXPECT_TRUE(a != b);
    a.mStops = b.mStops;
    a.mMirror = true;
    EXPECT_TRUE(a != b);
}

TEST(GradientAttributes, MapWritesThePartsOwnGradient)
{
    FilledDrawable parent;
    FilledDrawable child;
    child.SetParent(&parent);
    parent.SetGradient([] {
        Gradient g;
        g.mSize = 0.25f;
        return g;
    }());
    const auto& map = child.GetAttributesMap();
    map.FindAttribute("gradient-direction").mSetter(child, ui::AttributeValue("0,0.5,1,0.5"));
    EXPECT_EQ(map.FindAttribute("gradient-direction").mGetter(child).ToString(), "0.000000,0.500000,1.000000,0.500000");
    // The copy kept the inherited size; the parent is untouched.
    EXPECT_EQ(map.FindAttribute("gradient-size").mGetter(child).ToFloat(), 0.25f);
    EXPECT_EQ(parent.GetGradient().mEnd, juce::Point<float>(0, 1));
    map.FindAttribute("gradient-color").mSetter(child, ui::AttributeValue(kRedToBlue));
    EXPECT_EQ(map.FindAttribute("gradient-color").mGetter(child).ToString(), "0.000000,FFFF0000;1.000000,FF0000FF");
    map.FindAttribute("gradient-type").mSetter(child, ui::AttributeValue(2u));
    EXPECT_EQ(child.GetGradient().mType, Gradient::Type::Angular);
}

/** A fill of the whole image with the gradient read from the attributes. */
juce::Image PaintGradient(const std::string& attributes, int width, int height)
{
    const XmlElement node("<w bg-gradient=\"true\" " + attributes + "/>");
    ui::SShared shared;
    FilledDrawable fill;
    fill.SetArea({0, 0, static_cast<float>(width), static_cast<float>(height)});
    fill.InitFromXML(node.Node(), nullptr, shared, "bg-", false);
    return Render(fill, width, height);
}

TEST(GradientPaint, RedAtTheTopBlueAtTheBottom)
{
    const auto image = PaintGradient(std::string("bg-gradient-color=\"") + kRedToBlue + "\"", 20, 100);
    EXPECT_THAT(image.getPixelAt(10, 0), IsColourNear(juce::Colour(0xFFFF0000u), 8));
    EXPECT_THAT(image.getPixelAt(10, 99), IsColourNear(juce::Colour(0xFF0000FFu), 8));
    const auto middle = image.getPixelAt(10, 50);
    EXPECT_NEAR(middle.getRed(), 127, 10);
    EXPECT_NEAR(middle.getBlue(), 127, 10);
    // A row has one colour.
    EXPECT_EQ(image.getPixelAt(0, 30), image.getPixelAt(19, 30));
}

TEST(GradientPaint, AngularGradientSweepsAroundTheStartPoint)
{
    // Centre in the middle, angle 0 to the right, red turning to blue clockwise.
    const auto image = PaintGradient(std::string("bg-gradient-color=\"") + kRedToBlue +
                                         "\" bg-gradient-type=\"angular\" bg-gradient-direction=\"0.5,0.5,1,0.5\"",
                                     101, 101);
    // Equal distances from the centre, different angles, different colours.
    const auto justBelowRight = image.getPixelAt(90, 52); // a small turn
    const auto below = image.getPixelAt(50, 90);          // a quarter turn
    const auto left = image.getPixelAt(10, 50);           // half a turn
    const auto above = image.getPixelAt(50, 10);          // three quarters
    const auto justAboveRight = image.getPixelAt(90, 48); // nearly a whole turn
    EXPECT_GT(justBelowRight.getRed(), 240);
    EXPECT_NEAR(below.getRed(), 191, 12);
    EXPECT_NEAR(left.getRed(), 127, 12);
    EXPECT_NEAR(above.getRed(), 64, 12);
    EXPECT_GT(justAboveRight.getBlue(), 240);
    EXPECT_NEAR(left.getBlue(), 127, 12);
    // Along one ray the colour stays: not a radial gradient.
    EXPECT_THAT(image.getPixelAt(30, 50), IsColourNear(left, 6));
}

TEST(GradientPaint, AThickAngularStrokeKeepsTheSweepOutsideItsRectangle)
{
    const XmlElement node(std::string("<w b-gradient=\"true\" b-thickness=\"20\" b-gradient-color=\"") + kRedToBlue +
                          "\" b-gradient-type=\"angular\" b-gradient-direction=\"0.5,0.5,1,0.5\"/>");
    ui::SShared shared;
    StrokeDrawable stroke;
    stroke.SetArea({0, 0, 100, 100});
    stroke.SetBounds({20, 20, 60, 60});
    stroke.InitFromXML(node.Node(), nullptr, shared, "b-", false);
    const auto image = Render(stroke, 100, 100);
    // The outer half of the line, just below the start direction: red.
    EXPECT_GT(image.getPixelAt(88, 52).getRed(), 230);
    EXPECT_GT(image.getPixelAt(12, 50).getBlue(), 100);
}

TEST(GradientPaint, MirroredAngularGradientRunsBothWaysFromTheStartDirection)
{
    const auto image = PaintGradient(std::string("bg-gradient-color=\"") + kRedToBlue +
                                         "\" bg-gradient-type=\"angular\" bg-mirror-gradient=\"true\""
                                         " bg-gradient-direction=\"0.5,0.5,1,0.5\"",
                                     101, 101);
    EXPECT_GT(image.getPixelAt(90, 50).getRed(), 240);
    EXPECT_GT(image.getPixelAt(10, 50).getBlue(), 240);
    // Symmetric about the start direction.
    EXPECT_THAT(image.getPixelAt(50, 10), IsColourNear(image.getPixelAt(50, 90), 6));
}
} // namespace
