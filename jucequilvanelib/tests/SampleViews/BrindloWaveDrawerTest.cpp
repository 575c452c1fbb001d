// The organ wave drawer built from fixture GUI XML: its row of image
// sliders placed by the parameters' values with the perspective shift and
// read back from the drawn picture, the slider a press or a drag writes
// (held with the command key), the double-click's reset, the still picture
// of a row whose parameters do not match its slider count, and the build
// errors of a missing attribute or image frame.

#include "ComponentsFixture.h"

#include "../Builder/JournalingUndo.h"

#include "widgets/samples/BrindloWaveDrawer.h"

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::BrindloWaveDrawer;

constexpr unsigned kFirstHarmonic = kFirstNumbered + 50;
constexpr unsigned kSingle = kFirstNumbered + 57;
// The red channel of each frame of "organbar.png" (8 x 20 pixels).
constexpr int kFrameReds[] = {0x40, 0x80, 0xC0, 0xF0};

class BrindloWaveDrawerTest : public ComponentsFixture
{
protected:
    BrindloWaveDrawerTest() { mPresets.mUndoSystem = &mUndo; }
    void SetUp() override { ASSERT_TRUE(Build("organdrawer.xml")) << mBuilder->GetBuildError(); }

    /** The drawer as it paints, kept as a PNG in the scratch folder to look at. */
    static juce::Image Picture(BrindloWaveDrawer& drawer)
    {
        const juce::Image image = drawer.createComponentSnapshot(drawer.getLocalBounds(), true, 1.0f);
        const juce::File file(testsupport::ScratchRoot() + "/" + drawer.GetName() + "-" +
                              std::to_string(drawer.getWidth()) + ".png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
        return image;
    }

    /** The frame a pixel of the picture shows (1 to 4), 0 for none. */
    static int FrameAt(const juce::Image& picture, int x, int y)
    {
        const juce::Colour pixel = picture.getPixelAt(x, y);
        if (pixel.getAlpha() < 0xF0)
            return 0;
        for (int frame = 0; frame < 4; ++frame)
            if (std::abs(pixel.getRed() - kFrameReds[frame]) <= 2)
                return frame + 1;
        return 0;
    }

    /** True when the picture shows the frame over exactly this rectangle (its
        corners inside, the pixels just outside them not). */
    static ::testing::AssertionResult ShowsFrameAt(const juce::Image& picture, int frame, juce::Rectangle<int> area)
    {
        for (const auto& [x, y] :
             {std::pair{area.getX(), area.getY()}, std::pair{area.getRight() - 1, area.getY()},
              std::pair{area.getX(), area.getBottom() - 1}, std::pair{area.getRight() - 1, area.getBottom() - 1}})
            if (FrameAt(picture, x, y) != frame)
                return ::testing::AssertionFailure()
                       << "(" << x << ", " << y << ") shows frame " << FrameAt(picture, x, y);
        for (const auto& [x, y] : {std::pair{area.getX() - 1, area.getY()}, std::pair{area.getRight(), area.getY()},
                                   std::pair{area.getX(), area.getY() - 1}, std::pair{area.getX(), area.getBottom()}})
            if (x >= 0 && y >= 0 && x < picture.getWidth() && y < picture.getHeight() &&
                FrameAt(picture, x, y) == frame)
                return ::testing::AssertionFailure() << "frame " << frame << " spills to (" << x << ", " << y << ")";
        return ::testing::AssertionSuccess();
    }

    juce::MouseEvent Event(BrindloWaveDrawer& drawer, juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                mods.withFlags(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                &drawer, &drawer, juce::Time(mTime), at, juce::Time(mTime), 1, false);
    }

    /** The values set, in order, as (parameter id, value). */
    std::vector<std::pair<unsigned, float>> Sets() const
    {
        std::vector<std::pair<unsigned, float>> sets;
        for (const Call& call : mCalls)
            if (call.mWhat == "set")
                sets.emplace_back(call.mParamId, call.mValue);
        return sets;
    }

    buildertest::JournalingUndo mUndo;
};

TEST_F(BrindloWaveDrawerTest, EachSliderShowsItsFrameAtItsValuesHeightShiftedRightWhenLow)
{
    BrindloWaveDrawer& drawer = BuiltAs<BrindloWaveDrawer>("Organ");
    ASSERT_TRUE(drawer.IsLoaded());
    EXPECT_FALSE(drawer.IsStatic());
    ASSERT_EQ(drawer.GetSliders().size(), 4u);
    EXPECT_EQ(drawer.GetSliders()[2]->GetName(), "OrganSlider3");
    // 200 pixels across four sliders: base x at 0.98 of a quarter each.
    EXPECT_EQ(drawer.GetBaseX(), (std::vector<int>{0, 49, 98, 147}));
    const struct
    {
        float mValue;
        int mX, mY;
    } cases[] = {
        // 1 at the top and at the base x; 0 at the bottom (100 - 20) and
        // 1.5 % further right; between them in proportion, truncated.
        {1.0f, 0, 0},
        {0.0f, 49, 80},
        {0.5f, 98, 40},
        {0.25f, 148, 60},
    };
    for (std::size_t i = 0; i < 4; ++i)
        ChangeFromHost(kFirstHarmonic + static_cast<unsigned>(i), cases[i].mValue);
    const juce::Image picture = Picture(drawer);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(ShowsFrameAt(picture, static_cast<int>(i) + 1, {cases[i].mX, cases[i].mY, 8, 20}))
            << "slider " << i + 1;

    // Twice as wide and high: every slider twice its size at twice its place.
    drawer.setSize(400, 200);
    const juce::Image wide = Picture(drawer);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_TRUE(ShowsFrameAt(wide, static_cast<int>(i) + 1, {2 * cases[i].mX, 2 * cases[i].mY, 16, 40}))
            << "slider " << i + 1 << " at 400 px";
}

TEST_F(BrindloWaveDrawerTest, APressAndADragSetEachSliderUnderThePointerInOneEditStep)
{
    BrindloWaveDrawer& drawer = BuiltAs<BrindloWaveDrawer>("Organ");
    mCalls.clear();
    mUndo.mJournal.clear();
    // The nearest slider's shifted base x at the pointer's height; the value
    // 1 above the top, 0 at and below the bottom.
    drawer.mouseDown(Event(drawer, {52.0f, 25.0f}));
    drawer.mouseDrag(Event(drawer, {100.0f, 50.0f}));
    drawer.mouseDrag(Event(drawer, {150.0f, 120.0f}));
    drawer.mouseDrag(Event(drawer, {30.0f, -10.0f}));
    drawer.mouseDrag(Event(drawer, {-40.0f, 100.0f}));
    drawer.mouseUp(Event(drawer, {-40.0f, 100.0f}));
    const std::vector<std::pair<unsigned, float>> expected = {{kFirstHarmonic + 1, 0.75f},
                                                              {kFirstHarmonic + 2, 0.5f},
                                                              {kFirstHarmonic + 3, 0.0f},
                                                              {kFirstHarmonic + 1, 1.0f},
                                                              {kFirstHarmonic, 0.0f}};
    EXPECT_EQ(Sets(), expected);
    EXPECT_EQ(mUndo.mJournal.size(), 2u);
    EXPECT_EQ(mUndo.mJournal.front().rfind("begin ", 0), 0u);
    EXPECT_EQ(mUndo.mJournal.back(), "end");
    // The drawn row follows the edits without the model reporting them back.
    const juce::Image picture = Picture(drawer);
    EXPECT_TRUE(ShowsFrameAt(picture, 2, {49, 0, 8, 20}));
    EXPECT_TRUE(ShowsFrameAt(picture, 3, {98, 40, 8, 20}));
    EXPECT_TRUE(ShowsFrameAt(picture, 4, {149, 80, 8, 20}));
}

TEST_F(BrindloWaveDrawerTest, TheCommandKeyHoldsTheFirstSliderTouchedUntilAPressWithoutIt)
{
    BrindloWaveDrawer& drawer = BuiltAs<BrindloWaveDrawer>("Organ");
    const juce::ModifierKeys command(juce::ModifierKeys::commandModifier);
    mCalls.clear();
    drawer.mouseDown(Event(drawer, {50.0f, 50.0f}, command));
    EXPECT_EQ(drawer.GetLockedSlider(), 1);
    drawer.mouseDrag(Event(drawer, {150.0f, 20.0f}, command));
    drawer.mouseUp(Event(drawer, {150.0f, 20.0f}, command));
    // Released with the key still held, the next press keeps the slider.
    drawer.mouseDown(Event(drawer, {0.0f, 90.0f}, command));
    drawer.mouseUp(Event(drawer, {0.0f, 90.0f}, command));
    // Without the key a press takes the slider under the pointer.
    drawer.mouseDown(Event(drawer, {100.0f, 60.0f}));
    drawer.mouseUp(Event(drawer, {100.0f, 60.0f}));
    EXPECT_EQ(drawer.GetLockedSlider(), -1);
    const std::vector<std::pair<unsigned, float>> expected = {
        {kFirstHarmonic + 1, 0.5f}, {kFirstHarmonic + 1, 0.8f}, {kFirstHarmonic + 1, 0.1f}, {kFirstHarmonic + 2, 0.4f}};
    const auto sets = Sets();
    ASSERT_EQ(sets.size(), expected.size());
    for (std::size_t i = 0; i < sets.size(); ++i)
    {
        EXPECT_EQ(sets[i].first, expected[i].first) << i;
        EXPECT_NEAR(sets[i].second, expected[i].second, 1e-6f) << i;
    }
}

TEST_F(BrindloWaveDrawerTest, ADoubleClickResetsTheSliderUnderThePointerAndWithShiftEverySlider)
{
    BrindloWaveDrawer& drawer = BuiltAs<BrindloWaveDrawer>("Organ");
    for (unsigned i = 0; i < 4; ++i)
        ChangeFromHost(kFirstHarmonic + i, 0.9f);
    mCalls.clear();
    mUndo.mJournal.clear();
    drawer.mouseDoubleClick(Event(drawer, {100.0f, 10.0f}));
    EXPECT_EQ(Sets(), (std::vector<std::pair<unsigned, float>>{{kFirstHarmonic + 2, 0.0f}}));
    EXPECT_EQ(mUndo.mJournal.size(), 2u);
    mCalls.clear();
    drawer.mouseDoubleClick(Event(drawer, {100.0f, 10.0f}, juce::ModifierKeys(juce::ModifierKeys::shiftModifier)));
    EXPECT_EQ(Sets(), (std::vector<std::pair<unsigned, float>>{{kFirstHarmonic, 0.0f},
                                                               {kFirstHarmonic + 1, 0.0f},
                                                               {kFirstHarmonic + 2, 0.0f},
                                                               {kFirstHarmonic + 3, 0.0f}}));
    // Each reset is one step of the edit history.
    EXPECT_EQ(mUndo.mJournal.size(), 4u);
    EXPECT_EQ(mUndo.mJournal.back(), "end");
    const juce::Image picture = Picture(drawer);
    EXPECT_TRUE(ShowsFrameAt(picture, 4, {149, 80, 8, 20}));
}

TEST_F(BrindloWaveDrawerTest, ARowWhoseParametersDoNotMatchItsSlidersIsAStillPicture)
{
    BrindloWaveDrawer& still = BuiltAs<BrindloWaveDrawer>("Still");
    EXPECT_TRUE(still.IsStatic());
    EXPECT_EQ(still.GetParamIds(), (std::vector<int>{0, 1, 2, 3}));
    ChangeFromHost(kFirstHarmonic + 4, 1.0f);
    mCalls.clear();
    still.mouseDown(Event(still, {50.0f, 10.0f}));
    still.mouseDrag(Event(still, {100.0f, 10.0f}));
    still.mouseUp(Event(still, {100.0f, 10.0f}));
    still.mouseDoubleClick(Event(still, {100.0f, 10.0f}, juce::ModifierKeys(juce::ModifierKeys::shiftModifier)));
    EXPECT_TRUE(mCalls.empty());
    // Every slider at mid height: y 40, x shifted by 0.75 %.
    const juce::Image picture = Picture(still);
    const int xs[] = {0, 49, 98, 148};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(ShowsFrameAt(picture, i + 1, {xs[i], 40, 8, 20})) << "slider " << i + 1;

    // Without listed parameters the element's single one is the row's.
    BrindloWaveDrawer& single = BuiltAs<BrindloWaveDrawer>("Single");
    EXPECT_FALSE(single.IsStatic());
    EXPECT_EQ(single.GetParamIds(), (std::vector<int>{static_cast<int>(kSingle)}));
    single.mouseDown(Event(single, {4.0f, 25.0f}));
    single.mouseUp(Event(single, {4.0f, 25.0f}));
    EXPECT_EQ(Sets(), (std::vector<std::pair<unsigned, float>>{{kSingle, 0.75f}}));
}

TEST_F(BrindloWaveDrawerTest, AMissingAttributeOrImageFrameFailsTheBuildNamingIt)
{
    const struct
    {
        const char* mElement;
        const char* mError;
    } cases[] = {
        {"<brindlo-wavedrawer title=\"D\" w=\"50\" h=\"20\" nb-sliders=\"2\"/>",
         "Attribute (image) required not defined"},
        {"<brindlo-wavedrawer title=\"D\" w=\"50\" h=\"20\" image=\"organbar.png\"/>",
         "Attribute (nb-sliders) required not defined"},
        {"<brindlo-wavedrawer title=\"D\" w=\"50\" h=\"20\" image=\"absent.png\" nb-sliders=\"2\"/>",
         "Can't find image absent.png[1] for brindlo-wavedrawer D"},
        // Four frames only: the fifth slider has no image.
        {"<brindlo-wavedrawer title=\"D\" w=\"50\" h=\"20\" image=\"organbar.png\" nb-sliders=\"5\"/>",
         "Can't find image organbar.png[5] for brindlo-wavedrawer D"},
    };
    for (const auto& c : cases)
    {
        const std::string error = BuildText("organ-drawer", c.mElement);
        EXPECT_NE(error.find(c.mError), std::string::npos) << c.mElement << ": " << error;
    }
    // No sliders at all: a row that draws nothing and edits nothing.
    ASSERT_EQ(BuildText("organ-drawer",
                        "<brindlo-wavedrawer title=\"D\" w=\"50\" h=\"20\" image=\"organbar.png\" nb-sliders=\"0\"/>"),
              "");
    BrindloWaveDrawer& empty = BuiltAs<BrindloWaveDrawer>("D");
    mCalls.clear();
    empty.mouseDown(Event(empty, {10.0f, 10.0f}));
    empty.mouseUp(Event(empty, {10.0f, 10.0f}));
    EXPECT_TRUE(mCalls.empty());
    EXPECT_EQ(empty.SliderAt({10.0f, 10.0f}), 0);
}
} // namespace
