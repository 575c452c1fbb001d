#pragma once
// What the editor shows of the sound engine, produced at the end of a block
// while the editor is open: modulation snapshots, destination values,
// assigned sources and destinations, sample playheads and spectra, the
// displayed voice's envelope and LFO values and the auxiliary display
// signals. It owns the records it fills (preallocated in zero pages) and
// reads the modules it shows; what it reports goes out through its host.

#include "framework/ZeroPageAllocator.h"
#include "processor/EditorFeedbackRecords.h"
#include "processor/VornakModules.h"

#include <array>
#include <cstdint>

namespace Quilvane
{
namespace dsp
{
struct ProcessContext;
}

namespace Processor
{
class VornakSampleManager;

/** Locals of an envelope clone: its gate and its output state (0 once it has
    let go of its voice), then its output value. */
constexpr std::uint32_t kEnvelopeGateIn = 33;
constexpr std::uint32_t kEnvelopeOutState = 34;
constexpr std::uint32_t kEnvelopeOutValue = 35;

/** What the feedback reports through and asks of the processor. */
class IEditorFeedbackHost
{
public:
    /** Adds a parameter change to the output list (none while a preset loads). */
    virtual void ReportParameter(std::uint32_t id, float position) = 0;
    /** Adds a data packet to the output list (none while a preset loads). */
    virtual void ReportPacket(std::int32_t id, void* data, std::int64_t size) = 0;
    /** True when a voice has finished in an engine part (0-3). */
    virtual bool IsPartVoiceFinished(std::uint32_t part, std::uint32_t voice) = 0;

protected:
    ~IEditorFeedbackHost() = default;
};

/** The modules the feedback shows (the processor's top-level modules). */
struct EditorFeedbackModules
{
    ModulationsModule& modulations;
    GliderModule& glider;
    LayerModule& layerA;
    LayerModule& layerB;
    MultiSampleEnginesModule& multiSample1;
    MultiSampleEnginesModule& multiSample2;
    SynthEnginesModule& synth1;
    SynthEnginesModule& synth2;
    MasterFXBusModule& masterFX;
    ArpSeqModule& arpSeq;
    const VornakSampleManager& samples;
};

class VornakEditorFeedback
{
public:
    VornakEditorFeedback(IEditorFeedbackHost& host, const EditorFeedbackModules& modules)
        : mHost(host), mModules(modules)
    {
    }
    VornakEditorFeedback(const VornakEditorFeedback&) = delete;
    VornakEditorFeedback& operator=(const VornakEditorFeedback&) = delete;

    /** The feedback of one block (feedback gate open): a snapshot sample
        every fourth block, the reports every 32nd, the auxiliary displays
        every block. True when an auxiliary output got anything but +0. */
    bool Produce(const dsp::ProcessContext& context);

    /** The records (valid until the host takes them). */
    const ModulationSnapshot& GetModulationSnapshot(std::uint32_t index) const { return mFeedback.snapshots[index]; }
    const PlayheadRecord& GetPlayheads(std::uint32_t synthPart) const { return mFeedback.playheads[synthPart]; }
    /** Every record the feedback keeps, in its block of zero pages. */
    const EditorFeedbackBuffers& GetFeedbackRecords() const { return mFeedback; }
    std::int32_t GetFeedbackBlockCounter() const { return mFeedbackCounter; }
    std::int32_t GetFeedbackBufferIndex() const { return mFeedbackBuffer; }

private:
    void SampleModulationSnapshot(std::uint32_t sample);
    void ReportAssignedSourcesAndDestinations();
    void ReportSynthPartDisplays(std::uint32_t synthPart);
    /** A sample part's zone, when a note started since the last report played another one. */
    void ReportPlayedZone(std::uint32_t part);
    void ReportDisplayedVoice();
    /** True when an auxiliary output got anything but +0. */
    bool WriteAuxiliaryDisplays(const dsp::ProcessContext& context);
    /** The current normalised value of what matrix destination d drives,
        with the modulation the matrix shows for the displayed voice. */
    float GetDestinationDisplayValue(std::uint32_t destination);
    /** The normalised position of the parameter matrix destination d
        drives, before modulation. */
    float GetDestinationPosition(std::uint32_t destination);
    /** A multi-sample part shows its envelope for a voice while one of its
        loaded instruments still plays it and the envelope is not idle. */
    bool IsMultiSampleVoiceShown(std::uint32_t part, std::uint32_t voice);
    LayerModule& LayerAt(std::uint32_t layer) { return layer == 0 ? mModules.layerA : mModules.layerB; }

    IEditorFeedbackHost& mHost;
    EditorFeedbackModules mModules;
    std::int32_t mFeedbackCounter = 0;
    std::int32_t mFeedbackBuffer = 0;
    /** The sample parts' started-note counts at their last zone reports. */
    std::array<std::uint32_t, 2> mReportedZoneNotes{};
    /** Out of the processor's object: without an open editor no block writes it. */
    dsp::ZeroPageArray<EditorFeedbackBuffers> mFeedbackBlock{1};
    EditorFeedbackBuffers& mFeedback = mFeedbackBlock[0];
};
} // namespace Processor
} // namespace Quilvane
