// The installed instrument end to end: the processor library inside the built
// bundle, loaded by the plug-in's own loader and driven through the processor
// interface slice by slice, renders one long performance whose time segments
// each exercise one part of the sound (the oscillator types, the sample part
// with a generated SFZ instrument, the layer filter, an insert effect, the
// master delay and reverb, the arpeggiator). Parameters are found by name at
// run time and changed at segment starts; every check measures the audio of
// its own segment (pitch, level, spectrum, echo timing, note onsets). One more
// check plays the installed contents' initial sound through the command-line
// host.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include "DynamicLibrary.h"
#include "Processing/ProcessorLibrary.h"
#include "ProcessorInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Quilvane;
using Processor::IProcessor_V9;
using Processor::IProcessorFactory;

constexpr double kRate = 48000.0;

/** Position of `value` on an exponential mapping from `minimum` to `maximum`
    with curve `curve`, as the engine's exponential mappings define it. */
float ExponentialPosition(double minimum, double maximum, double curve, double value)
{
    const double fraction = (value - minimum) / (maximum - minimum);
    return static_cast<float>(std::log(fraction * (std::exp(curve) - 1.0) + 1.0) / curve);
}

/** 0 dB on the -70 to +12 dB volume mappings. */
const float kUnityGain = ExponentialPosition(-70.0, 12.0, -2.0, 0.0);
/** About -27 dB at the master, so that the engine's output scale leaves room. */
constexpr float kQuietMaster = 0.3f;
/** The oscillator range switch has seven steps from -3 octaves; its middle
    step plays at the key. */
constexpr float kRangeAtKey = 0.5f;
/** The synthesizer engine types ("ModuleType_Internal", five steps). */
constexpr float kVirtualAnalogEngine = 0.0f;
constexpr float kWavetableEngine = 0.25f;
/** The virtual-analog oscillator's waveforms (five steps): a sine and a saw. */
constexpr float kSineWave = 0.0f;
constexpr float kSawWave = 0.5f;
/** Insert effect types are 17 steps; 5 is the bit crusher. */
constexpr float kBitCrusherInsert = 5.0f / 16.0f;
/** The master delay's time: exponential 2 to 2000 ms, curve 3. */
const float kDelay250ms = ExponentialPosition(2.0, 2000.0, 3.0, 250.0);
/** The arpeggiator's free rate: exponential 0.4666 to 40 Hz, curve 2. */
const float kArpEightHz = ExponentialPosition(0.4666, 40.0, 2.0, 8.0);

double NoteFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

/** The processor library the bundle carries beside its module. */
std::string BundledProcessorLibrary()
{
    return std::string(ORVELLA_BUNDLE) + "/Contents/x86_64-linux/liborvellaProcessor.so";
}

struct Change
{
    double time;
    std::string name;
    float position;
};

struct Note
{
    double time;
    int key;
    double duration;
};

/** One rendered stereo performance, kept as the mono sum of both channels. */
struct Rendering
{
    std::vector<float> left;
    std::vector<float> right;

    std::size_t Frame(double seconds) const { return static_cast<std::size_t>(seconds * kRate); }

    /** The mono mix of [from, to) seconds. */
    std::vector<double> Mono(double from, double to) const
    {
        std::vector<double> mono;
        for (std::size_t i = Frame(from); i < std::min(Frame(to), left.size()); ++i)
            mono.push_back(0.5 * (static_cast<double>(left[i]) + right[i]));
        return mono;
    }

    double Rms(double from, double to) const
    {
        const std::vector<double> x = Mono(from, to);
        double sum = 0.0;
        for (const double v : x)
            sum += v * v;
        return x.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(x.size()));
    }

    double Peak(double from, double to) const
    {
        double peak = 0.0;
        for (const double v : Mono(from, to))
            peak = std::max(peak, std::fabs(v));
        return peak;
    }
};

