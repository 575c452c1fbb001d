// The instrument's figures: whole patches rendered through the processor
// interface at 48 kHz in host blocks of 512 frames, on one core (the render
// workers off). Each patch is a table of engine parameter names and
// normalised positions, looked up by name at run time, plus the notes it
// holds. Reported per patch: the real-time factor (seconds of audio rendered
// per second of process CPU time), the CPU time per sounding voice and
// sample, the peak resident memory of the process, the voices sounding and
// the output level. A patch that renders silence
// stops with an error instead of reporting a figure.

#include "BenchScratch.h"
#include "processor/DsplibProcessor.h"
#include "processor/ProcessorParameterTable.h"
#include "processor/Vornak.h"

#include <sfzplayer/SfzPlayer.h>

#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Quilvane::Processor;

namespace
{
constexpr float kSampleRate = 48000.0f;
constexpr std::uint32_t kHostBlockFrames = 512;
/** Rendered before timing: the notes reach their sustain and the level is
    checked on this stretch. */
constexpr double kWarmUpSeconds = 0.5;
/** Below this RMS level (about -80 dBFS) a patch counts as silent. */
constexpr double kSilentRms = 1e-4;
/** 0 dB on the volume mappings of parts, layers and the master (-70 to +12 dB,
    exponential). */
constexpr float kUnityGain = 0.669951f;
/** The sample manager's slot of Synth 1's first sample path (the processor
    gives data parameter kSynth1SampleFilePathFirstId + n to slot n). */
constexpr std::uint32_t kSynth1FirstSampleSlot = 0;

struct Setting
{
    std::string name;
    float position = 0.0f;
};

/** One benchmarked sound: its parameter table, whether its sample parts play
    the generated instrument, and the keys it holds. */
struct Patch
{
    std::string name;
    std::vector<Setting> settings;
    bool usesSampleInstrument = false;
    std::vector<std::uint8_t> keys;
    /** Whether Synth 1's first sample slot holds the generated tone (the
        granular oscillator's sample). */
    bool usesToneInSynth1 = false;
    /** Where the settings come from, shown beside the figures. */
    std::string source = "built-in table";
};

/** The peak resident set of this process in MiB (VmHWM), 0 when unknown. */
double PeakResidentMiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0; // the line gives kB
    }
    return 0.0;
}

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

/** A folder made for this run, removed with everything in it when the
    program ends. */
/** A folder of its own for the generated instrument, in the run's scratch folder. */
std::string ScratchFolder()
{
    static const std::string folder = [] {
        const std::filesystem::path made = BenchScratch() / "patchbench";
        std::error_code ignored;
        std::filesystem::create_directories(made, ignored);
        return made.string();
    }();
    return folder;
}

/** The generated tone: one second of a 220 Hz sine made by sox (a whole
    number of periods, so looping all of it is seamless), in a folder that
    is the allowed sample folder. Answers its path, or "" when it cannot be
    made. */
std::string ToneSample()
{
    static const std::string path = []() -> std::string {
        const std::string folder = ScratchFolder();
        if (folder.empty())
            return {};
        const std::string command = "sox -q -n -r 48000 -c 1 -b 16 '" + folder + "/tone.wav' synth 1 sine 220 gain -6";
        if (std::system(command.c_str()) != 0)
            return {};
        // Instruments and samples play only from the allowed sample folders.
        Quilvane::SfzPlayer::SetSampleFolders({folder});
        return folder + "/tone.wav";
    }();
    return path;
}

/** The generated multi-sample instrument: the generated tone as one looped
    region over the whole keyboard. Answers its SFZ path, or "" when it
    cannot be made. */
std::string SampleInstrument()
{
    static const std::string path = []() -> std::string {
        if (ToneSample().empty())
            return {};
        const std::string sfz = ScratchFolder() + "/Tone.sfz";
        std::ofstream out(sfz);
        out << "<region> sample=tone.wav pitch_keycenter=57 lokey=0 hikey=127 amp_veltrack=0 "
               "loop_mode=loop_continuous loop_start=0 loop_end=47999\n";
        return out ? sfz : std::string();
    }();
    return path;
}

