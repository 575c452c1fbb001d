// The synth part heard through the whole processor, driven as a host drives
// it: a held note through each of the four oscillator types comes out of the
// processor at its pitch and at the level of the part's gain staging, and a
// change of type while the note sounds fades the old engine out and the new
// one in, with no step in the output larger than the fade allows. With the
// editor open, the feedback shows the displayed voice: a harmonic voice's
// partials and display signals, a sample voice's playhead or grains, and
// its envelope.
//
// One processor serves the whole file (it is big to build): the fixture
// patch is applied once, and each check ends its notes with a panic reset.
// Parameters are addressed by their engine names, looked up at run time, so
// that ids moving cannot silently aim a setting at another parameter.

#include "ModuleHarness.h"
#include "SampleFilesSupport.h"
#include "VornakHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using namespace vornaktest;

using harness::kRate;
/** The engine variant's output stage: -15 dB. */
constexpr double kThroughDb15 = 0.17782794;
/** A full-scale sine's RMS. */
constexpr double kSineRms = 0.70710678;
/** From a part's voice to the processor's output at unity settings: the
    layer adds each voice at -6 dB (0.5011872) and the processor scales its
    output by 9.999999. */
constexpr double kChainGain = 0.5011872 * 9.999999;

/** A plain patch: layer B's first slot (Synth1) heard alone, centred, at unity
    gain from the part to the output; in tune; the amplitude envelope opens
    at once and holds; no filters and no layer effects. Each oscillator type
    plays a single full-scale sine at the key: the virtual-analog engine its
    first oscillator, the wavetable engine its main oscillator (the table is
    one sine cycle), the sample engine slot 1 (a 440 Hz sine with root A4),
    the harmonic engine its fundamental alone, centred. Type changes fade. */
