// The spectrum and the EQ spectrum built from GUI XML over fake streams: the
// levels of a sine against numpy's transform of the same frame, two spectra
// sharing one stream, the hop, window and display-point tables and their
// refusals, the equaliser and filter responses, and a drag of a cut-off as
// one host edit. The feedback tracer's grid and history, the histogram's
// restrictions and tooltip, the stream tracer's fetch by whole columns, and
// every analysis view's refusals.

#include "FrameWindowFixture.h"

#include "../Widgets/StreamFixture.h"

#include "widgets/analysis/CircularBandsViewer.h"
#include "widgets/analysis/EQSpectrum.h"
#include "widgets/analysis/EnvFollowerVisualizer.h"
#include "widgets/analysis/FeedbackTracer.h"
#include "widgets/analysis/Histogram.h"
#include "widgets/analysis/StreamFeedbackTracer.h"
#include "widgets/analysis/Spectrum.h"

#include <boost/any.hpp>

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

namespace analysistest
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::CircularBandsViewer;
using Quilvane::JuceQuilvaneLib::EnvFollowerVisualizer;
using Quilvane::JuceQuilvaneLib::EQSpectrum;
using Quilvane::JuceQuilvaneLib::FeedbackTracer;
using Quilvane::JuceQuilvaneLib::Histogram;
using Quilvane::JuceQuilvaneLib::Spectrum;
using Quilvane::JuceQuilvaneLib::StreamFeedbackTracer;

constexpr unsigned kStream = kFirstNumbered + 10;
constexpr unsigned kHighPass = kFirstNumbered + 11;
constexpr unsigned kLowPass = kFirstNumbered + 12;
constexpr unsigned kCutsStream = kFirstNumbered + 13;
constexpr float kRate = 48000.0f;

class AnalysisTest : public FrameWindowFixture
{
protected:
    void SetUp() override
    {
        mBuilder->mStreams[kStream] = &mStream.mFifo;
        mBuilder->mStreams[kCutsStream] = &mCutsStream.mFifo;
        ASSERT_TRUE(Build("analysis.xml")) << mBuilder->GetBuildError();
    }

    /** A widget made by the creation function from the XML text, over the fixture's parameters. */
    template <class Create>
    std::unique_ptr<ui::SmartComponent> Make(Create create, std::string xml)
    {
        rapidxml::xml_document<> document;
        document.parse<0>(xml.data());
        return create(document.first_node(), "W", mBuilder->GetShared());
    }

    /** The error text the creation function throws for the XML text (empty when none). */
    template <class Create>
    std::string ErrorOf(Create create, const std::string& xml)
    {
        try
        {
            Make(create, xml);
        }
        catch (const Quilvane::CException& error)
        {
            return error.what();
        }
        return {};
    }

    FakeStream mStream{kRate};
    FakeStream mCutsStream{kRate};
    /** The histogram's creation function over the fixture's preset manager. */
    std::function<std::unique_ptr<ui::SmartComponent>(const rapidxml::xml_node<>*, const std::string&, ui::SShared&)>
        mHistogram = [this](const rapidxml::xml_node<>* element, const std::string& name, ui::SShared& shared) {
            return Histogram::Create(element, name, &mPresets, shared);
        };
};

/** The 4096 samples of a 1 kHz sine of amplitude 0.5 at 48 kHz. */
std::vector<float> SineFrame()
{
    std::vector<float> frame(4096);
    for (std::size_t n = 0; n < frame.size(); ++n)
        frame[n] = static_cast<float>(0.5 * std::sin(2.0 * 3.14159265358979323846 * 1000.0 * static_cast<double>(n) /
                                                     static_cast<double>(kRate)));
    return frame;
}

TEST_F(AnalysisTest, ASineFromAProducerThreadMatchesNumpysTransformOfTheSameFrame)
{
    Spectrum& spectrum = BuiltAs<Spectrum>("Analyser");
    ASSERT_TRUE(spectrum.IsBound());
    ASSERT_EQ(spectrum.GetFftSize(), 4096u);
    ASSERT_EQ(spectrum.GetNbPoints(), 400u);
    EXPECT_FLOAT_EQ(spectrum.GetSmoothingCoef(), 1.0f) << "no time average: each frame shows as it is";
    const std::vector<float> frame = SineFrame();
    std::atomic<bool> done{false};
    std::thread producer([&] {
        for (std::size_t at = 0; at < frame.size();)
        {
            const auto count = static_cast<std::uint32_t>(std::min<std::size_t>(256, frame.size() - at));
            at += mStream.mFifo.Write(frame.data() + at, count);
            std::this_thread::yield();
        }
        done = true;
    });
    bool ran = false;
    while (!ran)
    {
        const bool finished = done.load();
        ran = spectrum.PullStreams();
        if (finished && !ran)
            break;
    }
    producer.join();
    ASSERT_TRUE(ran) << "a full frame ran";
    const std::vector<float>& levels = spectrum.GetDbLevels(0);
    std::ifstream reference(DataFolder() + "spectrum_1khz_reference.txt");
    ASSERT_TRUE(reference.good());
    std::size_t index = 0;
    float expected = 0.0f;
    std::size_t compared = 0;
    float worst = 0.0f;
    while (reference >> index >> expected)
    {
        ASSERT_LT(index, levels.size());
        // Far from the sine the leakage sinks under the float samples' own
        // noise; within 60 dB of the peak the two transforms agree.
        if (expected < -66.0f)
            continue;
        worst = std::max(worst, std::abs(levels[index] - expected));
        ++compared;
    }
    EXPECT_GT(compared, 5u);
    EXPECT_LT(worst, 0.01f);
    const auto peak = static_cast<std::size_t>(std::max_element(levels.begin(), levels.end()) - levels.begin());
    const std::vector<float>& frequencies = spectrum.GetPointFrequencies();
    const auto nearest = static_cast<std::size_t>(
        std::min_element(frequencies.begin(), frequencies.end(),
                         [](float a, float b) { return std::abs(a - 1000.0f) < std::abs(b - 1000.0f); }) -
        frequencies.begin());
    EXPECT_EQ(peak, nearest) << frequencies[peak] << " Hz";
    EXPECT_TRUE(spectrum.HasData(0));
}

TEST_F(AnalysisTest, TwoSpectraOnOneStreamEachSeeEveryValue)
{
    Spectrum& first = BuiltAs<Spectrum>("Analyser");
    Spectrum& second = BuiltAs<Spectrum>("Twin");
    const std::vector<float> frame = SineFrame();
    // Half a frame pulled by the first, the rest by the second: both run it.
    ASSERT_EQ(mStream.mFifo.Write(frame.data(), 2048), 2048u);
    EXPECT_FALSE(first.PullStreams());
    ASSERT_EQ(mStream.mFifo.Write(frame.data() + 2048, 2048), 2048u);
    EXPECT_FALSE(first.HasData(0));
    second.PullStreams();
    first.PullStreams();
    ASSERT_TRUE(first.HasData(0));
    ASSERT_TRUE(second.HasData(0));
    EXPECT_EQ(first.GetDbLevels(0), second.GetDbLevels(0));
}

