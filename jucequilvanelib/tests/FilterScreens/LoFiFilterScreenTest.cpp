// The lo-fi effect's screen built from GUI XML over the fixture's numbered
// parameters: its refusals, the two filters' curves over the spectrum's
// points, the Nyquist bar, the drags and the display mode's fall-back.

#include "FilterScreensFixture.h"

#include "widgets/filterscreens/LoFiFilterScreen.h"

#include <chrono>
#include <cmath>

namespace filterscreenstest
{
using Quilvane::JuceQuilvaneLib::LoFiFilterScreen;

class LoFiFilterScreenTest : public FilterScreensFixture
{
protected:
    /** The screen's element; `leaveOut` drops one declared name. The sample rate is Param4 (0 to 2000). */
    static std::string Element(const std::string& leaveOut = "")
    {
        const std::pair<const char*, int> params[] = {
            {"audio-input", 20},     {"audio-output", 21},   {"freq", 4},
            {"freq-cont", 2},        {"jitter", 12},         {"pre-filter-on", 6},
            {"pre-filter-freq", 15}, {"post-filter-on", 13}, {"post-filter-freq", 16}};
        std::string text = R"(<filterscreen_lofi title="LoFi" x="0" y="0" w="200" h="100" max-frequency="20000">)";
        for (const auto& [name, n] : params)
            if (leaveOut != name)
                text += "<multiple_params param=\"Param" + std::to_string(n) + "\" title=\"" + name + "\"/>";
        return text + "</filterscreen_lofi>";
    }
    LoFiFilterScreen& Built()
    {
        EXPECT_EQ(BuildText(Element()), "");
        LoFiFilterScreen& screen = BuiltAs<LoFiFilterScreen>("LoFi");
        // The point frequencies follow the analysis' rate; the refresh tick takes them.
        screen.PrepareAnalysis(44100.0f);
        screen.Tick();
        return screen;
    }
};

TEST_F(LoFiFilterScreenTest, EveryNameIsRequired)
{
    for (const std::string& name : LoFiFilterScreen::ParamNames())
        EXPECT_NE(BuildText(Element(name)).find(name + " param not defined"), std::string::npos) << name;
    EXPECT_EQ(BuildText(Element()), "");
}

TEST_F(LoFiFilterScreenTest, TheCurveStandsAtNineTenthsInThePassBandAndNearHalfAtTheCutoff)
{
    const std::vector<float> frequencies = {20.0f, 1000.0f, 4000.0f, 16000.0f};
    const std::vector<float> heights =
        LoFiFilterScreen::CurveHeights(0.0f, 1000.0f, frequencies, 20.0f, 20000.0f, 100.0f);
    EXPECT_NEAR(heights[0], 90.0f, 1e-3f);
    EXPECT_NEAR(heights[1], 90.0f * (1.0f - 0.5017f), 1e-2f);
    // Two octaves up the power response is 2.4 decades down: below the bottom edge.
    EXPECT_LT(heights[2], 0.0f);
    // A cutoff beyond the axis is clamped to its maximum.
    const std::vector<float> clamped =
        LoFiFilterScreen::CurveHeights(4.0f, 20000.0f, {20000.0f}, 20.0f, 20000.0f, 100.0f);
    EXPECT_NEAR(clamped[0], 90.0f * (1.0f - 0.5017f), 1e-2f);
}

TEST_F(LoFiFilterScreenTest, TheFilterFrequencyIsOctavesAroundNyquist)
{
    LoFiFilterScreen& screen = Built();
    Change(4, 1.0f); // 2000 Hz: Nyquist 1000 Hz
    EXPECT_FLOAT_EQ(screen.GetNyquist(), 1000.0f);
    const struct
    {
        float mValue;
        float mOctaves;
    } cases[] = {{0.5f, 0.0f}, {0.0f, -4.0f}, {1.0f, 4.0f}, {0.625f, 1.0f}};
    Change(13, 1.0f);
    ASSERT_TRUE(screen.IsPostOn());
    const std::vector<float>& frequencies = screen.GetPointFrequencies();
    ASSERT_FALSE(frequencies.empty());
    for (const auto& c : cases)
    {
        Change(16, c.mValue);
        EXPECT_FLOAT_EQ(screen.GetPostOctaves(), c.mOctaves) << c.mValue;
        // The area is the curve's points, then the bottom edge back to the first point.
        const std::vector<float>& area = screen.GetPostArea();
        ASSERT_EQ(area.size(), 2 * frequencies.size() + 6);
        const float cutoff = std::clamp(std::exp2(c.mOctaves) * 1000.0f, 1.0f, 20000.0f);
        for (std::size_t i = 0; i < frequencies.size(); i += 17)
        {
            const double x = frequencies[i] / cutoff;
            const double expected = (std::log10(1.0 / (x * x * x * x + 1.0)) * 1.6666667 + 1.0) * 0.9 * 100.0;
            EXPECT_NEAR(area[2 * i + 1], expected, 1e-2) << c.mValue << " at " << frequencies[i];
        }
        EXPECT_FLOAT_EQ(area[area.size() - 6], 200.0f);
        EXPECT_FLOAT_EQ(area.back(), area[1]);
    }
    // The pre-filter builds nothing while it is off, its curve once it is on.
    Change(15, 0.25f);
    EXPECT_TRUE(screen.GetPreCurve().empty());
    Change(6, 1.0f);
    EXPECT_FALSE(screen.GetPreCurve().empty());
    EXPECT_FLOAT_EQ(screen.GetPreOctaves(), -2.0f);
}

TEST_F(LoFiFilterScreenTest, TheNyquistBarSitsAtHalfTheEffectsRate)
{
    // A log axis from 20 Hz to 20 kHz over 200 points: 1000 Hz is at the share log(50)/log(1000).
    const float x = LoFiFilterScreen::NyquistPosition(1000.0f, 200, 44100.0f, 1.3f, 20.0f, 20000.0f, true);
    EXPECT_NEAR(x, 199.0f * std::log10(50.0f) / 3.0f, 0.3f);
    const float linear = LoFiFilterScreen::NyquistPosition(10010.0f, 200, 44100.0f, 1.3f, 20.0f, 20000.0f, false);
    EXPECT_NEAR(linear, 99.5f, 1e-3f);
    LoFiFilterScreen& screen = Built();
    EXPECT_TRUE(screen.HasSpectrum());
    Change(4, 1.0f);
    EXPECT_NEAR(screen.GetNyquistX(),
                LoFiFilterScreen::NyquistPosition(1000.0f, screen.GetNbPoints(), 44100.0f, screen.GetBinWidth(), 1.0f,
                                                  20000.0f, true),
                1e-3f);
}

TEST_F(LoFiFilterScreenTest, DragsMoveFreqContAcrossAndJitterUpAndTheAxisCarriesOver)
{
    LoFiFilterScreen& screen = Built();
    Change(2, 0.0f);
    Change(12, 0.5f);
    mCalls.clear();
    // The first drag: 10 pixels up do nothing; at 16 the axis is picked and nothing written.
    Drag(screen, {100.0f, 80.0f}, {{100.0f, 70.0f}});
    EXPECT_TRUE(Writes(12).empty());
    EXPECT_TRUE(Writes(2).empty());
    Drag(screen, {100.0f, 80.0f}, {{100.0f, 64.0f}, {100.0f, 49.0f}});
    ASSERT_EQ(Writes(12).size(), 2u);
    EXPECT_FLOAT_EQ(Writes(12)[0], 0.5f);
    EXPECT_NEAR(Writes(12)[1], 0.5f + 15.0f / 750.0f, 1e-6f);
    // The vertical decision carries over: 3 right and 3 up is vertical at once.
    mCalls.clear();
    Drag(screen, {100.0f, 80.0f}, {{103.0f, 77.0f}});
    EXPECT_TRUE(Writes(2).empty());
    ASSERT_EQ(Writes(12).size(), 1u);
    // A clear horizontal move switches, and 750 pixels sweep the whole range.
    mCalls.clear();
    Drag(screen, {0.0f, 50.0f}, {{10.0f, 50.0f}, {385.0f, 50.0f}, {760.0f, 50.0f}});
    ASSERT_EQ(Writes(2).size(), 3u);
    EXPECT_NEAR(Writes(2)[0], 10.0f / 750.0f, 1e-5f);
    EXPECT_NEAR(Writes(2)[1], 385.0f / 750.0f, 1e-5f);
    EXPECT_FLOAT_EQ(Writes(2).back(), 1.0f);
    // Then 3 right and 3 up is horizontal at once.
    mCalls.clear();
    Change(2, 0.0f);
    Drag(screen, {100.0f, 80.0f}, {{103.0f, 77.0f}});
    ASSERT_EQ(Writes(2).size(), 1u);
    EXPECT_NEAR(Writes(2)[0], 3.0f / 750.0f, 1e-6f);
}

TEST_F(LoFiFilterScreenTest, IdleFallsBackToNeutral300MillisecondsLater)
{
    LoFiFilterScreen& screen = Built();
    EXPECT_EQ(screen.GetDisplayMode(), 0);
    screen.SetDisplayMode("post-filter");
    EXPECT_EQ(screen.GetDisplayMode(), 2);
    screen.SetDisplayMode("Pre-Filter");
    EXPECT_EQ(screen.GetDisplayMode(), 2);
    const auto start = std::chrono::system_clock::now();
    screen.SetDisplayMode("idle");
    screen.SetDisplayMode("pre-filter");
    EXPECT_EQ(screen.GetDisplayMode(), 1);
    screen.CheckIdle(start - std::chrono::milliseconds(10));
    EXPECT_EQ(screen.GetDisplayMode(), 1);
    screen.CheckIdle(start + std::chrono::milliseconds(320));
    EXPECT_EQ(screen.GetDisplayMode(), 0);
    // Disarmed once it fell back.
    screen.SetDisplayMode("pre-filter");
    screen.CheckIdle(start + std::chrono::milliseconds(5000));
    EXPECT_EQ(screen.GetDisplayMode(), 1);
}
} // namespace filterscreenstest
