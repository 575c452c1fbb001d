#pragma once
// The top-level synthesizer processor: one module container holding the whole
// engine as a fixed tree of thirteen top-level modules (parameter ids 0 to
// 20030), the processor's own parameter table (ids 20031 to 20177) and the
// processor-level services around them: the voice manager whose voice hooks
// it implements, the sample manager, the microtuning client, the master
// gains and meters, and the editor feedback. It is hosted by
// DsplibProcessor, whose engine contract it implements.
//
// Per block (audio thread): ControlPass (the framework's steps, then the
// product's), AudioPass (ProcessAudioImpl, then the framework's master gain
// and meter), EndAudioPass.

#include "framework/AlignedAllocator.h"
#include "framework/EventList.h"
#include "framework/Smoothers.h"
#include "framework/VoiceFinishedTest.h"
#include "framework/ZeroPageAllocator.h"
#include "meters/DigitalPPMN.h"
#include "processor/DsplibProcessor.h"
#include "processor/VornakEditorFeedback.h"
#include "processor/ProcessorParameterTable.h"
#include "processor/TopLevelModules.h"
#include "processor/VornakInputBindings.h"
#include "processor/VornakModules.h"
#include "processor/VornakKeyWindows.h"
#include "processor/VornakSampleManager.h"
#include "processor/VornakWavetables.h"
#include "render/MultiThreadedEngineRenderer.h"
#include "voices/IAftertouchAndMPEManager.h"
#include "voices/IVoiceManager.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane
{
namespace mtsesp
{
struct MTSClient;
} // namespace mtsesp

namespace Processor
{
// The module tree (VornakBase) is the last base: the other bases stay near
// the start of the object, which keeps them within reach of the sanitizer's
// dynamic-type checks however large the module tree grows, and the render
// workers, started while the processor is still being built, see a small
// offset from their base to the whole object.
class Vornak final : public engine::EngineRenderer,
                     public engine::VoiceManager16,
                     public engine::IAftertouchAndMPEManager<16>,
                     public IEditorFeedbackHost,
                     public VornakBase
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
    static constexpr std::uint32_t kVoiceCount = 16;
    /** The three render workers a block may wake. */
    static constexpr std::uint32_t kRenderWorkerCount = 3;
    /** The playable notes of a multi-sample part: one count per MIDI note. */
    using PlayableNotes = std::array<std::uint8_t, 128>;
    /** Data packet capacity in bytes of a path (no terminator). */
    static constexpr std::uint32_t kMaxPathSize = 256;

    /** Builds the module tree and the own table, registers the microtuning
        client and starts the sample manager's worker. Throws when the tree
        does not have the fixed id ranges of the top-level modules. */
    Vornak();
    /** Stops the workers, deregisters the microtuning client, then frees
        everything in reverse order of construction. */
    ~Vornak() override;

    Vornak(const Vornak&) = delete;
    Vornak& operator=(const Vornak&) = delete;

    // Module operations over the whole tree. Defined in Vornak.cpp, the one
    // place where the tree's composition is compiled.
    void Prepare(std::uint32_t maxFrames, float sampleRate) override;
    void Terminate() override;
    void Reset(bool hard) override;
    // The voice manager's own reset (its voices only) stays callable beside it.
    using engine::VoiceManager16::Reset;
    bool SetParameter(std::uint32_t id, float position) override;
    float GetParameter(std::uint32_t id) override;
    void GetParameterName(std::uint32_t id, std::string& out) override;
    bool SetParameterValue(std::uint32_t id, float value) override;

    // Module passes of the top-level processor.
    /** The framework's preparation (master gain, output meter), then the
        product's (PrepareEngine). */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Both gains jump to their targets, the meter falls to 0, then the
        product's reset (ResetEngine). */
    void ResetImpl(bool hard) override;
    /** The framework's control pass: editor visibility, the synth master
        volume, the microtuning master; then ProductControlPass. */
    bool ControlPass(const dsp::ProcessContext& context) override;
    /** ProcessAudioImpl, then the framework's master stage. A block whose
        output holds a NaN or an infinity is silenced before the master
        stage, and the next block's control pass starts with a hard reset,
        so that no filter, effect or voice state stays poisoned. */
    bool AudioPass(const dsp::ProcessContext& context) override;
    /** Stops the sample manager's worker (after every child's Terminate). */
    void OnTerminate() override;

    // The engine contract of DsplibProcessor.
    /** The names come from the tree's composition alone, the same for every instance. */
    static constexpr bool kFixedParameterNames = true;
    /** The parameter's full name: the tree's "_"-joined name, or the own
        entry's name. */
    void GetParameterName(std::uint32_t id, BoundedTextWriter& out);
    /** No parameter answers data: size 0. */
    std::uint32_t GetParameterDataSize(std::uint32_t) const { return 0; }
    const void* GetParameterData(std::uint32_t) const { return nullptr; }
    /** Content of a data parameter: a file path or the layer-part routing.
        False for ids that take none, for more than 256 bytes (then *size
        says 256 where the id takes paths) and for a routing that is not 4
        valid bytes. Audio thread. */
    bool SetDataParameter(std::uint32_t id, const void* bytes, std::uint32_t* size);
    /** After a panic reset: nothing more to do. */
    void OnPanic() {}
    /** An all-notes-off message: the next block releases every held note
        before its own note events. */
    void OnAllNotesOff() { mAllNotesOffPending = true; }
    void SetPresetLoading(bool loading) { mPresetLoading = loading; }
    void MarkPresetLoaded() { mPresetLoaded = true; }
    /** Loading started: nothing is reported meanwhile, and the arpeggiator
        records whether it still has notes in play. Loading ended: the
        limiter's statistics are cleared and sustain and mod wheel go back to
        0 (reported to the host). */
    void OnPresetLoading(bool loading);
    /** True while a requested load has not been installed yet. */
    bool IsBusy() const;
    /** Installs finished loads, releases replaced samples, sends new load
        requests and updates the loading status. Audio thread. Answers true
        where nothing was queued, asked, loading or unstored, so that it
        changed nothing. */
    bool RunPendingCommands();
    /** Offline: runs the pending commands until nothing loads any more (at
        most kOfflineLoadWait), so that an export's first notes find the files
        a restored state or a preset names. */
    void WaitForLoads();
    /** The block's control pass. */
    bool ControlPass(const BlockContext& block);
    /** The block's audio. */
    bool AudioPass(const BlockContext& block);
    /** After the audio pass: the processor's reset-pending flag and own
        changed flags are cleared. */
    void EndAudioPass();
    /** What the last audio pass knows of the buffers it handed back, as the block record's
        kRenderReport* bits: the feedback buffers hold +0 when no pass wrote anything but +0
        into them (the editor's master streams copy outputs known to hold +0), the outputs
        after a body that cleared them and a master stage that left them so. */
    std::uint32_t RenderReport() const { return mRenderReport; }
    /** Further slices of one render call after a slice that left the engine quiet (see
        ProcessAudioImpl): each one what the slice just rendered would do again with the
        same record, no value and no MIDI, run without the checks whose answers such a
        slice cannot change, up to `count` of them. Stops before a slice whose resting
        block or walk would no longer repeat (the plain slice then renders it). Answers how
        many it rendered; their outputs and feedback are the +0 the host gave, and the
        report and lists stay those of the slice before. `environmentSet` as BlockContext's. */
    std::uint32_t RepeatQuietSlices(std::uint32_t count, bool environmentSet);

    /** The audio body of one block (chords, arpeggio, voices, expression,
        pitch, modulation, layers, master effects, master volume, meters and
        feedback). Always true. */
    bool ProcessAudioImpl(const dsp::ProcessContext& context);
    /** Blocks that found the whole engine at rest as the last one left it
        and only repeated what such a block changes: the modulation walk's
        resting clocks, the plate's modulation phases and the counters, with
        +0 out (see KeepRestingBlock). */
    std::uint64_t GetRestingBlockCount() const { return mRestingBlocks; }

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
    bool IsPartVoiceFinished(std::uint32_t part, std::uint32_t voice) override;

    const LayerPartRouting& GetLayerPartRouting() const { return mLayerPartRouting; }
    /** Assigns the parts to the layer slots A1, A2, B1, B2 and routes the
        vibrato, tremolo and layer modulation sources to them. False (and
        nothing changes) unless every byte names a part (0-3) and no part
        appears twice. Rewrites the slots, bindings and routes the voices read: between
        blocks only, on the thread that renders (or on another while nothing renders). */
    bool ApplyLayerPartsRouting(const LayerPartRouting& routing);
    /** Vibrato on/off of each layer slot into the modulation matrix. */
    void ApplyVibratoRouting();
    /** Tremolo on/off of each layer slot into the modulation matrix. */
    void ApplyTremoloRouting();

    /** What the processor was last prepared for (0 before). */
    std::uint32_t GetMaxFrames() const { return mMaxFrames; }
    float GetSampleRate() const { return mSampleRate; }

    bool IsPresetLoading() const { return mPresetLoading; }
    bool IsPresetLoaded() const { return mPresetLoaded; }
    bool AreMetersEnabled() const { return mMetersEnabled; }
    /** True when the block being rendered spreads its layers over the
        render workers. */
    bool IsParallelBlock() const { return mParallelBlock; }

    // Voice hooks of the voice manager.
    void StartVoice(std::uint32_t voice, const engine::NoteInfo* note, bool legato) override;
    bool IsVoiceFinished(std::uint32_t voice) override;
    void ReleaseVoice(std::uint32_t voice) override;
    mtsesp::MTSClient* GetTuningClient() override { return mMtsClient; }
    void KillVoice(std::uint32_t voice) override;
    void OnVoiceFreed(std::uint32_t voice) override;
    /** Active voices whose voice killer in layer A is fading them out. */
    std::uint32_t CountFadingVoices() const override;
    /** The velocity a layer (0 A, 1 B) plays a voice's last note with. */
    std::uint8_t GetLayerVelocity(std::uint32_t layer, std::uint32_t voice) const
    {
        return mLayerVelocity[layer][voice];
    }
    // Expression hooks of the aftertouch and MPE manager.
    void SetPressureShared(bool shared) override;
    void CollectVoicesForNote(std::uint8_t note, std::uint8_t channel, engine::VoiceIndexList& voices) override;
    void SetVoicePressure(std::uint32_t voice, float value) override;
    void SetGlobalPressure(float value) override;
    void SetVoiceBrightness(std::uint32_t voice, float value) override;

    /** The arpeggiator's question: how many sounding voices play this note
        (in the mono modes 1 while the note is still held). */
    std::uint8_t CountVoicesForNote(std::uint8_t note) const;

    /** The microtuning client (registered with the processor). */
    mtsesp::MTSClient* GetMtsClient() const { return mMtsClient; }

    /** Pushes a voice's frequency to the sound parts: always, or (in a
        block) only when it changed since the last push. */
    void UpdateVoicePitch(std::uint32_t voice, bool onlyIfChanged);
    /** The frequency last pushed for a voice; −1 after a reset. */
    float GetVoiceFrequency(std::uint32_t voice) const { return mLastVoiceFrequency[voice]; }

    /** The sample slots of the synth parts' sample oscillators. */
    VornakSampleManager& GetSampleManager() { return mSampleManager; }
    const VornakSampleManager& GetSampleManager() const { return mSampleManager; }
    /** The synth parts' wavetables: requested paths and the tables played. */
    const VornakWavetables& GetWavetables() const { return mWavetables; }

    /** The framework gain of "Synth_Master_Volume" and the product gain of
        "MasterVolume". */
    const dsp::SmootherLPF& GetFrameworkGain() const { return mFrameworkGain; }
    const dsp::SmootherLPF& GetProductGain() const { return mProductGain; }
    /** The stereo meter of the processor's output. */
    dsp::DigitalPPMN<2>& GetOutputMeter() { return mOutputMeter; }

    /** The inputs the modules are bound to (set by preparation). */
    const std::array<float*, kLayerInputCount>& GetLayerInputs(std::uint32_t layer) const
    {
        return mLayerInputs[layer];
    }
    const std::vector<float*>& GetMasterEffectsInputs() const { return mMasterEffectsInputs; }
    const std::vector<float*>& GetPartModulationInputs(std::uint32_t part) const { return mPartInputs[part]; }
    /** Layer 0's or 1's output channels. */
    float* GetLayerOutput(std::uint32_t layer, std::uint32_t channel) const { return mLayerOutputs[layer][channel]; }
    /** The master effects' output channels. */
    float* GetMasterBuffer(std::uint32_t channel) const { return mMasterOutputs[channel]; }

    /** The editor feedback and its records. */
    const VornakEditorFeedback& GetEditorFeedback() const { return mEditorFeedback; }

    /** The multiplier of the master stage, one step below 10. */
    static float OutputScale();
    /** The equal-tempered frequency of a MIDI note (69 = 440 Hz). */
    static float NoteFrequency(std::uint32_t note);

private:
    /** Locals of the glider's parameters. */
    enum GliderParameter : std::uint32_t
    {
        kGliderOn,
        kGliderTime,
        kGliderSpeed,
        kGliderQuantize,
        kGliderContinuousTuning,
        kGliderStartFromLastTarget
    };

    /** A layer slot: the part it plays (kNoPart when none) and the part's
        modulation table. */
    struct LayerSlot
    {
        std::uint8_t part = kNoPart;
        float** inputs = nullptr;
        std::uint32_t inputCount = 0;
    };

    /** A voice's glide: the note it comes from and the note it goes to
        (−1 before the voice's first note). */
    struct GlideVoice
    {
        float current = -1.0f;
        float target = -1.0f;
    };

    /** The arpeggiator's view of the processor: the voices playing a note.
        A member rather than a base, so that it lies at the start of its
        own object wherever it sits in the processor. */
    class ArpNoteHelper final : public engine::ArpSeq::INoteHelper
    {
    public:
        explicit ArpNoteHelper(const Vornak& owner) : mOwner(owner) {}
        std::uint8_t CountVoicesForNote(std::uint8_t note) const override;

    private:
        const Vornak& mOwner;
    };

    /** The modulation system's buffers as the bindings read them. */
    class ModulationBuffers final : public ModulationBufferLookup
    {
    public:
        explicit ModulationBuffers(Vornak& owner) : mOwner(owner) {}
        float* Shared(std::uint32_t destination) const override;
        float* PerVoice(std::uint32_t voice, std::uint32_t destination) const override;
        float* Envelope(std::uint32_t table, std::uint32_t voice) const override;

    private:
        Vornak& mOwner;
    };

    /** Clone `voice` of a part's amplitude envelopes (a PartAmpEnvelopeModule)
        has finished: its gate is closed and its output state is 0. A voice
        beyond the clones has no sound. */
    static bool AmpEnvelopeFinished(void* envelopes, std::uint32_t voice);
    /** Throws unless every top-level module has its fixed name and count. */
    void CheckModuleRanges();
    /** Appends the own table and its connections. */
    void BuildOwnTable();
    /** Gives each part its voice-finished test. */
    void InstallVoiceFinishedTests();
    /** The module parameters the processor adjusts after building the tree. */
    void AdjustModuleParameters();

    // Preparation and reset of the product level.
    void PrepareEngine(std::uint32_t maxFrames, float sampleRate);
    void ResetEngine(bool hard);

    // Control pass of the product level; true.
    bool ProductControlPass(const dsp::ProcessContext& context);
    /** Recounts a multi-sample part's playable notes and queues them. */
    void SendPlayableNotes(std::uint32_t part);
    /** The bypass of each part from the bypass and solo switches. */
    void ApplyBypassAndSolo();
    /** "Polyphony" into the voice manager and the arpeggiator. */
    void ApplyPolyphony();
    /** The arpeggiator's voice-allocation switch from "PolyMode" and MPE. */
    void ApplyPolyModeToArpeggiator();
    /** Records in the arpeggiator whether it has notes in play. */
    void UpdateArpSeqPendingFlag();
    /** Enables (1) or disables (0) one route of the modulation matrix. */
    void SetRouteEnabled(std::uint32_t source, std::uint32_t destination, float enabled);
    /** Routes a layer's modulation source to the parts of its two slots. */
    void ApplyLayerSourceRouting(std::uint32_t layer);

    // The framework's master stage after the audio body.
    void RunMasterStage(const dsp::ProcessContext& context);
    /** Silences the block when an output sample is not finite and marks the
        hard reset the next control pass runs. */
    void SilenceNonFiniteBlock(const dsp::ProcessContext& context);

    // Stages of the audio body.
    /** Modulation sources the processor writes (keyboard, pressure,
        velocity, MPE, inverted velocity). */
    static constexpr std::uint32_t kKeyboardSource = 1;
    static constexpr std::uint32_t kPressureSource = 2;
    static constexpr std::uint32_t kVelocitySource = 3;
    static constexpr std::uint32_t kMpeSource = 4;
    static constexpr std::uint32_t kInvertedVelocitySource = 27;
    /** Stores a performance source's value in its matrix cell and marks the
        source changed (only when the value differs, when asked). */
    void WritePerformanceSource(float* cell, std::uint32_t source, float value, bool onlyIfChanged);

    /** Wakes the render workers when the block renders in parallel. */
    void WakeRenderWorkers();
    /** Every step of the pending commands, in order: RunPendingCommands'
        work when any step has something to do. Out of line, so that the
        idle test before it saves and restores no registers. */
    [[gnu::noinline]] void RunPendingSteps();
    /** Runs a module that takes notes (chord generator, arpeggiator). */
    template <class TModule>
    void RunNoteModule(TModule& module, const dsp::ProcessContext& context);
    /** Drops note-ons outside the keys the loaded instruments cover. */
    void FilterPlayableKeys();
    /** FilterPlayableKeys' work while the out-of-range mode is on. Out of
        line, so that the test before it saves and restores no registers. */
    [[gnu::noinline]] void FilterKeysInRange();
    /** The part's key shift in semitones. */
    float MultiSampleKeyShift(std::uint32_t part);
    /** A layer's per-voice filter and voice killer. */
    VCF& LayerVoiceFilter(std::uint32_t layer, std::uint32_t voice);
    engine::VoiceKiller& LayerVoiceKiller(std::uint32_t layer, std::uint32_t voice);
    /** The layer interface of a part (null for kNoPart). */
    ILayerPart* PartInterface(std::uint32_t part);
    /** Passes the arpeggiator's notes of a block of `frames` frames to the voice manager:
        each note-on starts its voice on its own frame. */
    void HandleNoteEvents(std::uint32_t frames);
    /** One note-off to the voice manager. A key whose voice was taken away
        while it was held (killed by a polyphony change, shed or stolen)
        releases no voice: the modulation system is still told that it went
        up, so that its shared sources close when the last key does. */
    void HandleNoteOff(const engine::NoteInfo& note);
    /** Expression smoothing of the block (pressure, brightness, pitch bend). */
    void ProcessExpression(const dsp::ProcessContext& context);
    /** The expression parameters that changed, into the expression state. */
    void ApplyExpressionChanges();
    /** Retunes the sounding voices' glide targets by the tuning master. */
    void RetuneVoices();
    /** The layers render their voices (in parallel when the block is). */
    void RenderLayers(const dsp::ProcessContext& context);
    /** The jobs of a parallel block: a layer's start, one of its voices,
        its finish (mix, meters when `feedback`, end-of-block clearing). */
    /** Layer 0 ("LayerA") or 1 ("LayerB"). */
    LayerModule& LayerAt(std::uint32_t layer);
    /** Calls f on each part attached to a layer (0 A, 1 B), slot 1 first. */
    template <class F>
    void ForEachLayerPart(std::uint32_t layer, F&& f)
    {
        LayerModule& target = LayerAt(layer);
        for (std::uint32_t slot = 0; slot < 2; ++slot)
            if (ILayerPart* part = target.GetPart(slot))
                f(*part);
    }
    /** The voices the layer renders this block. */
    VoiceIndexList LayerVoiceList(std::uint32_t layer) const;
    void RunLayerStartJob(std::uint32_t layer);
    void RunLayerVoiceJob(std::uint32_t layer, std::uint32_t voice);
    void RunLayerFinishJob(std::uint32_t layer, bool feedback);
    /** The product master volume and output scale into the outputs; with a
        silent master bus and a settled gain the outputs are only cleared
        (left as they are where `cleared`: they already hold +0). */
    void ApplyProductGain(const dsp::ProcessContext& context, bool silentMaster, bool cleared = false);
    /** Sheds voices over the limiter's budget and refreshes its display. */
    void FinishLimiterBlock();
    /** After a block: whether it left the engine at rest in a way the next
        block may repeat (no voice, note, display or pending all-notes-off;
        the note modules, the glide, both layers, the master bus and the
        product gain each resting as their own tests would let a block alike
        repeat), and what that block must find unchanged: the container's
        write count, the binding generation, the frame count, tempo and
        transport. */
    void KeepRestingBlock(const dsp::ProcessContext& context);
    /** Before the note modules: whether this block finds what the last
        resting block left (nothing written or bound since, the same frame
        count, tempo and transport, no display, no MIDI in, no all-notes-off,
        the arpeggiator's transpose input not live). The note modules' and
        the glide's runs are then left out: they would change nothing. */
    bool BlockStillRests(const dsp::ProcessContext& context);
    /** After the walk of a block that still rests: whether no modulation
        input of the layers or the master bus is live, so that both layers
        and the bus would repeat their rest (+0 out, only the plate's
        modulation phases moving on). */
    bool LayersAndBusStayQuiet(const dsp::ProcessContext& layerBase);
    /** A quiet block's hand-over of both layers' tuning to their parts
        (Layer::ResendRestTuning), left out where the last block was quiet
        too, its hand-over wrote nothing through any part and nothing was
        written through a part since: the parts then hold what it left, and
        a hand-over again would find each part's record held and leave it
        as it is. */
    void ResendRestTuning();
    /** The processor bound a module's inputs or parts outside the
        container's writes (a part moved to another layer slot): the next
        block does not repeat a resting one. */
    void MoveBindingGeneration() { ++mBindingGeneration; }
    /** Reports the arpeggiator's changed parameters. */
    void ReportArpeggiatorChanges();

    // Data parameters and pending commands.
    bool SetMicrophonePath(std::uint32_t id, const void* bytes, std::uint32_t size);
    /** The loading status parameters of a multi-sample part. */
    void UpdateMultiSampleStatus(std::uint32_t part);
    /** The status read at `changes` is current and stored since the last
        write: UpdateMultiSampleStatus has nothing to do. */
    bool MultiSampleStatusStands(std::uint32_t part, std::uint32_t changes) const
    {
        const MultiSampleStatus& status = mMultiSampleStatus[part];
        return status.current && changes == status.changes && status.stored && status.storedWrites == mWrites;
    }
    /** A sample slot's new sample reaches the voices' sample oscillators. */
    void InstallSlotSample(std::uint32_t slot);

    // Output lists.
    /** Adds a parameter change unless a preset is loading; a full list
        drops it with a log line. */
    void ReportParameter(std::uint32_t id, float position) override;
    /** The same for a data packet. */
    void ReportPacket(std::int32_t id, void* data, std::int64_t size) override;

    // Own parameters.
    static constexpr std::uint32_t Own(std::uint32_t id) { return id - kOwnParameterFirstId; }
    float OwnValue(std::uint32_t id) { return GetOwnParam(Own(id)).GetValue(); }
    float OwnPosition(std::uint32_t id) { return GetOwnParam(Own(id)).GetNormalized(); }
    bool OwnChanged(std::uint32_t id) const { return IsOwnChanged(Own(id)); }
    /** Any of `count` consecutive own parameters changed. */
    bool AnyOwnChanged(std::uint32_t firstId, std::uint32_t count) const;

    /** The sum of the voice manager's held-key counts. */
    std::uint32_t CountHeldKeys() const;
    /** The layer-part slot table entries of a part. */
    LayerSlot PartSlot(std::uint32_t part);

    /** The block as the modules see it. */
    dsp::ProcessContext mContext;
    std::uint32_t mMaxFrames = 0;
    float mSampleRate = 0.0f;

    // Framework level.
    mtsesp::MTSClient* mMtsClient = nullptr;
    /** "Synth_Master_Volume". */
    dsp::SmootherLPF mFrameworkGain{static_cast<double>(0.005f)};
    dsp::AlignedFloatVector mFrameworkGainBuffer;
    dsp::DigitalPPMN<2> mOutputMeter{"DigitalPPM"};
    bool mMetersEnabled = false;
    /** Set by a block whose output was not finite. */
    bool mNonFiniteReset = false;
    /** The audio body cleared both outputs in this block's every frame. */
    bool mOutputsZero = false;
    /** See RenderReport. */
    std::uint32_t mRenderReport = 0;
    /** The slice just rendered left the engine quiet in a way RepeatQuietSlices may
        repeat (see ProcessAudioImpl); false from each control pass on until its audio
        pass says so. */
    bool mQuietSliceRepeats = false;
    /** A pass of this block wrote a feedback buffer other than with +0 (the block's
        contexts point to it; the audio thread reads it after the jobs are joined). */
    std::atomic<bool> mAuxiliaryWritten{false};
    /** The block's outputs came in holding +0 (see BlockContext). */
    bool mOutputsCleared = false;
    /** The block runs in the environment its denormal scope would set (see BlockContext). */
    bool mEnvironmentSet = false;
    /** Set by an all-notes-off message until a block has released the notes. */
    bool mAllNotesOffPending = false;
    bool mPresetLoading = false;
    bool mPresetLoaded = false;

    // Product level.
    /** "MasterVolume". */
    dsp::SmootherLPF mProductGain{static_cast<double>(0.01f)};
    dsp::AlignedFloatVector mProductGainBuffer;
    /** Layer A's and B's outputs, then the master effects' (left half, then
        right half, R4 frames each). */
    std::array<dsp::AlignedFloatVector, 2> mLayerBuffers;
    dsp::AlignedFloatVector mMasterBuffer;
    float* mLayerOutputs[2][2] = {};
    float* mMasterOutputs[2] = {};
    std::array<std::array<float*, kLayerInputCount>, 2> mLayerInputs{};
    std::array<float*, 1> mGliderInputs{};
    std::array<float*, 2> mArpInputs{};
    std::vector<float*> mMasterEffectsInputs;
    std::array<std::vector<float*>, kPartCount> mPartInputs;

    LayerPartRouting mLayerPartRouting;
    std::array<LayerSlot, 4> mLayerSlots{};

    EventList mChordOutput;
    EventList mArpOutput;
    /** Handed to the arpeggiator at construction (used only once built). */
    ArpNoteHelper mArpNoteHelper{*this};
    /** The keys the sample parts' loaded instruments play. */
    VornakKeyWindows mKeyWindows{GetMultiSample1(), GetMultiSample2()};
    std::array<PlayableNotes, 2> mPlayableNotes{};
    std::array<bool, 2> mMultiSampleWasLoading{};
    /** What a multi-sample part's engine last gave for its status parameters,
        and its count of status changes then. */
    struct MultiSampleStatus
    {
        /** Read once at least, with no pending load or stop left waiting. */
        bool current = false;
        std::uint32_t changes = 0;
        bool loading = false;
        std::array<bool, 2> stereo{};
        bool randomStart = false;
        bool releaseSamples = false;
        bool tremoloRate = false;
        bool tremoloDepth = false;
        /** These flags are in the status parameters, stored when the
            container's write count was `storedWrites`. */
        bool stored = false;
        std::uint32_t storedWrites = 0;
    };
    std::array<MultiSampleStatus, 2> mMultiSampleStatus{};

    /** Per voice: the last frequency pushed. */
    std::array<float, kVoiceCount> mLastVoiceFrequency{};
    /** Per voice: the note and channel that tuning reads, and the glide
        start pitch (−1 before any note). */
    std::array<std::uint8_t, kVoiceCount> mVoiceNote{};
    std::array<std::uint8_t, kVoiceCount> mVoiceChannel{};
    std::array<float, kVoiceCount> mGlideStart{};
    std::array<GlideVoice, kVoiceCount> mGlide{};
    /** Per layer and voice: the humanised velocity of the voice's note. */
    std::array<std::array<std::uint8_t, kVoiceCount>, 2> mLayerVelocity{};
    std::uint8_t mLastNote = 0;
    bool mLastNoteValid = false;
    std::uint32_t mHeldKeys = 0;
    /** Set by each voice release; HandleNoteOff reads it. */
    bool mVoiceReleased = false;
    /** Each layer's context of the block. */
    std::array<dsp::ProcessContext, 2> mLayerContexts{};
    /** The voices each layer renders in the block. */
    std::array<std::array<std::uint32_t, kVoiceCount>, 2> mLayerVoices{};
    std::array<std::uint32_t, 2> mLayerVoiceCount{};
    /** Per voice, the layer (0 A, 1 B) that held it when IsVoiceFinished
        last found a layer holding it: that layer is asked first. */
    std::array<std::uint8_t, kVoiceCount> mVoiceHeldBy{};
    /** The frame of the block the note-on being handled falls on (0 outside HandleNoteEvents:
        a deferred note starts on its block's first frame). */
    std::uint32_t mNoteOnFrame = 0;
    /** Per voice: started and not freed since, so a new start carries on its sound (and
        keeps the frames it is heard late by). */
    std::array<bool, kVoiceCount> mVoiceSounding{};

    bool mParallelBlock = false;
    bool mArpOn = false;
    bool mFeedbackGate = false;

    /** What the last block at rest left for the next one to find unchanged
        (see KeepRestingBlock); `armed` false when it did not rest. */
    struct BlockRest
    {
        bool armed = false;
        std::uint32_t writes = 0;
        std::uint32_t bindings = 0;
        std::uint32_t frames = 0;
        float tempo = 0.0f;
        std::int32_t playing = 0;
    };
    BlockRest mBlockRest;
    /** The last block repeated the layers' and the bus's rest after finding
        none of their modulation inputs live. */
    bool mQuietInputsHeld = false;
    /** The parts' engine write counts a quiet block's tuning hand-over left
        unchanged (`held`: it wrote nothing; false after any block that is
        not quiet). */
    struct RestTuningHeld
    {
        bool held = false;
        std::array<std::uint32_t, 4> writes{};
    };
    RestTuningHeld mRestTuningHeld;
    /** Moves on with every binding the container's write count does not see. */
    std::uint32_t mBindingGeneration = 0;
    std::uint64_t mRestingBlocks = 0;

    VornakSampleManager mSampleManager;
    VornakWavetables mWavetables{GetSynth1(), GetSynth2()};

    /** What the editor shows, produced by the blocks whose feedback gate is open. */
    VornakEditorFeedback mEditorFeedback{*this,
                                         {GetModulations(), GetGlider(), GetLayerA(), GetLayerB(), GetMultiSample1(),
                                          GetMultiSample2(), GetSynth1(), GetSynth2(), GetMasterFX(), GetArpSeq(),
                                          mSampleManager}};
};
} // namespace Processor
} // namespace Quilvane