/** Power of one frequency in a signal (Goertzel), normalised by its length. */
double PowerAt(const std::vector<double>& x, double frequency)
{
    const double w = 2.0 * M_PI * frequency / kRate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (const double v : x)
    {
        const double s0 = v + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return power / (static_cast<double>(x.size()) * static_cast<double>(x.size()));
}

/** The strongest frequency from 50 Hz to 1 kHz (every note here lies
    between), found on a 1 Hz grid and refined to 0.1 Hz around the best
    point. */
double DominantFrequency(const std::vector<double>& x)
{
    double best = 0.0;
    double bestPower = -1.0;
    for (double f = 50.0; f <= 1000.0; f += 1.0)
    {
        const double power = PowerAt(x, f);
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    const double coarse = best;
    for (double f = coarse - 1.0; f <= coarse + 1.0; f += 0.1)
    {
        const double power = PowerAt(x, f);
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

/** Times where the level rises through `threshold` after at least `gap`
    seconds below it, in [from, to). */
std::vector<double> Onsets(const Rendering& rendering, double from, double to, double threshold, double gap)
{
    std::vector<double> onsets;
    const std::vector<double> x = rendering.Mono(from, to);
    const auto quietFrames = static_cast<std::size_t>(gap * kRate);
    std::size_t quiet = quietFrames;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        if (std::fabs(x[i]) >= threshold)
        {
            if (quiet >= quietFrames)
                onsets.push_back(from + static_cast<double>(i) / kRate);
            quiet = 0;
        }
        else
        {
            ++quiet;
        }
    }
    return onsets;
}

/** The bundle's processor, created by the plug-in's loader and driven as the
    plug-in's handler drives it: parameter values and MIDI delivered with the
    slice in which they fall. */
class BundledProcessor
{
public:
    bool Open(std::string& error)
    {
        const auto factories = WrapperLib::LoadProcessorLibrary(mLibrary, BundledProcessorLibrary());
        mFactory.reset(factories.second);
        delete factories.first;
        if (!mFactory)
            return Fail(error, "the bundle's processor library did not load");
        mProcessor.reset(static_cast<IProcessor_V9*>(mFactory->CreateProcessor()));
        if (!mProcessor || !mProcessor->Initialize(nullptr))
            return Fail(error, "no processor");
        Processor::ParameterInfoRecord info{};
        for (std::uint32_t id = 0; id < mProcessor->GetParameterCount(); ++id)
            if (mProcessor->GetParameterInfo(id, &info))
                mIds.emplace(info.name, id);
        const float rate = static_cast<float>(kRate);
        mSlice = mProcessor->GetSliceSize(rate);
        if (mSlice == 0 || !mProcessor->SetupProcessing(&rate))
            return Fail(error, "the processor was not set up for 48 kHz");
        for (auto& channel : mOutputs)
            channel.assign(mSlice, 0.0f);
        for (auto& channel : mAuxiliary)
            channel.assign(mSlice, 0.0f);
        for (std::size_t i = 0; i < 2; ++i)
            mOutputPointers[i] = mOutputs[i].data();
        for (std::size_t i = 0; i < 4; ++i)
            mAuxiliaryPointers[i] = mAuxiliary[i].data();
        mData.outputs = mOutputPointers.data();
        mData.outputCount = 2;
        mData.auxiliaryBuffers = mAuxiliaryPointers.data();
        mData.auxiliaryCount = 4;
        mData.frameCount = mSlice;
        // An offline render with the transport playing, as a host's render.
        mData.header = Processor::HostTransportHeader{1, rate, 120.0f, 1};
        mData.offline = 1;
        mData.playing = 1;
        mData.sampleRate = rate;
        mData.tempo = 120.0f;
        return true;
    }

    ~BundledProcessor()
    {
        if (mProcessor)
            mProcessor->Terminate();
        mProcessor.reset();
        mFactory.reset();
    }

    /** The id of a parameter name; fails the test when there is none. */
    std::uint32_t Id(const std::string& name) const
    {
        const auto found = mIds.find(name);
        EXPECT_NE(found, mIds.end()) << "no parameter named " << name;
        return found == mIds.end() ? 0 : found->second;
    }

    bool HasAll(const std::vector<Change>& changes, std::string& missing) const
    {
        for (const Change& change : changes)
            if (mIds.count(change.name) == 0)
                missing += change.name + " ";
        return missing.empty();
    }

    /** A data parameter (a file path), then slices until the processor has
        loaded it (20 s at most). */
    bool SendPathAndWait(const std::string& name, const std::string& path)
    {
        auto size = static_cast<std::uint32_t>(path.size());
        if (!mProcessor->SetDataParameter(Id(name), path.data(), &size))
            return false;
        // The load starts in the next slice and runs on the processor's
        // workers.
        Slice({}, {});
        for (int wait = 0; wait < 20000 && mProcessor->IsBusy(); ++wait)
        {
            Slice({}, {});
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !mProcessor->IsBusy();
    }

    /** Renders `seconds` with the changes and notes at their times. */
    Rendering Render(double seconds, std::vector<Change> changes, std::vector<Note> notes)
    {
        struct Event
        {
            std::size_t frame;
            Processor::MidiRecord record;
        };
        std::vector<Event> midi;
        for (const Note& note : notes)
        {
            const auto key = static_cast<std::uint8_t>(note.key);
            midi.push_back({static_cast<std::size_t>(note.time * kRate), {{0x90, key, 100}, 0, 0, 3}});
            midi.push_back({static_cast<std::size_t>((note.time + note.duration) * kRate), {{0x80, key, 0}, 0, 0, 3}});
        }
        std::stable_sort(midi.begin(), midi.end(), [](const Event& a, const Event& b) { return a.frame < b.frame; });
        std::stable_sort(changes.begin(), changes.end(),
                         [](const Change& a, const Change& b) { return a.time < b.time; });

        Rendering rendering;
        const auto total = static_cast<std::size_t>(seconds * kRate);
        std::size_t nextMidi = 0;
        std::size_t nextChange = 0;
        std::vector<Processor::MidiRecord> due;
        for (std::size_t frame = 0; frame < total; frame += mSlice)
        {
            const std::size_t end = frame + mSlice;
            std::vector<std::pair<std::uint32_t, float>> values;
            while (nextChange < changes.size() && static_cast<std::size_t>(changes[nextChange].time * kRate) < end)
            {
                values.emplace_back(Id(changes[nextChange].name), changes[nextChange].position);
                ++nextChange;
            }
            due.clear();
            while (nextMidi < midi.size() && midi[nextMidi].frame < end)
                due.push_back(midi[nextMidi++].record);
            Slice(values, due);
            rendering.left.insert(rendering.left.end(), mOutputs[0].begin(), mOutputs[0].end());
            rendering.right.insert(rendering.right.end(), mOutputs[1].begin(), mOutputs[1].end());
        }
        return rendering;
    }

private:
    static bool Fail(std::string& error, const std::string& text)
    {
        error = text;
        return false;
    }

    void Slice(const std::vector<std::pair<std::uint32_t, float>>& values,
               const std::vector<Processor::MidiRecord>& midi)
    {
        mProcessor->ClearEvents();
        for (const auto& [id, position] : values)
            mProcessor->SetParameterValue(id, position);
        mProcessor->ParametersDelivered();
        for (const Processor::MidiRecord& record : midi)
            mProcessor->QueueMidiMessage(&record);
        mProcessor->Process(&mData);
        const Processor::ParameterChange* changes = nullptr;
        const Processor::DataPacket* packets = nullptr;
        std::int32_t count = 0;
        mProcessor->TakeParameterChanges(&changes, &count);
        mProcessor->TakeDataPackets(&packets, &count);
    }

    DynamicLibrary mLibrary; // closed after everything made from it
    std::unique_ptr<IProcessorFactory> mFactory;
    std::unique_ptr<IProcessor_V9> mProcessor;
    std::map<std::string, std::uint32_t> mIds;
    std::uint32_t mSlice = 0;
    std::array<std::vector<float>, 2> mOutputs;
    std::array<std::vector<float>, 4> mAuxiliary;
    std::array<float*, 2> mOutputPointers{};
    std::array<float*, 4> mAuxiliaryPointers{};
    Processor::QuilvaneProcessData mData{};
};

/** Where each case sits in the performance (seconds). */
namespace segment
{
constexpr double kSine = 0.0;
constexpr double kSaw = 0.6;
constexpr double kWavetable = 1.2;
constexpr double kFilterOpen = 1.8;
constexpr double kFilterClosed = 2.4;
constexpr double kInsert = 3.0;
constexpr double kSamplePart = 3.6;
constexpr double kDelay = 4.2;
constexpr double kReverb = 5.0;
constexpr double kArpeggiator = 6.2;
constexpr double kEnd = 7.5;
} // namespace segment

/** The settings in force from the start: 16 voices in tune, the master quiet,
    the master effects' slots at unity gain but dry, the arpeggiator off, both
    layers at unity gain with their filters open and their parts centred but
    silent; every part held at full sustain, in tune with the keys. */
std::vector<Change> BaseSettings()
{
    std::vector<Change> c = {
        {0, "Polyphony", 1.0f},       {0, "Master Tune", 0.5f},
        {0, "VST3_PitchBend", 0.5f},  {0, "MasterVolume", kQuietMaster},
        {0, "FX_Enable", 1.0f},       {0, "MasterFX_Delay_OutputGain", 0.5f},
        {0, "MasterFX_Reverb_OutputGain", 0.5f},
        {0, "MasterFX_Delay_Wet", 0.0f},
        {0, "MasterFX_Reverb_Wet", 0.0f},
        {0, "ArpSeq_On", 0.0f},
    };
    for (const std::string layer : {"LayerA", "LayerB"})
    {
        c.insert(c.end(), {{0, layer + "_Volume", kUnityGain},
                           {0, layer + "_Tuning", 0.5f},
                           {0, layer + "_Filter_Cutoff", 1.0f},
                           {0, layer + "_Filter_Volume", kUnityGain}});
        for (const std::string slot : {"1", "2"})
            c.insert(c.end(), {{0, layer + "_Part" + slot + "Volume", 0.0f}, {0, layer + "_Filter_Part" + slot + "Pan", 0.5f}});
    }
    for (const std::string part : {"MultiSample1", "Synth1"})
        c.insert(c.end(), {{0, part + "_Volume", kUnityGain},
                           {0, part + "_VCAEnv_ADSR_Sustain", 1.0f},
                           {0, part + "_LayerTuning", 0.5f}});
    const std::string engine = "Synth1_Engine_";
    c.insert(c.end(), {{0, engine + "Coarse", 0.5f},
                       {0, engine + "LayerTuning", 0.5f},
                       {0, engine + "CoarseInternal", 0.5f},
                       {0, engine + "Fine", 0.5f},
                       {0, engine + "KeyTrack", 1.0f},
                       {0, engine + "VA3Osc_Osc1Range", kRangeAtKey},
                       {0, engine + "WTOsc_MainVolume", 1.0f},
                       {0, engine + "WTOsc_Coarse", 0.5f},
                       {0, "MultiSample1_CoarseInternal", 0.5f},
                       {0, "MultiSample1_Engine_SFZVoicePlayer_AmpSustain", 1.0f},
                       {0, "MultiSample1_Engine_SFZVoicePlayer_LayerTuning", 0.5f}});
    return c;
}

/** The segments' own changes and notes (key 57 is 220 Hz). */
void AddSegments(std::vector<Change>& c, std::vector<Note>& notes)
{
    using namespace segment;
    const std::string engine = "Synth1_Engine_";
    // Virtual-analog sine, then saw, then the wavetable engine.
    c.insert(c.end(), {{kSine, "LayerB_Part1Volume", 1.0f},
                       {kSine, engine + "ModuleType_Internal", kVirtualAnalogEngine},
                       {kSine, engine + "VA3Osc_Osc1Wave", kSineWave},
                       {kSaw, engine + "VA3Osc_Osc1Wave", kSawWave},
                       {kWavetable, engine + "ModuleType_Internal", kWavetableEngine}});
    for (const double at : {kSine, kSaw, kWavetable})
        notes.push_back({at + 0.1, 57, 0.4});
    // The layer filter on the saw at 110 Hz: open, then closed down.
    c.insert(c.end(), {{kFilterOpen, engine + "ModuleType_Internal", kVirtualAnalogEngine},
                       {kFilterOpen, "LayerB_FilterOn1", 1.0f},
                       {kFilterClosed, "LayerB_Filter_Cutoff", 0.3f}});
    notes.push_back({kFilterOpen + 0.1, 45, 0.4});
    notes.push_back({kFilterClosed + 0.1, 45, 0.4});
    // A bit crusher insert on the sine.
    c.insert(c.end(), {{kInsert, "LayerB_FilterOn1", 0.0f},
                       {kInsert, "LayerB_Filter_Cutoff", 1.0f},
                       {kInsert, engine + "VA3Osc_Osc1Wave", kSineWave},
                       {kInsert, "LayerB_InsertFx1_ModuleType", kBitCrusherInsert},
                       {kInsert, "LayerB_InsertFx1_Dry_Wet", 1.0f}});
    notes.push_back({kInsert + 0.1, 57, 0.4});
    // The sample part alone: its 220 Hz sample played a fifth higher.
    c.insert(c.end(), {{kSamplePart, "LayerB_InsertFx1_ModuleType", 0.0f},
                       {kSamplePart, "LayerB_Part1Volume", 0.0f},
                       {kSamplePart, "LayerA_Part1Volume", 1.0f}});
    notes.push_back({kSamplePart + 0.1, 64, 0.4});
    // A short sine note into the master delay (250 ms, one echo), then into
    // the plate reverb.
    c.insert(c.end(), {{kDelay, "LayerA_Part1Volume", 0.0f},
                       {kDelay, "LayerB_Part1Volume", 1.0f},
                       {kDelay, "MasterFX_Delay_ModuleType", 0.0f},
                       {kDelay, "MasterFX_Delay_Delay_DelayTimeMs", kDelay250ms},
                       {kDelay, "MasterFX_Delay_Delay_Feedback", 0.0f},
                       {kDelay, "MasterFX_Delay_Wet", 0.5f},
                       {kReverb, "MasterFX_Delay_Wet", 0.0f},
                       {kReverb, "MasterFX_Reverb_ModuleType", 0.0f},
                       {kReverb, "MasterFX_Reverb_Reverb_Decay", 0.9f},
                       {kReverb, "MasterFX_Reverb_Reverb_Wet", 1.0f},
                       {kReverb, "MasterFX_Reverb_Wet", 0.5f}});
    notes.push_back({kDelay + 0.05, 57, 0.04});
    notes.push_back({kReverb + 0.05, 57, 0.04});
    // The arpeggiator at 8 Hz over a held C major triad.
    c.insert(c.end(), {{kArpeggiator, "MasterFX_Reverb_Wet", 0.0f},
                       {kArpeggiator, "ArpSeq_On", 1.0f},
                       {kArpeggiator, "ArpSeq_RateUnSynced", kArpEightHz}});
    for (const int key : {60, 64, 67})
        notes.push_back({kArpeggiator + 0.05, key, 1.0});
}

/** One float WAV of the rendering, for the real tools to read. */
void WriteWav(const std::string& path, const Rendering& r)
{
    std::ofstream out(path, std::ios::binary);
    const auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    const auto frames = static_cast<std::uint32_t>(r.left.size());
    out.write("RIFF", 4);
    put32(36 + frames * 8);
    out.write("WAVEfmt ", 8);
    put32(16);
    put16(3);
    put16(2);
    put32(static_cast<std::uint32_t>(kRate));
    put32(static_cast<std::uint32_t>(kRate) * 8);
    put16(8);
    put16(32);
    out.write("data", 4);
    put32(frames * 8);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        out.write(reinterpret_cast<const char*>(&r.left[i]), 4);
        out.write(reinterpret_cast<const char*>(&r.right[i]), 4);
    }
}

/** The performance, once rendered. */
const Rendering* gPerformance = nullptr;
/** Where the performance's files are. */
std::string gFolder;

const Rendering& Performance() { return *gPerformance; }

/** The steady middle of a segment's note (from 0.2 s to 0.45 s in). */
std::vector<double> Sustain(double segmentStart) { return gPerformance->Mono(segmentStart + 0.2, segmentStart + 0.45); }

/** Renders the performance once for the process: every check reads it. */
class OrvellaEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sProblem.clear();
        const std::string home = testsupport::FreshScratchFolder("end-to-end-home");
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
        if (!testsupport::HaveTool("sox"))
        {
            sProblem = "sox is not installed";
            return;
        }
        // Instruments play only from the user's program-data folder.
        sFolder = home + "/data/Quilvane/Samples";
        std::filesystem::create_directories(sFolder);
        // The sample part's instrument: one second of a 220 Hz sine, rooted
        // at key 57 over the whole keyboard.
        const std::string wav = sFolder + "/sine220.wav";
        if (testsupport::RunCommand("sox -q -n -r 48000 -c 1 -b 16 " + testsupport::ShellQuote(wav) +
                                    " synth 1 sine 220 gain -6") != 0)
        {
            sProblem = "sox did not make the sample";
            return;
        }
        testsupport::WriteFileBytes(sFolder + "/Sine.sfz",
                                    "<region> sample=sine220.wav pitch_keycenter=57 lokey=0 hikey=127 amp_veltrack=0\n");

        sProcessor = new BundledProcessor();
        if (!sProcessor->Open(sProblem))
            return;
        std::vector<Change> changes = BaseSettings();
        std::vector<Note> notes;
        AddSegments(changes, notes);
        std::string missing;
        if (!sProcessor->HasAll(changes, missing))
        {
            sProblem = "the engine has no parameters named " + missing;
            return;
        }
        if (!sProcessor->SendPathAndWait("MultiSample1_Mic1_FilePath", sFolder + "/Sine.sfz"))
        {
            sProblem = "the sample instrument did not load";
            return;
        }
        sRendering = new Rendering(sProcessor->Render(segment::kEnd, changes, notes));
        WriteWav(sFolder + "/performance.wav", *sRendering);
        gPerformance = sRendering;
        gFolder = sFolder;
    }

    static void TearDownTestSuite()
    {
        gPerformance = nullptr;
        delete sRendering;
        sRendering = nullptr;
        delete sProcessor;
        sProcessor = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sProblem.empty()) << sProblem;
        ASSERT_NE(sRendering, nullptr);
    }

    static std::string sProblem;
    static std::string sFolder;
    static BundledProcessor* sProcessor;
    static Rendering* sRendering;
};

