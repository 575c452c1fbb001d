#pragma once
// A host for a processor library outside the plug-in: it opens the library by
// path, creates one processor and drives it through the processor interface
// in the order the plug-in's processor slot does (create, initialise,
// enumerate parameters; slice size and set-up per sample rate; per host block
// slices of ClearEvents, parameter values, ParametersDelivered, MIDI, Process
// and TakeParameterChanges, then the block's data packets and MIDI output).
//
// Everything a slice needs is allocated by Prepare(): the slice and block
// calls allocate nothing, so they can run on a thread that must not.

#include "DynamicLibrary.h"
#include "ProcessorInterface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane
{
namespace EngineDriver
{
/** What the processor tells about one parameter id. */
struct ParameterDescription
{
    uint32_t id = 0;
    std::string name;
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool isData = false;  // a data parameter rather than a value
    int64_t dataSize = 0; // bytes of a data parameter
};

/** A three-byte MIDI message as the host hands it to the processor. */
Processor::MidiRecord MakeMidiMessage(uint8_t status, uint8_t data1, uint8_t data2);

/** The processor's log callback for this host: every message goes to stderr
    with its level. */
class StderrProcessorHandler final : public Processor::IProcessorHandler
{
public:
    void Log(const char* text, int32_t type) override;
    void DumpData(const void* data, uint64_t size) override;
};

class EngineHost
{
public:
    /** The largest slice a host accepts from a processor. */
    static constexpr uint32_t kMaxSliceSize = 4095;
    /** Parameter changes a host block can take back from the processor. */
    static constexpr uint32_t kParameterOutCapacity = 4096;
    /** The oldest interface level with the slice render entry this host calls. */
    static constexpr uint32_t kMinInterfaceLevel = 8;

    EngineHost();
    /** Terminates and destroys the processor, then the factory, then closes
        the library. */
    ~EngineHost();

    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    /** Opens the library at `path` and takes a factory from its entry. */
    bool Load(const std::string& path);

    /** Creates the processor, initialises it with the stderr handler and reads
        the information of every parameter id. False (with GetError()) when the
        processor's level is too old or any id has no information. */
    bool CreateProcessor();

    /** Why the last Load, CreateProcessor or Prepare failed. */
    const std::string& GetError() const { return mError; }

    // The factory (after Load).
    int32_t GetFactoryLevel() const;
    /** The texts the factory carries at fixed offsets. */
    std::string GetVersion() const;
    std::string GetVendor() const;
    std::string GetProductName() const;

    // The processor (after CreateProcessor).
    uint32_t GetProcessorLevel() const;
    uint32_t GetParameterCount() const;
    const std::vector<ParameterDescription>& GetParameters() const { return mParameters; }
    /** The processor's information record. */
    const Processor::Info_V6& GetInfo() const;
    /** The processor's answer for a rate (the host refuses it when Accepts()
        is false). */
    uint32_t GetSliceSize(float sampleRate);
    /** Whether this host would prepare the processor for `sampleRate`: inside
        the record's sample-rate range (level 9) and with a slice size of at
        most kMaxSliceSize. */
    bool AcceptsSampleRate(float sampleRate);

    /** The host's set-up for a sample rate: the slice size is asked, checked,
        written back into the processor's record and the processor is set up;
        then every buffer of the render path is allocated. */
    bool Prepare(float sampleRate);
    uint32_t GetPreparedSliceSize() const { return mSliceSize; }
    float GetPreparedSampleRate() const { return mSampleRate; }
    uint32_t GetOutputCount() const { return static_cast<uint32_t>(mOutputs.size()); }

    /** One slice of GetPreparedSliceSize() frames, with the parameter changes
        and MIDI messages that take effect at its start (a change of id -1 is
        skipped with the plug-in's message on stderr); denormals are flushed
        while it runs. Its audio is in GetOutput() until the next slice. False
        when the processor has not been prepared or refused the slice. */
    bool ProcessSlice(const Processor::ParameterChange* parameters, uint32_t parameterCount,
                      const Processor::MidiRecord* midi, uint32_t midiCount);
    /** The end of a host block: the block's data packets and MIDI output are
        taken, and the processor's busy state is asked (its pending commands
        run while it is busy). Nothing without a prepared processor. */
    void EndBlock();

    /** A data parameter of the host's block (a file path, the layer-part
        routing), handed over before the block's slices as the plug-in's
        handler does; answers the processor's answer. Allocates nothing. */
    bool SendDataParameter(uint32_t id, const void* bytes, uint32_t size);
    /** Asks the processor now whether a load is still running. */
    bool IsProcessorBusy();

    const float* GetOutput(uint32_t channel) const { return mOutputs[channel].data(); }

    // What the processor handed back so far.
    uint64_t GetParameterChangesOut() const { return mParameterChangesOut; }
    uint64_t GetParameterChangesLost() const { return mParameterChangesLost; }
    uint64_t GetDataPacketsOut() const { return mDataPacketsOut; }
    uint64_t GetMidiOut() const { return mMidiOut; }

private:
    void DestroyProcessor();
    bool Fail(std::string message);

    DynamicLibrary mLibrary; // declared first: closed after everything made from it
    std::unique_ptr<Processor::IProcessorFactory> mFactory;
    std::unique_ptr<Processor::IProcessor_V9> mProcessor;
    StderrProcessorHandler mHandler;
    std::vector<ParameterDescription> mParameters;
    std::string mError;

    // The render path, sized by Prepare().
    float mSampleRate = 0.0f;
    uint32_t mSliceSize = 0;
    uint64_t mFramePosition = 0;
    std::vector<std::vector<float>> mOutputs;
    std::vector<std::vector<float>> mAuxiliary;
    std::vector<float*> mOutputPointers;
    std::vector<float*> mAuxiliaryPointers;
    std::vector<Processor::PartNotes> mPartNotes;
    std::vector<Processor::PartNotes*> mPartPointers;
    std::vector<Processor::ParameterChange> mParameterOut;
    uint32_t mParameterOutCount = 0;
    Processor::QuilvaneProcessData mData{};

    uint64_t mParameterChangesOut = 0;
    uint64_t mParameterChangesLost = 0;
    uint64_t mBlockParametersLost = 0; // reported at the end of the block
    uint64_t mDataPacketsOut = 0;
    uint64_t mMidiOut = 0;
};
} // namespace EngineDriver
} // namespace Quilvane
