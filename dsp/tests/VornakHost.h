#pragma once
// A top-level processor hosted through the processor interface as the plug-in
// drives it: created in one block, initialised, prepared for a rate, then
// slices with parameter values, data parameters and MIDI. The test reaches
// the top-level processor itself for what the interface does not show.

#include "processor/DsplibProcessor.h"
#include "processor/Vornak.h"

#include "SampleFilesSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vornaktest
{
using namespace Quilvane::Processor;

/** A parameter by its engine name and the value it gets: a plain value, or
    a normalised position where the parameter is a switch or a share. */
struct Setting
{
    const char* name;
    float value;
    bool position = false;
};

/** What one slice handed back. */
struct SliceResult
{
    std::vector<DataPacket> packets;
    std::vector<ParameterChange> changes;
};

class VornakHost
{
public:
    using Hosted = DsplibProcessor<Vornak>;

    explicit VornakHost(float rate = 48000.0f) : mProcessor(Hosted::Create())
    {
        // Room for everything a slice hands back, so that slicing allocates
        // nothing.
        mPendingMidi.reserve(256);
        mLast.changes.reserve(kParameterChangeCapacity);
        mLast.packets.reserve(kDataPacketCapacity + 1);
        EXPECT_TRUE(mProcessor->Initialize(nullptr));
        Prepare(rate);
        // Centred pitch bend, in-tune master tuning and 16 voices, as a
        // host's preset sets them.
        Set(kPitchBendId, 0.5f);
        Set(kMasterTuneId, 0.5f);
        Set(kPolyphonyId, 1.0f);
    }

    ~VornakHost()
    {
        if (mProcessor != nullptr)
            mProcessor->Terminate();
    }

    void Prepare(float rate)
    {
        ASSERT_TRUE(mProcessor->SetupProcessing(&rate));
        mFrames = mProcessor->GetSliceSize(rate);
        for (auto& channel : mOutputs)
            channel.assign(mFrames, 0.0f);
        for (auto& channel : mAuxiliary)
            channel.assign(mFrames, 0.0f);
        for (std::size_t i = 0; i < mOutputs.size(); ++i)
            mOutputPointers[i] = mOutputs[i].data();
        for (std::size_t i = 0; i < mAuxiliary.size(); ++i)
            mAuxiliaryPointers[i] = mAuxiliary[i].data();
        mData = QuilvaneProcessData{};
        mData.outputs = mOutputPointers.data();
        mData.outputCount = 2;
        mData.auxiliaryBuffers = mAuxiliaryPointers.data();
        mData.auxiliaryCount = static_cast<std::uint32_t>(mAuxiliary.size());
        mData.frameCount = mFrames;
        mData.sampleRate = rate;
        mData.tempo = 120.0f;
    }

    /** A parameter value (normalised) for the next slice. */
    void Set(std::uint32_t id, float position) { EXPECT_TRUE(mProcessor->SetParameterValue(id, position)); }

    /** Answered by Id for a name that no single parameter has; no
        parameter has it. */
    static constexpr std::uint32_t kNoParameter = 0xFFFFFFFFu;
    /** The id of the one parameter named `name`, looked up at run time so
        that ids moving cannot silently aim a setting at another parameter;
        fails the test and answers kNoParameter when there is none or
        several. */
    std::uint32_t Id(const std::string& name)
    {
        if (mIds.empty())
        {
            for (std::uint32_t id = 0; id < mProcessor->GetParameterCount(); ++id)
            {
                ParameterInfoRecord info{};
                if (!mProcessor->GetParameterInfo(id, &info))
                    continue;
                // A name given twice addresses nothing.
                const auto inserted = mIds.emplace(info.name, id);
                if (!inserted.second)
                    inserted.first->second = kNoParameter;
            }
        }
        const auto found = mIds.find(name);
        if (found == mIds.end() || found->second == kNoParameter)
        {
            ADD_FAILURE() << "no single parameter named \"" << name << "\"";
            return kNoParameter;
        }
        return found->second;
    }
    /** Sends a parameter its plain value for the next slice, as the
        normalised position the parameter's own mapping gives it. */
    void SetPlain(std::uint32_t id, float plain)
    {
        Engine().SetParameterValue(id, plain);
        Set(id, Engine().GetParameter(id));
    }
    /** Settings by name for the next slice. */
    template <class TSettings>
    void Apply(const TSettings& settings)
    {
        for (const Setting& setting : settings)
        {
            const std::uint32_t id = Id(setting.name);
            if (id != kNoParameter)
                setting.position ? Set(id, setting.value) : SetPlain(id, setting.value);
        }
    }
    /** A data parameter; answers the processor's answer and the size it left. */
    std::pair<bool, std::uint32_t> SetData(std::uint32_t id, const std::string& bytes)
    {
        std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
        const bool accepted = mProcessor->SetDataParameter(id, bytes.data(), &size);
        return {accepted, size};
    }
    /** A MIDI message for the next slice, on its frame `frame`. */
    void Midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::int32_t frame = 0)
    {
        mPendingMidi.push_back(MidiRecord{{status, data1, data2}, 0, frame, 3});
    }

    /** One slice; answers what it handed back (valid until the next slice). */
    const SliceResult& Slice()
    {
        mProcessor->ClearEvents();
        for (const MidiRecord& record : mPendingMidi)
            mProcessor->QueueMidiMessage(&record);
        mPendingMidi.clear();
        EXPECT_TRUE(mProcessor->Process(&mData));
        mLast.changes.clear();
        mLast.packets.clear();
        const ParameterChange* changes = nullptr;
        std::int32_t count = 0;
        if (mProcessor->TakeParameterChanges(&changes, &count))
            mLast.changes.assign(changes, changes + count);
        const DataPacket* packets = nullptr;
        if (mProcessor->TakeDataPackets(&packets, &count))
            mLast.packets.assign(packets, packets + count);
        return mLast;
    }

    /** Slices, one every 2 ms, until `done` answers true or 20 s have
        passed; answers whether it did. */
    template <class TDone>
    bool SliceUntil(TDone&& done)
    {
        return samplefiles::RunUntil([this] { Slice(); }, done);
    }

    /** Ends a preset load, so that the meters and the editor feedback run. */
    void LoadPreset()
    {
        Set(kPresetLoadingId, 1.0f);
        Set(kPresetLoadingId, 0.0f);
    }

    Hosted& Interface() { return *mProcessor; }
    Vornak& Engine() { return mProcessor->GetProcessor(); }
    std::uint32_t Frames() const { return mFrames; }
    const std::vector<float>& Output(std::size_t channel) const { return mOutputs[channel]; }
    const std::vector<float>& Auxiliary(std::size_t channel) const { return mAuxiliary[channel]; }
    QuilvaneProcessData& Data() { return mData; }
    /** Destroys the processor now. */
    void Destroy()
    {
        mProcessor->Terminate();
        mProcessor.reset();
    }

private:
    std::unique_ptr<Hosted> mProcessor;
    std::uint32_t mFrames = 0;
    std::array<std::vector<float>, 2> mOutputs;
    std::array<std::vector<float>, kProcessorAuxiliaryCount> mAuxiliary;
    std::array<float*, 2> mOutputPointers{};
    std::array<float*, kProcessorAuxiliaryCount> mAuxiliaryPointers{};
    QuilvaneProcessData mData{};
    std::vector<MidiRecord> mPendingMidi;
    SliceResult mLast;
    std::unordered_map<std::string, std::uint32_t> mIds;
};