/** Engine parameter ids by name, read once from the processor's own answers. */
class ParameterNames
{
public:
    explicit ParameterNames(IProcessor_V9& processor)
    {
        ParameterInfoRecord info{};
        for (std::uint32_t id = 0; id < kEngineParameterCount; ++id)
        {
            if (processor.GetParameterInfo(id, &info))
                mIds.emplace(info.name, id);
        }
    }

    /** The id of `name`, or -1. */
    std::int64_t Find(const std::string& name) const
    {
        const auto found = mIds.find(name);
        return found == mIds.end() ? -1 : static_cast<std::int64_t>(found->second);
    }

private:
    std::map<std::string, std::uint32_t> mIds;
};

/** Settings every patch starts from: in tune, centred bend, 16 voices,
    unity gain at the master. */
std::vector<Setting> CommonSettings()
{
    return {
        {"Master Tune", 0.5f},
        {"VST3_PitchBend", 0.5f},
        {"Polyphony", 1.0f},
        {"MasterVolume", kUnityGain},
    };
}

/** Settings that hold over any patch's own: one core (the render workers
    off) and the CPU-usage limiter off: it measures wall time per block, so on
    a loaded machine a preempted block would shed the voices this benchmark
    holds. */
std::vector<Setting> MeasuringConditions()
{
    return {
        {"Multicore", 0.0f},
        {"PolyMaxAllowedCPU", 0.0f},
    };
}

/** A prepared processor playing one patch, rendered host block by host block
    as the plug-in's rebufferizer hands it slices. */
class PatchPlayer
{
public:
    using Hosted = DsplibProcessor<Vornak>;

    PatchPlayer() : mProcessor(Hosted::Create())
    {
        mProcessor->Initialize(nullptr);
        const float rate = kSampleRate;
        mProcessor->SetupProcessing(&rate);
        mSlice = mProcessor->GetSliceSize(rate);
        for (auto& channel : mOutputs)
            channel.assign(mSlice, 0.0f);
        for (auto& channel : mAuxiliary)
            channel.assign(mSlice, 0.0f);
        for (std::size_t i = 0; i < mOutputs.size(); ++i)
            mOutputPointers[i] = mOutputs[i].data();
        for (std::size_t i = 0; i < mAuxiliary.size(); ++i)
            mAuxiliaryPointers[i] = mAuxiliary[i].data();
        mData.outputs = mOutputPointers.data();
        mData.outputCount = 2;
        mData.auxiliaryBuffers = mAuxiliaryPointers.data();
        mData.auxiliaryCount = 4;
        mData.frameCount = mSlice;
        // The transport of a host playing in real time.
        mData.header = HostTransportHeader{0, kSampleRate, 120.0f, 1};
        mData.playing = 1;
        mData.sampleRate = kSampleRate;
        mData.tempo = 120.0f;
        mMidi.reserve(64);
    }

    ~PatchPlayer() { mProcessor->Terminate(); }

    PatchPlayer(const PatchPlayer&) = delete;
    PatchPlayer& operator=(const PatchPlayer&) = delete;