std::string OrvellaEndToEnd::sProblem;
std::string OrvellaEndToEnd::sFolder;
BundledProcessor* OrvellaEndToEnd::sProcessor = nullptr;
Rendering* OrvellaEndToEnd::sRendering = nullptr;

double Decibels(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }
} // namespace

static void EachSegmentStartsFromSilenceAndItsNoteSounds()
{
    // Every note segment is audible while its note holds and silent in the
    // gap before it, so that each check below sees its own case only.
    const double starts[] = {segment::kSine,        segment::kSaw,    segment::kWavetable,
                             segment::kFilterOpen,  segment::kInsert, segment::kSamplePart};
    for (const double start : starts)
    {
        SCOPED_TRACE("segment at " + std::to_string(start) + " s");
        EXPECT_LT(Performance().Peak(start + 0.0, start + 0.09), 1e-4);
        EXPECT_GT(Decibels(Performance().Rms(start + 0.2, start + 0.45)), -50.0);
    }
}

static void TheVirtualAnalogOscillatorPlaysTheKeysPitchAsASineOrASaw()
{
    const double expected = NoteFrequency(57);
    const std::vector<double> sine = Sustain(segment::kSine);
    const std::vector<double> saw = Sustain(segment::kSaw);
    EXPECT_NEAR(DominantFrequency(sine), expected, expected * 0.01);
    EXPECT_NEAR(DominantFrequency(saw), expected, expected * 0.01);
    // A sine's peak is sqrt(2) times its RMS, and it has no second harmonic;
    // a saw's second harmonic is half its fundamental (-6 dB).
    const double sineCrest = Performance().Peak(segment::kSine + 0.2, segment::kSine + 0.45) /
                             Performance().Rms(segment::kSine + 0.2, segment::kSine + 0.45);
    EXPECT_NEAR(sineCrest, std::sqrt(2.0), 0.05);
    EXPECT_LT(Decibels(std::sqrt(PowerAt(sine, 2 * expected) / PowerAt(sine, expected))), -40.0);
    EXPECT_NEAR(Decibels(std::sqrt(PowerAt(saw, 2 * expected) / PowerAt(saw, expected))), -6.0, 2.0);
}