const Setting kFixture[] = {
    {"MasterVolume", 0.0f},
    {"Synth_Master_Volume", 0.0f},
    {"LayerB_Volume", 0.0f},
    {"LayerB_Part1Volume", 1.0f},
    {"LayerB_Filter_Part1Pan", 0.5f},
    {"LayerB_FilterOn1", 0.0f},
    {"LayerB_FilterOn2", 0.0f},
    {"LayerB_FX_Enable", 0.0f},
    {"LayerB_Tuning", 0.0f},
    {"Synth1_Volume", 0.0f},
    {"Synth1_VeloModAmount", 0.0f},
    {"Synth1_VCAEnv_Attack", 0.0f, true},
    {"Synth1_VCAEnv_Decay", 0.0f, true},
    {"Synth1_VCAEnv_ADSR_Sustain", 1.0f, true},
    {"Synth1_VCAEnv_Release", 0.0f, true},
    {"Synth1_Engine_Coarse", 0.0f},
    {"Synth1_Engine_Fine", 0.0f},
    {"Synth1_Engine_KeyTrack", 1.0f, true},
    {"Synth1_Engine_Master Tune Factor", 1.0f},
    {"Synth1_Engine_FadeOnModuleChange", 1.0f},
    {"Synth1_Engine_VA3Osc_Osc1Wave", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc1Range", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc1Volume", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc2Volume", -70.0f},
    {"Synth1_Engine_VA3Osc_Osc3Volume", -70.0f},
    {"Synth1_Engine_WTOsc_MainVolume", 0.0f},
    {"Synth1_Engine_WTOsc_ModOscVolume", -70.0f},
    {"Synth1_Engine_SampleGranularOsc_MainVolume", 0.0f},
    {"Synth1_Engine_SampleGranularOsc_ModOscVolume", -70.0f},
    {"Synth1_Engine_SampleGranularOsc_Slot1_RootNote_Internal", 69.0f},
    {"Synth1_Engine_HarmonicOsc_HarmNb", 1.0f},
    {"Synth1_Engine_HarmonicOsc_Limit", 6.0f},
    {"Synth1_Engine_HarmonicOsc_Tilt", 0.0f},
    {"Synth1_Engine_HarmonicOsc_FormSection", 0.0f},
    {"Synth1_Engine_HarmonicOsc_Ratio", 1.0f},
    {"Synth1_Engine_HarmonicOsc_Volume", 0.0f},
    {"Synth1_Engine_HarmonicOsc_StereoOdd", 0.5f, true},
    {"Synth1_Engine_HarmonicOsc_StereoEven", 0.5f, true},
    {"Synth1_Engine_HarmonicOsc_EnableEffect", 0.0f, true},
};

class SynthThroughProcessor : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sHost = new VornakHost(kRate);
        sSourcesLoaded = LoadSources();
    }

    static void TearDownTestSuite()
    {
        delete sHost;
        sHost = nullptr;
    }

    void SetUp() override
    {
        sHost->Apply(kFixture);
        sHost->Slice();
    }

    void TearDown() override { EndNotes(); }

    using Hosted = VornakHost::Hosted;

    static std::uint32_t Id(const std::string& name) { return sHost->Id(name); }
    static void SetPlain(std::uint32_t id, float plain) { sHost->SetPlain(id, plain); }

    /** The user's engine type: 0 virtual-analog, 1 wavetable, 2 granular,
        3 harmonic, 4 sample. */
    static void SetType(float type) { SetPlain(Id("Synth1_Engine_ModuleType_Internal"), type); }

    /** Renders at least `frames` frames; appends the left output to `heard`. */
    static void Render(std::size_t frames, std::vector<float>& heard)
    {
        for (std::size_t done = 0; done < frames; done += sHost->Frames())
        {
            sHost->Slice();
            const std::vector<float>& left = sHost->Output(0);
            heard.insert(heard.end(), left.begin(), left.begin() + sHost->Frames());
        }
    }

    /** Releases every note and resets the voices, as the panic switch does. */
    static void EndNotes()
    {
        sHost->Set(kPanicId, 1.0f);
        sHost->Slice();
        sHost->Set(kPanicId, 0.0f);
        sHost->Slice();
    }

    /** What one report pass of the editor feedback showed of synth part 1
        and of two envelope rows. */
    struct Report
    {
        bool found = false;
        PlayheadRecord playheads{};
        SpectrumRecord spectrum{};
        /** Ids 924, 925 (Synth1_VCAEnv) and 998, 999 (MultiSample1_VCAEnv). */
        std::unordered_map<std::int32_t, float> rows;
    };
    /** Slices until the editor feedback's report pass (at most 40 slices)
        and copies it; `signals` collects each slice's auxiliary outputs 0-3,
        left and right output, frame by frame. */
    static Report NextReport(std::vector<std::array<float, 6>>* signals = nullptr)
    {
        Report report;
        for (int slice = 0; slice < 40 && !report.found; ++slice)
        {
            const SliceResult& result = sHost->Slice();
            if (signals != nullptr)
                for (std::uint32_t t = 0; t < sHost->Frames(); ++t)
                    signals->push_back({sHost->Auxiliary(0)[t], sHost->Auxiliary(1)[t], sHost->Auxiliary(2)[t],
                                        sHost->Auxiliary(3)[t], sHost->Output(0)[t], sHost->Output(1)[t]});
            const auto playheads = PacketsWithId(result, 20134);
            const auto spectrum = PacketsWithId(result, 20136);
            if (playheads.empty() || spectrum.empty())
                continue;
            report.found = true;
            std::memcpy(&report.playheads, playheads[0].data, sizeof(PlayheadRecord));
            std::memcpy(report.spectrum.data(), spectrum[0].data, sizeof(SpectrumRecord));
            for (const std::int32_t id : {924, 925, 998, 999})
                for (const ParameterChange& change : ChangesWithId(result, id))
                    report.rows[id] = change.value;
        }
        EXPECT_TRUE(report.found) << "no report pass within 40 slices";
        return report;
    }

    // The checks of the file, below.
    static void EachOscillatorTypePlaysTheNoteAtItsPitchAndLevel();
    static void ChangingTheTypeWhileANoteSoundsFadesOutAndInWithoutAStep();
    static void AHarmonicVoiceShowsItsPartialsAndSignals();
    static void ASampleVoiceShowsOneAdvancingPlayhead();
    static void TheEnvelopeRowsShowTheDisplayedVoice();

    static VornakHost* sHost;
    static bool sSourcesLoaded;