    /** Applies the patch as a preset load does and starts its notes; answers
        "" or what went wrong. */
    std::string Load(const Patch& patch)
    {
        const ParameterNames names = Names();
        mProcessor->SetParameterValue(kPresetLoadingId, 1.0f);
        std::vector<Setting> settings = CommonSettings();
        settings.insert(settings.end(), patch.settings.begin(), patch.settings.end());
        const std::vector<Setting> conditions = MeasuringConditions();
        settings.insert(settings.end(), conditions.begin(), conditions.end());
        for (const Setting& setting : settings)
        {
            const std::int64_t id = names.Find(setting.name);
            if (id < 0)
                return "no parameter named \"" + setting.name + "\"";
            mProcessor->SetParameterValue(static_cast<std::uint32_t>(id), setting.position);
        }
        if (patch.usesSampleInstrument)
        {
            const std::string sfz = SampleInstrument();
            if (sfz.empty())
                return "the sample instrument could not be made (is sox installed?)";
            for (const std::uint32_t id : {kMultiSample1Mic1FilePathId, kMultiSample2Mic1FilePathId})
            {
                auto size = static_cast<std::uint32_t>(sfz.size());
                if (!mProcessor->SetDataParameter(id, sfz.data(), &size))
                    return "the processor refused the instrument path";
            }
        }
        if (patch.usesToneInSynth1)
        {
            const std::string tone = ToneSample();
            if (tone.empty())
                return "the tone could not be made (is sox installed?)";
            auto size = static_cast<std::uint32_t>(tone.size());
            if (!mProcessor->SetDataParameter(kSynth1SampleFilePathFirstId, tone.data(), &size))
                return "the processor refused the tone's path";
        }
        mProcessor->SetParameterValue(kPresetLoadingId, 0.0f);
        // Loads start in the next block and finish on the processor's workers
        // while blocks run.
        Slice();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Kept renders are compared sample for sample across builds: there
        // the engine runs no block while the files load, so that the render
        // does not depend on how long the loading took. A synthesizer part's
        // sample is installed by a block, though: there a block runs only
        // once the worker has handed a decoded sample over, and it installs
        // it, so these renders too run the same blocks on every run. This
        // covers the sample manager's work only: a user wavetable's path is
        // also sent by a block, and a kept render of a patch with one would
        // wait here until the deadline.
        const bool steady = std::getenv("ORVELLA_PATCH_RENDER_DIR") != nullptr;
        auto& samples = mProcessor->GetProcessor().GetSampleManager();
        while (mProcessor->IsBusy())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return "the patch's files did not load within 20 s";
            if (!steady || !samples.AudioSideIdle())
                Slice();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A refused or undecodable file ends its load too, leaving the slot
        // as it was: empty here, and the part would play without its tone.
        if (patch.usesToneInSynth1 && samples.GetSample(kSynth1FirstSampleSlot) == nullptr)
            return "the tone did not load into Synth 1's first sample slot";
        for (const std::uint8_t key : patch.keys)
            mMidi.push_back(MidiRecord{{0x90, key, 100}, 0, 0, 3});
        return {};
    }

    /** One host block: as many slices as its frames make due. */
    void HostBlock()
    {
        mDueFrames += kHostBlockFrames;
        while (mDueFrames >= mSlice)
        {
            Slice();
            mDueFrames -= mSlice;
        }
        const ParameterChange* changes = nullptr;
        const DataPacket* packets = nullptr;
        std::int32_t count = 0;
        mProcessor->TakeParameterChanges(&changes, &count);
        mProcessor->TakeDataPackets(&packets, &count);
    }

    /** Renders `seconds` and answers the RMS level of both channels; keeps
        the interleaved output in `kept` when given. */
    double RenderAndMeasure(double seconds, std::vector<float>* kept = nullptr)
    {
        double sum = 0.0;
        std::uint64_t samples = 0;
        const auto slices = static_cast<std::uint64_t>(seconds * kSampleRate / mSlice);
        for (std::uint64_t i = 0; i < slices; ++i)
        {
            Slice();
            for (const auto& channel : mOutputs)
                for (const float sample : channel)
                    sum += static_cast<double>(sample) * sample;
            if (kept != nullptr)
                for (std::uint32_t frame = 0; frame < mSlice; ++frame)
                {
                    kept->push_back(mOutputs[0][frame]);
                    kept->push_back(mOutputs[1][frame]);
                }
            samples += 2 * mSlice;
        }
        return samples > 0 ? std::sqrt(sum / static_cast<double>(samples)) : 0.0;
    }

    std::size_t ActiveVoices() { return mProcessor->GetProcessor().ActiveCount(); }

    /** The processor's parameter names. */
    ParameterNames Names() { return ParameterNames(*mProcessor); }

private:
    void Slice()
    {
        mProcessor->ClearEvents();
        for (const MidiRecord& record : mMidi)
            mProcessor->QueueMidiMessage(&record);
        mMidi.clear();
        mProcessor->Process(&mData);
        benchmark::DoNotOptimize(mOutputs[0].data());
    }

