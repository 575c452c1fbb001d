// The time ruler: zoom and scroll from its slots keep the content inside its
// window and publish (or, for NewZoom, do not publish) "ZoomChanged"; a real
// pointer drag on the band scrolls it; the tick steps and the zoom limits
// come from the XML; the band, the ticks and the label colours are painted,
// each label centred on its tick below a quarter of the band;
// missing or conflicting attributes stop the build.

#include "FrameWindowFixture.h"

#include "BareXServer.h"
#include "ScratchFolder.h"

#include "widgets/rulers/TimeRuler.h"

#include "CException.h"

#include <boost/any.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::TimeRuler;
using Zoom = std::pair<double, double>;

class TimeRulerTest : public FrameWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Build("rulers.xml")) << mBuilder->GetBuildError();
        ui::SignalInfo info;
        ASSERT_TRUE(Ruler().GetSignal("ZoomChanged", info));
        mConnection = boost::any_cast<ui::SignalOf<void(double, double)>*>(info.mObject)
                          ->connect([this](double visible, double start) { mTold.emplace_back(visible, start); });
    }
    TimeRuler& Ruler() { return BuiltAs<TimeRuler>("Ruler"); }
    template <class Signature, class... Args>
    void Call(TimeRuler& ruler, const std::string& slot, Args... args)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(ruler.GetSlot(slot, info)) << slot;
        boost::any_cast<ui::SlotFunction<Signature>>(info.mObject)(args...);
    }

    std::vector<Zoom> mTold;
    boost::signals2::scoped_connection mConnection;
};

TEST_F(TimeRulerTest, TheDefaultZoomWidensTheRulerFromTheStart)
{
    EXPECT_FLOAT_EQ(Ruler().GetZoom(), 2.0f);
    EXPECT_EQ(Ruler().getWidth(), 400);
    EXPECT_EQ(Ruler().getX(), 0);
    EXPECT_EQ(Ruler().GetVisibleWidth(), 200);
    EXPECT_EQ(Ruler().BandHeight(), 20);
}

TEST_F(TimeRulerTest, NewZoomPlacesTheWindowWithoutPublishing)
{
    Call<void(double, double)>(Ruler(), "NewZoom", 0.25, 0.5);
    EXPECT_FLOAT_EQ(Ruler().GetZoom(), 4.0f);
    EXPECT_EQ(Ruler().getWidth(), 800);
    EXPECT_EQ(Ruler().getX(), -400);
    EXPECT_TRUE(mTold.empty());
    // A start past the end is clamped to the last window.
    Call<void(double, double)>(Ruler(), "NewZoom", 0.25, 0.9);
    EXPECT_EQ(Ruler().getX(), -600);
}

TEST_F(TimeRulerTest, AutoAndResetZoomPublishTheirZoomFromTheStart)
{
    struct Row
    {
        const char* mSlot;
        double mArgument;
        float mZoom;
    };
    const std::vector<Row> rows{
        {"AutoZoom", 0.5, 1.0f / (0.5f * 1.05f)},
        {"AutoZoom", 0.0, 2.0f},     // no fraction: the default zoom
        {"AutoZoom", -1.0, 2.0f},    // a zoom that is not positive: the default one
        {"AutoZoom", 0.001, 256.0f}, // clamped to the maximum
        {"AutoZoom", 40.0, 1.0f},    // never below 1
    };
    for (const Row& row : rows)
    {
        mTold.clear();
        Call<void(double, double)>(Ruler(), "NewZoom", 0.5, 0.5);
        Call<void(double)>(Ruler(), row.mSlot, row.mArgument);
        EXPECT_NEAR(Ruler().GetZoom(), row.mZoom, 1e-3) << row.mArgument;
        EXPECT_EQ(Ruler().getX(), 0) << row.mArgument;
        EXPECT_EQ(Ruler().getWidth(), static_cast<int>(200.0f * Ruler().GetZoom())) << row.mArgument;
        ASSERT_EQ(mTold.size(), 1u) << row.mArgument;
        EXPECT_NEAR(mTold[0].first, 1.0 / Ruler().GetZoom(), 1e-6);
        EXPECT_EQ(mTold[0].second, 0.0);
    }
    mTold.clear();
    Call<void()>(Ruler(), "ResetZoom");
    EXPECT_FLOAT_EQ(Ruler().GetZoom(), 2.0f);
    EXPECT_EQ(mTold, (std::vector<Zoom>{{0.5, 0.0}}));
}

TEST_F(TimeRulerTest, ScrollingStaysInsideTheContent)
{
    EXPECT_EQ(Ruler().ScrollBy(50), 0) << "nothing before the start";
    EXPECT_TRUE(mTold.empty());
    EXPECT_EQ(Ruler().ScrollBy(-150), -150);
    EXPECT_EQ(Ruler().getX(), -150);
    EXPECT_EQ(Ruler().ScrollBy(-150), -50) << "up to the end";
    EXPECT_EQ(Ruler().GetVisibleStart(), 200);
    EXPECT_EQ(mTold, (std::vector<Zoom>{{0.5, 0.375}, {0.5, 0.5}}));
}