private:
    /** A one-cycle sine wavetable and a 440 Hz sine sample, made by sox and
        loaded through the data parameters. */
    static bool LoadSources()
    {
        if (!testsupport::HaveTool("sox"))
            return false;
        const std::string table = samplefiles::ScratchPath("one_sine_cycle.wav");
        const std::string sample = samplefiles::ScratchPath("sine_440.wav");
        // 2048 frames at 48 kHz hold one cycle of 23.4375 Hz.
        const std::string make = "sox -q -n -r 48000 -c 1 -e floating-point -b 32 ";
        if (testsupport::RunCommand(make + testsupport::ShellQuote(table) + " synth 2048s sine 23.4375") != 0 ||
            testsupport::RunCommand(make + testsupport::ShellQuote(sample) + " synth 1 sine 440") != 0)
            return false;
        if (!sHost->SetData(Id("Synth1_Engine_WavetableFilePath"), table).first ||
            !sHost->SetData(Id("Synth1_Engine_SampleFilePath1"), sample).first)
            return false;
        return sHost->SliceUntil([] { return !sHost->Interface().IsBusy(); });
    }
};

VornakHost* SynthThroughProcessor::sHost = nullptr;
bool SynthThroughProcessor::sSourcesLoaded = false;

using harness::MaxStep;

/** The frequency of the strongest FFT bin, refined by the parabola through
    it and its neighbours (log power). */
double PeakFrequency(const std::vector<float>& x, std::size_t from, std::size_t size)
{
    const harness::Spectrum spectrum = harness::PowerSpectrum(x, kRate, size, from);
    const std::size_t k = spectrum.PeakBin(20.0);
    if (k == 0 || k + 1 >= spectrum.power.size())
        return double(k) * spectrum.binHz;
    const double a = std::log(std::max(spectrum.power[k - 1], 1e-300));
    const double b = std::log(std::max(spectrum.power[k], 1e-300));
    const double c = std::log(std::max(spectrum.power[k + 1], 1e-300));
    const double shift = 0.5 * (a - c) / (a - 2.0 * b + c);
    return (double(k) + shift) * spectrum.binHz;
}

/** A note through each of the four types: its pitch (zero crossings and the
    FFT peak) at the level of the part's gain staging, with no DC. */
void SynthThroughProcessor::EachOscillatorTypePlaysTheNoteAtItsPitchAndLevel()
{
    struct Case
    {
        const char* label;
        float type;
        std::uint8_t note;
        double hertz;
        double rms;
    };
    const Case cases[] = {
        {"virtual-analog", 0, 69, 440.0, kSineRms * kThroughDb15 * kChainGain},
        {"wavetable", 1, 57, 220.0, kSineRms * kThroughDb15 * kChainGain},
        // The A4 sample an octave up.
        {"sample", 4, 81, 880.0, kSineRms * kThroughDb15 * kChainGain},
        // The fundamental alone: 10^(-9/20) times the odd gain.
        {"harmonic", 3, 64, 329.6276, 0.35481 * 0.968908 * kSineRms * kThroughDb15 * kChainGain},
    };
    for (const Case& c : cases)
    {
        SetType(c.type);
        sHost->Slice();
        sHost->Midi(0x90, c.note, 100);
        std::vector<float> heard;
        Render(6144, heard);
        // The first 2048 frames let the envelope, the DC blocker and the
        // parameter smoothing settle.
        const std::size_t from = 2048;
        EXPECT_NEAR(harness::ZeroCrossingFrequency(heard, kRate, from), c.hertz, c.hertz * 2e-3) << c.label;
        EXPECT_NEAR(PeakFrequency(heard, from, 4096), c.hertz, c.hertz * 5e-3) << c.label;
        EXPECT_NEAR(harness::Rms(heard, from), c.rms, c.rms * 0.1) << c.label;
        EXPECT_LT(std::fabs(harness::Mean(heard, from)), 0.03 * c.rms) << c.label << ": no DC";
        EXPECT_TRUE(harness::AllFinite(heard)) << c.label;
        EndNotes();
    }
}

