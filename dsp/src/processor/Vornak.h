#pragma once
// The top-level synthesizer processor: one module container holding the whole
// engine as a fixed tree of thirteen top-level modules (parameter ids 0 to
// 20030), the processor's own parameter table (ids 20031 to 20175) and the
// processor-level state around them. It is hosted by DsplibProcessor, whose
// engine contract it implements.

#include "processor/DsplibProcessor.h"
#include "processor/ProcessorParameterTable.h"
#include "processor/TopLevelModules.h"
#include "processor/VoiceFinishedTest.h"
#include "processor/VornakModules.h"

#include <array>
#include <cstdint>
#include <string>

namespace Quilvane
{
namespace Processor
{
class Vornak final : public VornakBase
{
public:
    /** The engine parts, in part order. */
    enum Part : std::uint32_t
    {
        kMultiSample1Part,
        kMultiSample2Part,
        kSynth1Part,
        kSynth2Part,
        kPartCount
    };
    /** A layer-part routing byte that assigns no part. */
    static constexpr std::uint8_t kNoPart = 255;
    /** Which part plays in each layer slot A1, A2, B1, B2. */
    using LayerPartRouting = std::array<std::uint8_t, 4>;

    /** Builds the module tree and the own table. Throws when the tree does
        not have the fixed id ranges of the top-level modules. */
    Vornak();
    ~Vornak() override;

    Vornak(const Vornak&) = delete;
    Vornak& operator=(const Vornak&) = delete;

    // Module operations over the whole tree. Defined in Vornak.cpp, the one
    // place where the tree's composition is compiled.
    void Prepare(std::uint32_t maxFrames, float sampleRate) override;
    void Terminate() override;
    void Reset(bool hard) override;
    bool SetParameter(std::uint32_t id, float position) override;
    float GetParameter(std::uint32_t id) override;
    void GetParameterName(std::uint32_t id, std::string& out) override;
    bool SetParameterValue(std::uint32_t id, float value) override;

    // Module passes of the top-level processor.
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;

    // The engine contract of DsplibProcessor.
    /** The parameter's full name: the tree's "_"-joined name, or the own
        entry's name. */
    void GetParameterName(std::uint32_t id, BoundedTextWriter& out);
    /** No parameter carries data yet. */
    std::uint32_t GetParameterDataSize(std::uint32_t) const { return 0; }
    const void* GetParameterData(std::uint32_t) const { return nullptr; }
    /** Refused: no data parameter takes content yet. */
    bool SetDataParameter(std::uint32_t, const void*, std::uint32_t*) { return false; }
    void OnPanic() {}
    void SetPresetLoading(bool loading) { mPresetLoading = loading; }
    void MarkPresetLoaded() { mPresetLoaded = true; }
    void OnPresetLoading(bool) {}
    bool IsBusy() const { return false; }
    void RunPendingCommands() {}
    /** The block's control pass over the tree. */
    bool ControlPass(const BlockContext& block);
    /** The block's audio: silence (the host's outputs are already cleared). */
    bool AudioPass(const BlockContext& block);
    /** After the audio pass: the processor's reset-pending flag and own
        changed flags are cleared. */
    void EndAudioPass();

    /** The plain value of the module-tree parameter at an id 0 to 20030;
        nothing is written for other ids. Audio thread. */
    void ReadPlainValue(std::uint32_t id, float* out);

    /** The top-level module of a range, as its own type. */
    ModulationsModule& GetModulations() { return Child<kModulationsModule>(); }
    GliderModule& GetGlider() { return Child<kGliderModule>(); }
    LayerModule& GetLayerA() { return Child<kLayerAModule>(); }
    LayerModule& GetLayerB() { return Child<kLayerBModule>(); }
    MultiSampleEnginesModule& GetMultiSample1() { return Child<kMultiSample1Module>(); }
    MultiSampleEnginesModule& GetMultiSample2() { return Child<kMultiSample2Module>(); }
    SynthEnginesModule& GetSynth1() { return Child<kSynth1Module>(); }
    SynthEnginesModule& GetSynth2() { return Child<kSynth2Module>(); }
    MasterFXBusModule& GetMasterFX() { return Child<kMasterFXModule>(); }
    ChordGeneratorModule& GetChordGenerator() { return Child<kChordGeneratorModule>(); }
    ArpSeqModule& GetArpSeq() { return Child<kArpSeqModule>(); }
    MasterMeterModule& GetMasterVuL() { return Child<kMasterVuLModule>(); }
    MasterMeterModule& GetMasterVuR() { return Child<kMasterVuRModule>(); }

    /** True when a voice has finished in an engine part: the part's
        amplitude envelope for that voice is closed and silent. */
    bool IsPartVoiceFinished(Part part, std::uint32_t voice);

    const LayerPartRouting& GetLayerPartRouting() const { return mLayerPartRouting; }
    /** Assigns the parts to the layer slots A1, A2, B1, B2. */
    void SetLayerPartRouting(const LayerPartRouting& routing) { mLayerPartRouting = routing; }

    /** What the processor was last prepared for (0 before). */
    std::uint32_t GetMaxFrames() const { return mMaxFrames; }
    float GetSampleRate() const { return mSampleRate; }

    bool IsPresetLoading() const { return mPresetLoading; }
    bool IsPresetLoaded() const { return mPresetLoaded; }

private:
    /** Throws unless every top-level module has its fixed name and count. */
    void CheckModuleRanges();
    /** Appends the own table and its connections. */
    void BuildOwnTable();
    /** Gives each part its voice-finished test. */
    void InstallVoiceFinishedTests();
    /** The module parameters the processor adjusts after building the tree. */
    void AdjustModuleParameters();

    /** The block as the modules see it. */
    dsp::ProcessContext mContext;
    LayerPartRouting mLayerPartRouting;
    std::uint32_t mMaxFrames = 0;
    float mSampleRate = 0.0f;
    bool mPresetLoading = false;
    bool mPresetLoaded = false;
};
} // namespace Processor
} // namespace Quilvane
