// The synth part heard through the whole processor, driven as a host drives
// it: a held note through each of the four oscillator types comes out of the
// processor at its pitch and at the level of the part's gain staging, and a
// change of type while the note sounds fades the old engine out and the new
// one in, with no step in the output larger than the fade allows.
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
#include <cmath>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using namespace vornaktest;

constexpr float kRate = 48000.0f;
/** The engine variant's output stage: -15 dB. */
constexpr double kDb15 = 0.17782794;
/** A full-scale sine's RMS. */
constexpr double kSineRms = 0.70710678;
/** From a part's voice to the processor's output at unity settings: the
    layer adds each voice at -6 dB (0.5011872) and the processor scales its
    output by 9.999999. */
constexpr double kChainGain = 0.5011872 * 9.999999;

/** A parameter by its engine name and the value it gets: a plain value, or
    a normalised position where the parameter is a switch or a share. */
struct Setting
{
    const char* name;
    float value;
    bool position = false;
};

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
        sIds = new std::unordered_map<std::string, std::uint32_t>();
        Hosted& processor = sHost->Interface();
        for (std::uint32_t id = 0; id < processor.GetParameterCount(); ++id)
        {
            ParameterInfoRecord info{};
            if (!processor.GetParameterInfo(id, &info))
                continue;
            // A name given twice addresses nothing: it is marked ambiguous.
            const auto inserted = sIds->emplace(info.name, id);
            if (!inserted.second)
                inserted.first->second = kAmbiguous;
        }
        sSourcesLoaded = LoadSources();
    }

    static void TearDownTestSuite()
    {
        delete sHost;
        sHost = nullptr;
        delete sIds;
        sIds = nullptr;
    }

    void SetUp() override
    {
        for (const Setting& setting : kFixture)
        {
            const std::uint32_t id = Id(setting.name);
            if (id != kAmbiguous)
                setting.position ? sHost->Set(id, setting.value) : SetPlain(id, setting.value);
        }
        sHost->Slice();
    }

    void TearDown() override { EndNotes(); }

    using Hosted = VornakHost::Hosted;

    static constexpr std::uint32_t kAmbiguous = 0xFFFFFFFFu;

    /** The id of the one parameter named `name`; fails the test (and answers
        kAmbiguous, which no parameter has) when there is none or several. */
    static std::uint32_t Id(const std::string& name)
    {
        const auto found = sIds->find(name);
        if (found == sIds->end() || found->second == kAmbiguous)
        {
            ADD_FAILURE() << "no single parameter named \"" << name << "\"";
            return kAmbiguous;
        }
        return found->second;
    }

    /** Sends a parameter its plain value, as the normalised position the
        parameter's own mapping gives it. */
    static void SetPlain(std::uint32_t id, float plain)
    {
        Vornak& engine = sHost->Engine();
        engine.SetParameterValue(id, plain);
        sHost->Set(id, engine.GetParameter(id));
    }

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

    // The two checks of the file, below.
    static void EachOscillatorTypePlaysTheNoteAtItsPitchAndLevel();
    static void ChangingTheTypeWhileANoteSoundsFadesOutAndInWithoutAStep();

    static VornakHost* sHost;
    static std::unordered_map<std::string, std::uint32_t>* sIds;
    static bool sSourcesLoaded;

private:
    /** A one-cycle sine wavetable and a 440 Hz sine sample, made by sox and
        loaded through the data parameters. */
    static bool LoadSources()
    {
        if (!harness::HaveTool("sox"))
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
std::unordered_map<std::string, std::uint32_t>* SynthThroughProcessor::sIds = nullptr;
bool SynthThroughProcessor::sSourcesLoaded = false;

double MaxStep(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i)
        step = std::max(step, std::fabs(double(x[i]) - double(x[i - 1])));
    return step;
}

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
        {"virtual-analog", 0, 69, 440.0, kSineRms * kDb15 * kChainGain},
        {"wavetable", 1, 57, 220.0, kSineRms * kDb15 * kChainGain},
        // The A4 sample an octave up.
        {"sample", 4, 81, 880.0, kSineRms * kDb15 * kChainGain},
        // The fundamental alone: 10^(-9/20) times the odd gain.
        {"harmonic", 3, 64, 329.6276, 0.35481 * 0.968908 * kSineRms * kDb15 * kChainGain},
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
    ASSERT_GT(amplitude, 0.5 * kDb15 * kChainGain);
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
    const double harmonicRms = 0.35481 * 0.968908 * kSineRms * kDb15 * kChainGain;
    EXPECT_NEAR(harness::Rms(heard, settled), harmonicRms, 0.1 * harmonicRms);
    EXPECT_NEAR(harness::ZeroCrossingFrequency(heard, kRate, settled), hertz, hertz * 2e-3);

    if (harness::HaveTool("sox"))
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

// The processor is built once per test program run, and the suite runs each
// test case in a process of its own: one case holds both checks.
TEST_F(SynthThroughProcessor, EachTypePlaysItsNoteAndATypeChangeFadesWithoutAStep)
{
    if (!sSourcesLoaded)
        GTEST_SKIP() << "sox is needed to make the wavetable and the sample";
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