/** The type changed while a note sounds: the old engine fades out over
    1200 frames, the new one fades in at the note's pitch, and no step in
    the output is larger than the fade allows. */
void SynthThroughProcessor::ChangingTheTypeWhileANoteSoundsFadesOutAndInWithoutAStep()
{
    // E5: neither engine has played it before, so only a frequency that
    // reaches the harmonic engine while the note sounds gives its pitch.
    const double hertz = 659.2551;
    SetType(0);
    sHost->Slice();
    sHost->Midi(0x90, 76, 100);
    std::vector<float> heard;
    Render(4800, heard);
    const std::size_t change = heard.size();
    const std::size_t steadyFrom = change - 2400;
    // Steady state: a sine of frequency f and amplitude A moves by at most
    // 2 pi f A / fs per frame.
    const double amplitude = harness::Peak(heard, steadyFrom);
    const double steady = MaxStep(heard, steadyFrom, change);
    ASSERT_GT(amplitude, 0.5 * kThroughDb15 * kChainGain);
    EXPECT_NEAR(steady, 2.0 * M_PI * hertz / kRate * amplitude, 0.1 * steady);

    SetType(3); // to the harmonic engine, playing the same note
    Render(4800, heard);
    // The fade adds at most A / 1200 per frame (25 ms at 48 kHz) to the
    // signal's own slope; a switch without it would jump.
    EXPECT_LE(MaxStep(heard, change, heard.size()), steady + amplitude / 1200.0 + 1e-6);
    // Fading out, then in: silence about 1200 frames after the change (the
    // change takes effect at the block it arrives in), the old level before.
    const std::size_t slice = sHost->Frames();
    EXPECT_GT(harness::Rms(heard, change, 240), 0.5 * kSineRms * amplitude) << "still sounding as the fade starts";
    double quietest = 1.0;
    std::size_t quietAt = 0;
    for (std::size_t at = change; at + 64 <= change + 1200 + 2 * slice + 64; at += 16)
    {
        const double peak = harness::Peak(heard, at, 64);
        if (peak < quietest)
        {
            quietest = peak;
            quietAt = at;
        }
    }
    EXPECT_LT(quietest, 0.1 * amplitude);
    EXPECT_GE(quietAt + 64, change + 1200 - 64) << "the old engine takes the full fade to leave";
    // The new engine has come in, at the note's pitch and the harmonic
    // engine's level.
    const std::size_t settled = change + 2400 + 2 * slice;
    const double harmonicRms = 0.35481 * 0.968908 * kSineRms * kThroughDb15 * kChainGain;
    EXPECT_NEAR(harness::Rms(heard, settled), harmonicRms, 0.1 * harmonicRms);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(heard, kRate, settled), hertz, hertz * 2e-3);

    if (harness::ToolToCheckWith("sox"))
    {
        // The same render as sox measures it: no peak beyond the old engine's.
        const std::string wav = harness::ScratchFolder() + "/synth_type_change.wav";
        ASSERT_TRUE(harness::WriteWav(wav, {heard}, kRate));
        const std::string stat = harness::CommandOutput("sox " + wav + " -n stat 2>&1");
        const std::size_t at = stat.find("Maximum amplitude:");
        ASSERT_NE(at, std::string::npos) << stat;
        EXPECT_NEAR(std::stod(stat.substr(at + 18)), amplitude, 0.02);
    }
}

/** The harmonic engine playing A4 alone: its display signals (the voice's
    own output) on auxiliary outputs 0 and 1, at the pitch and at the level
    the main output carries before the part's gain staging; synth part 2
    plays no harmonic voice, so outputs 2 and 3 stay silent. Then eight
    partials: the spectrum shows them at whole multiples of 440 Hz with
    their gains, and nothing above them. */