static void TheWavetableEngineFollowsTheKeyboard()
{
    // Its default table plays the key's pitch, audibly.
    const double expected = NoteFrequency(57);
    EXPECT_NEAR(DominantFrequency(Sustain(segment::kWavetable)), expected, expected * 0.01);
    EXPECT_GT(Decibels(Performance().Rms(segment::kWavetable + 0.2, segment::kWavetable + 0.45)), -50.0);
}

static void TheLayerFilterClosedDownTakesTheSawsHighHarmonics()
{
    // Harmonics 20 to 30 of the 110 Hz saw (2.2 to 3.3 kHz) against its
    // fundamental, open and with the cutoff near 140 Hz.
    const double f = NoteFrequency(45);
    const auto brightness = [&](double start) {
        const std::vector<double> x = Sustain(start);
        double high = 0.0;
        for (int n = 20; n <= 30; ++n)
            high += PowerAt(x, n * f);
        return Decibels(std::sqrt(high / PowerAt(x, f)));
    };
    const double open = brightness(segment::kFilterOpen);
    const double closed = brightness(segment::kFilterClosed);
    EXPECT_GT(open, -30.0);
    EXPECT_LT(closed, open - 30.0) << "open " << open << " dB, closed " << closed << " dB";
    EXPECT_NEAR(DominantFrequency(Sustain(segment::kFilterClosed)), f, f * 0.02);
}