TEST_F(AnalysisTest, AHiddenSpectrumPullsNothingAndShowsWhatWaitedOnceShownAgain)
{
    Spectrum& spectrum = BuiltAs<Spectrum>("Analyser");
    ASSERT_TRUE(spectrum.IsBound());
    EXPECT_FALSE(spectrum.IsPulling()) << "off the screen";
    ShowInWindow();
    ASSERT_TRUE(spectrum.IsPulling());
    juce::Component& page = *spectrum.getParentComponent();
    page.setVisible(false);
    EXPECT_FALSE(spectrum.IsPulling()) << "its page hidden";
    // Half a frame written while the page is hidden waits in the ring.
    const std::vector<float> frame = SineFrame();
    ASSERT_EQ(mStream.mFifo.Write(frame.data(), 2048), 2048u);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_FALSE(spectrum.IsPulling());
    page.setVisible(true);
    EXPECT_TRUE(spectrum.IsPulling()) << "its page shown again";
    ASSERT_EQ(mStream.mFifo.Write(frame.data() + 2048, 2048), 2048u);
    // The frame the spectrum shows holds both halves: the sine's peak.
    ASSERT_TRUE(PumpUntil([&] { return spectrum.HasData(0); }));
    const std::vector<float>& levels = spectrum.GetDbLevels(0);
    const std::vector<float>& frequencies = spectrum.GetPointFrequencies();
    const auto peak = static_cast<std::size_t>(std::max_element(levels.begin(), levels.end()) - levels.begin());
    EXPECT_NEAR(frequencies[peak], 1000.0f, 30.0f);
    EXPECT_GT(levels[peak], -12.0f);
}

TEST_F(AnalysisTest, TheHopWindowAndDisplayPointsFollowTheirAttributes)
{
    const struct
    {
        const char* attributes;
        std::size_t hop;
    } rows[] = {{"overlap-factor=\"4\"", 4096}, {"hop-size-ms=\"10\"", 480}, {"", 8192}};
    for (const auto& row : rows)
    {
        auto made = Make(&Spectrum::Create, std::string("<spectrum param=\"Param20\" ") + row.attributes + "/>");
        auto& spectrum = dynamic_cast<Spectrum&>(*made);
        spectrum.PrepareAnalysis(kRate);
        EXPECT_EQ(spectrum.GetFftSize(), 16384u) << row.attributes;
        EXPECT_EQ(spectrum.GetHopSize(), row.hop) << row.attributes;
    }
    // Without "hop-size-ms" the smoothing follows the real hop: 8192 samples at 48 kHz.
    auto made = Make(&Spectrum::Create, "<spectrum param=\"Param20\"/>");
    auto& plain = dynamic_cast<Spectrum&>(*made);
    plain.PrepareAnalysis(kRate);
    EXPECT_NEAR(plain.GetSmoothingCoef(), 1.0f - std::exp(-2.2f * (8192.0f / 48.0f) / 70.0f), 1e-6f);
    EXPECT_GT(plain.GetSmoothingCoef(), 0.0f);
    EXPECT_LT(plain.GetSmoothingCoef(), 1.0f);
    auto padded = Make(&Spectrum::Create, "<spectrum param=\"Param20\" padding-ratio=\"0.05\"/>");
    padded->setSize(400, 100);
    padded->LayoutChildren();
    EXPECT_EQ(dynamic_cast<Spectrum&>(*padded).GetNbPoints(), 360u);
    auto following = Make(&Spectrum::Create, "<spectrum param=\"Param20\" window-size-samples=\"4096\" "
                                             "window-size-follows-sample-rate=\"1\"/>");
    auto& follows = dynamic_cast<Spectrum&>(*following);
    follows.PrepareAnalysis(96000.0f);
    EXPECT_EQ(follows.GetFftSize(), 8192u);
    follows.PrepareAnalysis(48000.0f);
    EXPECT_EQ(follows.GetFftSize(), 4096u);
}

TEST_F(AnalysisTest, TheLogarithmicGridHasItsLinesAndLabels)
{
    auto made = Make(&Spectrum::Create, "<spectrum param=\"Param20\" min-frequency=\"20\" max-frequency=\"20000\"/>");
    made->setSize(400, 100);
    made->LayoutChildren();
    auto& spectrum = dynamic_cast<Spectrum&>(*made);
    spectrum.PrepareAnalysis(kRate);
    EXPECT_EQ(spectrum.GetMinorLines().size(), 27u);
    EXPECT_EQ(spectrum.GetLabelTexts(), (std::vector<std::string>{"100Hz", "1kHz", "10kHz"}));
    int shortLines = 0;
    for (const float line : spectrum.GetMinorLineShort())
        shortLines += line > 0.5f ? 1 : 0;
    EXPECT_EQ(shortLines, 6) << "80, 90, 800, 900, 8000 and 9000 Hz stop short of the labels";
}

TEST_F(AnalysisTest, ConfigurationsThatDivideByZeroOrReadPastAFrameAreRefused)
{
    const struct
    {
        const char* attributes;
        const char* message;
    } rows[] = {
        {"overlap-factor=\"4\" hop-size-ms=\"10\"", "W: hop-size and overlap-factor are exclusive."},
        {"overlap-factor=\"0\"", "W: Parameter overlap-factor must be at least 1"},
        {"overlap-factor=\"0.5\"", "W: Parameter overlap-factor must be at least 1"},
        {"hop-size-ms=\"0.001\"", "W: Parameter hop-size-ms is shorter than one sample."},
        {"window-size-samples=\"1\"", "It must hold at least 2 points."},
        {"window-size-samples=\"0\"", "It must hold at least 2 points."},
        {"window-size-samples=\"3000\"", "W: Parameter window-size-samples must be a power of two."},
        {"padding-ratio=\"0.5\"", "fewer than 2 display points"},
        {"frequency-axis=\"octave\"", "W: Parameter frequency-axis has unknown value: octave. Can only be log or lin"},
        {"display-mode=\"bars\"", "W: Parameter display-mode has unknown value: bars."},
        {"db-lines-interval=\"0\"", "db-lines-interval must be at least 1: 0"},
        {"alpha-mapping-order=\"0\"", "W: Exponential mapping can't have 0 order (not defined)"},
    };
    for (const auto& row : rows)
        EXPECT_THAT(ErrorOf(&Spectrum::Create, std::string("<spectrum param=\"Param20\" ") + row.attributes + "/>"),
                    ::testing::HasSubstr(row.message))
            << row.attributes;
    EXPECT_THAT(ErrorOf(&Spectrum::Create, "<spectrum/>"),
                ::testing::HasSubstr("W: Stream parameter ID is mandatory."));
}

/** An EQ spectrum's element with these declarations (title, parameter) and attributes. */
std::string EqXml(const std::string& attributes, const std::vector<std::pair<std::string, std::string>>& params)
{
    std::string xml = "<eq_spectrum " + attributes + ">";
    for (const auto& [title, param] : params)
        xml += "<multiple_params param=\"" + param + "\"" + (title.empty() ? "" : " title=\"" + title + "\"") + "/>";
    return xml + "</eq_spectrum>";
}