    std::unique_ptr<Hosted> mProcessor;
    std::uint32_t mSlice = 0;
    std::uint32_t mDueFrames = 0;
    std::array<std::vector<float>, 2> mOutputs;
    std::array<std::vector<float>, 4> mAuxiliary;
    std::array<float*, 2> mOutputPointers{};
    std::array<float*, 4> mAuxiliaryPointers{};
    QuilvaneProcessData mData{};
    std::vector<MidiRecord> mMidi;
};

void RunPatch(benchmark::State& state, const Patch& patch)
{
    PatchPlayer player;
    const std::string problem = player.Load(patch);
    if (!problem.empty())
    {
        state.SkipWithError(("patch \"" + patch.name + "\": " + problem).c_str());
        return;
    }
    std::vector<float> rendered;
    const char* keepFolder = std::getenv("ORVELLA_PATCH_RENDER_DIR");
    const double rms = player.RenderAndMeasure(kWarmUpSeconds, keepFolder != nullptr ? &rendered : nullptr);
    if (keepFolder != nullptr)
    {
        // The warm-up stretch as raw interleaved 32-bit floats, to compare
        // the engine's output across builds sample for sample.
        std::ofstream file(std::string(keepFolder) + "/" + patch.name + ".f32", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(rendered.data()),
                   static_cast<std::streamsize>(rendered.size() * sizeof(float)));
    }
    if (!(rms > kSilentRms))
    {
        state.SkipWithError(("patch \"" + patch.name + "\" is silent (RMS " + std::to_string(rms) + ")").c_str());
        return;
    }
    const auto voicesAtStart = static_cast<double>(player.ActiveVoices());
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state)
        player.HostBlock();
    const double cpuSeconds = ProcessCpuSeconds() - cpuStart;
    const double audioSeconds = static_cast<double>(state.iterations()) * kHostBlockFrames / kSampleRate;
    state.counters["rtf"] = cpuSeconds > 0.0 ? audioSeconds / cpuSeconds : 0.0;
    // The whole engine's time per sounding voice and sample (its fixed costs
    // shared out over the voices).
    state.counters["ns_per_voice_sample"] =
        voicesAtStart > 0.0 ? 1e9 * cpuSeconds / (audioSeconds * kSampleRate * voicesAtStart) : 0.0;
    state.counters["peak_MiB"] = PeakResidentMiB();
    state.counters["voices"] = voicesAtStart;
    state.counters["voices_end"] = static_cast<double>(player.ActiveVoices());
    state.counters["rms_dBFS"] = 20.0 * std::log10(rms);
    state.SetItemsProcessed(state.iterations() * kHostBlockFrames);
    state.SetLabel(patch.source);
}
} // namespace