static void ABitCrusherInsertSquaresTheSine()
{
    // Crushed to one bit the sine becomes a square: peak equals RMS and the
    // third harmonic stands a third of the fundamental (-9.5 dB).
    const double f = NoteFrequency(57);
    const double crest = Performance().Peak(segment::kInsert + 0.2, segment::kInsert + 0.45) /
                         Performance().Rms(segment::kInsert + 0.2, segment::kInsert + 0.45);
    EXPECT_LT(crest, 1.15);
    const std::vector<double> x = Sustain(segment::kInsert);
    EXPECT_NEAR(DominantFrequency(x), f, f * 0.01);
    EXPECT_GT(Decibels(std::sqrt(PowerAt(x, 3 * f) / PowerAt(x, f))), -15.0);
}

static void TheSamplePartTransposesItsSampleToTheKey()
{
    // The 220 Hz sample rooted at key 57, played at key 64: a fifth higher.
    const double expected = 220.0 * std::pow(2.0, 7.0 / 12.0);
    const std::vector<double> x = Sustain(segment::kSamplePart);
    EXPECT_GT(Decibels(Performance().Rms(segment::kSamplePart + 0.2, segment::kSamplePart + 0.45)), -50.0);
    EXPECT_NEAR(DominantFrequency(x), expected, expected * 0.01);
}

