// The filter screens' curves against numpy's references, built from GUI XML
// over the fixture's parameters: the multi-mode modes at x = f / fc, the
// comb's peaks and notches, the surgeon's skirts, the adaptive axis, the
// frequency grid and where the low-pass curve crosses -3 dB; the build
// errors of the screens.

#include "FilterScreensFixture.h"

#include "widgets/filterscreens/FilterModelScreens.h"
#include "widgets/filterscreens/MultiModeBiquadScreen.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>

namespace filterscreenstest
{
using Quilvane::JuceQuilvaneLib::ClusterFilterScreen;
using Quilvane::JuceQuilvaneLib::CombFilterScreen;
using Quilvane::JuceQuilvaneLib::FormantFilterScreen;
using Quilvane::JuceQuilvaneLib::IFilterScreen;
using Quilvane::JuceQuilvaneLib::MS20FilterScreen;
using Quilvane::JuceQuilvaneLib::MultiModeBiquadScreen;
using Quilvane::JuceQuilvaneLib::PhaserFilterScreen;
using Quilvane::JuceQuilvaneLib::SemFilterScreen;
using Quilvane::JuceQuilvaneLib::SurgeonFilterScreen;

class FilterResponseTest : public FilterScreensFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("filterscreens.xml")) << mBuilder->GetBuildError(); }

    static int ModeNumber(const std::string& name)
    {
        static const char* kNames[] = {"eLP6",     "eLP12",    "eLP24",      "eLP36",      "eHP6",      "eHP12",
                                       "eHP24",    "eHP36",    "eBP12",      "eBP24",      "eBP36",     "eNotch12",
                                       "eNotch24", "eNotch36", "eAllPass12", "eAllPass24", "eAllPass36"};
        for (int i = 0; i < 17; ++i)
            if (name == kNames[i])
                return i;
        return -1;
    }
};

TEST_F(FilterResponseTest, TheMultiModeCurvesMatchTheReferences)
{
    MultiModeBiquadScreen& screen = BuiltAs<MultiModeBiquadScreen>("Multimode");
    const std::vector<Reference> rows = References("multimode");
    ASSERT_GT(rows.size(), 200u);
    for (const Reference& row : rows)
    {
        const std::string name = row.mCase.substr(0, row.mCase.find(' '));
        const float q = std::stof(row.mCase.substr(row.mCase.find(" q") + 2));
        const int mode = ModeNumber(name);
        ASSERT_NE(mode, -1) << name;
        // Each mode through the stepped "Type" parameter, the Q through the
        // resonance: its value itself, or (all-pass) the position on the
        // screen's own Q range.
        Change(3, static_cast<float>(mode) / 16.0f);
        const bool allPass = name.compare(0, 8, "eAllPass") == 0;
        Change(8, allPass ? IFilterScreen::ExponentialMapping(0.5f, 15.0f).GetPosition(q) : q / 20.0f);
        ASSERT_NEAR(screen.GetQ(), q, 1e-4) << name;
        ASSERT_EQ(screen.GetMode(), mode) << name;
        const float fc = screen.GetCutoff();
        const std::vector<float> value = screen.Evaluate({row.mRatio * fc});
        EXPECT_NEAR(value[0], row.mExpected, 1e-3) << row.mCase << " at x = " << row.mRatio;
    }
}