TEST_F(AnalysisTest, EqDeclarationsThatDoNotMatchTheirModeAreRefused)
{
    const std::string hpLp = "nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"";
    const struct
    {
        std::string attributes;
        std::vector<std::pair<std::string, std::string>> params;
        const char* message;
    } rows[] = {
        {hpLp,
         {{"Spectrum Stream 2", "Param20"}, {"High Pass Frequency", "Param21"}, {"Low Pass Frequency", "Param22"}},
         "W: Spectrum Stream 2 lies outside the 1 spectrum streams."},
        {hpLp,
         {{"Spectrum Stream 1", "Param20"}, {"High Pass Frequency", "Param21"}, {"High Pass Frequency", "Param22"}},
         "W: parameter High Pass Frequency is given twice."},
        {hpLp,
         {{"Spectrum Stream 1", "Param20"}, {"High Pass Frequency", "Param21"}, {"Spectrum Stream 1", "Param22"}},
         "W: parameter Spectrum Stream 1 is given twice."},
        {hpLp,
         {{"Spectrum Stream 1", "Param20"}, {"High Pass Frequency", "Param21"}, {"Band", "Param22"}},
         "W: unknown parameter for simple-hp-lp mode."},
        {hpLp,
         {{"Spectrum Stream 1", "Param20"}, {"High Pass Frequency", "Param21"}},
         "W: not enough spectrum stream + Hp Lp parameters provided."},
        {hpLp + " fill-between-filters=\"1\"",
         {{"Spectrum Stream 1", "Param20"}, {"High Pass Frequency", "Param21"}, {"Low Pass Frequency", "Param22"}},
         "W: fill-between-filters needs two filter numbers: 1"},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"force-filter\"",
         {{"Spectrum Stream 1", "Param20"},
          {"Low Pass Frequency", "Param21"},
          {"Low Pass Resonance", "Param22"},
          {"High Pass Frequency", "Param23"},
          {"Spectrum Stream 1", "Param24"}},
         "W: parameter Spectrum Stream 1 is given twice."},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"feedback\" nb-filter-feedbacks=\"2\"",
         {{"", "Param20"}, {"", "Data1"}, {"", "Data2"}},
         "W: not enough stream/feedback parameters provided. "
         "nb-spectrum-streams = 1 . nb-filter-feedbacks = 2"},
        {"nb-spectrum-streams=\"1\" filter-curve-type=\"feedback\" nb-filter-feedbacks=\"1\"",
         {{"", "Param20"}, {"", "Data1"}, {"", "Param21"}, {"", "Param22"}},
         "W: too many stream/feedback parameters provided: 4 for 3."},
        {"filter-curve-type=\"simple-hp-lp\"",
         {{"Spectrum Stream 1", "Param20"}},
         "Attribute (nb-spectrum-streams) required not defined"},
    };
    for (const auto& row : rows)
        EXPECT_THAT(ErrorOf(&EQSpectrum::Create, EqXml(row.attributes, row.params)), ::testing::HasSubstr(row.message))
            << row.message;
    EXPECT_EQ(Make(&EQSpectrum::Create, EqXml("nb-spectrum-streams=\"1\" filter-curve-type=\"Force-EQ\"",
                                              {{"Spectrum Stream 1", "Param20"}})),
              nullptr)
        << "an unknown type creates no widget";
}

/** Calls the EQ spectrum's named slot with the arguments (a text as a reference to it). */
template <class... Args>
void CallEqSlot(EQSpectrum& eq, const char* name, Args... args)
{
    ui::SignalInfo info;
    ASSERT_TRUE(eq.GetSlot(name, info)) << name;
    using Function =
        ui::SlotFunction<void(std::conditional_t<std::is_same_v<Args, std::string>, const std::string&, Args>...)>;
    boost::any_cast<Function>(info.mObject)(args...);
}

TEST_F(AnalysisTest, TheEqSpectrumsSlotsShowHideAndColourItsCurve)
{
    auto made = Make(&EQSpectrum::Create, EqXml("nb-spectrum-streams=\"1\" filter-curve-type=\"simple-hp-lp\"",
                                                {{"Spectrum Stream 1", "Param20"},
                                                 {"High Pass Frequency", "Param21"},
                                                 {"Low Pass Frequency", "Param22"}}));
    ASSERT_NE(made, nullptr);
    auto& eq = dynamic_cast<EQSpectrum&>(*made);
    const auto slot = [&eq](const char* name, auto... args) { CallEqSlot(eq, name, args...); };
    ASSERT_TRUE(eq.IsFilterShown(0));
    slot("DisplayFilter", 1, 0);
    EXPECT_FALSE(eq.IsFilterShown(0));
    slot("DisplayFilter", 2, 1);
    EXPECT_FALSE(eq.IsFilterShown(0)) << "a filter number out of range changes nothing";
    slot("DisplayFilter", 1, 1);
    EXPECT_TRUE(eq.IsFilterShown(0));
    slot("SetFilterMindB", -40);
    slot("SetFilterMaxdB", 12);
    EXPECT_EQ(eq.GetFilterDbRange(), (std::pair<float, float>{-40.0f, 12.0f}));
    slot("SetFilterColor", std::string("FF112233"), 1);
    EXPECT_EQ(eq.GetFilterColour(0).getARGB(), 0xFF112233u);
    slot("SetControlPointsColor", std::string("0xFF445566"));
    EXPECT_EQ(eq.GetControlPointsColour().getARGB(), 0xFF445566u);
    slot("SetFilterControlSelectedPointBorderColor", std::string("not a colour"));
    EXPECT_EQ(eq.GetSelectedPointBorderColour().getARGB(), 0x00FFFFFFu);
}

TEST_F(AnalysisTest, TheEqualiserAndFilterResponsesMeetTheirCorners)
{
    const std::vector<float> frequencies = {20.0f, 100.0f, 1000.0f, 5000.0f, 19000.0f};
    std::vector<float> out(frequencies.size());
    EQSpectrum::EqValues flat;
    EQSpectrum::EqResponse(flat, frequencies, out);
    for (const float db : out)
        EXPECT_NEAR(db, 0.0f, 1e-4f) << "every gain at 0 dB";
    EQSpectrum::EqValues shelf;
    shelf.lowFrequency = 1000.0f;
    shelf.lowGain = 12.0f;
    std::vector<float> at(3);
    EQSpectrum::EqResponse(shelf, {1.0f, 1000.0f, 100000.0f}, at);
    EXPECT_NEAR(at[0], 12.0f, 0.01f) << "far below the corner";
    EXPECT_NEAR(at[1], 6.0f, 0.01f) << "at the corner";
    EXPECT_NEAR(at[2], 0.0f, 0.01f) << "far above it";
    shelf.lowCurve = 1.0f;
    EQSpectrum::EqResponse(shelf, {1.0f, 1000.0f, 100000.0f}, at);
    EXPECT_NEAR(at[1], 6.0f - 10.8f, 0.01f) << "the corner's dip with the full curve";
    EQSpectrum::FilterValues filters;
    filters.lowPassOn = false;
    filters.highPass = 1000.0f;
    std::vector<float> one(1);
    EQSpectrum::FilterResponse(filters, {1000.0f}, one);
    EXPECT_NEAR(one[0], -6.02f, 0.01f) << "a high pass at resonance 0 is a Q of 0.5";
    filters.highPassOn = false;
    EQSpectrum::FilterResponse(filters, {1000.0f}, one);
    EXPECT_FLOAT_EQ(one[0], 0.0f) << "both filters off";
}