static void TheMasterDelayRepeatsANoteOnce250msLater()
{
    using segment::kDelay;
    const double noteLevel = Performance().Peak(kDelay + 0.05, kDelay + 0.1);
    ASSERT_GT(noteLevel, 1e-3);
    // After the note (which starts at +0.05 s and has faded by +0.2 s) one
    // echo only (feedback 0), 250 ms after the note.
    const std::vector<double> onsets =
        Onsets(Performance(), kDelay + 0.2, segment::kReverb, 0.1 * noteLevel, 0.05);
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_NEAR(onsets[0], kDelay + 0.05 + 0.25, 0.01);
    // The echo repeats the note's pitch, no louder than the note.
    const double echoLevel = Performance().Peak(onsets[0], onsets[0] + 0.05);
    EXPECT_GT(Decibels(echoLevel / noteLevel), -20.0);
    EXPECT_LT(Decibels(echoLevel / noteLevel), 1.0);
    EXPECT_NEAR(DominantFrequency(Performance().Mono(onsets[0], onsets[0] + 0.04)), NoteFrequency(57), 10.0);
}

static void TheMasterReverbLeavesATailAfterTheNote()
{
    using segment::kReverb;
    // Without reverb the output is silent once the note and its echo have
    // ended (the delay segment's end); the reverb keeps a decaying tail for
    // hundreds of milliseconds.
    const double note = Performance().Rms(kReverb + 0.05, kReverb + 0.09);
    const double dryGap = Performance().Rms(segment::kDelay + 0.4, segment::kDelay + 0.52);
    const double early = Performance().Rms(kReverb + 0.16, kReverb + 0.28);
    const double late = Performance().Rms(kReverb + 0.5, kReverb + 0.62);
    EXPECT_LT(Decibels(dryGap / note), -60.0);
    EXPECT_GT(Decibels(early / note), -30.0);
    EXPECT_GT(Decibels(late / note), -60.0);
    EXPECT_LT(late, early) << "the tail decays";
}

