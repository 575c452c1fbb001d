// The point handle: drags report clamped, fine (Ctrl) targets to the owner
// without moving the point; the hover animation grows and shrinks the point
// in 1 px steps and stops its timer; the unfilled body's alpha follows the
// pointer; a point shown on hover only draws nothing; its image is drawn
// into the point once; the style's XML.

#include "FrameWindowFixture.h"

#include "widgets/pointers/DraggablePoint.h"

#include <string>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::DraggablePoint;
using Quilvane::JuceQuilvaneLib::PointStyle;

class Owner : public ui::SmartComponent, public DraggablePoint::Owner
{
public:
    Owner() : SmartComponent("owner") { setSize(200, 100); }
    void OnPointDragged(DraggablePoint*, int index, juce::Point<int> position, const juce::MouseEvent&) override
    {
        mDragged.push_back(position);
        mIndexes.push_back(index);
    }
    void OnPointPressed(DraggablePoint*, int, juce::Point<int> position, const juce::MouseEvent&) override
    {
        mPressed.push_back(position);
    }
    std::vector<juce::Point<int>> mDragged;
    std::vector<juce::Point<int>> mPressed;
    std::vector<int> mIndexes;
};

class DraggablePointTest : public FrameWindowFixture
{
protected:
    DraggablePointTest() : mPoint("Point 3", &mOwner, 3, {100, 50}, 26) { mOwner.addAndMakeVisible(mPoint); }
    /** A drag event on the point, pressed at its centre and now `offset` away. */
    juce::MouseEvent Drag(juce::Point<float> offset, juce::ModifierKeys mods = {})
    {
        const juce::Point<float> down(13.0f, 13.0f);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), down + offset,
                                mods.withFlags(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &mPoint, &mPoint, juce::Time(), down, juce::Time(), 1, false);
    }

    Owner mOwner;
    DraggablePoint mPoint;
};

TEST_F(DraggablePointTest, AConstructedPointIsCentredOnItsPositionAndRelativeToItsOwner)
{
    EXPECT_EQ(mPoint.getBounds(), juce::Rectangle<int>(87, 37, 26, 26));
    EXPECT_FLOAT_EQ(mPoint.mRelativePosition.x, 0.5f);
    EXPECT_FLOAT_EQ(mPoint.mRelativePosition.y, 0.5f);
    EXPECT_FLOAT_EQ(mPoint.mDiameter, 10.4f);
    EXPECT_EQ(mPoint.mStyle.mColour, juce::Colour(0xFFFFFFFFu)) << "the owner's style";
    const DraggablePoint orphan("orphan", nullptr, 0, {10, 10}, 26);
    EXPECT_FLOAT_EQ(orphan.mRelativePosition.x, 1.0f);
    EXPECT_EQ(orphan.mStyle.mColour, juce::Colour(0x00000000u));
}

TEST_F(DraggablePointTest, DragsReportClampedAndFineTargetsWithoutMovingThePoint)
{
    mPoint.mouseDown(Drag({0.0f, 0.0f}));
    ASSERT_EQ(mOwner.mPressed, (std::vector<juce::Point<int>>{{100, 50}}));
    struct Row
    {
        juce::Point<float> mOffset;
        bool mCtrl;
        juce::Point<int> mTarget;
    };
    const std::vector<Row> rows{
        {{30.4f, -10.6f}, false, {130, 39}},   {{-500.0f, -500.0f}, false, {0, 0}}, // past the left and top edges
        {{500.0f, 500.0f}, false, {200, 100}},                                      // past the right and bottom edges
        {{40.0f, 0.0f}, true, {110, 50}},                                           // Ctrl: a quarter of the movement
        {{-6.0f, 3.0f}, true, {99, 50}},                                            // truncated towards zero
    };
    for (const Row& row : rows)
    {
        mOwner.mDragged.clear();
        mPoint.mouseDrag(Drag(row.mOffset, row.mCtrl ? juce::ModifierKeys::ctrlModifier : 0));
        ASSERT_EQ(mOwner.mDragged.size(), 1u);
        EXPECT_EQ(mOwner.mDragged[0], row.mTarget) << row.mOffset.toString();
    }
    EXPECT_EQ(mOwner.mIndexes.back(), 3);
    EXPECT_EQ(mPoint.getBounds().getCentre(), juce::Point<int>(100, 50)) << "the owner places the point";
}

TEST_F(DraggablePointTest, HoverGrowsThePointInSixTicksAndExitBringsItBack)
{
    const juce::MouseEvent event = Drag({0.0f, 0.0f});
    mPoint.mouseEnter(event);
    EXPECT_TRUE(mPoint.IsAnimating());
    std::vector<float> diameters;
    for (int tick = 0; tick < 6; ++tick)
    {
        mPoint.AnimationTick();
        diameters.push_back(mPoint.mDiameter);
    }
    const std::vector<float> expected{11.4f, 12.4f, 13.4f, 14.4f, 15.4f, 15.6f};
    for (std::size_t tick = 0; tick < expected.size(); ++tick)
        EXPECT_NEAR(diameters[tick], expected[tick], 1e-4) << tick;
    EXPECT_FALSE(mPoint.IsAnimating());
    mPoint.mouseExit(event);
    for (int tick = 0; tick < 6; ++tick)
        mPoint.AnimationTick();
    EXPECT_FLOAT_EQ(mPoint.mDiameter, 10.4f);
    EXPECT_FALSE(mPoint.IsAnimating());
    // An exit during the growth lets it finish before the shrink.
    mPoint.mouseEnter(event);
    mPoint.AnimationTick();
    mPoint.mouseExit(event);
    for (int tick = 0; tick < 5; ++tick)
        mPoint.AnimationTick();
    EXPECT_FLOAT_EQ(mPoint.mDiameter, 15.6f);
    EXPECT_TRUE(mPoint.IsAnimating());
}