void SynthThroughProcessor::AHarmonicVoiceShowsItsPartialsAndSignals()
{
    SetType(3);
    sHost->Slice();
    sHost->Midi(0x90, 69, 100);
    std::vector<float> settle;
    Render(4096, settle);
    std::vector<std::array<float, 6>> signals;
    const Report single = NextReport(&signals);
    while (signals.size() < 4096)
        NextReport(&signals);
    std::vector<float> aux0;
    std::vector<float> heard;
    for (const auto& frame : signals)
    {
        aux0.push_back(frame[0]);
        heard.push_back(frame[4]);
        ASSERT_EQ(frame[1], frame[0]) << "a centred voice shows the same signal on both outputs";
        ASSERT_EQ(frame[2], 0.0f);
        ASSERT_EQ(frame[3], 0.0f);
    }
    EXPECT_NEAR(harness::ZeroCrossingFrequency(aux0, kRate, 0), 440.0, 440.0 * 2e-3);
    const double auxRms = harness::Rms(aux0, 0);
    EXPECT_NEAR(auxRms * kThroughDb15 * kChainGain, harness::Rms(heard, 0), 0.05 * harness::Rms(heard, 0));
    EXPECT_EQ(single.playheads.count, 0) << "a harmonic voice runs no playhead";
    EXPECT_NEAR(single.spectrum[0].frequency, 440.0f, 0.5f);
    // The fundamental's gain: the odd gain of the balance.
    EXPECT_NEAR(single.spectrum[0].amplitudeA, 0.968908f, 1e-4f);
    EXPECT_EQ(single.spectrum[1].amplitudeA, 0.0f) << "one partial";

    SetPlain(Id("Synth1_Engine_HarmonicOsc_HarmNb"), 8.0f);
    Render(4096, settle);
    const Report eight = NextReport();
    for (std::uint32_t i = 0; i < 8; ++i)
    {
        const SpectrumEntry& entry = eight.spectrum[i];
        EXPECT_NEAR(entry.frequency, 440.0f * float(i + 1), 0.5f) << i;
        // The odd/even balance leaves the even-numbered partials quiet,
        // but every partial below the count sounds.
        EXPECT_GT(entry.amplitudeA, i % 2 == 0 ? 0.1f : 0.0f) << i;
        EXPECT_EQ(entry.amplitudeB, entry.amplitudeA) << i << ": centred";
    }
    for (std::uint32_t i = 16; i < kSpectrumEntries; ++i)
        ASSERT_EQ(eight.spectrum[i].amplitudeA, 0.0f) << i;
    EXPECT_NEAR(eight.spectrum[20].frequency, 440.0f * 21.0f, 2.0f) << "silent partials keep their frequency";
}

/** The sample engine playing its 1 s sample at its root key: one playhead
    on slot 1 (number 0) that moves by one report period of frames, as a
    fraction of the sample, between two report passes. */
void SynthThroughProcessor::ASampleVoiceShowsOneAdvancingPlayhead()
{
    SetType(4);
    sHost->Slice();
    sHost->Midi(0x90, 69, 100);
    const Report first = NextReport();
    const Report second = NextReport();
    ASSERT_EQ(first.playheads.count, 1);
    ASSERT_EQ(second.playheads.count, 1);
    EXPECT_EQ(first.playheads.slots[0], 0.0f);
    EXPECT_GT(first.playheads.positions[0], 0.0f);
    // 32 blocks at the sample's own rate, of 48000 frames.
    const double period = 32.0 * sHost->Frames() / 48000.0;
    EXPECT_NEAR(second.playheads.positions[0] - first.playheads.positions[0], period, 1e-4);

    // Granular playing, 500 ms grains 200 times a second: the first 20 live
    // grains, each on slot 1 within the sample.
    using GrainOsc = Quilvane::dsp::SampleGranularOsc;
    const std::uint32_t oscFirst = 18809 + 90; // synth part 1's sample engine
    SetPlain(oscFirst + GrainOsc::Position(GrainOsc::kGrainSizeAbsolute), 500.0f);
    SetPlain(oscFirst + 8 + Quilvane::dsp::IGenerator::kRateUnSynced, 200.0f);
    EndNotes();
    SetType(2);
    sHost->Slice();
    sHost->Midi(0x90, 69, 100);
    NextReport();
    const Report grains = NextReport();
    auto& synth = sHost->Engine().GetSynth1().GetEngine();
    const GrainOsc& osc = synth.GetVoice(synth.GetStartedVoices().back()).SampleGranular().Engine();
    std::uint32_t live = 0;
    for (std::uint32_t voice = 0; voice < GrainOsc::kMaxVoices; ++voice)
        live += osc.LiveGrains(voice);
    EXPECT_GT(live, 20u);
    EXPECT_EQ(grains.playheads.count, static_cast<std::int32_t>(std::min<std::uint32_t>(live, 20)));
    for (std::int32_t g = 0; g < std::min(grains.playheads.count, 20); ++g)
    {
        EXPECT_EQ(grains.playheads.slots[g], 0.0f) << g;
        EXPECT_GE(grains.playheads.positions[g], 0.0f) << g;
        EXPECT_LE(grains.playheads.positions[g], 1.0f) << g;
    }
}