TEST_F(FilterResponseTest, TheMultiModeEdgesOfTheModes)
{
    MultiModeBiquadScreen& screen = BuiltAs<MultiModeBiquadScreen>("Multimode");
    Change(8, 0.7071f / 20.0f);
    Change(3, 1.0f / 16.0f);
    EXPECT_NEAR(screen.Evaluate({screen.GetCutoff()})[0], -3.0103f, 1e-3);
    // The notch's centre is minus infinity, drawn below the screen.
    Change(3, 11.0f / 16.0f);
    const float notch = screen.Evaluate({screen.GetCutoff()})[0];
    EXPECT_TRUE(std::isinf(notch) && notch < 0.0f) << notch;
    EXPECT_EQ(IFilterScreen::AxisY(Quilvane::MappingTools::PotardMapping(), notch, 100.0f), -10.0f);
    // The all-pass family is a phase on its own axis.
    Change(3, 14.0f / 16.0f);
    screen.RebuildGeometry(200, 100, 1.0f);
    EXPECT_TRUE(screen.ShowsPhase());
    EXPECT_EQ(screen.GetFamily(), MultiModeBiquadScreen::kAllPass);
    // The first-order modes keep the slope and draw as the notch family's.
    Change(3, 6.0f / 16.0f);
    Change(3, 4.0f / 16.0f);
    EXPECT_EQ(screen.GetFamily(), MultiModeBiquadScreen::kNotch);
    EXPECT_EQ(screen.GetSlope(), 1);
    EXPECT_NEAR(screen.Evaluate({screen.GetCutoff()})[0], -3.0103f, 1e-3);
}

TEST_F(FilterResponseTest, TheLowPassCrossesMinusThreeDecibelsAtTheCutoffItsParameterShows)
{
    MultiModeBiquadScreen& screen = BuiltAs<MultiModeBiquadScreen>("Multimode");
    Change(3, 1.0f / 16.0f);
    Change(8, 0.7071f / 20.0f);
    for (const float position : {0.2f, 0.5f, 0.8f})
    {
        Change(1, position);
        screen.RebuildGeometry(200, 100, 1.0f);
        const std::vector<float>& f = screen.GetFrequencies();
        const std::vector<float>& v = screen.GetValues();
        ASSERT_EQ(f.size(), 400u);
        float crossing = 0.0f;
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i - 1] >= -3.0103f && v[i] < -3.0103f)
            {
                const float t = (v[i - 1] + 3.0103f) / (v[i - 1] - v[i]);
                crossing = std::exp(std::log(f[i - 1]) + t * (std::log(f[i]) - std::log(f[i - 1])));
            }
        const float shown = Param(1).mMapping.GetValue(position);
        EXPECT_NEAR(crossing / shown, 1.0f, 0.02f) << position << ": " << crossing << " Hz for " << shown << " Hz";
    }
}

TEST_F(FilterResponseTest, TheGridIsLogarithmicFromTheLowestFrequency)
{
    MultiModeBiquadScreen& screen = BuiltAs<MultiModeBiquadScreen>("Multimode");
    screen.RebuildGeometry(200, 100, 1.0f);
    const std::vector<float>& f = screen.GetFrequencies();
    ASSERT_EQ(f.size(), 400u);
    EXPECT_FLOAT_EQ(f.front(), 20.0f);
    EXPECT_LT(f.back(), 20000.0f);
    EXPECT_NEAR(f[200], std::sqrt(20.0f * 20000.0f), 0.1f);
    EXPECT_EQ(screen.GetPoints().size(), 400u);
    EXPECT_FALSE(screen.GetStrip().empty());
    // A width of 0: nothing to draw, and every frame tries again.
    screen.RebuildGeometry(0, 100, 1.0f);
    EXPECT_TRUE(screen.GetFrequencies().empty());
    EXPECT_TRUE(screen.GetStrip().empty());
    EXPECT_TRUE(screen.GetFillPolygon().empty());
}

TEST_F(FilterResponseTest, TheCombPeaksAndNotchesMatchTheReferences)
{
    CombFilterScreen& screen = BuiltAs<CombFilterScreen>("Comb");
    Change(4, 0.5f);
    Change(5, 1.0f);
    EXPECT_FLOAT_EQ(screen.GetCombFrequency(), 1000.0f);
    EXPECT_FLOAT_EQ(screen.GetGain(), 0.99f);
    for (const Reference& row : References("comb"))
    {
        Change(6, row.mCase == "feedforward" ? 1.0f : 0.0f);
        EXPECT_EQ(screen.IsFeedForward(), row.mCase == "feedforward");
        EXPECT_NEAR(screen.Evaluate({row.mRatio * 1000.0f})[0], row.mExpected, 1e-3)
            << row.mCase << " at " << row.mRatio;
    }
}