TEST_F(DraggablePointTest, TheUnfilledBodyIsFaintAndAPointShownOnHoverIsNotDrawn)
{
    const juce::Colour centre = PixelOf(mPoint, 13, 13);
    EXPECT_EQ(centre.getRed(), 255);
    EXPECT_NEAR(centre.getAlpha(), 0x4C, 2);
    EXPECT_EQ(PixelOf(mPoint, 1, 1).getAlpha(), 0) << "outside the disc";
    PointStyle style;
    style.mDisplayOnHover = true;
    mPoint.ApplyPointStyle(style);
    for (const juce::Point<int> at : {juce::Point<int>(13, 13), juce::Point<int>(13, 8)})
        EXPECT_EQ(PixelOf(mPoint, at.x, at.y).getAlpha(), 0);
    style.mDisplayOnHover = false;
    style.mShape = 1;
    style.mFilled = true;
    style.mFillColour = juce::Colour(0xFF0000FFu);
    mPoint.ApplyPointStyle(style);
    EXPECT_EQ(PixelOf(mPoint, 13, 13), juce::Colour(0xFF0000FFu)) << "a filled square";
}

TEST_F(DraggablePointTest, EachPaintShowsThePointsCurrentLook)
{
    // The point keeps its picture between paints; the next paint after any
    // change of its look draws it again.
    PointStyle style;
    style.mFilled = true;
    style.mFlatDesign = true;
    style.mFillColour = juce::Colour(0xFF00FF00u);
    mPoint.ApplyPointStyle(style);
    EXPECT_EQ(PixelOf(mPoint, 13, 13), juce::Colour(0xFF00FF00u));
    EXPECT_EQ(PixelOf(mPoint, 13, 13), juce::Colour(0xFF00FF00u)) << "a paint without changes";
    mPoint.SetFillColour(juce::Colour(0xFFFF0000u));
    EXPECT_EQ(PixelOf(mPoint, 13, 13), juce::Colour(0xFFFF0000u));
    // The look's public fields, changed without a setter.
    mPoint.mStyle.mFillColour = juce::Colour(0xFF0000FFu);
    EXPECT_EQ(PixelOf(mPoint, 13, 13), juce::Colour(0xFF0000FFu));
    EXPECT_EQ(PixelOf(mPoint, 13, 21).getAlpha(), 0) << "outside the disc at rest";
    mPoint.mDiameter = 24.0f;
    EXPECT_EQ(PixelOf(mPoint, 13, 21), juce::Colour(0xFF0000FFu)) << "inside the grown disc";
}

TEST_F(DraggablePointTest, TheImageIsDrawnOnceIntoThePointAndNotOverTheComponent)
{
    // Half-transparent white: alpha 0x80 when drawn once, 0xC0 when twice.
    const juce::File png = juce::File::createTempFile(".png");
    {
        juce::Image image(juce::Image::ARGB, 8, 8, false);
        image.clear(image.getBounds(), juce::Colour(0x80FFFFFFu));
        juce::FileOutputStream out(png);
        juce::PNGImageFormat format;
        ASSERT_TRUE(out.openedOk() && format.writeImageToStream(image, out));
    }
    PointStyle style;
    style.mShape = 1;
    style.mImageName = png.getFullPathName().toStdString();
    mPoint.ApplyPointStyle(style);
    ASSERT_TRUE(mPoint.GetImages().HasImage("bg-image"));
    EXPECT_NEAR(PixelOf(mPoint, 13, 13).getAlpha(), 0x80, 3);
    EXPECT_EQ(PixelOf(mPoint, 1, 1).getAlpha(), 0) << "outside the point";
    png.deleteFile();
}

TEST_F(DraggablePointTest, TheStyleIsReadFromTheXmlWithItsDefaults)
{
    std::string xml = R"(<editor pt-shape="square" pt-color="FFFF0000" pt-fill="1" pt-dot-size="0.3"/>)";
    rapidxml::xml_document<> document;
    document.parse<0>(xml.data());
    ui::SShared shared;
    PointStyle style;
    style.LoadFromXml(document.first_node(), shared);
    EXPECT_EQ(style.mShape, 1);
    EXPECT_EQ(style.mColour, juce::Colour(0xFFFF0000u));
    EXPECT_TRUE(style.mFilled);
    EXPECT_FLOAT_EQ(style.mDotSize, 0.3f);
    EXPECT_FLOAT_EQ(style.mShadowSize, 1.5f);
    EXPECT_FLOAT_EQ(style.mBorderThickness, 2.0f);
    EXPECT_EQ(style.mCircleColour, juce::Colour(0x00FFFFFFu));
    std::string other = R"(<editor pt-shape="star"/>)";
    rapidxml::xml_document<> second;
    second.parse<0>(other.data());
    style.LoadFromXml(second.first_node(), shared);
    EXPECT_EQ(style.mShape, 1) << "an unknown shape keeps the previous one";
}
} // namespace