namespace
{
/** The oscillator range switch has seven steps from -3 octaves; its middle
    step plays at the key. */
constexpr float kRangeAtKey = 0.5f;
/** The oscillator wave switch has five steps: sine, triangle, falling saw,
    rising saw, pulse. */
constexpr float kRisingSaw = 0.75f;
/** Insert effect types are 17 steps (0 none). */
constexpr float InsertType(int type)
{
    return static_cast<float>(type) / 16.0f;
}

/** A layer at unity gain, untransposed, its filter open. */
void AddLayer(std::vector<Setting>& settings, const std::string& layer)
{
    settings.insert(settings.end(),
                    {{layer + "_Volume", kUnityGain}, {layer + "_Tuning", 0.5f}, {layer + "_Filter_Cutoff", 1.0f}});
}

/** A part in its layer slot (1 or 2): full slot volume, centred. */
void AddSlot(std::vector<Setting>& settings, const std::string& layer, int slot)
{
    const std::string n = std::to_string(slot);
    settings.insert(settings.end(),
                    {{layer + "_Part" + n + "Volume", 1.0f}, {layer + "_Filter_Part" + n + "Pan", 0.5f}});
}

/** A part's amplifier at unity gain with its envelope held at full sustain,
    untransposed. */
void AddPartLevel(std::vector<Setting>& settings, const std::string& part)
{
    settings.insert(
        settings.end(),
        {{part + "_Volume", kUnityGain}, {part + "_VCAEnv_ADSR_Sustain", 1.0f}, {part + "_LayerTuning", 0.5f}});
}

/** A synthesizer part ("Synth1", "Synth2") on its virtual-analog oscillator,
    tuned to the keys. */
void AddSynthPart(std::vector<Setting>& settings, const std::string& part)
{
    AddPartLevel(settings, part);
    const std::string engine = part + "_Engine_";
    settings.insert(settings.end(), {{engine + "Coarse", 0.5f},
                                     {engine + "LayerTuning", 0.5f},
                                     {engine + "CoarseInternal", 0.5f},
                                     {engine + "Fine", 0.5f},
                                     {engine + "KeyTrack", 1.0f},
                                     {engine + "VA3Osc_Osc1Range", kRangeAtKey}});
}

/** A multi-sample part ("MultiSample1", "MultiSample2") playing the loaded
    instrument untransposed at full sustain. */
void AddSamplePart(std::vector<Setting>& settings, const std::string& part)
{
    AddPartLevel(settings, part);
    settings.insert(settings.end(), {{part + "_CoarseInternal", 0.5f},
                                     {part + "_Engine_SFZVoicePlayer_AmpSustain", 1.0f},
                                     {part + "_Engine_SFZVoicePlayer_LayerTuning", 0.5f}});
}

/** Every part of both layers: layer A holds the two sample parts, layer B the
    two synthesizer parts. */
std::vector<Setting> AllPartsAudible()
{
    std::vector<Setting> settings;
    for (const char* layer : {"LayerA", "LayerB"})
    {
        AddLayer(settings, layer);
        AddSlot(settings, layer, 1);
        AddSlot(settings, layer, 2);
    }
    AddSamplePart(settings, "MultiSample1");
    AddSamplePart(settings, "MultiSample2");
    AddSynthPart(settings, "Synth1");
    AddSynthPart(settings, "Synth2");
    return settings;
}

/** The product's installed contents in the source tree (set by the build:
    the compiler's view of this file's path depends on the compiler cache). */
std::string ContentsPath()
{
    return ORVELLA_CONTENTS_XML;
}

/** The value of attribute `name` inside one element's text, or "". */
std::string Attribute(const std::string& element, const std::string& name)
{
    const std::string key = " " + name + "=\"";
    const std::size_t at = element.find(key);
    if (at == std::string::npos)
        return {};
    const std::size_t from = at + key.size();
    const std::size_t to = element.find('"', from);
    return to == std::string::npos ? std::string() : element.substr(from, to - from);
}

/** The position of a plain `value` on a contents mapping ("linear",
    "Exp(c)", "X(n)") from `minimum` to `maximum`; -1 for other mappings. */
float MappedPosition(const std::string& mapping, float minimum, float maximum, float value)
{
    if (!(maximum != minimum))
        return -1.0f;
    const double fraction = std::clamp((value - minimum) / (maximum - minimum), 0.0f, 1.0f);
    const auto argument = [&](const char* prefix) {
        return std::strtod(mapping.c_str() + std::strlen(prefix), nullptr);
    };
    if (mapping == "linear")
        return static_cast<float>(fraction);
    if (mapping.rfind("Exp(", 0) == 0)
    {
        const double curve = argument("Exp(");
        return static_cast<float>(std::log(fraction * (std::exp(curve) - 1.0) + 1.0) / curve);
    }
    if (mapping.rfind("X(", 0) == 0)
        return static_cast<float>(std::pow(fraction, 1.0 / argument("X(")));
    return -1.0f;
}

/** The default positions the installed contents give for engine parameters
    (the <param> elements whose name is an engine parameter's), normalised or
    plain through a mapping this reader knows. */
std::vector<Setting> ContentsDefaults(const ParameterNames& names)
{
    std::ifstream file(ContentsPath());
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    std::vector<Setting> settings;
    for (std::size_t at = xml.find("<param "); at != std::string::npos; at = xml.find("<param ", at + 1))
    {
        const std::string element = xml.substr(at, xml.find('>', at) - at);
        // A host parameter may drive an engine parameter of another name.
        const std::string redirected = Attribute(element, "processor_paramname");
        const std::string name = redirected.empty() ? Attribute(element, "name") : redirected;
        if (name.empty() || names.Find(name) < 0)
            continue;
        const std::string normalised = Attribute(element, "defaultvalnorm");
        const std::string plain = Attribute(element, "defaultvalmapped");
        const std::string item = Attribute(element, "default_item");
        float position = -1.0f;
        if (!normalised.empty())
            position = std::strtof(normalised.c_str(), nullptr);
        else if (!item.empty() && element.back() != '/')
        {
            // Items spread evenly over 0..1: item k of n sits at k / (n - 1).
            const std::size_t end = xml.find("</param>", at);
            std::size_t count = 0;
            for (std::size_t i = xml.find("<item ", at); i < end; i = xml.find("<item ", i + 1))
                ++count;
            const long index = std::strtol(item.c_str(), nullptr, 10);
            if (count > 1 && index >= 0 && static_cast<std::size_t>(index) < count)
                position = static_cast<float>(index) / static_cast<float>(count - 1);
            else if (count == 1 && index == 0)
                position = 0.0f;
        }
        else if (!plain.empty())
            position = MappedPosition(
                Attribute(element, "mapping"), std::strtof(Attribute(element, "mapping-min").c_str(), nullptr),
                std::strtof(Attribute(element, "mapping-max").c_str(), nullptr), std::strtof(plain.c_str(), nullptr));
        if (position >= 0.0f && position <= 1.0f)
            settings.push_back({name, position});
    }
    return settings;
}

/** The product's initial sound: the contents' defaults for the engine and a
    held C major triad. No settings when the contents give none. */
Patch InitialPatch()
{
    Patch patch{"initial", {}, true, {60, 64, 67}};
    PatchPlayer probe;
    patch.settings = ContentsDefaults(probe.Names());
    patch.source = "Orvella.xml defaults (" + std::to_string(patch.settings.size()) + " values)";
    return patch;
}

/** Both layers with all four parts on 16 held voices, the synthesizer parts
    on rising saws in 8-voice unison, all four insert effects on, master delay
    and reverb on. */
Patch HeavyPatch()
{
    Patch patch{"heavy", AllPartsAudible(), true, {}};
    for (const char* part : {"Synth1", "Synth2"})
    {
        const std::string unison = std::string(part) + "_Engine_VA3Osc_Unison_";
        patch.settings.insert(patch.settings.end(), {{std::string(part) + "_Engine_VA3Osc_Osc1Wave", kRisingSaw},
                                                     {unison + "On", 1.0f},
                                                     {unison + "Voices", 1.0f},
                                                     {unison + "Detune", 0.3f},
                                                     {unison + "Mix", 1.0f}});
    }
    const std::pair<const char*, int> inserts[] = {
        {"LayerA_InsertFx1_", 4}, {"LayerA_InsertFx2_", 6}, {"LayerB_InsertFx1_", 9}, {"LayerB_InsertFx2_", 12}};
    for (const auto& [slot, type] : inserts)
        patch.settings.insert(patch.settings.end(), {{std::string(slot) + "ModuleType", InsertType(type)},
                                                     {std::string(slot) + "Dry_Wet", 0.5f}});
    patch.settings.insert(patch.settings.end(), {{"FX_Enable", 1.0f},
                                                 {"MasterFX_Delay_OutputGain", 0.5f},
                                                 {"MasterFX_Reverb_OutputGain", 0.5f},
                                                 {"MasterFX_Delay_Wet", 0.3f},
                                                 {"MasterFX_Delay_Delay_DelayTimeMs", 0.3f},
                                                 {"MasterFX_Delay_Delay_Feedback", 0.4f},
                                                 {"MasterFX_Reverb_Wet", 0.3f},
                                                 {"MasterFX_Reverb_Reverb_Decay", 0.5f}});
    for (std::uint8_t key = 36; patch.keys.size() < 16; key += 3)
        patch.keys.push_back(key);
    return patch;
}

/** One synthesizer part, one oscillator without unison, no effects, four
    voices. */
Patch LightPatch()
{
    Patch patch{"light", {}, false, {48, 55, 60, 64}};
    AddLayer(patch.settings, "LayerB");
    AddSlot(patch.settings, "LayerB", 1);
    AddSynthPart(patch.settings, "Synth1");
    patch.settings.insert(patch.settings.end(), {{"Synth1_Engine_VA3Osc_Unison_On", 0.0f},
                                                 {"FX_Enable", 0.0f},
                                                 {"MultiSample1_Bypass", 1.0f},
                                                 {"MultiSample2_Bypass", 1.0f},
                                                 {"Synth2_Bypass", 1.0f}});
    return patch;
}

/** The light patch on a rising saw: the cost of a plain saw voice through
    the whole engine. */
Patch SawVoicePatch()
{
    Patch patch = LightPatch();
    patch.name = "saw_voice";
    patch.settings.push_back({"Synth1_Engine_VA3Osc_Osc1Wave", kRisingSaw});
    return patch;
}

/** The saw voice patch holding sixteen keys (every voice of the layer): the
    layer's, the master's and the global modulation's cost per frame, which
    the four keys of the saw voice share, spread over four times the voices,
    so that the figure comes near the cost a voice adds. */
Patch SixteenSawVoicePatch()
{
    Patch patch = SawVoicePatch();
    patch.name = "sixteen_saw_voice";
    patch.keys.clear();
    for (std::uint8_t key = 40; patch.keys.size() < 16; key += 3)
        patch.keys.push_back(key);
    return patch;
}

/** The saw voices through their layer's SEM filter, half open with some
    resonance. */
Patch FilterVoicePatch()
{
    Patch patch = SawVoicePatch();
    patch.name = "filter_voice";
    patch.settings.insert(patch.settings.end(), {{"LayerB_FilterOn1", 1.0f},
                                                 {"LayerB_Filter_Bypass", 0.0f},
                                                 {"LayerB_Filter_Volume", kUnityGain},
                                                 {"LayerB_Filter_ModuleType", 0.0f},
                                                 {"LayerB_Filter_Cutoff", 0.5f},
                                                 {"LayerB_Filter_Resonance", 0.3f},
                                                 {"LayerB_Filter_SemMultiModeFilter_Cutoff", 0.5f},
                                                 {"LayerB_Filter_SemMultiModeFilter_Resonance", 0.3f}});
    return patch;
}

/** The engine type switch has five steps: virtual analog, wavetable,
    granular, harmonic, simple sampler. */
constexpr float EngineType(int type)
{
    return static_cast<float>(type) / 4.0f;
}

/** The contents' defaults with Synth 1 alone in layer B (the other parts
    off, no effects), playing the notes of the light patch. */
Patch Synth1AlonePatch(const std::string& name)
{
    Patch patch{name, {}, false, {48, 55, 60, 64}};
    PatchPlayer probe;
    patch.settings = ContentsDefaults(probe.Names());
    patch.source = "Orvella.xml defaults, then a built-in table";
    AddLayer(patch.settings, "LayerB");
    AddSlot(patch.settings, "LayerB", 1);
    AddPartLevel(patch.settings, "Synth1");
    patch.settings.insert(patch.settings.end(), {{"Synth1_Engine_Coarse", 0.5f},
                                                 {"Synth1_Engine_LayerTuning", 0.5f},
                                                 {"Synth1_Engine_CoarseInternal", 0.5f},
                                                 {"Synth1_Engine_Fine", 0.5f},
                                                 {"Synth1_Engine_KeyTrack", 1.0f},
                                                 {"FX_Enable", 0.0f},
                                                 {"MultiSample1_Bypass", 1.0f},
                                                 {"MultiSample2_Bypass", 1.0f},
                                                 {"Synth2_Bypass", 1.0f}});
    return patch;
}

/** Synth 1 on the sample-granular oscillator: the generated tone in its
    first slot, grains on with some random start (the grains' random draws:
    the engine's random streams take their seeds from the clock, which the
    kept renders stop), its unison effect on 4 voices and its modulation
    oscillator sounding (the start phases of the unison voices' modulation
    oscillators shape the render). The effect types are 5 steps: none, unison, resonator, bit crusher, ring
    and FM. */
Patch GranularVoicePatch()
{
    Patch patch = Synth1AlonePatch("granular_voice");
    patch.usesToneInSynth1 = true;
    const std::string osc = "Synth1_Engine_SampleGranularOsc_";
    patch.settings.insert(patch.settings.end(), {{"Synth1_Engine_ModuleType_Internal", EngineType(2)},
                                                 {osc + "GranularOn", 1.0f},
                                                 {osc + "RandomStart", 0.3f},
                                                 {osc + "FXOn", 1.0f},
                                                 {osc + "FXType", 0.25f},
                                                 {osc + "Unison_Voices", 3.0f / 7.0f},
                                                 {osc + "Unison_Detune", 0.3f},
                                                 {osc + "Unison_Mix", 1.0f},
                                                 {osc + "ModOscVolume", 0.7f}});
    return patch;
}

/** Synth 1 on the wavetable oscillator (the built-in table) in 8-voice
    unison, its modulation oscillator sounding (the start phases of the
    unison voices' modulation oscillators shape the render). */
Patch WavetableUnisonPatch()
{
    Patch patch = Synth1AlonePatch("wavetable_unison");
    const std::string osc = "Synth1_Engine_WTOsc_";
    patch.settings.insert(patch.settings.end(), {{"Synth1_Engine_ModuleType_Internal", EngineType(1)},
                                                 {osc + "Unison_On", 1.0f},
                                                 {osc + "Unison_Voices", 1.0f},
                                                 {osc + "Unison_Detune", 0.3f},
                                                 {osc + "Unison_Mix", 1.0f},
                                                 {osc + "ModOscVolume", 0.7f}});
    return patch;
}

void BM_Patch_Initial(benchmark::State& state)
{
    static const Patch patch = InitialPatch();
    // Another sound would be measured under the initial sound's name.
    if (patch.settings.empty())
    {
        state.SkipWithError(("no engine defaults read from " + ContentsPath()).c_str());
        return;
    }
    RunPatch(state, patch);
}

void BM_Patch_Heavy(benchmark::State& state)
{
    static const Patch patch = HeavyPatch();
    RunPatch(state, patch);
}

void BM_Patch_Light(benchmark::State& state)
{
    static const Patch patch = LightPatch();
    RunPatch(state, patch);
}

void BM_Patch_SawVoice(benchmark::State& state)
{
    static const Patch patch = SawVoicePatch();
    RunPatch(state, patch);
}

void BM_Patch_SixteenSawVoice(benchmark::State& state)
{
    static const Patch patch = SixteenSawVoicePatch();
    RunPatch(state, patch);
}

void BM_Patch_FilterVoice(benchmark::State& state)
{
    static const Patch patch = FilterVoicePatch();
    RunPatch(state, patch);
}

void BM_Patch_GranularVoice(benchmark::State& state)
{
    static const Patch patch = GranularVoicePatch();
    RunPatch(state, patch);
}

void BM_Patch_WavetableUnison(benchmark::State& state)
{
    static const Patch patch = WavetableUnisonPatch();
    RunPatch(state, patch);
}
} // namespace

// Each run renders about a minute of audio or more, long enough for the
// voices' steady state to dominate.
BENCHMARK(BM_Patch_Initial)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Patch_Heavy)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Patch_Light)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Patch_SawVoice)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Patch_SixteenSawVoice)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Patch_FilterVoice)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Patch_GranularVoice)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Patch_WavetableUnison)->Unit(benchmark::kMillisecond)->MinTime(2.0);