TEST_F(FilterResponseTest, TheSurgeonSkirtsMatchTheReferences)
{
    SurgeonFilterScreen& screen = BuiltAs<SurgeonFilterScreen>("Surgeon");
    Change(1, 0.6f);
    const char* modes[] = {"low-pass", "high-pass", "notch", "band-pass"};
    for (const Reference& row : References("surgeon"))
    {
        const int mode = static_cast<int>(
            std::find_if(std::begin(modes), std::end(modes), [&](const char* m) { return row.mCase == m; }) -
            std::begin(modes));
        Change(7, Step(mode, 4));
        ASSERT_EQ(screen.GetMode(), mode);
        EXPECT_NEAR(screen.Evaluate({row.mRatio * screen.GetCutoff()})[0], row.mExpected, 1e-3)
            << row.mCase << " at " << row.mRatio;
    }
    Change(7, 0.0f);
    EXPECT_NEAR(screen.Evaluate({screen.GetCutoff()})[0], -30.103f, 1e-3);
    // Without a width parameter the width stays, and low-pass has no vertical drag.
    EXPECT_FLOAT_EQ(screen.GetWidth(), 0.5f);
    EXPECT_EQ(screen.GetVerticalDragParam(), -1);
}

TEST_F(FilterResponseTest, TheMS20SectionsMatchTheReferences)
{
    // The type on the two-step Param13 (0 high-pass, 1 low-pass), the resonance on Param8.
    ASSERT_EQ(
        BuildText(R"(<filterscreen_ms20 title="MS20" w="200" h="100"><multiple_params param="Param1" title="Cutoff"/>
        <multiple_params param="Param8" title="Resonance"/><multiple_params param="Param13" title="Type"/>
        </filterscreen_ms20>)"),
        "");
    MS20FilterScreen& screen = BuiltAs<MS20FilterScreen>("MS20");
    Change(1, 0.6f);
    const std::vector<Reference> rows = References("ms20");
    ASSERT_EQ(rows.size(), 56u);
    for (const Reference& row : rows)
    {
        const bool lowPass = row.mCase.rfind("low-pass", 0) == 0;
        Change(13, lowPass ? 1.0f : 0.0f);
        ASSERT_EQ(screen.GetType(), lowPass ? 1 : 0);
        Change(8, std::stof(row.mCase.substr(row.mCase.find(' ') + 1)));
        EXPECT_NEAR(screen.Evaluate({row.mRatio * screen.GetCutoff()})[0], row.mExpected, 1e-3)
            << row.mCase << " at " << row.mRatio;
    }
    // A cutoff below 20.001 Hz draws as 20.001 Hz: an octave above it, the low-pass at knob position 0.2.
    Change(13, 1.0f);
    Change(8, 0.2f);
    Change(1, 0.0f);
    ASSERT_NEAR(screen.GetCutoff(), 20.0f, 1e-3f);
    const double r = 0.1 + 14.9 * (std::exp(1.0) - 1.0) / (std::exp(5.0) - 1.0);
    const double a = 2.0 - std::min(0.5 * r, 2.0);
    EXPECT_NEAR(screen.Evaluate({40.002f})[0], -10.0 * std::log10(std::abs(std::complex<double>(-3.0, 2.0 * a))), 1e-3);
    // At the top of the resonance the low-pass's peak at the cutoff is unbounded: drawn above the axis.
    Change(8, 1.0f);
    const float peak = screen.Evaluate({20.001f})[0];
    EXPECT_TRUE(std::isinf(peak) && peak > 0.0f) << peak;
}

