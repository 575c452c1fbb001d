// The sample marker: the minimum gap from the sample's length, drags that
// keep the order, the gap and the loop inside the trim (one gesture per
// parameter), values from elsewhere clamped and written back, collapsed
// markers grabbed by the one that can move away, the triangles where the
// positions put them, read back from the marker drawn with Mesa's software
// GL, and the refused declarations.

#include "SampleViewsFixture.h"

#include "../GL/GLTestSupport.h"

#include "widgets/samples/SampleMarker.h"

#include "CException.h"

#include <boost/any.hpp>

#include <string>
#include <vector>

namespace samplemarkertest
{
using namespace sampleviewstest;
using Quilvane::JuceQuilvaneLib::SampleMarker;

class SampleMarkerTest : public SampleViewsFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("samples.xml")) << mBuilder->GetBuildError(); }
    SampleMarker& Marker() { return BuiltAs<SampleMarker>("Marker"); }
    template <class... Args>
    void Call(ui::SmartComponent& component, const std::string& slot, Args... args)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(component.GetSlot(slot, info)) << slot;
        boost::any_cast<ui::SlotFunction<void(Args...)>>(info.mObject)(args...);
    }
    juce::MouseEvent At(SampleMarker& marker, float x, float y)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {x, y}, {}, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &marker, &marker, juce::Time(), {x, y}, juce::Time(), 1, false);
    }
    /** A press on the marker at (x, y), a drag to x and the release. */
    void Drag(SampleMarker& marker, float fromX, float y, float toX)
    {
        marker.mouseDown(At(marker, fromX, y));
        marker.mouseDrag(At(marker, toX, y));
        marker.mouseUp(At(marker, toX, y));
    }
    /** The loop from 0.2 to 0.8 with the gap of 441 frames in 44,100. */
    void Prepare()
    {
        Call(Marker(), "SampleLength", 44100);
        Call(Marker(), "MarkerChanged", 112, 0.2f);
        Call(Marker(), "MarkerChanged", 113, 0.8f);
        ASSERT_FLOAT_EQ(Marker().GetPosition(SampleMarker::kLoopStart), 0.2f);
        ASSERT_FLOAT_EQ(Marker().GetPosition(SampleMarker::kLoopEnd), 0.8f);
        mCalls.clear();
    }
};

TEST_F(SampleMarkerTest, TheGapComesFromTheSampleLength)
{
    Call(Marker(), "SampleLength", 44100);
    EXPECT_FLOAT_EQ(Marker().GetMinimumGap(), 0.01f);
    Call(Marker(), "SampleLength", 0);
    EXPECT_EQ(Marker().GetMinimumGap(), 0.0f);
    auto& timed = BuiltAs<SampleMarker>("Timed");
    Call(timed, "SampleLengthAndSR", 44100.0, 44100.0);
    EXPECT_FLOAT_EQ(timed.GetMinimumGap(), 0.01f);
    Call(timed, "SampleLengthAndSR", 0.5, 44100.0);
    EXPECT_EQ(timed.GetMinimumGap(), 0.0f);
}