TEST_F(AnalysisTest, DraggingTheHighPassIsOneHostEditThatStopsAtTheLowPass)
{
    EQSpectrum& cuts = BuiltAs<EQSpectrum>("Cuts");
    for (const unsigned id : {kHighPass, kLowPass})
        mBuilder->Controller(id)->mMapping.SetRange(20.0f, 20000.0f);
    mBuilder->Controller(kHighPass)->mValue = 0.01f;
    mBuilder->Controller(kLowPass)->mValue = 0.2f;
    ASSERT_EQ(cuts.GetControlPointCount(), 2);
    std::vector<Quilvane::JuceQuilvaneLib::TooltipEntry> lines{{}};
    cuts.FillTooltipEntries(lines);
    EXPECT_TRUE(lines.empty()) << "no point chosen yet";
    const juce::Point<float> point = cuts.GetControlPointPosition(0);
    const juce::Point<float> low = cuts.GetControlPointPosition(1);
    EXPECT_NEAR(point.y, 80.0f, 1e-4f) << "0.8 of the height up";
    ASSERT_LT(point.x, low.x);
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> screen(point.x, 200.0f + 100.0f - point.y);
    mTime += 1000;
    Pointer(peer, screen, true);
    Pointer(peer, screen.translated(20.0f, 0.0f), true);
    Pointer(peer, screen.translated(390.0f - point.x, 0.0f), true);
    Pointer(peer, screen.translated(390.0f - point.x, 0.0f), false);
    const std::vector<std::string> kinds = Kinds(kHighPass);
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "begin");
    EXPECT_EQ(kinds.back(), "end");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);
    EXPECT_GE(Performed(kHighPass).size(), 2u);
    EXPECT_NEAR(mBuilder->Controller(kHighPass)->mValue, 0.2f, 1e-3f) << "dragged past the low pass, it stops there";
    EXPECT_TRUE(Kinds(kLowPass).empty()) << "the low pass is left alone";
    EXPECT_EQ(cuts.GetEditedBand(), 0);

    // The chosen point's frequency is the line of both description lists.
    FakeController& highPass = *mBuilder->Controller(kHighPass);
    char expected[30];
    std::snprintf(expected, sizeof(expected), "%.0f ",
                  static_cast<double>(highPass.GetMapping().GetValue(highPass.GetNormalizedValue())));
    cuts.FillTooltipEntries(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mParamId, static_cast<int>(kHighPass));
    EXPECT_EQ(lines[0].mText, expected);
    cuts.FillDescriptionEntries(lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].mParamId, static_cast<int>(kHighPass));
    EXPECT_EQ(lines[0].mTitle, highPass.GetName());
    EXPECT_EQ(lines[0].mText, highPass.GetValueText());
}

// Two feedback curves joined by a fill: a hidden curve goes at once and
// fades back in over the fade's frames (100 ms at a 10 ms pull period: 11
// frames, the colour rising with the square of the progress); the fill
// between two curves is drawn only while both are, is added and removed by
// its slot in either order of its curves, and fades in with a new colour;
// a curve whose values average 60 or more is drawn neither alone nor in a fill.
TEST_F(AnalysisTest, TheEqSpectrumsCurvesAndFillFadeInAndFollowTheirCurves)
{
    auto made = Make(&EQSpectrum::Create,
                     EqXml("nb-spectrum-streams=\"1\" filter-curve-type=\"feedback\" nb-filter-feedbacks=\"2\" "
                           "fill-between-filters=\"1,2\" fill-between-filters-fadein=\"100\" "
                           "filter-color-1=\"FFFF0000\" filter-color-2=\"FF0000FF\" "
                           "fill-between-filters-color=\"8000FF00\"",
                           {{"", "Param20"}, {"", "Data1"}, {"", "Data2"}, {"", "Param21"}}));
    ASSERT_NE(made, nullptr);
    auto& eq = dynamic_cast<EQSpectrum&>(*made);
    constexpr int kWidth = 64;
    eq.setSize(kWidth, 100);
    const auto feed = [&](std::size_t curve, float value) {
        const std::vector<float> values(kWidth, value);
        mBuilder->Controller(kFirstData + 1 + static_cast<unsigned>(curve))
            ->mData.assign(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
        eq.UpdateViewFromModel(static_cast<int>(1 + curve));
    };
    feed(0, -10.0f);
    feed(1, -20.0f);
    const auto slot = [&eq](const char* name, auto... args) { CallEqSlot(eq, name, args...); };
    ASSERT_TRUE(eq.IsCurveDrawn(0));
    ASSERT_TRUE(eq.IsCurveDrawn(1));
    ASSERT_TRUE(eq.IsFillDrawn(0));
    EXPECT_EQ(eq.GetFilterFade(0).current.getARGB(), 0xFFFF0000u) << "laid out: the curve's own colour";
    EXPECT_EQ(eq.GetFilterFade(0).steps, 10);

    slot("DisplayFilter", 1, 0);
    EXPECT_FALSE(eq.IsCurveDrawn(0)) << "hidden at once";
    EXPECT_FALSE(eq.IsFillDrawn(0)) << "a fill needs both its curves";
    EXPECT_EQ(eq.GetFilterFade(0).current.getAlpha(), 0);
    slot("DisplayFilter", 1, 1);
    ASSERT_TRUE(eq.GetFilterFade(0).Runs());
    std::vector<int> alphas;
    for (int frame = 0; frame < 12 && eq.GetFilterFade(0).Runs(); ++frame)
    {
        eq.AdvanceFades();
        alphas.push_back(eq.GetFilterFade(0).current.getAlpha());
    }
    ASSERT_EQ(alphas.size(), 11u) << "a fade of 10 steps takes 11 frames";
    EXPECT_EQ(alphas.front(), 0);
    EXPECT_NEAR(alphas[5], 64, 2) << "half way, a quarter of the colour";
    EXPECT_TRUE(std::is_sorted(alphas.begin(), alphas.end()));
    EXPECT_EQ(eq.GetFilterFade(0).current.getARGB(), 0xFFFF0000u);

    // The fill's slot: a pair listed in the other order changes nothing; removed, every fill goes.
    slot("FillBetweenFilters", std::string("2,1"), 1);
    EXPECT_EQ(eq.GetFillPairs().size(), 1u);
    EXPECT_FALSE(eq.GetFillFade().Runs());
    slot("FillBetweenFilters", std::string("1,2"), 0);
    EXPECT_TRUE(eq.GetFillPairs().empty());
    EXPECT_EQ(eq.GetFillFade().current.getAlpha(), 0);
    slot("FillBetweenFilters", std::string("2,1"), 1);
    ASSERT_EQ(eq.GetFillPairs().size(), 1u);
    EXPECT_TRUE(eq.IsFillDrawn(0));
    ASSERT_TRUE(eq.GetFillFade().Runs()) << "the fill fades in";
    slot("SetFillBetweenFiltersColor", std::string("FF00FFFF"));
    EXPECT_EQ(eq.GetFillColour().getARGB(), 0xFF00FFFFu);
    for (int frame = 0; frame < 12; ++frame)
        eq.AdvanceFades();
    EXPECT_FALSE(eq.GetFillFade().Runs());
    EXPECT_EQ(eq.GetFillFade().current.getARGB(), 0xFF00FFFFu);

    // A new colour of a curve fades in from the one drawn.
    slot("SetFilterColor", std::string("FF00FF00"), 2);
    EXPECT_TRUE(eq.GetFilterFade(1).Runs());
    EXPECT_EQ(eq.GetFilterFade(1).from.getARGB(), 0xFF0000FFu);

    // A curve averaging 60 or more is inactive: neither it nor its fill is drawn.
    feed(1, 60.0f);
    EXPECT_FALSE(eq.IsCurveDrawn(1));
    EXPECT_FALSE(eq.IsFillDrawn(0));
    feed(1, 59.0f);
    EXPECT_TRUE(eq.IsCurveDrawn(1));
    EXPECT_TRUE(eq.IsFillDrawn(0));
}

TEST_F(AnalysisTest, TheFeedbackTracersGridDrawsEveryLineWithItsEmphasis)
{
    // 16 divisions of 256 pixels between the borders: lines 2 pixels wide every 16.
    const auto tracer = Make(&FeedbackTracer::Create,
                             "<feedbacktracer param=\"Data0\" horizontal-grid=\"16\" grid-color=\"FFFF0000\"/>");
    tracer->setSize(258, 40);
    const juce::Image image = tracer->createComponentSnapshot(tracer->getLocalBounds(), true, 1.0f);
    std::vector<std::pair<int, int>> lines; // first column, alpha
    for (int x = 0; x < 258; ++x)
    {
        const int alpha = image.getPixelAt(x, 20).getAlpha();
        if (alpha > 0 && (lines.empty() || lines.back().first + 2 <= x))
            lines.emplace_back(x, alpha);
    }
    ASSERT_EQ(lines.size(), 17u);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].first, 1 + 16 * static_cast<int>(i)) << i;
        EXPECT_NEAR(lines[i].second, i % 4 == 0 ? 255 : 89, 1) << "line " << i << " of 16";
    }
    const struct
    {
        std::uint64_t columns, line;
        float emphasis;
    } rows[] = {{4, 1, 1.0f},  {11, 3, 1.0f},    {12, 3, 1.0f},  {12, 4, 0.35f}, {16, 8, 1.0f}, {16, 6, 0.35f},
                {32, 8, 1.0f}, {32, 12, 0.675f}, {32, 2, 0.35f}, {20, 16, 1.0f}, {20, 4, 0.35f}};
    for (const auto& row : rows)
        EXPECT_FLOAT_EQ(FeedbackTracer::GridEmphasis(row.line, row.columns), row.emphasis)
            << row.line << " of " << row.columns;
}

