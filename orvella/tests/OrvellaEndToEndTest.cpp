// The installed instrument end to end. One long performance goes through the
// command-line VST3 host as a host plays it: the host lists the bundle's
// parameters, the test finds each engine parameter's host id through the
// contents the bundle carries, and one render plays the notes and parameter
// changes whose time segments each exercise one part of the sound (the
// oscillator types, the layer filter, an insert effect, the master delay and
// reverb, the arpeggiator, the host's bypass switch). The sample part plays a
// generated SFZ instrument
// in a second host performance whose file path comes with a state the host
// restores first, as a host reopens a project: the test writes it in the
// plug-in's own state format with the plug-in's own record writer, and the
// host saves the state again after the render, which still names the same
// file. The granular and sample engines of a synth part play a sample slot
// the same way, in a third host performance with the contents' defaults for
// every value the host does not see. An instrument in a sample folder the user
// added, outside the user's data folder, plays the same way. An offline
// render started right after such a restore, without a pre-roll, plays its
// first note with the instrument at the note's sample, through the VST3 host
// and through the VST2 host on the bundle's VST2 entry, and one restore
// parses the instrument and opens each of its samples once (as the kernel
// reports the openings). Every check
// measures the audio of its
// own segment (pitch, partials, level, grain modulation, spectrum, echo
// timing, note onsets). One more check plays the installed contents' initial
// sound through the host.

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../tools/vst3host/tests/HostOutput.h"
#include "RenderPitch.h"

#include "VST3/StateStream.h"
#include "Preset/PresetData.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using testsupport::ShellQuote;

constexpr double kRate = 48000.0;

/** Position of `value` on an exponential mapping from `minimum` to `maximum`
    with curve `curve`, as the engine's exponential mappings define it. */
float ExponentialPosition(double minimum, double maximum, double curve, double value)
{
    const double fraction = (value - minimum) / (maximum - minimum);
    return static_cast<float>(std::log(fraction * (std::exp(curve) - 1.0) + 1.0) / curve);
}

// Values are normalised positions. A host parameter without an item list
// hands its value to the engine as the engine's position; one with items
// picks item floor(value x items), which the engine receives as that item's
// step.

/** 0 dB on the -70 to +12 dB volume mappings. */
const float kUnityGain = ExponentialPosition(-70.0, 12.0, -2.0, 0.0);
/** About -27 dB at the master, so that the engine's output scale leaves room. */
constexpr float kQuietMaster = 0.3f;
/** The oscillator range switch has seven steps from -3 octaves; its middle
    step plays at the key. */
constexpr float kRangeAtKey = 0.5f;
/** A synth part's engine type, item or step i of five: virtual analog,
    wavetable, granular, harmonic, and the sample engine without grains. The
    host's "SynthN_Engine_ModuleType" lists them as items; the engine's own
    "SynthN_Engine_ModuleType_Internal" has them as steps. */
constexpr float EngineType(int index)
{
    return static_cast<float>(index) / 4.0f;
}
constexpr float kVirtualAnalogEngine = EngineType(0);
constexpr float kWavetableEngine = EngineType(1);
constexpr float kGranularEngine = EngineType(2);
constexpr float kHarmonicEngine = EngineType(3);
constexpr float kSampleEngine = EngineType(4);
/** The virtual-analog oscillator's waveforms (five steps): a sine and a saw. */
constexpr float kSineWave = 0.0f;
constexpr float kSawWave = 0.5f;
/** Insert effect types are 17 steps; 5 is the bit crusher. */
constexpr float kBitCrusherInsert = 5.0f / 16.0f;
/** The bit crusher's depth runs reversed: position 1 is its coarsest. */
constexpr float kCoarsestBitDepth = 1.0f;
/** The master delay's time: exponential 2 to 2000 ms, curve 3. */
const float kDelay250ms = ExponentialPosition(2.0, 2000.0, 3.0, 250.0);
/** The arpeggiator's free rate: exponential 0.4666 to 40 Hz, curve 2. */
const float kArpEightHz = ExponentialPosition(0.4666, 40.0, 2.0, 8.0);
/** The harmonic engine's partial count: exponential 1 to 512, curve 8. */
const float kEightPartials = ExponentialPosition(1.0, 512.0, 8.0, 8.0);
/** Its partial spacing ratio, linear -1 to 5: 1 puts partial n at n times
    the key's frequency. */
constexpr float kWholeMultiples = 2.0f / 6.0f;
/** Its tilt and its odd/even balance, linear -1 to 1: none. */
constexpr float kNoTilt = 0.5f;
constexpr float kOddAndEven = 0.5f;
/** 0 dB on the engines' -70 to 0 dB volume mappings. */
constexpr float kFullVolume = 1.0f;
/** Grains per second: exponential 0.05 to 250 Hz, curve 6. */
constexpr double kGrainRate = 20.0;
const float kGrainRatePosition = ExponentialPosition(0.05, 250.0, 6.0, kGrainRate);
/** The grain length: exponential 1 to 1000 ms, curve 4.4145. */
const float kShortGrain = ExponentialPosition(1.0, 1000.0, 4.4145, 20.0);
/** The key a sample slot's sample is rooted at until the user moves it. */
constexpr int kDefaultRootKey = 60;