/** While a note is held the first envelope row shows the displayed voice's
    envelope (the reported values are its clone's); the multi-sample row
    stays 0 although its envelope is open, since no instrument plays the
    voice; after the release the idle envelope shows 0. */
void SynthThroughProcessor::TheEnvelopeRowsShowTheDisplayedVoice()
{
    SetType(0);
    sHost->Slice();
    sHost->Midi(0x90, 60, 100);
    sHost->Slice();
    sHost->Midi(0x90, 64, 100);
    sHost->Slice();
    Vornak& engine = sHost->Engine();
    const int voice = VoiceOf(engine, 64);
    ASSERT_GE(voice, 0);
    EXPECT_EQ(engine.GetModulations().GetLastStartedVoice(), std::uint32_t(voice));
    const Report held = NextReport();
    auto& envelope = engine.GetModulations().Child<Modulations::kSynth1Envelope>().Clone(std::uint32_t(voice));
    ASSERT_EQ(held.rows.size(), 4u);
    EXPECT_NE(held.rows.at(924), 0.0f);
    EXPECT_EQ(held.rows.at(924), envelope.GetParameter(34));
    EXPECT_EQ(held.rows.at(925), envelope.GetParameter(35));
    auto& sampleEnvelope =
        engine.GetModulations().Child<Modulations::kMultiSample1Envelope>().Clone(std::uint32_t(voice));
    EXPECT_GE(sampleEnvelope.GetParameter(33), 0.5f) << "its gate is open";
    EXPECT_EQ(held.rows.at(998), 0.0f);
    EXPECT_EQ(held.rows.at(999), 0.0f);

    sHost->Midi(0x80, 60, 0);
    sHost->Midi(0x80, 64, 0);
    std::vector<float> tail;
    Render(4800, tail);
    const Report released = NextReport();
    EXPECT_EQ(released.rows.at(924), 0.0f);
    EXPECT_EQ(released.rows.at(925), 0.0f);
}

TEST_F(SynthThroughProcessor, TheEditorFeedbackShowsTheDisplayedVoices)
{
    SKIP_WITHOUT(sSourcesLoaded || testsupport::HaveTool("sox"), "sox");
    ASSERT_TRUE(sSourcesLoaded) << "the sample and the wavetable sox made did not load";
    sHost->Set(kGuiVisibleId, 1.0f);
    sHost->LoadPreset();
    sHost->Slice();
    {
        SCOPED_TRACE("a harmonic voice");
        AHarmonicVoiceShowsItsPartialsAndSignals();
        EndNotes();
    }
    {
        SCOPED_TRACE("a sample voice");
        ASampleVoiceShowsOneAdvancingPlayhead();
        EndNotes();
    }
    {
        SCOPED_TRACE("the envelope rows");
        TheEnvelopeRowsShowTheDisplayedVoice();
    }
    sHost->Set(kGuiVisibleId, 0.0f);
}