/** Layer B's first slot (Synth1) heard alone, centred: its first
    virtual-analog oscillator plays a falling saw through layer B's low-pass
    filter, which the shared filter envelope opens at a note and lets fall
    to a lower sustain; the amplitude envelope decays to a sustain. Both end
    at once on release, and no engine fade-in marks a voice's first note. */
inline const Setting kFallingSawPatch[] = {
    {"MasterVolume", 0.0f},
    {"Synth_Master_Volume", 0.0f},
    {"LayerB_Volume", 0.0f},
    {"LayerB_Part1Volume", 1.0f},
    {"LayerB_Filter_Part1Pan", 0.5f},
    {"LayerB_FX_Enable", 0.0f},
    {"LayerB_Tuning", 0.0f},
    {"LayerB_FilterOn1", 1.0f, true},
    {"LayerB_Filter_Bypass", 0.0f, true},
    {"LayerB_Filter_Volume", 0.669951f, true}, // 0 dB
    {"LayerB_Filter_ModuleType", 0.0f, true},
    {"LayerB_Filter_Cutoff", 0.52f, true},
    {"LayerB_Filter_Resonance", 0.1f, true},
    {"LayerB_Filter_EnvelopeAmount", 0.6f, true},
    {"LayerB_Filter_Env_Decay", 0.45f, true},
    {"LayerB_Filter_Env_ADSR_Sustain", 0.2f, true},
    {"LayerB_Filter_Env_Release", 0.0f, true},
    {"Synth1_Volume", 0.0f},
    {"Synth1_VeloModAmount", 0.0f},
    {"Synth1_VCAEnv_Attack", 0.0f, true},
    {"Synth1_VCAEnv_Decay", 0.6f, true},
    {"Synth1_VCAEnv_ADSR_Sustain", 0.6f, true},
    {"Synth1_VCAEnv_Release", 0.0f, true},
    {"Synth1_Engine_Coarse", 0.0f},
    {"Synth1_Engine_Fine", 0.0f},
    {"Synth1_Engine_KeyTrack", 1.0f, true},
    {"Synth1_Engine_Master Tune Factor", 1.0f},
    {"Synth1_Engine_FadeOnModuleChange", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc1Wave", 2.0f}, // falling saw
    {"Synth1_Engine_VA3Osc_Osc1Range", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc1Volume", 0.0f},
    {"Synth1_Engine_VA3Osc_Osc2Volume", -70.0f},
    {"Synth1_Engine_VA3Osc_Osc3Volume", -70.0f},
};

/** The records of a list (packets or parameter changes) with an id. */
template <class TRecord>
std::vector<TRecord> WithId(const std::vector<TRecord>& records, std::int32_t id)
{
    std::vector<TRecord> found;
    for (const TRecord& record : records)
        if (record.id == id)
            found.push_back(record);
    return found;
}

inline std::vector<DataPacket> PacketsWithId(const SliceResult& result, std::int32_t id)
{
    return WithId(result.packets, id);
}

inline std::vector<ParameterChange> ChangesWithId(const SliceResult& result, std::int32_t id)
{
    return WithId(result.changes, id);
}

/** The id of a route's amount. */
inline std::uint32_t RouteAmountId(std::uint32_t source, std::uint32_t destination)
{
    return 1242 + destination * 30 + source;
}

/** The voice that plays `note`, or -1 when none does. */
inline int VoiceOf(Quilvane::Processor::Vornak& engine, std::uint8_t note)
{
    for (const std::uint8_t voice : engine.GetActiveList())
        if (engine.GetVoice(voice).note.note == note)
            return voice;
    return -1;
}
} // namespace vornaktest