static void TheArpeggiatorStepsThroughTheHeldChordAtItsRate()
{
    using segment::kArpeggiator;
    const double level = Performance().Peak(kArpeggiator, kArpeggiator + 1.1);
    ASSERT_GT(level, 1e-3);
    const std::vector<double> onsets = Onsets(Performance(), kArpeggiator, kArpeggiator + 1.05, 0.2 * level, 0.03);
    ASSERT_GE(onsets.size(), 7u);
    ASSERT_LE(onsets.size(), 9u);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < onsets.size(); ++i)
        gaps.push_back(onsets[i] - onsets[i - 1]);
    std::sort(gaps.begin(), gaps.end());
    EXPECT_NEAR(gaps[gaps.size() / 2], 0.125, 0.01) << "8 notes per second";
    // The steps play different notes of the chord, not one note repeated:
    // their short windows' dominant frequencies lie in the chord's range
    // and differ by more than a semitone.
    std::vector<double> frequencies;
    for (std::size_t i = 0; i + 1 < onsets.size(); ++i)
    {
        const double frequency = DominantFrequency(Performance().Mono(onsets[i] + 0.002, onsets[i] + 0.05));
        EXPECT_GT(frequency, NoteFrequency(58)) << "step " << i;
        EXPECT_LT(frequency, NoteFrequency(69)) << "step " << i;
        frequencies.push_back(frequency);
    }
    const auto [lowest, highest] = std::minmax_element(frequencies.begin(), frequencies.end());
    EXPECT_GT(*highest / *lowest, std::pow(2.0, 1.0 / 12.0));
}