TEST_F(AnalysisTest, AConstantFeedbackGrowsItsLastPointUpToEightSamples)
{
    // Without "feedback-history-size" the history is as long as the data block (two floats' bytes).
    const auto sized = Make(&FeedbackTracer::Create, "<feedbacktracer param=\"Data1\"/>");
    EXPECT_EQ(dynamic_cast<FeedbackTracer&>(*sized).GetHistorySize(), 8u);
    const auto made = Make(&FeedbackTracer::Create, "<feedbacktracer param=\"Data1\" feedback-history-size=\"100\"/>");
    auto& tracer = dynamic_cast<FeedbackTracer&>(*made);
    tracer.setSize(200, 50);
    const float v = 0.5f;
    tracer.AppendValues(&v, 1);
    ASSERT_EQ(tracer.GetHistory().size(), 2u);
    EXPECT_FLOAT_EQ(tracer.GetHistory()[0].mRun, 0.0f);
    EXPECT_FLOAT_EQ(tracer.GetHistory()[1].mRun, 1.0f);
    for (int k = 0; k < 7; ++k)
        tracer.AppendValues(&v, 1);
    ASSERT_EQ(tracer.GetHistory().size(), 2u);
    EXPECT_FLOAT_EQ(tracer.GetHistory()[1].mRun, 8.0f);
    tracer.AppendValues(&v, 1);
    ASSERT_EQ(tracer.GetHistory().size(), 3u) << "a run of 8 takes no more";
    EXPECT_FLOAT_EQ(tracer.GetHistory()[2].mRun, 1.0f);
    EXPECT_EQ(tracer.GetSampleCount(), 9u);
    // A full history scrolls: the sum of the runs stays the history's size.
    std::vector<float> ramp(150);
    for (std::size_t n = 0; n < ramp.size(); ++n)
        ramp[n] = static_cast<float>(n % 40) / 40.0f;
    tracer.AppendValues(ramp.data(), ramp.size());
    EXPECT_EQ(tracer.GetSampleCount(), 100u);
    float runs = 0.0f;
    for (const FeedbackTracer::TracePoint& point : tracer.GetHistory())
        runs += point.mRun;
    EXPECT_FLOAT_EQ(runs, 100.0f);
    EXPECT_FLOAT_EQ(tracer.GetHistory().back().mValue, ramp.back());
    EXPECT_FLOAT_EQ(tracer.GetVertices().front().x, 0.0f) << "a full history starts at the left edge";
    EXPECT_NEAR(tracer.GetVertices().back().x, 200.0f, 1e-3f);
}

TEST_F(AnalysisTest, AHistoryOfMorePointsThanVerticesDrawsItsNewestPartUpToTheRightEdge)
{
    const float step = 200.0f / 3000.0f;
    const auto made = Make(&FeedbackTracer::Create, "<feedbacktracer param=\"Data1\" feedback-history-size=\"3000\"/>");
    auto& tracer = dynamic_cast<FeedbackTracer&>(*made);
    tracer.setSize(200, 50);
    for (const std::size_t samples : {500u, 1022u, 1023u, 1024u, 3000u, 4000u})
    {
        // Hiding the feedback clears the history.
        tracer.ShowFeedback(false);
        tracer.ShowFeedback(true);
        // Alternating values: every sample is a point of its own.
        std::vector<float> zigzag(samples);
        for (std::size_t n = 0; n < zigzag.size(); ++n)
            zigzag[n] = n % 2 == 0 ? 0.25f : 0.75f;
        tracer.AppendValues(zigzag.data(), zigzag.size());
        const std::vector<juce::Point<float>>& vertices = tracer.GetVertices();
        ASSERT_GE(tracer.GetHistory().size(), std::min<std::size_t>(samples, 3000u)) << samples;
        EXPECT_EQ(vertices.size(), std::min(tracer.GetHistory().size() + 1, FeedbackTracer::kMaxVertices)) << samples;
        const auto shown = static_cast<float>(std::min<std::size_t>(samples, 3000u));
        EXPECT_NEAR(vertices.back().x, std::floor((3000.0f - shown) * step) + shown * step, 1e-2f)
            << samples << ": the newest sample is drawn at its place";
        for (std::size_t k = 1; k < vertices.size(); ++k)
            ASSERT_GE(vertices[k].x, vertices[k - 1].x) << samples << " at " << k;
        if (samples >= 3000u)
        {
            EXPECT_GT(vertices.front().x, 100.0f) << samples << ": the oldest part is left out";
        }
    }
}