TEST_F(SampleMarkerTest, DragsKeepTheOrderTheGapAndTheLoopInsideTheTrim)
{
    struct Row
    {
        const char* mWhat;
        float mFromX;
        float mY;
        float mToX;
        std::array<float, 4> mExpected;
    };
    // 400 units wide: a position is x / 400.
    const std::vector<Row> rows{
        {"sample start right pushes the loop", 0.0f, 5.0f, 380.0f, {0.95f, 1.0f, 0.95f, 0.96f}},
        {"sample end left pulls the loop", 400.0f, 5.0f, 40.0f, {0.0f, 0.1f, 0.09f, 0.1f}},
        {"loop start stops before the loop end", 80.0f, 95.0f, 360.0f, {0.0f, 1.0f, 0.79f, 0.8f}},
        {"loop end stops after the loop start", 320.0f, 95.0f, 40.0f, {0.0f, 1.0f, 0.2f, 0.21f}}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.mWhat);
        SampleMarker marker("Row", mParams, {110, 111, 112, 113},
                            {"Sample Start", "Sample End", "Loop Start", "Loop End"});
        marker.setSize(400, 100);
        marker.LayoutChildren();
        marker.mMinLoopFrames = 441;
        marker.SetSampleLength(44100);
        marker.ApplyMarkerValue(2, 0.2f, false);
        marker.ApplyMarkerValue(3, 0.8f, false);
        mCalls.clear();
        Drag(marker, row.mFromX, row.mY, row.mToX);
        for (int m = 0; m < 4; ++m)
            EXPECT_NEAR(marker.GetPosition(m), row.mExpected[static_cast<std::size_t>(m)], 1e-5f) << "marker " << m;
        // One gesture on each marker parameter, the moved values inside it.
        for (unsigned id = 110; id < 114; ++id)
        {
            const std::vector<std::string> kinds = Kinds(id);
            ASSERT_GE(kinds.size(), 2u) << id;
            EXPECT_EQ(kinds.front(), "begin") << id;
            EXPECT_EQ(kinds.back(), "end") << id;
            EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1) << id;
            const auto index = static_cast<std::size_t>(id - 110);
            const std::vector<float> performed = Performed(id);
            if (!performed.empty())
            {
                EXPECT_NEAR(performed.back(), row.mExpected[index], 1e-5f) << "the parameter follows its marker";
            }
            if (static_cast<int>(index) == marker.GetHovered())
            {
                EXPECT_FALSE(performed.empty()) << "the dragged marker is written";
            }
        }
    }
}

TEST_F(SampleMarkerTest, AValueFromElsewhereIsClampedAndWrittenBack)
{
    Prepare();
    Call(Marker(), "MarkerChanged", 110, 0.999f);
    EXPECT_FLOAT_EQ(Marker().GetPosition(SampleMarker::kSampleStart), 0.99f);
    EXPECT_FLOAT_EQ(mParams->Controller(110)->mValue, 0.99f) << "the clamped value is written back";
    EXPECT_FLOAT_EQ(Marker().GetPosition(SampleMarker::kLoopStart), 0.99f);
    EXPECT_FLOAT_EQ(Marker().GetPosition(SampleMarker::kLoopEnd), 0.99f);
    // Switched off, the constraints take nothing.
    Call(Marker(), "DeactivateConstraints");
    Call(Marker(), "MarkerChanged", 110, 0.1f);
    EXPECT_FLOAT_EQ(Marker().GetPosition(SampleMarker::kSampleStart), 0.99f);
    Call(Marker(), "ActivateConstraints");
    Call(Marker(), "MarkerChanged", 110, 0.1f);
    EXPECT_FLOAT_EQ(Marker().GetPosition(SampleMarker::kSampleStart), 0.1f);
}

// A preset (or automation) may hold a loop that starts before its trim or ends
// after it; the engine plays the loop inside the trim. The view shows it so
// and writes nothing: opening the page leaves the preset unmodified.
TEST_F(SampleMarkerTest, AModelsLoopOutsideItsTrimIsShownInsideItAndNotWritten)
{
    SampleMarker marker("Own", mParams, {110, 111, 112, 113}, {"Sample Start", "Sample End", "Loop Start", "Loop End"});
    marker.setSize(400, 100);
    marker.LayoutChildren();
    marker.mMinLoopFrames = 441;
    marker.SetSampleLength(44100);
    // The marker's own controllers: the last made of each id.
    const auto model = [this](unsigned id) {
        for (auto made = mParams->mMade.rbegin(); made != mParams->mMade.rend(); ++made)
            if ((*made)->mId == id)
                return *made;
        return static_cast<widgetstest::FakeController*>(nullptr);
    };
    for (unsigned id = 110; id < 114; ++id)
        ASSERT_NE(model(id), nullptr) << id;
    model(111)->mValue = 1.0f;
    model(112)->mValue = 0.2f;
    model(113)->mValue = 0.8f;
    mCalls.clear();
    model(110)->Change(0.5f);
    EXPECT_FLOAT_EQ(marker.GetPosition(SampleMarker::kSampleStart), 0.5f);
    EXPECT_FLOAT_EQ(marker.GetPosition(SampleMarker::kLoopStart), 0.5f);
    EXPECT_FLOAT_EQ(marker.GetPosition(SampleMarker::kLoopEnd), 0.8f);
    model(111)->Change(0.6f);
    EXPECT_FLOAT_EQ(marker.GetPosition(SampleMarker::kSampleEnd), 0.6f);
    EXPECT_FLOAT_EQ(marker.GetPosition(SampleMarker::kLoopEnd), 0.6f);
    for (unsigned id = 110; id < 114; ++id)
    {
        EXPECT_TRUE(Kinds(id).empty()) << id;
    }
    EXPECT_FLOAT_EQ(model(112)->mValue, 0.2f);
    EXPECT_FLOAT_EQ(model(113)->mValue, 0.8f);
    // A drag of the trim start still moves the loop with it, and writes it.
    Drag(marker, 200.0f, 5.0f, 220.0f);
    EXPECT_NEAR(marker.GetPosition(SampleMarker::kSampleStart), 0.55f, 1e-3f);
    EXPECT_NEAR(marker.GetPosition(SampleMarker::kLoopStart), 0.55f, 1e-3f);
    EXPECT_FALSE(Performed(110).empty()) << "the dragged trim start is written";
    EXPECT_FALSE(Performed(112).empty()) << "the loop start it pushed is written";
}