TEST_F(FilterResponseTest, TheClusterBankMatchesTheReferencesAndStopsAtFiveFilters)
{
    // The count on the 17-step Param3, the spread on Param14 (0 to 1), the
    // resonance on Param8 (0 to 20); the mode through its slot.
    ASSERT_EQ(BuildText(R"(<filterscreen_cluster title="Cluster" w="200" h="100" adaptative-y-axis="true">
        <multiple_params param="Param1" title="Cutoff"/><multiple_params param="Param8" title="Resonance"/>
        <multiple_params param="Param14" title="Spread"/><multiple_params param="Param3" title="NbFilters"/>
        </filterscreen_cluster>)"),
              "");
    ClusterFilterScreen& screen = BuiltAs<ClusterFilterScreen>("Cluster");
    EXPECT_EQ(screen.GetMode(), 6);
    EXPECT_EQ(screen.GetFilterCount(), 1);
    ui::SignalInfo slot;
    ASSERT_TRUE(screen.GetSlot("SetMode", slot));
    const auto setMode = boost::any_cast<ui::SlotFunction<void(const std::string&)>>(slot.mObject);
    Change(1, 0.6f);
    const std::vector<Reference> rows = References("cluster");
    ASSERT_EQ(rows.size(), 79u);
    for (const Reference& row : rows)
    {
        std::istringstream fields(row.mCase);
        std::string mode;
        int count = 0;
        float spread = 0.0f, position = 0.0f;
        fields >> mode >> count >> spread >> position;
        setMode(mode);
        Change(3, Step(count - 1, 17));
        Change(14, spread);
        Change(8, position);
        ASSERT_EQ(screen.GetFilterCount(), count);
        EXPECT_NEAR(screen.Evaluate({row.mRatio * screen.GetCutoff()})[0], row.mExpected, 1e-3)
            << row.mCase << " at " << row.mRatio;
    }
    // Each mode sets its axis, the element's adaptive axis notwithstanding.
    const struct
    {
        const char* mMode;
        float mBottom, mTop;
    } axes[] = {
        {"ePeak9", -1.0f, 5.0f}, {"eBP24", -20.0f, 20.0f}, {"eLPHP12", -40.0f, 30.0f}, {"eNotch24", -60.0f, 10.0f}};
    for (const auto& axis : axes)
    {
        setMode(axis.mMode);
        screen.RebuildGeometry(200, 100, 1.0f);
        EXPECT_FLOAT_EQ(screen.GetDbBottom(), axis.mBottom) << axis.mMode;
        EXPECT_FLOAT_EQ(screen.GetDbTop(), axis.mTop) << axis.mMode;
    }
    // An unknown mode name changes nothing.
    setMode("ePeak36");
    EXPECT_EQ(screen.GetMode(), 6);
    // A count list longer than the bank's five rows stops at five filters.
    for (int index : {5, 9, 16})
    {
        Change(3, Step(index, 17));
        EXPECT_EQ(screen.GetFilterCount(), 5) << index;
    }
    // The centre frequencies stay within 20 Hz to 20 kHz: of two band-passes
    // an octave below and above a 20 kHz cutoff, the upper one is centred on
    // 20 kHz, where the curve peaks at 10 log10(Q).
    setMode("eBP12");
    Change(3, Step(1, 17));
    Change(14, 1.0f);
    Change(8, 0.5f);
    Change(1, 1.0f);
    const float q = 1.5f + 6.5f * (std::exp(2.5f) - 1.0f) / (std::exp(5.0f) - 1.0f);
    EXPECT_NEAR(screen.Evaluate({20000.0f})[0], 10.0f * std::log10(q), 1e-3);
    EXPECT_NEAR(screen.Evaluate({10000.0f})[0], 10.0f * std::log10(q), 1e-3);
}

TEST_F(FilterResponseTest, TheAdaptiveAxisFollowsThePeakButNotBelowItsTop)
{
    CombFilterScreen& screen = BuiltAs<CombFilterScreen>("Adaptive");
    // A feedback comb at 20 Hz, the grid's first point, peaking at 72 dB.
    Change(4, 0.01f);
    Change(14, 1.0f - std::pow(10.0f, -3.6f));
    screen.RebuildGeometry(200, 100, 1.0f);
    ASSERT_NEAR(screen.GetValues().front(), 72.0f, 0.01f);
    EXPECT_FLOAT_EQ(screen.GetDbBottom(), -80.0f);
    EXPECT_NEAR(screen.GetDbTop(), 75.0f, 0.01f);
    // A gain change refits the axis: a 40 dB peak gives the axis back its top.
    Change(14, 0.99f);
    screen.RebuildGeometry(200, 100, 1.0f);
    EXPECT_NEAR(screen.GetValues().front(), 40.0f, 1e-3);
    EXPECT_FLOAT_EQ(screen.GetDbTop(), 60.0f);
    EXPECT_FLOAT_EQ(screen.GetDbBottom(), -80.0f);
}