double NoteFrequency(int key)
{
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

double Decibels(double ratio)
{
    return 20.0 * std::log10(std::max(ratio, 1e-12));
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

/** One rendered stereo performance. */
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

    /** The steady middle of a segment's note (from 0.2 s to 0.45 s in). */
    std::vector<double> Sustain(double segmentStart) const { return Mono(segmentStart + 0.2, segmentStart + 0.45); }
};

/** The host's WAV file as a rendering. */
Rendering ReadRendering(const std::string& wav)
{
    const testsupport::HostWav file = testsupport::ReadHostWav(wav);
    Rendering rendering;
    rendering.left = file.left;
    rendering.right = file.right;
    return rendering;
}

/** The level in dB of each of the host's WAV files between two times. */
std::vector<double> LevelsOf(const std::vector<std::string>& wavs, double from, double to)
{
    std::vector<double> levels;
    for (const std::string& wav : wavs)
        levels.push_back(Decibels(ReadRendering(wav).Rms(from, to)));
    return levels;
}

using testsupport::PowerAt;

/** Level of frequency `f` against frequency `reference`, in dB. */
double RelativeLevel(const std::vector<double>& x, double f, double reference)
{
    const std::vector<double> powers = testsupport::PowersAt(x, {f, reference});
    return Decibels(std::sqrt(powers[0] / powers[1]));
}

using testsupport::DominantFrequency;

/** The power-weighted mean frequency of a signal from `from` to `to` Hz
    (1 Hz grid). */
double SpectralCentroid(const std::vector<double>& x, double from, double to)
{
    std::vector<double> grid;
    for (double f = from; f <= to; f += 1.0)
        grid.push_back(f);
    const std::vector<double> powers = testsupport::PowersAt(x, grid);
    double weighted = 0.0;
    double total = 0.0;
    for (std::size_t i = 0; i < grid.size(); ++i)
    {
        weighted += grid[i] * powers[i];
        total += powers[i];
    }
    return total > 0.0 ? weighted / total : 0.0;
}

/** How deeply the level of a signal swings at `rate` Hz: the amplitude of
    that frequency in its 2 ms RMS envelope, against the envelope's mean. */
double LevelModulation(const std::vector<double>& x, double rate)
{
    constexpr std::size_t kFrame = 96;
    std::vector<double> envelope;
    for (std::size_t at = 0; at + kFrame <= x.size(); at += kFrame)
    {
        double sum = 0.0;
        for (std::size_t i = at; i < at + kFrame; ++i)
            sum += x[i] * x[i];
        envelope.push_back(std::sqrt(sum / kFrame));
    }
    double mean = 0.0;
    for (const double v : envelope)
        mean += v;
    mean /= static_cast<double>(std::max<std::size_t>(envelope.size(), 1));
    for (double& v : envelope)
        v -= mean;
    const double amplitude = 2.0 * std::sqrt(PowerAt(envelope, rate, kRate / kFrame));
    return mean > 0.0 ? amplitude / mean : 0.0;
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

/** A user folder for the whole program (the host inherits it): the plug-in
    reads and writes its preferences there, and plays instruments only from
    its program-data folder and the sample folders the user added, where the
    sample instruments are made (a second of a 220 Hz sine, and an SFZ
    instrument over the whole keyboard that plays it). Empty text when all is
    ready. */
struct UserFolder
{
    std::string mHome;
    std::string mSamples;
    /** A sample folder the user added, outside the user's data folder. */
    std::string mAddedSamples;
    std::string mProblem;

    static const UserFolder& Get()
    {
        static const UserFolder folder;
        return folder;
    }

private:
    UserFolder()
    {
        mHome = testsupport::FreshScratchFolder("end-to-end-home");
        ::setenv("HOME", mHome.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (mHome + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (mHome + "/config").c_str(), 1);
        if (!testsupport::HaveTool("sox"))
        {
            mProblem = "sox is not installed";
            return;
        }
        mSamples = mHome + "/data/Quilvane/Samples";
        // The same instrument, rooted a fifth lower, in a folder the user
        // added to the sample browser (its bank file in the samples folder).
        mAddedSamples = mHome + "/elsewhere/My Samples";
        if (!MakeInstrument(mSamples, 57) || !MakeInstrument(mAddedSamples, 52))
        {
            mProblem = "sox did not make the sample";
            return;
        }
        testsupport::WriteFileBytes(mSamples + "/folder_explorer_path.xml",
                                    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<folderpath path=\"" +
                                        mAddedSamples + "\"/>\n</rootnode>\n");
    }

    /** The 220 Hz sine and Sine.sfz, rooted at `rootKey`, in `folder`. */
    static bool MakeInstrument(const std::string& folder, int rootKey)
    {
        std::filesystem::create_directories(folder);
        if (testsupport::RunCommand("sox -q -n -r 48000 -c 1 -b 16 " + ShellQuote(folder + "/sine220.wav") +
                                    " synth 1 sine 220 gain -6") != 0)
            return false;
        testsupport::WriteFileBytes(folder + "/Sine.sfz",
                                    "<region> sample=sine220.wav pitch_keycenter=" + std::to_string(rootKey) +
                                        " lokey=0 hikey=127 amp_veltrack=0\n");
        return true;
    }
};

/** The value of attribute `key` in the text of one XML tag; empty when absent. */
std::string AttributeOf(const std::string& tag, const std::string& key)
{
    const std::string opening = " " + key + "=\"";
    const std::size_t at = tag.find(opening);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + opening.size();
    std::string value = tag.substr(from, tag.find('"', from) - from);
    const std::pair<const char*, const char*> entities[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& [entity, text] : entities)
        for (std::size_t found = value.find(entity); found != std::string::npos; found = value.find(entity, found + 1))
            value.replace(found, std::strlen(entity), text);
    return value;
}

/** What a render restores before it plays and saves after it: the plug-in's
    own state chunks. */
struct StateFiles
{
    std::string in;       // restored before the render (none when empty)
    std::string out;      // saved after the render (none when empty)
    double preroll = 0.0; // seconds of real-time silence before the render
};

/** The bundle's module as a VST2 host loads it. */
const std::string kVst2Module = std::string(ORVELLA_BUNDLE) + "/Contents/x86_64-linux/Orvella.so";

/** The bundle in the command-line host (the VST3 host, or the VST2 host on
    the bundle's VST2 entry). */
class HostedBundle
{
public:
    explicit HostedBundle(bool vst2 = false) : mVst2(vst2) {}

    /** Lists the host's parameters and finds the engine name of each in the
        contents the bundle carries (the host shows their display names); a
        parameter is named by its id, or by its index in the VST2 host. */
    bool Open(std::string& problem)
    {
        const testsupport::CommandResult listing = testsupport::RunCapturingOutput(
            mVst2 ? ShellQuote(ORVELLA_VST2HOST) + " params " + ShellQuote(kVst2Module) + " 2>&1"
                  : ShellQuote(ORVELLA_VST3HOST) + " params " + ShellQuote(ORVELLA_BUNDLE) + " 2>&1");
        if (listing.status != 0)
            return Fail(problem, "the host did not list the parameters: " + Tail(listing.out));
        const std::string key = mVst2 ? "index" : "id";
        std::map<std::string, std::string> idOfTitle;
        for (const testsupport::HostFields& fields : testsupport::HostRecords(listing.out, "param"))
            if (fields.count("name") != 0 && fields.count(key) != 0)
                idOfTitle[fields.at("name")] = fields.at(key);
        const std::string contents =
            testsupport::ReadFileBytes(std::string(ORVELLA_BUNDLE) + "/Contents/Resources/Orvella.xml");
        const std::size_t begin = contents.find("<vst>");
        const std::size_t end = contents.find("</vst>");
        if (begin == std::string::npos || end == std::string::npos)
            return Fail(problem, "the bundle's contents have no host list");
        for (std::size_t at = contents.find("<param ", begin); at < end; at = contents.find("<param ", at + 1))
        {
            const std::string tag = contents.substr(at, contents.find('>', at) - at);
            const std::string name = AttributeOf(tag, "name");
            const std::string title = AttributeOf(tag, "display_name");
            const auto found = idOfTitle.find(title.empty() ? name : title);
            if (found != idOfTitle.end())
                mIds[name] = found->second;
        }
        return true;
    }

    bool HasAll(const std::vector<Change>& changes, std::string& missing) const
    {
        for (const Change& change : changes)
            if (mIds.count(change.name) == 0)
                missing += change.name + " ";
        return missing.empty();
    }

    /** One render of `seconds` with the changes and notes at their times,
        into `wav`; empty when the host failed (`problem` says why). */
    Rendering Render(double seconds, const std::vector<Change>& changes, const std::vector<Note>& notes,
                     const std::string& wav, std::string& problem, const StateFiles& state = StateFiles()) const
    {
        char number[64];
        // Rendered as a host bounces (offline): the sample parts' streamed
        // instruments then have every frame, however busy the machine is. The
        // VST2 host restores the state as the effect's chunk, before it
        // resumes, and sets each change before the block it falls in.
        std::string command = (mVst2 ? ShellQuote(ORVELLA_VST2HOST) + " render " + ShellQuote(kVst2Module)
                                     : ShellQuote(ORVELLA_VST3HOST) + " render " + ShellQuote(ORVELLA_BUNDLE)) +
                              " --offline --rate 48000 --block 512 --seconds " + std::to_string(seconds);
        if (!state.in.empty())
            command += mVst2
                           ? " --chunk-in " + ShellQuote(state.in)
                           : " --state-in-raw " + ShellQuote(state.in) + " --preroll " + std::to_string(state.preroll);
        if (!state.out.empty() && !mVst2)
            command += " --state-out-raw " + ShellQuote(state.out);
        for (const Note& note : notes)
        {
            std::snprintf(number, sizeof(number), " --note %.6f:%d:100:%.6f", note.time, note.key, note.duration);
            command += number;
        }
        for (const Change& change : changes)
        {
            if (mVst2)
            {
                std::snprintf(number, sizeof(number), "%.6f:", change.time);
                command += " --param-at " + std::string(number) + mIds.at(change.name);
                std::snprintf(number, sizeof(number), "=%.9g", change.position);
            }
            else
            {
                command += " --param " + mIds.at(change.name);
                std::snprintf(number, sizeof(number), "=%.9g@%.6f", change.position, change.time);
            }
            command += number;
        }
        command += " --out " + ShellQuote(wav) + " 2>&1";
        const testsupport::CommandResult result = testsupport::RunCapturingOutput(command);
        Rendering rendering;
        if (result.status != 0)
        {
            Fail(problem, "the host's render failed: " + Tail(result.out));
            return rendering;
        }
        const testsupport::HostWav file = testsupport::ReadHostWav(wav);
        if (file.rate != static_cast<int>(kRate) || file.bits != 32 || file.left.empty())
        {
            Fail(problem, "the host wrote no 48 kHz float stereo file");
            return rendering;
        }
        rendering.left = file.left;
        rendering.right = file.right;
        return rendering;
    }

private:
    static bool Fail(std::string& problem, const std::string& text)
    {
        problem = text;
        return false;
    }

    static std::string Tail(const std::string& text)
    {
        return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
    }

    bool mVst2 = false;
    std::map<std::string, std::string> mIds;
};

/** The settings in force from the start of every performance: 16 voices in
    tune, the master quiet, the master effects' slots at unity gain but dry,
    the arpeggiator off, both layers at unity gain with their filters open and
    their parts centred but silent; every part starting at once, held at full
    sustain and ending at once, in tune with the keys. Every name is a host
    parameter. */
std::vector<Change> BaseSettings()
{
    std::vector<Change> c = {
        {0, "Polyphony", 1.0f},
        {0, "Master Tune", 0.5f},
        {0, "VST3_PitchBend", 0.5f},
        {0, "MasterVolume", kQuietMaster},
        {0, "FX_Enable", 1.0f},
        {0, "MasterFX_Delay_OutputGain", 0.5f},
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
            c.insert(c.end(),
                     {{0, layer + "_Part" + slot + "Volume", 0.0f}, {0, layer + "_Filter_Part" + slot + "Pan", 0.5f}});
    }
    for (const std::string part : {"MultiSample1", "Synth1"})
        c.insert(c.end(), {{0, part + "_Volume", kUnityGain},
                           {0, part + "_VCAEnv_ADSR_Sustain", 1.0f},
                           {0, part + "_VCAEnv_Attack", 0.0f},
                           {0, part + "_VCAEnv_Release", 0.0f},
                           {0, part + "_LayerTuning", 0.5f}});
    const std::string engine = "Synth1_Engine_";
    c.insert(c.end(), {{0, engine + "Coarse", 0.5f},
                       {0, engine + "LayerTuning", 0.5f},
                       {0, engine + "Fine", 0.5f},
                       {0, engine + "KeyTrack", 1.0f},
                       {0, engine + "VA3Osc_Osc1Range", kRangeAtKey},
                       {0, engine + "WTOsc_MainVolume", 1.0f},
                       {0, "MultiSample1_Engine_SFZVoicePlayer_AmpSustain", 1.0f},
                       {0, "MultiSample1_Engine_SFZVoicePlayer_LayerTuning", 0.5f}});
    return c;
}

/** Where each case of the host's performance sits (seconds). */
namespace segment
{
constexpr double kHarmonic = 0.0;
constexpr double kSine = 0.6;
constexpr double kSaw = 1.2;
constexpr double kWavetable = 1.8;
constexpr double kFilterOpen = 2.4;
constexpr double kFilterClosed = 3.0;
constexpr double kInsert = 3.6;
constexpr double kDelay = 4.2;
constexpr double kReverb = 5.0;
constexpr double kArpeggiator = 6.2;
constexpr double kBypass = 7.5;
// A quarter of the 220 Hz sine's period after whole numbers of its periods
// from the note's start, away from its zero crossings, where a cut would jump.
constexpr double kBypassOn = kBypass + 0.5 + 1.0 / 880.0;
constexpr double kBypassOff = kBypass + 0.9 + 1.0 / 880.0;
constexpr double kEnd = 8.9;
} // namespace segment

/** The host's performance: its segments' changes and notes (key 57 is 220 Hz). */
void AddHostSegments(std::vector<Change>& c, std::vector<Note>& notes)
{
    using namespace segment;
    const std::string engine = "Synth1_Engine_";
    // Eight harmonic partials, odd and even, with no spectral effect, on
    // the first note of the instance (a voice's first start is where an
    // engine choice that does not hold would fall back to the default); then
    // the virtual-analog sine and saw, then the wavetable engine.
    c.insert(c.end(), {{kHarmonic, "LayerB_Part1Volume", 1.0f},
                       {kHarmonic, engine + "ModuleType", kHarmonicEngine},
                       {kHarmonic, engine + "HarmonicOsc_Volume", kFullVolume},
                       {kHarmonic, engine + "HarmonicOsc_HarmNb", kEightPartials},
                       {kHarmonic, engine + "HarmonicOsc_Ratio", kWholeMultiples},
                       {kHarmonic, engine + "HarmonicOsc_Tilt", kNoTilt},
                       {kHarmonic, engine + "HarmonicOsc_OddEven", kOddAndEven},
                       {kHarmonic, engine + "HarmonicOsc_EnableEffect", 0.0f},
                       {kSine, engine + "ModuleType", kVirtualAnalogEngine},
                       {kSine, engine + "VA3Osc_Osc1Wave", kSineWave},
                       {kSaw, engine + "VA3Osc_Osc1Wave", kSawWave},
                       {kWavetable, engine + "ModuleType", kWavetableEngine}});
    for (const double at : {kHarmonic, kSine, kSaw, kWavetable})
        notes.push_back({at + 0.1, 57, 0.4});
    // The layer filter on the saw at 110 Hz: open, then closed down.
    c.insert(c.end(), {{kFilterOpen, engine + "ModuleType", kVirtualAnalogEngine},
                       {kFilterOpen, "LayerB_FilterOn1", 1.0f},
                       {kFilterClosed, "LayerB_Filter_Cutoff", 0.3f}});
    notes.push_back({kFilterOpen + 0.1, 45, 0.4});
    notes.push_back({kFilterClosed + 0.1, 45, 0.4});
    // A bit crusher insert on the sine.
    c.insert(c.end(), {{kInsert, "LayerB_FilterOn1", 0.0f},
                       {kInsert, "LayerB_Filter_Cutoff", 1.0f},
                       {kInsert, engine + "VA3Osc_Osc1Wave", kSineWave},
                       {kInsert, "LayerB_InsertFx1_ModuleType", kBitCrusherInsert},
                       {kInsert, "LayerB_InsertFx1_BitCrusher_Bitdepth", kCoarsestBitDepth},
                       {kInsert, "LayerB_InsertFx1_Dry_Wet", 1.0f}});
    notes.push_back({kInsert + 0.1, 57, 0.4});
    // A short sine note into the master delay (250 ms, one echo), then into
    // the plate reverb.
    c.insert(c.end(), {{kDelay, "LayerB_InsertFx1_ModuleType", 0.0f},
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
    // The host's bypass switch on and off again while the sine holds.
    c.insert(c.end(), {{kBypass, "ArpSeq_On", 0.0f}, {kBypassOn, "Bypass", 1.0f}, {kBypassOff, "Bypass", 0.0f}});
    notes.push_back({kBypass + 0.1, 57, 1.25});
}

/** Where the case of the sample part's performance sits (seconds). */
namespace sampled
{
constexpr double kSamplePart = 0.0;
constexpr double kEnd = 0.6;
} // namespace sampled

/** The sample part's performance: key 64, a fifth above the instrument's
    root, with every setting a host parameter. */
void AddSamplePartSegment(std::vector<Change>& c, std::vector<Note>& notes)
{
    c.push_back({sampled::kSamplePart, "LayerA_Part1Volume", 1.0f});
    notes.push_back({sampled::kSamplePart + 0.1, 64, 0.4});
}

/** Where each case of the synth part's sample engines sits (seconds). */
namespace engines
{
constexpr double kGranular = 0.0;
constexpr double kSamplePlayer = 0.6;
constexpr double kEnd = 1.2;
} // namespace engines

/** The synth part's sample engines: key 64, four semitones above the slot's
    root key, on the granular engine (short grains at a steady rate, no pitch
    scatter, no stereo width) and on the sample engine, both with the sine in
    their first slot, both chosen with the host's engine type. Their level and
    the slot's root key are the contents' defaults, values the host does not
    set. Grains come in left and right pairs; with any width the right grain
    starts at its own random point of the sample, so the two channels carry
    the sine in unrelated phases and their mono mix swings from grain to
    grain between the sum and full cancellation. Without width both grains
    of a pair are the same. */
void AddSampleEngineSegments(std::vector<Change>& c, std::vector<Note>& notes)
{
    using namespace engines;
    const std::string engine = "Synth1_Engine_";
    c.insert(c.end(), {{0, engine + "SampleGranularOsc_RandomPitch", 0.0f},
                       {0, engine + "SampleGranularOsc_Width", 0.0f},
                       {0, engine + "SampleGranularOsc_GranularPhaseHelper_RateUnSynced", kGrainRatePosition},
                       {0, engine + "SampleGranularOsc_GrainSizeAbsolute", kShortGrain},
                       {kGranular, "LayerB_Part1Volume", 1.0f},
                       {kGranular, engine + "ModuleType", kGranularEngine},
                       {kSamplePlayer, engine + "ModuleType", kSampleEngine}});
    for (const double at : {kGranular, kSamplePlayer})
        notes.push_back({at + 0.1, 64, 0.4});
}

/** A state for the host to restore before it plays, written as the plug-in
    writes its state (its preset record as archive text) into the user folder
    as `stem`.state, naming `files` (data parameter name and path) only, so
    every other value keeps its default; the host saves the state again
    after the render as `stem`-saved.state. A second of real-time pre-roll
    lets the files load before the first note. */
StateFiles RestoredState(const std::string& stem, const std::map<std::string, std::string>& files)
{
    const std::string home = UserFolder::Get().mHome;
    JuceQuilvaneLib::PresetData state;
    state.id.name = stem;
    state.id.packName = "Tests";
    state.textValues = files;
    const StateFiles written{home + "/" + stem + ".state", home + "/" + stem + "-saved.state", 1.0};
    testsupport::WriteFileBytes(written.in, WrapperLib::StateStream::ToArchiveText(state));
    return written;
}

/** The base settings and the cases `addSegments` adds, rendered by the host
    into `wav`; empty when the host failed (`problem` says why). */
Rendering RenderThroughHost(void (*addSegments)(std::vector<Change>&, std::vector<Note>&), double seconds,
                            const std::string& wav, std::string& problem, const StateFiles& state = StateFiles(),
                            bool vst2 = false)
{
    HostedBundle host(vst2);
    if (!host.Open(problem))
        return {};
    std::vector<Change> changes = BaseSettings();
    std::vector<Note> notes;
    addSegments(changes, notes);
    // The VST2 entry offers the automatable parameters only: the others keep
    // their defaults there (the values the settings give them, or of parts
    // that stay silent).
    if (vst2)
        changes.erase(std::remove_if(changes.begin(), changes.end(),
                                     [&host](const Change& change) {
                                         std::string missing;
                                         return !host.HasAll({change}, missing);
                                     }),
                      changes.end());
    std::string missing;
    if (!host.HasAll(changes, missing))
    {
        problem = "the host has no parameters for " + missing;
        return {};
    }
    return host.Render(seconds, changes, notes, wav, problem, state);
}

/** A suite whose checks all read one performance, rendered by
    `Suite::Render` once for the process. */
template <class Suite>
class RenderedOnce : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        sProblem = UserFolder::Get().mProblem;
        if (sProblem.empty())
            sRendering = new Rendering(Suite::Render(sProblem));
    }

    static void TearDownTestSuite()
    {
        delete sRendering;
        sRendering = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(sProblem.empty()) << sProblem;
        ASSERT_NE(sRendering, nullptr);
    }

    static const Rendering& Performance() { return *sRendering; }

    static inline std::string sProblem;
    static inline Rendering* sRendering = nullptr;
};

/** The host's performance, in the file the host wrote. */
class OrvellaHostPerformance : public RenderedOnce<OrvellaHostPerformance>
{
public:
    static Rendering Render(std::string& problem)
    {
        sWav = UserFolder::Get().mHome + "/performance.wav";
        return RenderThroughHost(&AddHostSegments, segment::kEnd, sWav, problem);
    }

protected:
    static inline std::string sWav;
};

/** The sample part's performance through the host: the instrument is named
    by the state the host restores before it plays, and the host saves the
    state again after the render. */
class OrvellaSamplePartPerformance : public RenderedOnce<OrvellaSamplePartPerformance>
{
public:
    static Rendering Render(std::string& problem)
    {
        const StateFiles files = RestoredState("sample-part", {{"MultiSample1_Mic1_FilePath", InstrumentPath()}});
        sSavedState = files.out;
        return RenderThroughHost(&AddSamplePartSegment, sampled::kEnd, UserFolder::Get().mHome + "/sample-part.wav",
                                 problem, files);
    }

    static std::string InstrumentPath() { return UserFolder::Get().mSamples + "/Sine.sfz"; }

protected:
    static inline std::string sSavedState;
};

/** The synth part's sample engines through the host: the sample slot's file
    comes with the state the host restores before it plays, as the sample
    part's instrument does. */
class OrvellaSampleEnginePerformance : public RenderedOnce<OrvellaSampleEnginePerformance>
{
public:
    static Rendering Render(std::string& problem)
    {
        const std::string sample = UserFolder::Get().mSamples + "/sine220.wav";
        const StateFiles files = RestoredState("sample-engines", {{"Synth1_Engine_SampleFilePath1", sample}});
        return RenderThroughHost(&AddSampleEngineSegments, engines::kEnd,
                                 UserFolder::Get().mHome + "/sample-engines.wav", problem, files);
    }
};

/** The sample part's instrument in the folder the user added, named by the
    state the host restores. */
class OrvellaUserSampleFolderPerformance : public RenderedOnce<OrvellaUserSampleFolderPerformance>
{
public:
    static Rendering Render(std::string& problem)
    {
        const StateFiles files = RestoredState(
            "user-sample-folder", {{"MultiSample1_Mic1_FilePath", UserFolder::Get().mAddedSamples + "/Sine.sfz"}});
        return RenderThroughHost(&AddSamplePartSegment, sampled::kEnd,
                                 UserFolder::Get().mHome + "/user-sample-folder.wav", problem, files);
    }
};

/** The sample part's instrument named by the state the host restores right
    before an offline render starts, as a bounce does after a project opens:
    no real-time pre-roll gives the loader time, and the first note comes a
    few blocks in. */
class OrvellaSamplePartBounce : public RenderedOnce<OrvellaSamplePartBounce>
{
public:
    static constexpr double kNote = 0.05;

    static Rendering Render(std::string& problem)
    {
        StateFiles files = RestoredState("sample-part-bounce", {{"MultiSample1_Mic1_FilePath", InstrumentPath()}});
        files.out.clear();
        files.preroll = 0.0;
        return RenderThroughHost(&AddBounceNote, kNote + 0.6, UserFolder::Get().mHome + "/sample-part-bounce.wav",
                                 problem, files);
    }

    static std::string InstrumentPath() { return UserFolder::Get().mSamples + "/Sine.sfz"; }

    static void AddBounceNote(std::vector<Change>& c, std::vector<Note>& notes)
    {
        c.push_back({0.0, "LayerA_Part1Volume", 1.0f});
        notes.push_back({kNote, 64, 0.4});
    }

    /** Silent up to the note, heard from its sample on (the part's attack is
        instant), and the instrument's pitch: the 220 Hz sample rooted at key
        57, played at key 64. */
    static void ExpectTheFirstNoteAtItsSample(const Rendering& bounce)
    {
        EXPECT_LT(bounce.Peak(0.0, kNote), 1e-4);
        const std::vector<double> heard = bounce.Mono(kNote, kNote + 0.1);
        const auto first = std::find_if(heard.begin(), heard.end(), [](double v) { return std::fabs(v) > 1e-3; });
        ASSERT_NE(first, heard.end()) << "the note is not heard in its first 100 ms";
        EXPECT_LE(first - heard.begin(), 48) << "samples after the note's own";
        const double expected = 220.0 * std::pow(2.0, 7.0 / 12.0);
        EXPECT_NEAR(DominantFrequency(bounce.Mono(kNote + 0.02, kNote + 0.2)), expected, expected * 0.01);
    }
};

/** The same bounce through the bundle's VST2 entry, in the VST2 host's offline mode. */
class OrvellaSamplePartVst2Bounce : public RenderedOnce<OrvellaSamplePartVst2Bounce>
{
public:
    static Rendering Render(std::string& problem)
    {
        StateFiles files = RestoredState("sample-part-vst2-bounce", {{"MultiSample1_Mic1_FilePath", InstrumentPath()}});
        files.out.clear();
        return RenderThroughHost(&OrvellaSamplePartBounce::AddBounceNote, OrvellaSamplePartBounce::kNote + 0.6,
                                 UserFolder::Get().mHome + "/sample-part-vst2-bounce.wav", problem, files, true);
    }

    static std::string InstrumentPath() { return OrvellaSamplePartBounce::InstrumentPath(); }
};

/** The files of a folder opened (by any process) while it lives, as the
    kernel reports them, counted by name; folders are left out. */
class OpenedFiles
{
public:
    explicit OpenedFiles(const std::string& folder) : mWatch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        mWatching = mWatch >= 0 && ::inotify_add_watch(mWatch, folder.c_str(), IN_OPEN) >= 0;
    }
    ~OpenedFiles()
    {
        if (mWatch >= 0)
            ::close(mWatch);
    }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    bool Watching() const { return mWatching; }

    /** The openings reported since the last call, added to the counts. */
    const std::map<std::string, int>& Counts()
    {
        alignas(inotify_event) char buffer[1 << 16];
        for (ssize_t got = 0; (got = ::read(mWatch, buffer, sizeof(buffer))) > 0;)
            for (ssize_t at = 0; at < got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if ((event->mask & IN_ISDIR) == 0 && event->len > 0)
                    ++mCounts[event->name];
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        return mCounts;
    }

private:
    int mWatch = -1;
    bool mWatching = false;
    std::map<std::string, int> mCounts;
};

/** Four keys, each on a region of its own sample, played one after the other. */
void AddCountedNotes(std::vector<Change>& c, std::vector<Note>& notes)
{
    c.push_back({0.0, "LayerA_Part1Volume", 1.0f});
    for (int key = 0; key < 4; ++key)
        notes.push_back({0.1 + 0.2 * key, 60 + key, 0.1});
}

/** The largest change from one sample to the next in [from, to) seconds. */
double LargestStep(const Rendering& performance, double from, double to)
{
    const std::vector<double> x = performance.Mono(from, to);
    double largest = 0.0;
    for (std::size_t i = 1; i < x.size(); ++i)
        largest = std::max(largest, std::fabs(x[i] - x[i - 1]));
    return largest;
}

/** Silent in the gap before the note, audible while it holds. */
void ExpectSilentThenSounding(const Rendering& performance, double start)
{
    SCOPED_TRACE("segment at " + std::to_string(start) + " s");
    EXPECT_LT(performance.Peak(start + 0.0, start + 0.09), 1e-4);
    EXPECT_GT(Decibels(performance.Rms(start + 0.2, start + 0.45)), -50.0);
}
} // namespace

TEST_F(OrvellaHostPerformance, EachSegmentStartsFromSilenceAndItsNoteSounds)
{
    // Every check below sees its own case only.
    for (const double start : {segment::kHarmonic, segment::kSine, segment::kSaw, segment::kWavetable,
                               segment::kFilterOpen, segment::kInsert})
        ExpectSilentThenSounding(Performance(), start);
}

TEST_F(OrvellaHostPerformance, TheVirtualAnalogOscillatorPlaysTheKeysPitchAsASineOrASaw)
{
    const double expected = NoteFrequency(57);
    const std::vector<double> sine = Performance().Sustain(segment::kSine);
    const std::vector<double> saw = Performance().Sustain(segment::kSaw);
    EXPECT_NEAR(DominantFrequency(sine), expected, expected * 0.01);
    EXPECT_NEAR(DominantFrequency(saw), expected, expected * 0.01);
    // A sine's peak is sqrt(2) times its RMS, and it has no second harmonic;
    // a saw's second harmonic is half its fundamental (-6 dB).
    const double sineCrest = Performance().Peak(segment::kSine + 0.2, segment::kSine + 0.45) /
                             Performance().Rms(segment::kSine + 0.2, segment::kSine + 0.45);
    EXPECT_NEAR(sineCrest, std::sqrt(2.0), 0.05);
    EXPECT_LT(RelativeLevel(sine, 2 * expected, expected), -40.0);
    EXPECT_NEAR(RelativeLevel(saw, 2 * expected, expected), -6.0, 2.0);
}

TEST_F(OrvellaHostPerformance, TheWavetableEngineFollowsTheKeyboard)
{
    // Its default table, a sine, plays the key's pitch, audibly. The
    // virtual-analog oscillator is still set to the saw: without the switch
    // of engine, the saw's second harmonic would stand at -6 dB.
    const double expected = NoteFrequency(57);
    const std::vector<double> x = Performance().Sustain(segment::kWavetable);
    EXPECT_NEAR(DominantFrequency(x), expected, expected * 0.01);
    EXPECT_GT(Decibels(Performance().Rms(segment::kWavetable + 0.2, segment::kWavetable + 0.45)), -50.0);
    EXPECT_LT(RelativeLevel(x, 2 * expected, expected), -40.0);
}

TEST_F(OrvellaHostPerformance, TheHarmonicEnginePlaysEightPartialsAtWholeMultiplesOfTheKey)
{
    // Partials 1 to 8 of 220 Hz all sound; nothing lies between them, below
    // the key or above the eighth.
    const double f = NoteFrequency(57);
    const std::vector<double> x = Performance().Sustain(segment::kHarmonic);
    for (int n = 1; n <= 8; ++n)
    {
        SCOPED_TRACE("partial " + std::to_string(n));
        EXPECT_GT(RelativeLevel(x, n * f, f), -30.0);
        EXPECT_LT(RelativeLevel(x, (n + 0.5) * f, f), -30.0);
    }
    EXPECT_LT(RelativeLevel(x, 0.5 * f, f), -30.0);
    for (const int n : {9, 10, 12})
        EXPECT_LT(RelativeLevel(x, n * f, f), -30.0) << "partial " << n;
}

TEST_F(OrvellaHostPerformance, TheLayerFilterClosedDownTakesTheSawsHighHarmonics)
{
    // Harmonics 20 to 30 of the 110 Hz saw (2.2 to 3.3 kHz) against its
    // fundamental, open and with the cutoff near 140 Hz.
    const double f = NoteFrequency(45);
    const auto brightness = [&](double start) {
        const std::vector<double> x = Performance().Sustain(start);
        std::vector<double> frequencies = {f};
        for (int n = 20; n <= 30; ++n)
            frequencies.push_back(n * f);
        const std::vector<double> powers = testsupport::PowersAt(x, frequencies);
        double high = 0.0;
        for (std::size_t i = 1; i < powers.size(); ++i)
            high += powers[i];
        return Decibels(std::sqrt(high / powers.front()));
    };
    const double open = brightness(segment::kFilterOpen);
    const double closed = brightness(segment::kFilterClosed);
    EXPECT_GT(open, -30.0);
    EXPECT_LT(closed, open - 30.0) << "open " << open << " dB, closed " << closed << " dB";
    EXPECT_NEAR(DominantFrequency(Performance().Sustain(segment::kFilterClosed)), f, f * 0.02);
}

TEST_F(OrvellaHostPerformance, ABitCrusherInsertSquaresTheSine)
{
    // Crushed to one bit the sine becomes a square: peak equals RMS and the
    // third harmonic stands a third of the fundamental (-9.5 dB).
    const double f = NoteFrequency(57);
    const double crest = Performance().Peak(segment::kInsert + 0.2, segment::kInsert + 0.45) /
                         Performance().Rms(segment::kInsert + 0.2, segment::kInsert + 0.45);
    EXPECT_LT(crest, 1.15);
    const std::vector<double> x = Performance().Sustain(segment::kInsert);
    EXPECT_NEAR(DominantFrequency(x), f, f * 0.01);
    EXPECT_GT(RelativeLevel(x, 3 * f, f), -15.0);
}

TEST_F(OrvellaHostPerformance, TheMasterDelayRepeatsANoteOnce250msLater)
{
    using segment::kDelay;
    const double noteLevel = Performance().Peak(kDelay + 0.05, kDelay + 0.1);
    ASSERT_GT(noteLevel, 1e-3);
    // After the note (which starts at +0.05 s and has faded by +0.2 s) one
    // echo only (feedback 0), 250 ms after the note.
    const std::vector<double> onsets = Onsets(Performance(), kDelay + 0.2, segment::kReverb, 0.1 * noteLevel, 0.05);
    ASSERT_EQ(onsets.size(), 1u);
    EXPECT_NEAR(onsets[0], kDelay + 0.05 + 0.25, 0.01);
    // The echo repeats the note's pitch, no louder than the note.
    const double echoLevel = Performance().Peak(onsets[0], onsets[0] + 0.05);
    EXPECT_GT(Decibels(echoLevel / noteLevel), -20.0);
    EXPECT_LT(Decibels(echoLevel / noteLevel), 1.0);
    EXPECT_NEAR(DominantFrequency(Performance().Mono(onsets[0], onsets[0] + 0.04)), NoteFrequency(57), 10.0);
}

TEST_F(OrvellaHostPerformance, TheMasterReverbLeavesATailAfterTheNote)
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

TEST_F(OrvellaHostPerformance, TheArpeggiatorStepsThroughTheHeldChordAtItsRate)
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

TEST_F(OrvellaHostPerformance, TheBypassSwitchSilencesTheInstrumentWithoutAClick)
{
    // The held 220 Hz sine: full level before the switch, silence while it
    // is on, the same level again after it. Both switches fade over 10 ms:
    // the first 5 ms keep about three quarters of the level on the way out
    // and about a third on the way in (a cut would keep none, or all), and
    // no step from one sample to the next is larger than the sine's own
    // steepest step (2 pi 220 / 48000 of its amplitude; a cut would jump by
    // up to the amplitude itself).
    using namespace segment;
    const double level = Performance().Rms(kBypass + 0.2, kBypassOn - 0.02);
    EXPECT_GT(Decibels(level), -50.0);
    EXPECT_NEAR(DominantFrequency(Performance().Mono(kBypass + 0.2, kBypassOn - 0.02)), 220.0, 2.2);
    EXPECT_EQ(Performance().Peak(kBypassOn + 0.011, kBypassOff), 0.0) << "silent while bypassed";
    EXPECT_NEAR(Decibels(Performance().Rms(kBypassOff + 0.05, kBypassOff + 0.3)), Decibels(level), 1.0);
    const double fadingOut = Performance().Rms(kBypassOn, kBypassOn + 0.005) / level;
    const double fadingIn = Performance().Rms(kBypassOff, kBypassOff + 0.005) / level;
    EXPECT_GT(fadingOut, 0.5);
    EXPECT_LT(fadingOut, 0.95);
    EXPECT_GT(fadingIn, 0.1);
    EXPECT_LT(fadingIn, 0.6);
    const double steadyStep = LargestStep(Performance(), kBypass + 0.2, kBypassOn - 0.02);
    ASSERT_GT(steadyStep, 0.0);
    for (const double at : {kBypassOn, kBypassOff})
    {
        SCOPED_TRACE("switch at " + std::to_string(at) + " s");
        EXPECT_LT(LargestStep(Performance(), at - 0.02, at + 0.04), 1.1 * steadyStep);
    }
}

TEST_F(OrvellaHostPerformance, SoxReadsTheHostsFileAsMeasured)
{
    // The real tool agrees with the in-test measures on the host's file (the
    // held sine).
    const double from = segment::kSine + 0.2;
    const testsupport::CommandResult stat = testsupport::RunCapturingOutput("sox " + ShellQuote(sWav) + " -n trim " +
                                                                            std::to_string(from) + " 0.25 stat 2>&1");
    const std::size_t at = stat.out.find("RMS     amplitude:");
    ASSERT_NE(at, std::string::npos) << stat.out;
    const double soxRms = std::strtod(stat.out.c_str() + at + 18, nullptr);
    // sox averages over both channels like the mono mix of a centred note.
    EXPECT_NEAR(soxRms, Performance().Rms(from, from + 0.25), 0.02 * soxRms + 1e-6);
}

TEST_F(OrvellaSamplePartPerformance, TheRestoredInstrumentPlaysTheKeyTransposed)
{
    // The 220 Hz sample rooted at key 57, played at key 64: a fifth higher,
    // in tune with the contents' defaults.
    ExpectSilentThenSounding(Performance(), sampled::kSamplePart);
    const double expected = 220.0 * std::pow(2.0, 7.0 / 12.0);
    EXPECT_NEAR(DominantFrequency(Performance().Sustain(sampled::kSamplePart)), expected, expected * 0.01);
}

TEST_F(OrvellaSamplePartPerformance, TheStateTheHostSavesAfterwardsNamesTheSameFile)
{
    // Saved after the render from the restored state: the path comes back
    // byte for byte; a path the state did not name stays empty (zero bytes
    // only).
    const std::string text = testsupport::ReadFileBytes(sSavedState);
    ASSERT_FALSE(text.empty()) << "the host saved no state";
    JuceQuilvaneLib::PresetData saved;
    WrapperLib::StateStream::ReadFromArchiveText(saved, text);
    ASSERT_EQ(saved.textValues.count("MultiSample1_Mic1_FilePath"), 1u);
    EXPECT_EQ(saved.textValues.at("MultiSample1_Mic1_FilePath"), InstrumentPath());
    for (const char* name : {"MultiSample2_Mic1_FilePath", "Synth1_Engine_SampleFilePath1",
                             "Synth2_Engine_WavetableFilePath", "MasterFX_Reverb_ConvoReverb_ImpulseResponseFilePath"})
    {
        ASSERT_EQ(saved.textValues.count(name), 1u) << name;
        EXPECT_EQ(saved.textValues.at(name).find_first_not_of('\0'), std::string::npos) << name;
    }
}

TEST_F(OrvellaSamplePartBounce, TheFirstNoteSoundsAtItsSampleWithTheRestoredInstrument)
{
    ExpectTheFirstNoteAtItsSample(Performance());
}

TEST_F(OrvellaSamplePartVst2Bounce, TheFirstNoteSoundsAtItsSampleWithTheRestoredInstrument)
{
    OrvellaSamplePartBounce::ExpectTheFirstNoteAtItsSample(Performance());
}

TEST(OrvellaSamplePartRestore, OneRestoreReadsTheInstrumentAndEachOfItsSamplesOnce)
{
    const UserFolder& user = UserFolder::Get();
    ASSERT_TRUE(user.mProblem.empty()) << user.mProblem;
    // Four short samples, each held whole (no voice streams more of one), on a
    // region of its own.
    const std::string folder = user.mSamples + "/Counted";
    std::filesystem::create_directories(folder);
    std::string instrument;
    std::vector<std::string> samples;
    for (int i = 0; i < 4; ++i)
    {
        const std::string name = "tone" + std::to_string(i) + ".wav";
        ASSERT_EQ(testsupport::RunCommand("sox -q -n -r 48000 -c 1 -b 16 " + ShellQuote(folder + "/" + name) +
                                          " synth 0.08 sine " + std::to_string(220 * (i + 1)) + " gain -6"),
                  0);
        const std::string key = std::to_string(60 + i);
        instrument += "<region> sample=" + name + " lokey=" + key + " hikey=" + key + " pitch_keycenter=" + key + "\n";
        samples.push_back(name);
    }
    testsupport::WriteFileBytes(folder + "/Counted.sfz", instrument);
    OpenedFiles opened(folder);
    ASSERT_TRUE(opened.Watching());

    // One host session: the plug-in initialised, the state restored, the
    // plug-in activated with half a second in real time for the loader, every
    // region played, then deactivated and terminated.
    StateFiles files = RestoredState("counted", {{"MultiSample1_Mic1_FilePath", folder + "/Counted.sfz"}});
    files.out.clear();
    files.preroll = 0.5;
    std::string problem;
    const Rendering played = RenderThroughHost(&AddCountedNotes, 1.0, user.mHome + "/counted.wav", problem, files);
    ASSERT_TRUE(problem.empty()) << problem;
    for (int key = 0; key < 4; ++key)
        EXPECT_GT(Decibels(played.Rms(0.1 + 0.2 * key, 0.15 + 0.2 * key)), -50.0) << "key " << 60 + key;

    // The instrument parsed once, each sample opened once.
    const std::map<std::string, int>& counts = opened.Counts();
    const auto count = [&counts](const std::string& name) {
        const auto found = counts.find(name);
        return found != counts.end() ? found->second : 0;
    };
    EXPECT_EQ(count("Counted.sfz"), 1);
    for (const std::string& sample : samples)
        EXPECT_EQ(count(sample), 1) << sample;
}

TEST_F(OrvellaUserSampleFolderPerformance, AnInstrumentInAFolderTheUserAddedPlaysTheKeyTransposed)
{
    // The 220 Hz sample rooted at key 52, played at key 64: an octave higher.
    ExpectSilentThenSounding(Performance(), sampled::kSamplePart);
    EXPECT_NEAR(DominantFrequency(Performance().Sustain(sampled::kSamplePart)), 440.0, 4.4);
}

TEST_F(OrvellaSampleEnginePerformance, EachSegmentStartsFromSilenceAndItsNoteSounds)
{
    for (const double start : {engines::kGranular, engines::kSamplePlayer})
        ExpectSilentThenSounding(Performance(), start);
}

TEST_F(OrvellaSampleEnginePerformance, TheGranularEnginePlaysTheKeyInGrainsAtTheirRate)
{
    // The grains replay the sine a major third higher (key 64 over the
    // slot's root key): each starts at its own point of the sample, so their
    // spectrum spreads in lines 20 Hz apart around the key's frequency, which
    // is its centre. Their short windows at 20 per second make the level
    // swing at that rate. The sample engine plays the same slot and key as
    // one steady tone.
    const double expected = 220.0 * std::pow(2.0, (64 - kDefaultRootKey) / 12.0);
    const std::vector<double> grains = Performance().Sustain(engines::kGranular);
    const std::vector<double> plain = Performance().Sustain(engines::kSamplePlayer);
    EXPECT_NEAR(SpectralCentroid(grains, expected - 130.0, expected + 130.0), expected, expected * 0.01);
    EXPECT_NEAR(DominantFrequency(plain), expected, expected * 0.01);
    const double grainSwing = LevelModulation(grains, kGrainRate);
    const double plainSwing = LevelModulation(plain, kGrainRate);
    EXPECT_GT(grainSwing, 0.3) << "the level swings by a third of its mean or more";
    EXPECT_LT(plainSwing, 0.05);
}

TEST(OrvellaEndToEndHost, TheInstalledInitialSoundPlaysTheKeyThroughTheHost)
{
    // The bundle in the command-line host, with the installed contents'
    // defaults only: a held key sounds at that key's pitch.
    const std::string folder = testsupport::FreshScratchFolder("end-to-end-host");
    const std::string wav = folder + "/initial.wav";
    const std::string command = "HOME=" + ShellQuote(folder) + " XDG_DATA_HOME=" + ShellQuote(folder + "/data") + " " +
                                ShellQuote(ORVELLA_VST3HOST) + " render " + ShellQuote(ORVELLA_BUNDLE) +
                                " --rate 48000 --block 512 --seconds 0.8 --note 0.1:57:100:0.6 --out " +
                                ShellQuote(wav);
    ASSERT_EQ(testsupport::RunCommand(command), 0);
    const testsupport::HostWav file = testsupport::ReadHostWav(wav);
    ASSERT_EQ(file.rate, 48000);
    Rendering initial;
    initial.left = file.left;
    initial.right = file.right;
    ASSERT_EQ(initial.left.size(), 38400u);
    EXPECT_LT(initial.Peak(0.0, 0.1), 1e-4) << "silent before the note";
    const std::vector<double> held = initial.Mono(0.3, 0.65);
    EXPECT_GT(Decibels(initial.Rms(0.3, 0.65)), -50.0);
    EXPECT_NEAR(DominantFrequency(held), NoteFrequency(57), NoteFrequency(57) * 0.01);
}

TEST(OrvellaEndToEndHost, TheInstalledVelocityCurvePassesTheVelocityAsItComes)
{
    // The "Velocity Curve" switch makes the level follow the velocity
    // through its curve instead of as played. With the installed defaults
    // the curve is a straight rising line: full velocity sensitivity gives
    // the same level at each velocity with the switch on as off, and a note
    // three times as strong is three times as loud (about 9.5 dB).
    const std::string folder = testsupport::FreshScratchFolder("end-to-end-velocity-curve");
    const testsupport::CommandResult listing = testsupport::RunCapturingOutput(
        ShellQuote(ORVELLA_VST3HOST) + " params " + ShellQuote(ORVELLA_BUNDLE) + " 2>&1");
    ASSERT_EQ(listing.status, 0);
    std::map<std::string, std::string> idOfTitle;
    for (const testsupport::HostFields& fields : testsupport::HostRecords(listing.out, "param"))
        if (fields.count("name") != 0 && fields.count("id") != 0)
            idOfTitle[fields.at("name")] = fields.at("id");
    ASSERT_EQ(idOfTitle.count("Velocity Amp Amount"), 1u);
    ASSERT_EQ(idOfTitle.count("Velocity Amp Curve On"), 1u);
    const std::string sensitivity = " --param " + idOfTitle.at("Velocity Amp Amount") + "=1@0";
    const std::string curveOn = " --param " + idOfTitle.at("Velocity Amp Curve On") + "=1@0";

    const int velocities[] = {32, 96};
    std::string arguments;
    std::vector<std::string> wavs;
    for (const int velocity : velocities)
        for (const bool curve : {false, true})
        {
            wavs.push_back(folder + "/v" + std::to_string(velocity) + (curve ? "-curve" : "") + ".wav");
            arguments += std::string(wavs.size() == 1 ? "" : " --then") +
                         " --rate 48000 --block 512 --seconds 0.6 --note 0.05:57:" + std::to_string(velocity) + ":0.5" +
                         sensitivity + (curve ? curveOn : "") + " --out " + ShellQuote(wavs.back());
        }
    const std::string command = "HOME=" + ShellQuote(folder) + " XDG_DATA_HOME=" + ShellQuote(folder + "/data") + " " +
                                ShellQuote(ORVELLA_VST3HOST) + " render " + ShellQuote(ORVELLA_BUNDLE) + arguments;
    ASSERT_EQ(testsupport::RunCommand(command), 0);

    const std::vector<double> levels = LevelsOf(wavs, 0.25, 0.5);
    for (std::size_t v = 0; v < 2; ++v)
    {
        SCOPED_TRACE("velocity " + std::to_string(velocities[v]));
        EXPECT_GT(levels[2 * v], -60.0) << "heard as played";
        EXPECT_NEAR(levels[2 * v + 1], levels[2 * v], 0.1) << "the curve passes the velocity as it comes";
    }
    EXPECT_NEAR(levels[3] - levels[1], 20.0 * std::log10(3.0), 0.5);
}

TEST(OrvellaEndToEndHost, AStateRestoredWhileTheHostPlaysLeavesTheVelocityAmountTheHostGivesWithIt)
{
    // The host restores the installed defaults while it plays and, in the same block, turns
    // "Velocity Amp Amount" full up. The state holds more values than one block takes, and
    // its later ones include the parts' own velocity amounts, which the processor sets from
    // "Velocity Amp Amount": they still follow the host's value once the whole state has
    // played, so a note three times as strong is three times as loud (about 9.5 dB), as
    // it is with the amount set and no state restored.
    const std::string folder = testsupport::FreshScratchFolder("end-to-end-restore-beside-host");
    const std::string environment =
        "HOME=" + ShellQuote(folder) + " XDG_DATA_HOME=" + ShellQuote(folder + "/data") + " ";
    const testsupport::CommandResult listing = testsupport::RunCapturingOutput(
        ShellQuote(ORVELLA_VST3HOST) + " params " + ShellQuote(ORVELLA_BUNDLE) + " 2>&1");
    ASSERT_EQ(listing.status, 0);
    std::string amount;
    for (const testsupport::HostFields& fields : testsupport::HostRecords(listing.out, "param"))
        if (fields.count("name") != 0 && fields.at("name") == "Velocity Amp Amount" && fields.count("id") != 0)
            amount = fields.at("id");
    ASSERT_FALSE(amount.empty());
    const std::string defaults = folder + "/defaults.raw";
    ASSERT_EQ(testsupport::RunCommand(environment + ShellQuote(ORVELLA_VST3HOST) + " state-save " +
                                      ShellQuote(ORVELLA_BUNDLE) + " " + ShellQuote(defaults) + " --raw"),
              0);

    const int velocities[] = {32, 96};
    std::string arguments;
    std::vector<std::string> wavs;
    for (const int velocity : velocities)
    {
        wavs.push_back(folder + "/v" + std::to_string(velocity) + ".wav");
        arguments += std::string(wavs.size() == 1 ? "" : " --then") +
                     " --rate 48000 --block 512 --seconds 0.6 --state-at-raw 0.2:" + ShellQuote(defaults) +
                     " --param " + amount + "=1@0.2 --note 0.3:57:" + std::to_string(velocity) + ":0.2 --out " +
                     ShellQuote(wavs.back());
    }
    ASSERT_EQ(testsupport::RunCommand(environment + ShellQuote(ORVELLA_VST3HOST) + " render " +
                                      ShellQuote(ORVELLA_BUNDLE) + arguments),
              0);
    const std::vector<double> levels = LevelsOf(wavs, 0.35, 0.48);
    EXPECT_GT(levels[0], -60.0) << "heard";
    EXPECT_NEAR(levels[1] - levels[0], 20.0 * std::log10(3.0), 0.5);
}