TEST_F(SampleMarkerTest, CollapsedMarkersAreGrabbedByTheOneThatCanMoveAway)
{
    SampleMarker& marker = Marker();
    Call(marker, "MarkerChanged", 111, 0.0f);
    ASSERT_EQ(marker.GetPosition(SampleMarker::kSampleEnd), 0.0f);
    EXPECT_EQ(marker.FindMarkerAt({1.0f, 10.0f}), SampleMarker::kSampleEnd);
    Call(marker, "MarkerChanged", 111, 1.0f);
    Call(marker, "MarkerChanged", 113, 0.0f);
    EXPECT_EQ(marker.FindMarkerAt({1.0f, 90.0f}), SampleMarker::kLoopEnd);
    // Away from every marker the events fall through.
    EXPECT_FALSE(marker.hitTest(200, 50));
    EXPECT_TRUE(marker.hitTest(399, 5));
}

TEST_F(SampleMarkerTest, TheTrianglesSitWhereThePositionsAndTheZoomPutThem)
{
    SampleMarker& marker = Marker();
    Prepare();
    // Height 100, ratio 0.15: triangles of 15 units.
    const auto expectShape = [&](int which, const std::vector<float>& expected) {
        const std::vector<float>& shape = marker.GetShape(which);
        ASSERT_EQ(shape.size(), expected.size()) << which;
        for (std::size_t i = 0; i < shape.size(); ++i)
            EXPECT_NEAR(shape[i], expected[i], 1e-4f) << "marker " << which << " value " << i;
    };
    expectShape(SampleMarker::kSampleStart, {0.0f, 15.0f, 15.0f, 7.5f, 0.0f, 0.0f});
    expectShape(SampleMarker::kSampleEnd, {400.0f, 15.0f, 385.0f, 7.5f, 400.0f, 0.0f});
    expectShape(SampleMarker::kLoopStart, {80.0f, 85.0f, 80.0f, 100.0f, 95.0f, 100.0f});
    expectShape(SampleMarker::kLoopEnd, {320.0f, 85.0f, 320.0f, 100.0f, 305.0f, 100.0f});
    // Zoomed on the loop's first half: the loop start at the left edge.
    Call(marker, "NewZoom", 0.3, 0.2);
    EXPECT_NEAR(marker.GetShape(SampleMarker::kLoopStart)[0], 0.0f, 1e-3f);
    EXPECT_NEAR(marker.GetShape(SampleMarker::kLoopEnd)[0], 800.0f, 1e-3f);
}

TEST_F(SampleMarkerTest, DeclarationsWithoutParametersOrWithBothWidthsAreRefused)
{
    rapidxml::xml_document<> document;
    char none[] = "<samplemarker title=\"M\"/>";
    document.parse<0>(none);
    EXPECT_THROW(SampleMarker::Create(document.first_node(), "M", mBuilder->GetShared()), Quilvane::CException);
    char both[] = "<samplemarker title=\"M\" min-loop-w=\"4\" min-loop-w-in-ms=\"2\">"
                  "<multiple_params param=\"Param10\" title=\"Sample Start\"/></samplemarker>";
    document.parse<0>(both);
    try
    {
        SampleMarker::Create(document.first_node(), "M", mBuilder->GetShared());
        FAIL() << "both widths are refused";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("[SampleMarker] Attributesmin-loop-w and min-loop-w-in-ms are exclusive for component M"),
                  std::string::npos)
            << error.what();
    }
}
class SampleMarkerGLTest : public SampleMarkerTest
{
protected:
    SampleMarkerGLTest() : mWindow(400, 100) {}

