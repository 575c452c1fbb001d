// A small processor library for the host's tests, loaded like the real one:
// it exports the same factory entry, and its processor plays one sine per
// held note (stereo, both channels alike), scaled by its "Gain" parameter.
// After every slice it reports the slice's peak as the value of its output
// parameter "Peak". Its data parameter "Transpose" (one float, in semitones; zero bytes
// are none) shifts every note. Rendering allocates nothing and takes no lock. Tests can
// mark their audio thread and learn how many processors were destroyed, and
// how many of them on that thread (which must be none).

#include "ProcessorInterface.h"

#include <pthread.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace
{
using namespace Quilvane::Processor;

constexpr std::int32_t kLevel = 9;
constexpr std::uint32_t kSliceFrames = 32;
constexpr double kTwoPi = 6.283185307179586;

std::atomic<pthread_t> gAudioThread{};
std::atomic<bool> gAudioThreadMarked{false};
std::atomic<int> gDestroyed{0};
std::atomic<int> gDestroyedOnAudioThread{0};

/** The parameters: ids are their indexes. */
enum ParameterId : std::uint32_t
{
    kGain = 0,      // output gain, normalised 0..1 (linear)
    kDetune = 1,    // pitch offset: 0.5 is none, 0 and 1 are -1 and +1 semitone
    kPeak = 2,      // output: the last slice's peak, 0..1
    kTranspose = 3, // data: a float of semitones
    kParameterCount = 4
};
constexpr const char* kParameterNames[kParameterCount] = {"Gain", "Detune", "Peak", "Transpose"};
constexpr float kDefaults[kParameterCount] = {1.0f, 0.5f, 0.0f, 0.0f};

class SineProcessor : public IProcessor_V9
{
public:
    // Bytes 8 to 111 of the object: the records hosts of old levels read.
    unsigned char mHeader[kProcessorHeaderSize - 8] = {};

    SineProcessor()
    {
        mInfo.outputCount = 2;
        mInfo.inputCount = 2;
        mInfo.auxiliaryCount = 0;
        mInfo.sliceSize = static_cast<std::int32_t>(kSliceFrames);
        mInfo.interfaceLevel = kLevel;
        mInfo.minSampleRate = 22050.0f;
        mInfo.maxSampleRate = 192000.0f;
        std::memcpy(mValues.data(), kDefaults, sizeof(kDefaults));
    }

    ~SineProcessor() override
    {
        gDestroyed.fetch_add(1);
        if (gAudioThreadMarked.load() && pthread_equal(gAudioThread.load(), pthread_self()))
            gDestroyedOnAudioThread.fetch_add(1);
    }

    Info* GetInfo() override { return &mInfo; }
    std::int32_t ProcessLevel1(QuilvaneProcessData*) override { return 0; }
    bool SetupProcessing(const float* sampleRate) override
    {
        if (sampleRate == nullptr || !(*sampleRate > 0.0f))
            return false;
        mSampleRate = *sampleRate;
        return true;
    }
    bool Initialize(IProcessorHandler*) override
    {
        mInfo.parameterCount = kParameterCount;
        return true;
    }
    bool Terminate() override { return true; }
    bool Unused5() override { return true; }
    bool Unused6() override { return true; }
    bool GetParameterValue(std::uint32_t id, float* value) override
    {
        if (id >= kParameterCount || id == kTranspose || value == nullptr)
            return false;
        *value = mValues[id];
        return true;
    }
    bool SetParameterValue(std::uint32_t id, float value) override
    {
        if (id >= kParameterCount || id == kPeak || id == kTranspose)
            return false;
        mValues[id] = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
        return true;
    }
    bool GetDataParameter(std::uint32_t, void*, std::uint32_t* size) override
    {
        if (size != nullptr)
            *size = 0;
        return false;
    }
    bool SetDataParameter(std::uint32_t id, const void* bytes, std::uint32_t* size) override
    {
        if (id != kTranspose || bytes == nullptr || size == nullptr || *size != sizeof(float))
            return false;
        std::memcpy(&mValues[kTranspose], bytes, sizeof(float));
        return true;
    }
    bool GetParameterInfo(std::uint32_t id, ParameterInfoRecord* info) override
    {
        if (id >= kParameterCount || info == nullptr)
            return false;
        std::strncpy(info->name, kParameterNames[id], ParameterInfoRecord::kNameSize - 1);
        info->kind = id == kTranspose ? ParameterInfoRecord::kDataParameter : ParameterInfoRecord::kValueParameter;
        info->dataSize = id == kTranspose ? static_cast<std::int64_t>(sizeof(float)) : 0;
        return true;
    }
    bool GetParameterInfoWithId(std::uint32_t index, std::uint32_t* id, ParameterInfoRecord* info) override
    {
        if (index >= kParameterCount || id == nullptr)
            return false;
        *id = index;
        return GetParameterInfo(index, info);
    }
    std::uint32_t GetLevel() override { return kLevel; }
    std::uint32_t GetParameterCount() override { return kParameterCount; }

    std::int32_t ProcessLevel2(QuilvaneProcessData* data) override { return Render(data); }
    bool QueueMidiMessage(const MidiRecord* message) override
    {
        if (message == nullptr || mPendingCount >= mPending.size())
            return false;
        mPending[mPendingCount++] = *message;
        return true;
    }
    bool Unused19() override { return true; }
    bool Unused20() override { return true; }
    bool Unused21() override { return false; }
    bool ClearEvents() override
    {
        mPendingCount = 0;
        return true;
    }
    bool ParametersDelivered() override { return true; }
    bool TakeParameterChanges(const ParameterChange** list, std::int32_t* count) override
    {
        *list = &mPeakChange;
        *count = 1;
        return true;
    }
    bool TakeDataPackets(const DataPacket** list, std::int32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return false;
    }
    bool TakeMidiOutput(const MidiRecord** list, std::int32_t* count) override
    {
        *list = nullptr;
        *count = 0;
        return false;
    }
    std::uint32_t GetSliceSize(float) override { return kSliceFrames; }
    std::int32_t ProcessLevel3(QuilvaneProcessData* data) override { return Render(data); }
    std::int32_t ProcessLevel4(QuilvaneProcessData* data) override { return Render(data); }
    std::uint32_t GetLatency() override { return kSliceFrames; }
    std::uint32_t GetExtraLatency() override { return 0; }
    std::int32_t ProcessLevel6(QuilvaneProcessData* data) override { return Render(data); }
    void EnterCache() override {}
    void LeaveCache() override {}
    Info_V6* GetInfoV6() override { return &mInfo; }
    bool IsBusy() override { return false; }
    void RunPendingCommands() override {}
    bool Process(QuilvaneProcessData* data) override { return Render(data) != 0; }

private:
    /** Note-ons and note-offs queued for this slice. */
    void ApplyPendingNotes()
    {
        for (std::size_t index = 0; index < mPendingCount; ++index)
        {
            const MidiRecord& message = mPending[index];
            const std::uint8_t kind = message.bytes[0] & 0xF0u;
            const std::uint8_t note = message.bytes[1] & 0x7Fu;
            if (kind == 0x90 && message.bytes[2] != 0)
            {
                mVelocity[note] = static_cast<float>(message.bytes[2]) / 127.0f;
                mPhase[note] = 0.0;
            }
            else if (kind == 0x80 || kind == 0x90)
                mVelocity[note] = 0.0f;
        }
        mPendingCount = 0;
    }

    std::int32_t Render(QuilvaneProcessData* data)
    {
        if (data == nullptr || data->outputs == nullptr)
            return 0;
        ApplyPendingNotes();
        const std::uint32_t frames = data->frameCount;
        for (std::uint32_t channel = 0; channel < data->outputCount; ++channel)
            std::memset(data->outputs[channel], 0, frames * sizeof(float));
        const double detune =
            (static_cast<double>(mValues[kDetune]) - 0.5) * 2.0 + static_cast<double>(mValues[kTranspose]);
        const float gain = mValues[kGain];
        float peak = 0.0f;
        for (std::uint32_t note = 0; note < mVelocity.size(); ++note)
        {
            if (mVelocity[note] == 0.0f)
                continue;
            const double frequency = 440.0 * std::pow(2.0, (static_cast<double>(note) - 69.0 + detune) / 12.0);
            const double step = kTwoPi * frequency / static_cast<double>(mSampleRate);
            const float amplitude = 0.25f * mVelocity[note] * gain;
            for (std::uint32_t frame = 0; frame < frames; ++frame)
            {
                const float sample = amplitude * static_cast<float>(std::sin(mPhase[note]));
                mPhase[note] = std::fmod(mPhase[note] + step, kTwoPi);
                for (std::uint32_t channel = 0; channel < data->outputCount; ++channel)
                    data->outputs[channel][frame] += sample;
            }
        }
        for (std::uint32_t frame = 0; data->outputCount > 0 && frame < frames; ++frame)
            peak = std::fmax(peak, std::fabs(data->outputs[0][frame]));
        mValues[kPeak] = peak > 1.0f ? 1.0f : peak;
        mPeakChange = ParameterChange{};
        mPeakChange.id = kPeak;
        mPeakChange.value = mValues[kPeak];
        for (std::uint32_t stream = 0; stream < data->auxiliaryCount; ++stream)
            std::memset(data->auxiliaryBuffers[stream], 0, frames * sizeof(float));
        return 1;
    }

    Info_V6 mInfo{};
    float mSampleRate = 44100.0f;
    std::array<float, kParameterCount> mValues{};
    std::array<float, 128> mVelocity{};
    std::array<double, 128> mPhase{};
    std::array<MidiRecord, 256> mPending{};
    std::size_t mPendingCount = 0;
    ParameterChange mPeakChange{};
};

/** The factory: its three texts follow its interface table. */
class SineProcessorFactory : public IProcessorFactory
{
public:
    SineProcessorFactory()
    {
        std::strncpy(mVersion, "1.0.0", kFactoryTextSize - 1);
        std::strncpy(mVendor, "Orvella Tests", kFactoryTextSize - 1);
        std::strncpy(mName, "SineTestProcessor", kFactoryTextSize - 1);
    }
    std::int32_t GetInterfaceLevel() override { return kLevel; }
    IProcessor* CreateProcessor() override { return new (std::nothrow) SineProcessor(); }

    char mVersion[kFactoryTextSize] = {};
    char mVendor[kFactoryTextSize] = {};
    char mName[kFactoryTextSize] = {};
};
} // namespace

extern "C" __attribute__((visibility("default"))) IProcessorFactory* GetProcessorFactory() noexcept
{
    return new (std::nothrow) SineProcessorFactory();
}

extern "C" __attribute__((visibility("default"))) void SineTestMarkAudioThread() noexcept
{
    gAudioThread.store(pthread_self());
    gAudioThreadMarked.store(true);
}

extern "C" __attribute__((visibility("default"))) int SineTestDestroyed() noexcept
{
    return gDestroyed.load();
}

extern "C" __attribute__((visibility("default"))) int SineTestDestroyedOnAudioThread() noexcept
{
    return gDestroyedOnAudioThread.load();
}