TEST_F(AnalysisTest, TheHistogramsRestrictionsLeaveTheirHarmonicsEditable)
{
    std::string xml = "<histogram param=\"Param50\">";
    for (int k = 51; k < 66; ++k)
        xml += "<multiple_params param=\"Param" + std::to_string(k) + "\"/>";
    xml += "</histogram>";
    const auto made = Make(mHistogram, xml);
    auto& histogram = dynamic_cast<Histogram&>(*made);
    const struct
    {
        int mode;
        std::vector<int> editable;
    } rows[] = {{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                {1, {0, 2, 4, 6, 8, 10, 12, 14}},
                {2, {1, 3, 5, 7, 9, 11, 13, 15}},
                {3, {0, 1, 3, 7, 15}},
                {4, {2, 5, 11}}};
    for (const auto& row : rows)
    {
        histogram.SetMode(row.mode);
        std::vector<int> editable;
        for (int i = 0; i < 16; ++i)
            if (!histogram.IsLocked(i))
                editable.push_back(i);
        EXPECT_EQ(editable, row.editable) << "restriction " << row.mode;
    }
    mBuilder->Controller(kFirstNumbered + 50)->Change(0.25f);
    EXPECT_EQ(histogram.TooltipOf(0), "Harmonic 1 Level: 0.250");
    histogram.ApplyRecipe({1.0f, 0.5f});
    EXPECT_FLOAT_EQ(mBuilder->Controller(kFirstNumbered + 51)->mValue, 0.5f) << "a recipe writes the parameters";
}

TEST_F(AnalysisTest, TheStreamTracerTakesWholeColumnsFromEveryStream)
{
    // A quarter of a second at 48 kHz over 120 columns: 100 values a column.
    const auto made = Make(&StreamFeedbackTracer::Create,
                           "<streamfeedbacktracer nb-seconds-shown=\"0.25\" nb-audio-streams=\"1\" nb-val-streams=\"1\""
                           " ValStream0-invert=\"1\"><multiple_params param=\"Param10\" title=\"AudioStream0\"/>"
                           "<multiple_params param=\"Param13\" title=\"ValStream0\"/></streamfeedbacktracer>");
    auto& tracer = dynamic_cast<StreamFeedbackTracer&>(*made);
    tracer.setSize(120, 40);
    tracer.UpdateAfterChildrenLoading();
    ASSERT_EQ(tracer.GetStreamRate(), kRate);
    ASSERT_EQ(tracer.GetHistory(0).size(), 12000u);
    std::vector<float> first(150, 0.5f);
    std::vector<float> second(400, 0.25f);
    ASSERT_EQ(mStream.mFifo.Write(first.data(), 150), 150u);
    ASSERT_EQ(mCutsStream.mFifo.Write(second.data(), 400), 400u);
    tracer.Fetch();
    // One column's worth from each: 100 values; the inverted 0.25 enters as 0.75.
    const std::vector<float>& audio = tracer.GetHistory(0);
    const std::vector<float>& values = tracer.GetHistory(1);
    EXPECT_FLOAT_EQ(audio[audio.size() - 100], 0.5f);
    EXPECT_FLOAT_EQ(audio[audio.size() - 101], 0.0f) << "the default before the new column";
    EXPECT_FLOAT_EQ(values[values.size() - 100], 0.75f);
    EXPECT_FLOAT_EQ(values[values.size() - 101], 0.0f);
    // The rest waits for whole columns: 50 more of the first stream make one.
    std::vector<float> more(50, 0.5f);
    ASSERT_EQ(mStream.mFifo.Write(more.data(), 50), 50u);
    tracer.Fetch();
    EXPECT_FLOAT_EQ(audio[audio.size() - 200], 0.5f);
    EXPECT_FLOAT_EQ(values[values.size() - 200], 0.75f);
    // The newest column is drawn at the right edge: the band up to 0.5 of the drawn height.
    const std::vector<juce::Point<float>>& points = tracer.GetPoints(0);
    ASSERT_EQ(points.size(), 240u);
    EXPECT_FLOAT_EQ(points[119].x, 119.0f);
    EXPECT_NEAR(points[119].y, 0.5f * tracer.GetDrawHeight(), 1e-3f);
    // Between history entries the interpolation meets them at whole positions.
    const std::vector<float> h = {0.0f, 1.0f, 0.0f, -1.0f, 0.0f};
    for (int n = 0; n < 5; ++n)
        EXPECT_NEAR(StreamFeedbackTracer::Interpolate(h, static_cast<float>(n)), h[static_cast<std::size_t>(n)], 1e-6f);
    EXPECT_GT(StreamFeedbackTracer::Interpolate(h, 1.5f), 0.0f);
    EXPECT_LT(StreamFeedbackTracer::Interpolate(h, 2.5f), 0.0f);
}

TEST_F(AnalysisTest, TracerAndBandConfigurationsThatDivideByZeroAreRefused)
{
    const std::string streams = "<multiple_params param=\"Param10\" title=\"AudioStream0\"/>";
    const struct
    {
        const char* what;
        std::function<std::string()> error;
        const char* message;
    } rows[] = {
        {"no grid columns",
         [&] { return ErrorOf(&FeedbackTracer::Create, "<feedbacktracer param=\"Data0\" horizontal-grid=\"0\"/>"); },
         "W: horizontal-grid must be at least 1."},
        {"no history", [&] { return ErrorOf(&FeedbackTracer::Create, "<feedbacktracer param=\"Param20\"/>"); },
         "W: feedback-history-size is 0 and the parameter holds no data block to take it from."},
        {"an unknown data type",
         [&] {
             return ErrorOf(&FeedbackTracer::Create, "<feedbacktracer param=\"Data2\" feedback-data-type=\"double\"/>");
         },
         "W: feedback-data-type unknown: double"},
        {"three bands and a bit",
         [&] { return ErrorOf(&CircularBandsViewer::Create, "<circular-bands-view nb-bands=\"3.9\"/>"); },
         "W: You must have at least 4 bands"},
        {"no bands", [&] { return ErrorOf(&CircularBandsViewer::Create, "<circular-bands-view/>"); },
         "W: You must have at least 4 bands"},
        {"no streams", [&] { return ErrorOf(&StreamFeedbackTracer::Create, "<streamfeedbacktracer/>"); },
         "W: You must specify at least one stream"},
        {"half the height as padding",
         [&] {
             return ErrorOf(&StreamFeedbackTracer::Create,
                            "<streamfeedbacktracer nb-audio-streams=\"1\" y-relative-padding=\"0.5\">" + streams +
                                "</streamfeedbacktracer>");
         },
         "StreamFeedbackTracer: y-relative-padding attribute's value must be 0 <= x < 0.5, but is 0.500000"},
        {"an unknown reduction",
         [&] {
             return ErrorOf(&StreamFeedbackTracer::Create,
                            "<streamfeedbacktracer nb-val-streams=\"1\" ValStream0-value-computing-type=\"mean\">"
                            "<multiple_params param=\"Param10\" title=\"ValStream0\"/></streamfeedbacktracer>");
         },
         "StreamFeedbackTracer: Attribute ValStream0-value-computing-type - value 'mean' not expected."},
        {"a grid time that is no number",
         [&] {
             return ErrorOf(&StreamFeedbackTracer::Create,
                            "<streamfeedbacktracer nb-audio-streams=\"1\" x-grid-lines=\"1,two\">" + streams +
                                "</streamfeedbacktracer>");
         },
         "Cannot convert two to float in attribute x-grid-lines"},
        {"a stream without its parameter",
         [&] {
             return ErrorOf(&StreamFeedbackTracer::Create,
                            "<streamfeedbacktracer nb-audio-streams=\"2\">" + streams + "</streamfeedbacktracer>");
         },
         "W: Missing required parameter"},
        {"a follower without its threshold",
         [&] {
             return ErrorOf(
                 &EnvFollowerVisualizer::Create,
                 "<env-follower-visualizer><multiple_params param=\"Param10\" title=\"audio-in\"/>"
                 "<multiple_params param=\"Param13\" title=\"env-follower-out\"/></env-follower-visualizer>");
         },
         "W: Missing required parameter"},
        {"more bars than parameters",
         [&] { return ErrorOf(mHistogram, "<histogram param=\"Param50\" bars-count=\"2\"/>"); },
         "Histogram: The number of bars is different from the number of parameters"},
    };
    for (const auto& row : rows)
        EXPECT_THAT(row.error(), ::testing::HasSubstr(row.message)) << row.what;
}

TEST_F(AnalysisTest, CountsAndDurationsOutsideTheirBoundsAreRefusedNamingTheElement)
{
    const std::string audio = "<multiple_params param=\"Param10\" title=\"AudioStream0\"/>";
    const auto tracer = [&](const std::string& attributes) {
        return ErrorOf(&StreamFeedbackTracer::Create, "<streamfeedbacktracer nb-audio-streams=\"1\" " + attributes +
                                                          ">" + audio + "</streamfeedbacktracer>");
    };
    // Each row its own parameter: a refused widget takes its parameter's controller with it.
    const auto feedback = [&](const char* param, const std::string& attributes) {
        return ErrorOf(&FeedbackTracer::Create,
                       "<feedbacktracer param=\"" + std::string(param) + "\" " + attributes + "/>");
    };
    const auto histogram = [&](const std::string& attributes) {
        return ErrorOf(mHistogram, "<histogram param=\"Param50\" " + attributes + "/>");
    };
    const struct
    {
        const char* what;
        std::function<std::string()> error;
        const char* message;
    } rows[] = {
        {"an hour and a second shown", [&] { return tracer("nb-seconds-shown=\"3601\""); },
         "W: nb-seconds-shown must be at most 3600."},
        {"a trillion seconds", [&] { return tracer("nb-seconds-shown=\"1000000000000\""); },
         "W: nb-seconds-shown must be at most 3600."},
        {"INT_MAX audio streams",
         [&] {
             return ErrorOf(&StreamFeedbackTracer::Create, "<streamfeedbacktracer nb-audio-streams=\"2147483647\">" +
                                                               audio + "</streamfeedbacktracer>");
         },
         "W: nb-audio-streams must be at most 32."},
        {"negative value streams", [&] { return tracer("nb-val-streams=\"-1\""); },
         "W: nb-val-streams must be at least 0."},
        {"a trillion bands",
         [&] { return ErrorOf(&CircularBandsViewer::Create, "<circular-bands-view nb-bands=\"1000000000000\"/>"); },
         "W: nb-bands must be at most 4096."},
        {"4097 bands",
         [&] { return ErrorOf(&CircularBandsViewer::Create, "<circular-bands-view nb-bands=\"4097\"/>"); },
         "W: nb-bands must be at most 4096."},
        {"INT_MAX grid columns", [&] { return feedback("Param21", "horizontal-grid=\"2147483647\""); },
         "W: horizontal-grid must be at most 4096."},
        {"INT_MAX grid rows", [&] { return feedback("Param22", "vertical-grid=\"2147483647\""); },
         "W: vertical-grid must be at most 4096."},
        {"a history of INT_MAX samples", [&] { return feedback("Param23", "feedback-history-size=\"2147483647\""); },
         "W: feedback-history-size must be at most 1048576."},
        {"minus five bars", [&] { return histogram("bars-count=\"-5\""); }, "W: bars-count must be at least 1."},
        {"4097 bars", [&] { return histogram("bars-count=\"4097\""); }, "W: bars-count must be at most 4096."},
        {"a shift that is no number", [&] { return histogram("bars-count=\"1\" shift=\"abc\""); }, "abc"},
    };
    for (const auto& row : rows)
        EXPECT_THAT(row.error(), ::testing::HasSubstr(row.message)) << row.what;
    // The histogram reads its count through the constants like the other widgets.
    mBuilder->GetShared().mNumericConstants["ONE"] = 1.0;
    EXPECT_EQ(histogram("bars-count=\"ONE\""), "");
}

TEST_F(AnalysisTest, AStreamTracersHistoriesStayBoundedAtAnyRate)
{
    const auto made =
        Make(&StreamFeedbackTracer::Create,
             "<streamfeedbacktracer nb-seconds-shown=\"3600\" nb-audio-streams=\"1\" nb-val-streams=\"1\">"
             "<multiple_params param=\"Param10\" title=\"AudioStream0\"/>"
             "<multiple_params param=\"Param13\" title=\"ValStream0\"/></streamfeedbacktracer>");
    auto& tracer = dynamic_cast<StreamFeedbackTracer&>(*made);
    tracer.setSize(120, 40);
    // An hour at 48 kHz keeps a least-and-greatest pair of each run of 42
    // values: 2 x floor(172,800,000 / 42) values, the whole hour.
    const struct
    {
        float rate;
        std::size_t size;
        std::size_t fold;
    } rows[] = {{1000.0f, 3600000u, 1u},
                {48000.0f, 8228570u, 42u},
                {3.0e38f, StreamFeedbackTracer::kMaxHistorySamples / 2, 1000000000000u}};
    for (const auto& row : rows)
    {
        EXPECT_NO_THROW(tracer.ResetBuffers(row.rate)) << row.rate;
        EXPECT_EQ(tracer.GetHistory(0).size(), row.size) << row.rate;
        EXPECT_EQ(tracer.GetHistory(1).size(), row.size) << row.rate;
        EXPECT_LE(tracer.GetHistory(0).size() + tracer.GetHistory(1).size(), StreamFeedbackTracer::kMaxHistorySamples);
        EXPECT_EQ(tracer.GetFold(), row.fold) << row.rate;
    }
}

TEST_F(AnalysisTest, ALongSpanAtAHighRateCrossesTheWholeWidthAndKeepsItsPeaks)
{
    // 400 s at 48 kHz over 120 columns: 160,000 values a column, more than the
    // histories hold one by one; each run of 5 is kept as its least and greatest.
    const auto made = Make(&StreamFeedbackTracer::Create,
                           "<streamfeedbacktracer nb-seconds-shown=\"400\" nb-audio-streams=\"1\" nb-val-streams=\"1\""
                           " ValStream0-value-computing-type=\"max\">"
                           "<multiple_params param=\"Param10\" title=\"AudioStream0\"/>"
                           "<multiple_params param=\"Param13\" title=\"ValStream0\"/></streamfeedbacktracer>");
    auto& tracer = dynamic_cast<StreamFeedbackTracer&>(*made);
    tracer.setSize(120, 40);
    tracer.UpdateAfterChildrenLoading();
    ASSERT_EQ(tracer.GetFold(), 5u);
    ASSERT_EQ(tracer.GetHistory(0).size(), 7680000u);
    const std::vector<juce::Point<float>>& audio = tracer.GetPoints(0);
    const std::vector<juce::Point<float>>& line = tracer.GetPoints(1);
    const auto feed = [&](std::size_t count, std::size_t spikeAt) {
        std::vector<float> a(count, 0.0f);
        std::vector<float> v(count, 0.25f);
        if (spikeAt < count)
        {
            a[spikeAt] = 0.9f;
            v[spikeAt + 7] = 0.75f;
        }
        for (std::size_t done = 0; done < count; done += 4000)
        {
            const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(4000, count - done));
            ASSERT_EQ(mStream.mFifo.Write(a.data() + done, n), n);
            ASSERT_EQ(mCutsStream.mFifo.Write(v.data() + done, n), n);
            tracer.Fetch();
        }
    };
    // One column's worth with a one-sample peak in each stream: the newest column shows both.
    feed(160000, 100);
    EXPECT_NEAR(audio[119].y, 0.9f * tracer.GetDrawHeight(), 1e-3f);
    EXPECT_NEAR(line[119].y, 0.75f * tracer.GetDrawHeight(), 1e-3f);
    EXPECT_NEAR(audio[118].y, 0.0f, 1e-3f) << "the column before holds only the defaults";
    // A value short of the next column draws nothing new; the value that completes it scrolls the peak left.
    feed(159999, ~std::size_t{0});
    EXPECT_NEAR(audio[119].y, 0.9f * tracer.GetDrawHeight(), 1e-3f);
    feed(1, ~std::size_t{0});
    EXPECT_NEAR(audio[118].y, 0.9f * tracer.GetDrawHeight(), 1e-3f);
    EXPECT_NEAR(audio[119].y, 0.0f, 1e-3f);
    EXPECT_NEAR(line[119].y, 0.25f * tracer.GetDrawHeight(), 1e-3f);
}

