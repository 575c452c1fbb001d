// The spectrum and the EQ spectrum built from GUI XML over fake streams: the
// levels of a sine against numpy's transform of the same frame, two spectra
// sharing one stream, the hop, window and display-point tables and their
// refusals, the equaliser and filter responses, and a drag of a cut-off as
// one host edit.

#include "FrameWindowFixture.h"

#include "../Widgets/StreamFixture.h"

#include "widgets/analysis/EQSpectrum.h"
#include "widgets/analysis/Spectrum.h"

#include <atomic>
#include <cmath>
#include <fstream>
#include <thread>

namespace analysistest
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::EQSpectrum;
using Quilvane::JuceQuilvaneLib::Spectrum;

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
}
} // namespace analysistest