// The processor is built once per test program run, and the suite runs each
// test case in a process of its own: one case holds both checks.
TEST_F(SynthThroughProcessor, EachTypePlaysItsNoteAndATypeChangeFadesWithoutAStep)
{
    SKIP_WITHOUT(sSourcesLoaded || testsupport::HaveTool("sox"), "sox");
    ASSERT_TRUE(sSourcesLoaded) << "the sample and the wavetable sox made did not load";
    {
        SCOPED_TRACE("each oscillator type");
        EachOscillatorTypePlaysTheNoteAtItsPitchAndLevel();
    }
    {
        SCOPED_TRACE("a type change while the note sounds");
        ChangingTheTypeWhileANoteSoundsFadesOutAndInWithoutAStep();
    }
}
} // namespace

namespace
{
// A NaN in a sample reaches the part's filter, the layer's insert effect and
// the master delay and reverb, all recursions. The block it reaches the
// output in is silenced, and the next one starts from a reset: nothing stays
// poisoned, with no panic, preset or restart needed.
TEST_F(SynthThroughProcessor, ANonFiniteSampleSilencesItsBlockAndPoisonsNothingAfterIt)
{
    if (!sSourcesLoaded)
        GTEST_SKIP() << "sox is needed to make the sample";
    for (const Setting& setting :
         {Setting{"FX_Enable", 1.0f, true}, Setting{"MasterFX_Delay_Wet", 0.3f, true},
          Setting{"MasterFX_Delay_Delay_Feedback", 0.4f, true}, Setting{"MasterFX_Reverb_Wet", 0.3f, true},
          Setting{"LayerB_FilterOn1", 1.0f, true}, Setting{"LayerB_Filter_Bypass", 0.0f, true},
          Setting{"LayerB_Filter_Volume", 0.669951f, true}, // 0 dB
          Setting{"LayerB_Filter_ModuleType", 0.0f, true}, Setting{"LayerB_Filter_Cutoff", 0.5f, true},
          Setting{"LayerB_Filter_Resonance", 0.3f, true}, Setting{"LayerB_FX_Enable", 1.0f, true},
          Setting{"LayerB_InsertFx1_ModuleType", 9.0f / 16.0f, true}, // a phaser
          Setting{"LayerB_InsertFx1_Dry_Wet", 0.5f, true}})
        sHost->Set(Id(setting.name), setting.value);
    SetType(4);
    sHost->Slice();
    const auto playNote = [](std::vector<float>& heard) {
        sHost->Midi(0x90, 69, 100);
        Render(4800, heard);
        sHost->Midi(0x80, 69, 0);
    };
    std::vector<float> clean;
    playNote(clean);
    const double cleanRms = harness::Rms(clean, 2048);
    ASSERT_GT(cleanRms, 1e-4);
    EndNotes();

    // A sample holding a NaN, handed to every voice's slot as a loaded
    // file's would be.
    std::vector<float> frames(4800);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = 0.5f * std::sin(static_cast<float>(i) * 0.0576f);
    frames[100] = std::numeric_limits<float>::quiet_NaN();
    const Quilvane::dsp::SmartSampleData poisoned(frames, Quilvane::SF_INSTRUMENT{}, 48000.0f);
    auto& synth = sHost->Engine().GetSynth1().GetEngine();
    const auto install = [&](const Quilvane::dsp::SmartSampleData* sample) {
        for (std::uint32_t voice = 0; voice < Vornak::kVoiceCount; ++voice)
            synth.GetVoice(voice).SampleGranular().Engine().SetSlotSample(sample, 0);
    };
    install(&poisoned);
    std::vector<float> heard;
    playNote(heard);
    Render(24000, heard);
    EXPECT_TRUE(harness::AllFinite(heard));

    // The slot's own sample again: the same note sounds as it did before.
    install(sHost->Engine().GetSampleManager().GetSample(0).get());
    Render(24000, heard);
    std::vector<float> after;
    playNote(after);
    EXPECT_TRUE(harness::AllFinite(after));
    EXPECT_NEAR(harness::Rms(after, 2048), cleanRms, 0.05 * cleanRms);
}
} // namespace