TEST_F(TimeRulerTest, ARealDragAlongTheBandScrollsAndADoubleClickResets)
{
    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {150.0f, 10.0f}, false);
    Pointer(peer, {150.0f, 10.0f}, true);
    Pointer(peer, {100.0f, 10.0f}, true);
    Pointer(peer, {60.0f, 11.0f}, true);
    Pointer(peer, {60.0f, 11.0f}, false);
    EXPECT_EQ(Ruler().getX(), -90);
    ASSERT_FALSE(mTold.empty());
    EXPECT_NEAR(mTold.back().second, 90.0 / 400.0, 1e-9);
    // A press below the band starts nothing.
    Pointer(peer, {60.0f, 30.0f}, true);
    Pointer(peer, {10.0f, 30.0f}, true);
    Pointer(peer, {10.0f, 30.0f}, false);
    EXPECT_EQ(Ruler().getX(), -90);
    // "zoom_reset": a double click returns to the default zoom at the start.
    mTime += 400;
    for (int click = 0; click < 2; ++click)
    {
        Pointer(peer, {50.0f, 10.0f}, true);
        Pointer(peer, {50.0f, 10.0f}, false);
    }
    EXPECT_EQ(Ruler().getX(), 0);
    EXPECT_FLOAT_EQ(Ruler().GetZoom(), 2.0f);
}

TEST_F(TimeRulerTest, TheXmlGivesTheTickStepsAndTheZoomLimit)
{
    auto& levels = BuiltAs<TimeRuler>("Levels");
    EXPECT_EQ(levels.GetZoomLevels(), (std::vector<float>{2.0f, 4.0f, 8.0f}));
    EXPECT_EQ(levels.GetMaxZoom(), 256);
    auto& narrow = BuiltAs<TimeRuler>("Narrow");
    EXPECT_EQ(narrow.GetMaxZoom(), 1);
    narrow.ZoomAboutAnchor(8.0f);
    EXPECT_FLOAT_EQ(narrow.GetZoom(), 1.0f);
    EXPECT_EQ(narrow.getWidth(), 200);
    const std::vector<float> defaults = Ruler().GetZoomLevels();
    for (const char* refused : {"1;2;3", "1,-2", "", "2,", "a"})
    {
        EXPECT_FALSE(Ruler().SetZoomLevels(refused)) << refused;
        EXPECT_EQ(Ruler().GetZoomLevels(), defaults) << refused;
    }
}

TEST_F(TimeRulerTest, TheBandTicksAndLabelsArePaintedInTheirColours)
{
    auto& levels = BuiltAs<TimeRuler>("Levels");
    const juce::Image image = levels.createComponentSnapshot(levels.getLocalBounds(), true, 1.0f);
    // 10 s over 300 px, labels 60 to 120 px wide: ticks every 2 s (60 px),
    // labels every 4 s. A labelled tick (t = 4, x = 120) is a quarter of the
    // band (10 px) long, a minor one (t = 2, x = 60) 6 px.
    EXPECT_EQ(image.getPixelAt(120, 2), juce::Colour(0xFF00FF00));
    EXPECT_EQ(image.getPixelAt(120, 9), juce::Colour(0xFF00FF00));
    EXPECT_EQ(image.getPixelAt(60, 5), juce::Colour(0xFF00FF00));
    EXPECT_EQ(image.getPixelAt(60, 7), juce::Colour(0xFF000000));
    EXPECT_EQ(image.getPixelAt(90, 2), juce::Colour(0xFF000000));
    bool red = false;
    for (int x = 110; x < 130 && !red; ++x)
        for (int y = 10; y < 32 && !red; ++y)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            red = pixel.getRed() > 120 && pixel.getGreen() < 60;
        }
    EXPECT_TRUE(red) << "the label 4 in the marker text colour";
}

TEST_F(TimeRulerTest, EachLabelIsCentredOnItsTickBelowAQuarterOfTheBand)
{
    auto& levels = BuiltAs<TimeRuler>("Levels");
    const juce::Image image = levels.createComponentSnapshot(levels.getLocalBounds(), true, 1.0f);
    {
        const juce::File file(testsupport::ScratchRoot() + "/timeruler-levels.png");
        file.deleteFile();
        juce::FileOutputStream out(file);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    const auto red = [&](int x, int y) {
        const juce::Colour pixel = image.getPixelAt(x, y);
        return pixel.getRed() > 60 && pixel.getGreen() < 60;
    };
    // The text's ink between two columns: its left, right, top and bottom
    // (left past right when there is none).
    const auto ink = [&](int from, int to) {
        int left = to, right = from - 1, top = image.getHeight(), bottom = -1;
        for (int x = std::max(from, 0); x < std::min(to, image.getWidth()); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (red(x, y))
                {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return std::array<int, 4>{left, right, top, bottom};
    };
    // Ticks every 2 s (60 px), labels every 4 s: "4" at x = 120, "8" at 240,
    // each centred on its tick, its box from a quarter of the band (10 px)
    // down to at most the band's foot.
    for (const int tick : {120, 240})
    {
        const auto [left, right, top, bottom] = ink(tick - 30, tick + 30);
        ASSERT_LE(left, right) << "a label at " << tick;
        EXPECT_NEAR((left + right + 1) / 2.0, tick + 0.5, 1.5) << "centred on the tick at " << tick;
        EXPECT_GE(top, 10) << tick;
        EXPECT_LE(bottom, 39) << tick;
        EXPECT_LT(right - left, 20) << "one digit at " << tick;
    }
    // The unlabelled ticks at 2 s and 6 s have no text.
    for (const int tick : {60, 180})
    {
        const auto [left, right, top, bottom] = ink(tick - 20, tick + 20);
        EXPECT_GT(left, right) << "no label at " << tick << " (" << top << ", " << bottom << ")";
    }
}

TEST(TimeRulerCreation, MissingOrConflictingAttributesStopTheBuild)
{
    ExpectCreationErrors("timeruler", &TimeRuler::Create,
                         {
                             {R"(ruler_height="20")", "Time Ruler - undefined max time value"},
                             {R"(max_time="10")", "Time Ruler - undefined ruler height"},
                             {R"(max_time="10" ruler_height="20" max-zoom-factor="8" min-time-interval="1")",
                              "TimeRuler 'R': max-zoom-factor and min-time-interval are mutually exclusive."},
                         });
}
} // namespace