static void SoxReadsThePerformanceAsRendered()
{
    // The real tool agrees with the in-test measures on the file.
    const std::string wav = gFolder + "/performance.wav";
    FILE* pipe = ::popen(("sox " + testsupport::ShellQuote(wav) + " -n trim 0.2 0.25 stat 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        text += buffer;
    ::pclose(pipe);
    const std::size_t at = text.find("RMS     amplitude:");
    ASSERT_NE(at, std::string::npos) << text;
    const double soxRms = std::strtod(text.c_str() + at + 18, nullptr);
    // sox averages over both channels like the mono mix of a centred note.
    EXPECT_NEAR(soxRms, Performance().Rms(0.2, 0.45), 0.02 * soxRms + 1e-6);
}

// The checks share one rendering; test discovery runs each TEST in its own
// process, so they run as one test that names each check it makes.
TEST_F(OrvellaEndToEnd, EachCaseOfThePerformanceSoundsAsItShould)
{
    const std::pair<const char*, void (*)()> checks[] = {
        {"EachSegmentStartsFromSilenceAndItsNoteSounds", EachSegmentStartsFromSilenceAndItsNoteSounds},
        {"TheVirtualAnalogOscillatorPlaysTheKeysPitchAsASineOrASaw", TheVirtualAnalogOscillatorPlaysTheKeysPitchAsASineOrASaw},
        {"TheWavetableEngineFollowsTheKeyboard", TheWavetableEngineFollowsTheKeyboard},
        {"TheLayerFilterClosedDownTakesTheSawsHighHarmonics", TheLayerFilterClosedDownTakesTheSawsHighHarmonics},
        {"ABitCrusherInsertSquaresTheSine", ABitCrusherInsertSquaresTheSine},
        {"TheSamplePartTransposesItsSampleToTheKey", TheSamplePartTransposesItsSampleToTheKey},
        {"TheMasterDelayRepeatsANoteOnce250msLater", TheMasterDelayRepeatsANoteOnce250msLater},
        {"TheMasterReverbLeavesATailAfterTheNote", TheMasterReverbLeavesATailAfterTheNote},
        {"TheArpeggiatorStepsThroughTheHeldChordAtItsRate", TheArpeggiatorStepsThroughTheHeldChordAtItsRate},
        {"SoxReadsThePerformanceAsRendered", SoxReadsThePerformanceAsRendered},
    };
    for (const auto& [name, check] : checks)
    {
        SCOPED_TRACE(name);
        check();
    }
}

namespace
{
/** A stereo float WAV as the command-line host writes it, mixed to mono;
    empty when the file is not one. */
std::vector<double> ReadStereoFloatWav(const std::string& path)
{
    const std::string bytes = testsupport::ReadFileBytes(path);
    std::vector<double> mono;
    const std::size_t data = bytes.find("data");
    if (bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos || data + 8 > bytes.size())
        return mono;
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::memcpy(&format, bytes.data() + 20, 2);
    std::memcpy(&channels, bytes.data() + 22, 2);
    if (format != 3 || channels != 2)
        return mono;
    const std::size_t frames = (bytes.size() - data - 8) / 8;
    for (std::size_t i = 0; i < frames; ++i)
    {
        float frame[2];
        std::memcpy(frame, bytes.data() + data + 8 + i * 8, 8);
        mono.push_back(0.5 * (static_cast<double>(frame[0]) + frame[1]));
    }
    return mono;
}
} // namespace

TEST(OrvellaEndToEndHost, TheInstalledInitialSoundPlaysTheKeyThroughTheHost)
{
    // The bundle in the command-line host, with the installed contents'
    // defaults only: a held key sounds at that key's pitch.
    const std::string folder = testsupport::FreshScratchFolder("end-to-end-host");
    const std::string wav = folder + "/initial.wav";
    const std::string command = "HOME=" + testsupport::ShellQuote(folder) + " XDG_DATA_HOME=" +
                                testsupport::ShellQuote(folder + "/data") + " " +
                                testsupport::ShellQuote(ORVELLA_VST3HOST) + " render " +
                                testsupport::ShellQuote(ORVELLA_BUNDLE) +
                                " --rate 48000 --block 512 --seconds 0.8 --note 0.1:57:100:0.6 --out " +
                                testsupport::ShellQuote(wav) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<double> mono = ReadStereoFloatWav(wav);
    ASSERT_EQ(mono.size(), 38400u);
    const std::vector<double> before(mono.begin(), mono.begin() + 4800);
    const std::vector<double> held(mono.begin() + 14400, mono.begin() + 31200);
    double heldSum = 0.0;
    for (const double v : held)
        heldSum += v * v;
    double beforePeak = 0.0;
    for (const double v : before)
        beforePeak = std::max(beforePeak, std::fabs(v));
    EXPECT_LT(beforePeak, 1e-4) << "silent before the note";
    EXPECT_GT(Decibels(std::sqrt(heldSum / static_cast<double>(held.size()))), -50.0);
    EXPECT_NEAR(DominantFrequency(held), NoteFrequency(57), NoteFrequency(57) * 0.01);
}