    /** The marker drawn as the editor's pass draws it, kept as a PNG to look at. */
    std::vector<gltest::Pixel> Render(SampleMarker& marker, const std::string& name)
    {
        std::vector<gltest::Pixel> pixels = gltest::RenderWidget(mWindow, marker);
        gltest::KeepAsPng(pixels, marker.getWidth(), marker.getHeight(),
                          testsupport::ScratchRoot() + "/marker-" + name + ".png");
        return pixels;
    }

    gltest::GLWindow mWindow;
};

TEST_F(SampleMarkerGLTest, TheDrawnTrianglesAndLinesSitWhereThePositionsPutThem)
{
    SampleMarker& marker = Marker();
    marker.mSampleColour = juce::Colour(0xFF00FF00u);
    marker.mLoopColour = juce::Colour(0xFF0000FFu);
    mParams->Controller(kFirstNumbered + 14)->Change(1.0f);
    Prepare();
    ASSERT_TRUE(marker.IsLoopActive());
    const std::vector<gltest::Pixel> pixels = Render(marker, "loop");
    ASSERT_EQ(pixels.size(), 400u * 100u);
    const auto at = [&](int x, int y) { return gltest::PixelFromTop(pixels, 400, 100, x, y); };
    // The trim's triangles hang from the top corners of their lines (15
    // pixels, the height ratio 0.15), the loop's stand on the bottom at 0.2
    // and 0.8 of the width, pointing inwards.
    const struct
    {
        int mX, mY;
        int mGreen, mBlue;
        const char* mWhat;
    } cases[] = {
        {4, 4, 255, 0, "the start triangle"},
        {4, 30, 0, 0, "below the start triangle"},
        {0, 50, 255, 0, "the start line"},
        {395, 4, 255, 0, "the end triangle"},
        {395, 30, 0, 0, "below the end triangle"},
        {399, 50, 255, 0, "the end line"},
        {84, 95, 0, 255, "the loop start triangle"},
        {76, 95, 0, 0, "left of the loop start"},
        {84, 80, 0, 0, "above the loop start triangle"},
        {80, 50, 0, 255, "the loop start line"},
        {316, 95, 0, 255, "the loop end triangle"},
        {324, 95, 0, 0, "right of the loop end"},
        {320, 50, 0, 255, "the loop end line"},
        {200, 50, 0, 0, "inside the loop"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(at(c.mX, c.mY).g, c.mGreen) << c.mWhat;
        EXPECT_EQ(at(c.mX, c.mY).b, c.mBlue) << c.mWhat;
    }

    // Inactive, the loop's markers are drawn at 0x66 of their alpha.
    mParams->Controller(kFirstNumbered + 14)->Change(0.0f);
    const std::vector<gltest::Pixel> inactive = Render(marker, "inactive");
    EXPECT_NEAR(gltest::PixelFromTop(inactive, 400, 100, 84, 95).b, 0x66, 3);
    EXPECT_EQ(gltest::PixelFromTop(inactive, 400, 100, 4, 4).g, 255);

    // Zoomed on the loop's first half: the loop start triangle at the left
    // edge, the trim's markers and the loop end out of sight.
    mParams->Controller(kFirstNumbered + 14)->Change(1.0f);
    Call(marker, "NewZoom", 0.3, 0.2);
    const std::vector<gltest::Pixel> zoomed = Render(marker, "zoomed");
    EXPECT_EQ(gltest::PixelFromTop(zoomed, 400, 100, 4, 95).b, 255);
    EXPECT_EQ(gltest::PixelFromTop(zoomed, 400, 100, 4, 4).g, 0);
    EXPECT_EQ(gltest::PixelFromTop(zoomed, 400, 100, 395, 4).g, 0);
    EXPECT_EQ(gltest::PixelFromTop(zoomed, 400, 100, 395, 95).b, 0);
    gltest::ExpectNoLeaks();
}
} // namespace samplemarkertest