TEST_F(AnalysisTest, AStreamWhoseParameterHoldsNoDataIsRefused)
{
    // Param11 and Param12 are plain parameters of the fixture, not streams.
    const struct
    {
        const char* what;
        std::function<std::string()> error;
    } rows[] = {
        {"the tracer",
         [&] {
             return ErrorOf(&StreamFeedbackTracer::Create,
                            "<streamfeedbacktracer nb-audio-streams=\"1\">"
                            "<multiple_params param=\"Param11\" title=\"AudioStream0\"/></streamfeedbacktracer>");
         }},
        {"the envelope follower",
         [&] {
             return ErrorOf(&EnvFollowerVisualizer::Create,
                            "<env-follower-visualizer><multiple_params param=\"Param11\" title=\"audio-in\"/>"
                            "<multiple_params param=\"Param13\" title=\"env-follower-out\"/>"
                            "<multiple_params param=\"Param12\" title=\"threshold\"/></env-follower-visualizer>");
         }},
    };
    for (const auto& row : rows)
        EXPECT_THAT(row.error(), ::testing::HasSubstr("StreamFeedbackTracer : p" + std::to_string(kHighPass) +
                                                      " param must be a stream data."))
            << row.what;
}

TEST_F(AnalysisTest, TheHistogramsRecipesWriteTheClassicWaveformsAndItsAnimationGrowsToThem)
{
    std::string xml = "<histogram param=\"Param70\" bars-count=\"12\">";
    for (int k = 71; k < 82; ++k)
        xml += "<multiple_params param=\"Param" + std::to_string(k) + "\"/>";
    xml += "</histogram>";
    const auto made = Make(mHistogram, xml);
    auto& histogram = dynamic_cast<Histogram&>(*made);
    const auto call = [&](const std::string& name) {
        ui::SignalInfo slot;
        ASSERT_TRUE(histogram.GetSlot(name, slot)) << name;
        boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
    };
    const struct
    {
        const char* slot;
        std::function<float(int)> bar;
    } rows[] = {
        {"SineHarmonics", [](int i) { return i == 0 ? 1.0f : 0.0f; }},
        {"SawtoothHarmonics", [](int i) { return 1.0f / static_cast<float>(i + 1); }},
        {"TriangleHarmonics", [](int i) { return i % 2 == 0 ? 1.0f / static_cast<float>((i + 1) * (i + 1)) : 0.0f; }},
        {"SquareHarmonics", [](int i) { return i % 2 == 0 ? 1.0f / static_cast<float>(i + 1) : 0.0f; }},
        {"TrianglePhases", [](int i) { return i == 2 || i == 6 || i == 10 ? 0.5f : 0.0f; }},
        {"Reset", [](int) { return 0.0f; }},
    };
    for (const auto& row : rows)
    {
        call(row.slot);
        for (int i = 0; i < 12; ++i)
            EXPECT_FLOAT_EQ(mBuilder->Controller(kFirstNumbered + 70 + static_cast<unsigned>(i))->mValue, row.bar(i))
                << row.slot << " bar " << i;
    }
    call("SawtoothHarmonics");
    call("Animate");
    ASSERT_TRUE(histogram.IsAnimating());
    EXPECT_FLOAT_EQ(histogram.GetValues()[0], 0.0f) << "the bars start from the baseline";
    call("Animate");
    EXPECT_FLOAT_EQ(histogram.GetValues()[0], 0.0f) << "a second start changes nothing";
    for (int tick = 0; tick < 12 && histogram.IsAnimating(); ++tick)
        histogram.AnimationStep();
    EXPECT_FALSE(histogram.IsAnimating()) << "done by the tenth step";
    EXPECT_FLOAT_EQ(histogram.GetValues()[3], 0.25f);
}
} // namespace analysistest