TEST_F(FilterResponseTest, TheOtherModelsDrawTheirShapes)
{
    // The phaser: "Order" step 1 is four stages, two notches over the range.
    PhaserFilterScreen& phaser = BuiltAs<PhaserFilterScreen>("Phaser");
    Change(1, 0.5f);
    Change(9, Step(1, 3));
    EXPECT_EQ(phaser.GetStages(), 4);
    phaser.RebuildGeometry(100, 100, 1.0f);
    int notches = 0;
    const std::vector<float>& p = phaser.GetValues();
    for (std::size_t i = 1; i + 1 < p.size(); ++i)
        notches += p[i] < p[i - 1] && p[i] <= p[i + 1] && p[i] < -20.0f ? 1 : 0;
    EXPECT_EQ(notches, 2);
    // The formant: with no shift bound the first formant of vowel 0 peaks at 650 Hz, above 15 dB.
    FormantFilterScreen& formant = BuiltAs<FormantFilterScreen>("Formant");
    Change(11, 0.25f);
    Change(10, 0.0f);
    EXPECT_GE(formant.Evaluate({650.0f})[0], 15.0f);
    EXPECT_FLOAT_EQ(formant.GetFormantFrequencies()[0], 650.0f);
    Change(10, 1.0f);
    formant.Evaluate({202.0f});
    EXPECT_FLOAT_EQ(formant.GetFormantFrequencies()[0], 202.0f);
    // The state-variable filter: with its switch, the mode is the whole morph.
    SemFilterScreen& sem = BuiltAs<SemFilterScreen>("Sem");
    Change(12, 0.1f);
    EXPECT_FALSE(sem.IsBandPass());
    EXPECT_FLOAT_EQ(sem.GetMorph(), 0.1f);
    Change(13, 1.0f);
    EXPECT_TRUE(sem.IsBandPass());
    // Without it the lowest part of the mode is the band-pass.
    SemFilterScreen& slot = BuiltAs<SemFilterScreen>("Sem Slot");
    const struct
    {
        float mMode;
        bool mBandPass;
        float mMorph;
    } cases[] = {{0.174f, true, 0.0f}, {0.175f, false, 0.0f}, {1.0f, false, 1.0f}};
    for (const auto& c : cases)
    {
        Change(12, c.mMode);
        EXPECT_EQ(slot.IsBandPass(), c.mBandPass) << c.mMode;
        EXPECT_NEAR(slot.GetMorph(), c.mMorph, 1e-5) << c.mMode;
    }
}

TEST_F(FilterResponseTest, ScreensThatDoNotFitFailTheBuild)
{
    const struct
    {
        const char* mXml;
        const char* mError;
    } cases[] = {
        {"<filterscreen_multimode title=\"M\" w=\"100\" h=\"50\" mode=\"eLP48\"/>", "Unknown filter mode eLP48"},
        {"<filterscreen_surgeon title=\"S\" w=\"100\" h=\"50\"><multiple_params param=\"Param1\" title=\"Width2\"/>"
         "</filterscreen_surgeon>",
         "S : unsupported parameter Width2"},
        {"<filterscreen_comb title=\"C\" w=\"100\" h=\"50\"><multiple_params param=\"Param1\" title=\"Type\"/>"
         "</filterscreen_comb>",
         "C : unsupported parameter Type"},
    };
    for (const auto& c : cases)
    {
        const std::string error = BuildText(c.mXml);
        EXPECT_NE(error.find(c.mError), std::string::npos) << c.mXml << ": " << error;
    }
    EXPECT_EQ(BuildText("<filterscreen_multimode title=\"M\" w=\"100\" h=\"50\" mode=\"eHP24\"/>"), "");
}
} // namespace filterscreenstest
