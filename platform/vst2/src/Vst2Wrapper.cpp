#include "vst2platform/Vst2Wrapper.h"

#include "Vst2Objects.h"

#include "vst3platform/MessageLoop.h"

#include "CLog.h"

#include <juce_core/juce_core.h>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "public.sdk/source/common/memorystream.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace Quilvane::Vst2
{
using namespace Steinberg;

/** What one process call hands to the plug-in, allocated when the wrapper is made. */
struct ProcessState
{
    static constexpr std::size_t kEventCapacity = 4096;
    static constexpr std::int32_t kMidiControllers = Vst::kCountCtrlNumber;
    static constexpr std::int32_t kMidiChannels = 16;

    explicit ProcessState(std::size_t parameters)
        : mPendingValues(parameters), mPendingWords((parameters + 63) / 64), mInputChanges(parameters + 256),
          mPieceChanges(parameters + 256), mOutputChanges(parameters + 16), mEvents(kEventCapacity),
          mPieceEvents(kEventCapacity), mOutputEvents(kEventCapacity)
    {
        for (auto& id : mMidiMap)
            id.store(Vst::kNoParamId, std::memory_order_relaxed);
    }

    // Host parameter changes waiting for the next block (any thread writes, the audio thread takes):
    // a parameter's value, and its bit (index % 64) in word index / 64 while it waits. The block
    // visits the waiting ones only, not every parameter.
    std::vector<std::atomic<double>> mPendingValues;
    std::vector<std::atomic<std::uint64_t>> mPendingWords;
    std::atomic<bool> mAnyPending{false};
    // The controller's MIDI controller assignments, channel by channel.
    std::array<std::atomic<std::uint32_t>, kMidiChannels * kMidiControllers> mMidiMap;

    /** The parameter changes of the next call, at their frames in it. */
    ParamChanges mInputChanges;
    /** Those of one piece of a call longer than the block size, at their frames in the piece. */
    ParamChanges mPieceChanges;
    ParamChanges mOutputChanges;
    /** The host's events of the next call, at their frames in it. */
    EventList mEvents;
    /** Those of one piece of a call longer than the block size, at their frames in the piece. */
    EventList mPieceEvents;
    EventList mOutputEvents;
    std::vector<Vst::AudioBusBuffers> mInputBuses;
    std::vector<Vst::AudioBusBuffers> mOutputBuses;
    std::vector<std::int32_t> mInputChannels;
    std::vector<std::int32_t> mOutputChannels;
    std::vector<float*> mInputPointers;
    std::vector<float*> mOutputPointers;
    Vst::ProcessContext mContext = {};
    std::int64_t mContinuousTime = 0;
    bool mHasEventInput = false;
    bool mHasEventOutput = false;
};

namespace
{
constexpr std::int32_t kStCA = FourCC('s', 't', 'C', 'A');
constexpr std::intptr_t kWhee = FourCC('W', 'h', 'e', 'e');
constexpr std::intptr_t kFUID = FourCC('F', 'U', 'I', 'D');

/** UTF-16 text of the SDK as UTF-8 (at most `capacity` units are read). */
std::string ToUtf8(const Vst::TChar* text, std::size_t capacity)
{
    std::size_t length = 0;
    while (length < capacity && text[length] != 0)
        ++length;
    const auto* units = reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text);
    return juce::String(juce::CharPointer_UTF16(units), juce::CharPointer_UTF16(units + length)).toStdString();
}

/** UTF-8 text as the SDK's UTF-16 text, cut to fit. */
void ToUtf16(const char* text, Vst::String128 out)
{
    juce::String::fromUTF8(text).copyToUTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(out),
                                             sizeof(Vst::String128));
}

/** Copies a text into a host buffer of `bytes` bytes, cut and terminated. */
void CopyText(const std::string& text, void* ptr, std::size_t bytes)
{
    if (ptr == nullptr || bytes == 0)
        return;
    const std::size_t length = std::min(text.size(), bytes - 1);
    std::memcpy(ptr, text.data(), length);
    static_cast<char*>(ptr)[length] = '\0';
}

template <class Face>
Face* QueryFace(FUnknown* object)
{
    Face* face = nullptr;
    if (object == nullptr || object->queryInterface(Face::iid, reinterpret_cast<void**>(&face)) != kResultOk)
        return nullptr;
    return face;
}

std::intptr_t DispatchEntry(AEffect* effect, std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr,
                            float opt)
{
    Vst2Wrapper* wrapper = Vst2Wrapper::FromEffect(effect);
    return wrapper != nullptr ? wrapper->Dispatch(opcode, index, value, ptr, opt) : 0;
}

void SetParameterEntry(AEffect* effect, std::int32_t index, float value)
{
    if (Vst2Wrapper* wrapper = Vst2Wrapper::FromEffect(effect))
        wrapper->SetParameter(index, value);
}

float GetParameterEntry(AEffect* effect, std::int32_t index)
{
    Vst2Wrapper* wrapper = Vst2Wrapper::FromEffect(effect);
    return wrapper != nullptr ? wrapper->GetParameter(index) : 0.0f;
}

void ProcessEntry(AEffect* effect, float** inputs, float** outputs, std::int32_t frames)
{
    if (Vst2Wrapper* wrapper = Vst2Wrapper::FromEffect(effect))
        wrapper->ProcessReplacing(inputs, outputs, frames);
}

void LogCaught(const char* where, const char* what)
{
    try
    {
        CLog::LogParts("vst2", CLog::kError, "[VST2] ", where, " failed: ", what);
    }
    catch (...)
    {
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Making and taking apart

Vst2Wrapper::Vst2Wrapper(FUnknown* plugin, HostCallback host, const PluginInfo& info)
    : mHost(host), mInfo(info), mPlugin(plugin)
{
    mEffect.object = this;
    mEffect.dispatcher = &DispatchEntry;
    mEffect.process = &ProcessEntry;
    mEffect.processReplacing = &ProcessEntry;
    mEffect.setParameter = &SetParameterEntry;
    mEffect.getParameter = &GetParameterEntry;
    mEffect.uniqueID = info.uniqueId;
    mEffect.version = info.version;
    mEffect.flags = kFlagCanReplacing | kFlagProgramChunks;
    mComponent = QueryFace<Vst::IComponent>(plugin);
    mProcessor = QueryFace<Vst::IAudioProcessor>(plugin);
    mController = QueryFace<Vst::IEditController>(plugin);
    mContext = new HostContext(*this);
    mFrame = new EditorFrame(*this);
}

Vst2Wrapper::~Vst2Wrapper()
{
    Terminate();
    // A VST2 host has no module exit: the close is the last call the plug-in
    // may get before the host unloads the module or exits. The plug-in's
    // teardown, when it ran late, finishes first (it lets go of the host
    // context below at its end), and the message thread the last instance
    // left running ends.
    if (!Vst3Platform::SettleMessageLoop(Vst3Platform::kSettleWaitMs))
    {
        // Still held: the context and the frame stay, answering nothing but
        // their release, rather than be freed under the teardown.
        LogCaught("close", "the plug-in's teardown did not finish in time");
        return;
    }
    delete mFrame;
    delete mContext;
}

Vst2Wrapper* Vst2Wrapper::FromEffect(AEffect* effect)
{
    if (effect == nullptr || effect->magic != kEffectMagic || effect->dispatcher != &DispatchEntry)
        return nullptr;
    return static_cast<Vst2Wrapper*>(effect->object);
}

bool Vst2Wrapper::Initialize()
{
    if (mHost == nullptr || mComponent == nullptr || mProcessor == nullptr || mController == nullptr)
        return false;
    if (mInfo.subCategories.find("Instrument") != std::string::npos)
        mEffect.flags |= kFlagIsSynth;
    if (mComponent->initialize(static_cast<Vst::IHostApplication*>(mContext)) != kResultOk)
        return false;
    mInitialised = true;
    mController->setComponentHandler(mContext);

    // Buses: every audio bus is active; its channels follow one another in the host's arrays.
    std::vector<std::int32_t> inputs;
    std::vector<std::int32_t> outputs;
    for (const Vst::BusDirection direction : {Vst::kInput, Vst::kOutput})
    {
        const int32 count = mComponent->getBusCount(Vst::kAudio, direction);
        for (int32 bus = 0; bus < count; ++bus)
        {
            Vst::BusInfo busInfo{};
            if (mComponent->getBusInfo(Vst::kAudio, direction, bus, busInfo) != kResultOk)
                busInfo.channelCount = 0;
            mComponent->activateBus(Vst::kAudio, direction, bus, true);
            (direction == Vst::kInput ? inputs : outputs).push_back(busInfo.channelCount);
        }
    }
    const bool eventInput = mComponent->getBusCount(Vst::kEvent, Vst::kInput) > 0;
    const bool eventOutput = mComponent->getBusCount(Vst::kEvent, Vst::kOutput) > 0;
    if (eventInput)
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    if (eventOutput)
        mComponent->activateBus(Vst::kEvent, Vst::kOutput, 0, true);

    // Parameters: the controller's in its order. The automatable ones are offered to the
    // host; the others but the read-only ones follow them, for the plug-in's own edits only.
    const int32 count = std::max<int32>(0, mController->getParameterCount());
    mParameterIds.reserve(static_cast<std::size_t>(count));
    mControllerIndices.reserve(static_cast<std::size_t>(count));
    for (const bool offered : {true, false})
        for (int32 i = 0; i < count; ++i)
        {
            Vst::ParameterInfo parameter{};
            if (mController->getParameterInfo(i, parameter) != kResultOk ||
                (parameter.flags & Vst::ParameterInfo::kIsReadOnly) != 0 ||
                ((parameter.flags & Vst::ParameterInfo::kCanAutomate) != 0) != offered)
                continue;
            const auto index = static_cast<std::int32_t>(mParameterIds.size());
            if ((parameter.flags & Vst::ParameterInfo::kIsProgramChange) != 0 && mProgramChangeIndex < 0)
                mProgramChangeIndex = index;
            mIndexOfId.emplace(parameter.id, index);
            mParameterIds.push_back(parameter.id);
            mControllerIndices.push_back(i);
            if (offered)
                mOfferedParameters = index + 1;
        }
    mEffect.numParams = mOfferedParameters;

    mProcess = std::make_unique<ProcessState>(mParameterIds.size());
    mProcess->mInputChannels = inputs;
    mProcess->mOutputChannels = outputs;
    mProcess->mInputBuses.resize(inputs.size());
    mProcess->mOutputBuses.resize(outputs.size());
    mProcess->mHasEventInput = eventInput;
    mProcess->mHasEventOutput = eventOutput;
    for (const std::int32_t channels : inputs)
        mEffect.numInputs += channels;
    for (const std::int32_t channels : outputs)
        mEffect.numOutputs += channels;
    mProcess->mInputPointers.resize(static_cast<std::size_t>(mEffect.numInputs));
    mProcess->mOutputPointers.resize(static_cast<std::size_t>(mEffect.numOutputs));

    ReadProgramNames();
    OnPluginInitialised();
    InstallEditor();

    char product[kProductTextBytes] = {};
    if (CallHost(kHostGetProductString, 0, 0, product, 0.0f) != 0)
    {
        product[kProductTextBytes - 1] = '\0';
        mHostProduct = product;
    }
    return true;
}

void Vst2Wrapper::InstallEditor()
{
    mEffect.flags |= kFlagHasEditor;
}

bool Vst2Wrapper::ProbeEditor()
{
    IPlugView* view = mController != nullptr ? mController->createView(Vst::ViewType::kEditor) : nullptr;
    if (view == nullptr)
        return false;
    view->release();
    return true;
}

void Vst2Wrapper::Terminate()
{
    EditorClose();
    if (mResumed)
        Suspend();
    if (mController != nullptr)
    {
        mController->setComponentHandler(nullptr);
        mController->release();
        mController = nullptr;
    }
    if (mComponent != nullptr)
    {
        if (mInitialised)
            mComponent->terminate();
        mInitialised = false;
        mComponent->release();
        mComponent = nullptr;
    }
    if (mProcessor != nullptr)
    {
        mProcessor->release();
        mProcessor = nullptr;
    }
    if (mPlugin != nullptr)
    {
        mPlugin->release();
        mPlugin = nullptr;
    }
}

// ---------------------------------------------------------------------------
// The dispatcher

std::intptr_t Vst2Wrapper::CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    return mHost != nullptr ? mHost(&mEffect, opcode, index, value, ptr, opt) : 0;
}

std::int32_t Vst2Wrapper::HostProcessMode()
{
    return CallHost(kHostGetCurrentProcessLevel, 0, 0, nullptr, 0.0f) == kProcessLevelOffline ? Vst::kOffline
                                                                                              : Vst::kRealtime;
}

bool Vst2Wrapper::HostCanDo(const char* text)
{
    return CallHost(kHostCanDo, 0, 0, const_cast<char*>(text), 0.0f) != 0;
}

std::intptr_t Vst2Wrapper::Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    try
    {
        switch (opcode)
        {
        case kEffOpen:
            return 0;
        case kEffClose:
            delete this;
            return 1;
        case kEffSetProgram:
            SetProgram(static_cast<std::int32_t>(value));
            return 0;
        case kEffGetProgram:
            return mCurrentProgram;
        case kEffGetProgramName:
            CopyText(mProgramNames[static_cast<std::size_t>(mCurrentProgram)], ptr, kProgramNameBytes);
            return 1;
        case kEffGetProgramNameIndexed:
            if (index < 0 || index >= static_cast<std::int32_t>(mProgramNames.size()))
                return 0;
            CopyText(mProgramNames[static_cast<std::size_t>(index)], ptr, kProgramNameBytes);
            return 1;
        case kEffGetParamLabel:
            if (ptr != nullptr)
                GetParameterLabel(index, static_cast<char*>(ptr));
            return 0;
        case kEffGetParamDisplay:
        case kEffGetParamName:
        {
            CopyText("", ptr, kParamTextBytes);
            std::uint32_t id = 0;
            if (!MapParameter(index, id))
                return 0;
            if (opcode == kEffGetParamName)
            {
                Vst::ParameterInfo parameter{};
                if (ParameterInfoAt(index, parameter))
                    CopyText(ToUtf8(parameter.title, 128), ptr, kParamTextBytes);
            }
            else
            {
                Vst::String128 text{};
                if (mController->getParamStringByValue(id, mController->getParamNormalized(id), text) == kResultOk)
                    CopyText(ToUtf8(text, 128), ptr, kParamTextBytes);
            }
            return 0;
        }
        case kEffSetSampleRate:
            mSampleRate = opt > 0.0f ? static_cast<double>(opt) : mSampleRate;
            return 0;
        case kEffSetBlockSize:
            mBlockSize = value > 0 ? static_cast<std::int32_t>(std::min<std::intptr_t>(value, 1 << 16)) : mBlockSize;
            return 0;
        case kEffMainsChanged:
            if (value != 0)
                Resume();
            else
                Suspend();
            return 0;
        case kEffEditGetRect:
            return EditorRect(static_cast<ERect**>(ptr));
        case kEffEditOpen:
            return EditorOpen(ptr);
        case kEffEditClose:
            EditorClose();
            return 1;
        case kEffEditIdle:
            if (mViewAttached)
                mFrame->Idle();
            return 0;
        case kEffGetChunk:
            return GetChunk(static_cast<void**>(ptr));
        case kEffSetChunk:
            return SetChunk(ptr, value);
        case kEffProcessEvents:
            QueueEvents(static_cast<const VstEvents*>(ptr));
            return 1;
        case kEffCanBeAutomated:
        {
            std::uint32_t id = 0;
            Vst::ParameterInfo parameter{};
            return MapParameter(index, id) && ParameterInfoAt(index, parameter) &&
                           (parameter.flags & Vst::ParameterInfo::kCanAutomate) != 0
                       ? 1
                       : 0;
        }
        case kEffString2Parameter:
        {
            std::uint32_t id = 0;
            if (ptr == nullptr || !MapParameter(index, id))
                return 0;
            Vst::String128 text{};
            ToUtf16(static_cast<const char*>(ptr), text);
            Vst::ParamValue normalized = 0.0;
            if (mController->getParamValueByString(id, text, normalized) != kResultOk)
                return 0;
            SetParameter(index, static_cast<float>(normalized));
            return 1;
        }
        case kEffGetPlugCategory:
            return (mEffect.flags & kFlagIsSynth) != 0 ? kPlugCategorySynth : 1;
        case kEffSetBypass:
            return SetBypass(value != 0) ? 1 : 0;
        case kEffGetEffectName:
            CopyText(mInfo.effectName, ptr, kProductTextBytes / 2);
            return 1;
        case kEffGetVendorString:
            CopyText(mInfo.vendor, ptr, kProductTextBytes);
            return 1;
        case kEffGetProductString:
            CopyText(mInfo.product, ptr, kProductTextBytes);
            return 1;
        case kEffGetVendorVersion:
            return mInfo.version;
        case kEffVendorSpecific:
            return VendorSpecific(index, value, ptr, opt);
        case kEffCanDo:
            return ptr != nullptr ? CanDo(static_cast<const char*>(ptr)) : 0;
        case kEffGetTailSize:
        {
            const uint32 tail = mProcessor->getTailSamples();
            return tail == Vst::kInfiniteTail ? 0 : static_cast<std::intptr_t>(std::max<uint32>(tail, 1));
        }
        case kEffGetVstVersion:
            return kInterfaceVersion;
        case kEffSetProcessPrecision:
            return value == 0 ? 1 : 0;
        case kEffGetNumMidiInputChannels:
            return mProcess->mHasEventInput ? 16 : 0;
        case kEffGetNumMidiOutputChannels:
            return mProcess->mHasEventOutput ? 16 : 0;
        default:
            return 0;
        }
    }
    catch (const std::exception& error)
    {
        LogCaught("dispatcher", error.what());
    }
    catch (...)
    {
        LogCaught("dispatcher", "unknown exception");
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Parameters and programs

bool Vst2Wrapper::MapParameter(std::int32_t index, std::uint32_t& id) const
{
    if (!IsOffered(index))
        return false;
    id = mParameterIds[static_cast<std::size_t>(index)];
    return true;
}

bool Vst2Wrapper::ParameterInfoAt(std::int32_t index, Vst::ParameterInfo& info) const
{
    return mController != nullptr && IsOffered(index) &&
           mController->getParameterInfo(mControllerIndices[static_cast<std::size_t>(index)], info) == kResultOk;
}

bool Vst2Wrapper::IsOffered(std::int32_t index) const
{
    return index >= 0 && index < mOfferedParameters;
}

std::int32_t Vst2Wrapper::IndexOfParameter(std::uint32_t id) const
{
    const auto found = mIndexOfId.find(id);
    return found == mIndexOfId.end() ? -1 : found->second;
}

void Vst2Wrapper::SetParameter(std::int32_t index, float value)
{
    if (IsOffered(index))
        WriteParameter(index, value);
}

void Vst2Wrapper::WriteParameter(std::int32_t index, float value)
{
    if (index < 0 || index >= static_cast<std::int32_t>(mParameterIds.size()))
        return;
    const std::uint32_t id = mParameterIds[static_cast<std::size_t>(index)];
    const double normalized = std::clamp(static_cast<double>(value), 0.0, 1.0);
    try
    {
        mController->setParamNormalized(id, normalized);
    }
    catch (...)
    {
        LogCaught("setParameter", "exception");
    }
    QueueForProcessor(index, normalized);
}

float Vst2Wrapper::GetParameter(std::int32_t index)
{
    std::uint32_t id = 0;
    if (!MapParameter(index, id))
        return 0.0f;
    try
    {
        return static_cast<float>(mController->getParamNormalized(id));
    }
    catch (...)
    {
        LogCaught("getParameter", "exception");
        return 0.0f;
    }
}

void Vst2Wrapper::QueueForProcessor(std::int32_t index, double value)
{
    const auto slot = static_cast<std::size_t>(index);
    mProcess->mPendingValues[slot].store(value, std::memory_order_relaxed);
    mProcess->mPendingWords[slot / 64].fetch_or(std::uint64_t{1} << (slot % 64), std::memory_order_release);
    mProcess->mAnyPending.store(true, std::memory_order_release);
}

void Vst2Wrapper::OnPluginEdit(std::uint32_t id, double value)
{
    const std::int32_t index = IndexOfParameter(id);
    if (index < 0)
        return;
    QueueForProcessor(index, value);
    if (IsOffered(index))
        CallHost(kHostAutomate, index, 0, nullptr, static_cast<float>(value));
}

bool Vst2Wrapper::GetParameterUnits(std::int32_t index, std::string& units)
{
    std::uint32_t id = 0;
    Vst::ParameterInfo parameter{};
    if (!MapParameter(index, id) || !ParameterInfoAt(index, parameter))
        return false;
    units = ToUtf8(parameter.units, 128);
    return true;
}

void Vst2Wrapper::GetParameterLabel(std::int32_t index, char* label)
{
    label[0] = '\0';
    std::string units;
    if (GetParameterUnits(index, units))
        CopyText(units, label, kLabelBytes);
}

bool Vst2Wrapper::SetBypass(bool bypass)
{
    for (std::size_t i = 0; i < mParameterIds.size(); ++i)
    {
        Vst::ParameterInfo parameter{};
        if (ParameterInfoAt(static_cast<std::int32_t>(i), parameter) &&
            (parameter.flags & Vst::ParameterInfo::kIsBypass) != 0)
        {
            SetParameter(static_cast<std::int32_t>(i), bypass ? 1.0f : 0.0f);
            return true;
        }
    }
    return false;
}

void Vst2Wrapper::ReadProgramNames()
{
    mProgramNames.clear();
    if (auto* units = QueryFace<Vst::IUnitInfo>(mController))
    {
        Vst::ProgramListInfo list{};
        if (units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == kResultOk)
            for (int32 i = 0; i < list.programCount; ++i)
            {
                Vst::String128 name{};
                units->getProgramName(list.id, i, name);
                mProgramNames.push_back(ToUtf8(name, 128));
            }
        units->release();
    }
    if (mProgramNames.empty())
        mProgramNames.emplace_back("Default");
    mEffect.numPrograms = static_cast<std::int32_t>(mProgramNames.size());
}

void Vst2Wrapper::SetProgram(std::int32_t program)
{
    if (program < 0 || program >= static_cast<std::int32_t>(mProgramNames.size()))
        return;
    mCurrentProgram = program;
    if (mProgramChangeIndex >= 0 && mProgramNames.size() > 1)
        WriteParameter(mProgramChangeIndex, static_cast<float>(static_cast<double>(program) /
                                                               static_cast<double>(mProgramNames.size() - 1)));
}

// ---------------------------------------------------------------------------
// Chunks: the plug-in's own state, through its bounded state reader

std::intptr_t Vst2Wrapper::GetChunk(void** data)
{
    if (data == nullptr)
        return 0;
    *data = nullptr;
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    if (mComponent->getState(stream) != kResultOk)
        return 0;
    mChunk.assign(stream->getData(), stream->getData() + stream->getSize());
    if (mChunk.empty())
        return 0;
    *data = mChunk.data();
    return static_cast<std::intptr_t>(mChunk.size());
}

std::intptr_t Vst2Wrapper::SetChunk(const void* data, std::intptr_t size)
{
    if (data == nullptr || size <= 0)
        return 0;
    // The host may free its buffer once we return; the state reader gets a copy.
    std::vector<char> bytes(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    IPtr<MemoryStream> stream = owned(new MemoryStream(bytes.data(), static_cast<TSize>(bytes.size())));
    return mComponent->setState(stream) == kResultOk ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Processing

void Vst2Wrapper::Resume()
{
    if (mResumed)
        Suspend();
    Vst::ProcessSetup setup{};
    setup.processMode = HostProcessMode();
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = mBlockSize;
    setup.sampleRate = mSampleRate;
    if (mProcessor->setupProcessing(setup) != kResultOk)
    {
        LogCaught("resume", "the plug-in refused the sample rate or block size");
        return;
    }
    // The controller's MIDI controller assignments, read once per activation.
    if (auto* mapping = QueryFace<Vst::IMidiMapping>(mController))
    {
        for (std::int32_t channel = 0; channel < ProcessState::kMidiChannels; ++channel)
            for (std::int32_t number = 0; number < ProcessState::kMidiControllers; ++number)
            {
                Vst::ParamID id = Vst::kNoParamId;
                if (mapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                         static_cast<Vst::CtrlNumber>(number), id) != kResultOk)
                    id = Vst::kNoParamId;
                mProcess->mMidiMap[static_cast<std::size_t>(channel * ProcessState::kMidiControllers + number)].store(
                    id, std::memory_order_relaxed);
            }
        mapping->release();
    }
    mComponent->setActive(true);
    mProcessor->setProcessing(true);
    mProcess->mContinuousTime = 0;
    const std::int32_t latency = static_cast<std::int32_t>(mProcessor->getLatencySamples());
    if (latency != mEffect.initialDelay)
    {
        mEffect.initialDelay = latency;
        CallHost(kHostIOChanged, 0, 0, nullptr, 0.0f);
    }
    mResumed = true;
}

void Vst2Wrapper::Suspend()
{
    if (!mResumed)
        return;
    mResumed = false;
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    mProcess->mEvents.Clear();
    mProcess->mInputChanges.Clear();
}

void Vst2Wrapper::QueueEvents(const VstEvents* events)
{
    if (events == nullptr || !mResumed)
        return;
    ProcessState& state = *mProcess;
    for (std::int32_t i = 0; i < events->numEvents; ++i)
    {
        const VstEvent* event = EventPointers(*events)[i];
        if (event == nullptr || event->type != kMidiEventType)
            continue;
        const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
        const auto status = static_cast<std::uint8_t>(midi->midiData[0]) & 0xF0u;
        const auto channel = static_cast<std::int16_t>(static_cast<std::uint8_t>(midi->midiData[0]) & 0x0Fu);
        const auto data1 = static_cast<std::int16_t>(static_cast<std::uint8_t>(midi->midiData[1]) & 0x7Fu);
        const auto data2 = static_cast<std::uint8_t>(midi->midiData[2]) & 0x7Fu;
        // The event, and a controller's value, keep their frame in the call, which may be
        // longer than the block size (its piece takes it).
        const std::int32_t frame = std::max(midi->deltaFrames, 0);

        Vst::Event out{};
        out.busIndex = 0;
        out.sampleOffset = frame;
        out.flags = Vst::Event::kIsLive;
        std::int32_t controller = -1;
        double controllerValue = 0.0;
        switch (status)
        {
        case 0x90:
            if (data2 > 0)
            {
                out.type = Vst::Event::kNoteOnEvent;
                out.noteOn = {channel, data1, static_cast<float>(midi->detune), static_cast<float>(data2) / 127.0f,
                              0,       -1};
                state.mEvents.addEvent(out);
                break;
            }
            [[fallthrough]];
        case 0x80:
            out.type = Vst::Event::kNoteOffEvent;
            out.noteOff = {channel, data1, static_cast<float>(data2) / 127.0f, -1, 0.0f};
            state.mEvents.addEvent(out);
            break;
        case 0xA0:
            out.type = Vst::Event::kPolyPressureEvent;
            out.polyPressure = {channel, data1, static_cast<float>(data2) / 127.0f, -1};
            state.mEvents.addEvent(out);
            break;
        case 0xB0:
            controller = data1;
            controllerValue = static_cast<double>(data2) / 127.0;
            break;
        case 0xD0:
            controller = Vst::kAfterTouch;
            controllerValue = static_cast<double>(data1) / 127.0;
            break;
        case 0xE0:
            controller = Vst::kPitchBend;
            controllerValue = static_cast<double>(static_cast<std::uint32_t>(data1) | (data2 << 7)) / 16383.0;
            break;
        default:
            break;
        }
        if (controller >= 0)
        {
            const std::uint32_t id =
                state.mMidiMap[static_cast<std::size_t>(channel * ProcessState::kMidiControllers + controller)].load(
                    std::memory_order_relaxed);
            int32 queueIndex = 0;
            int32 pointIndex = 0;
            if (id != Vst::kNoParamId)
                if (Vst::IParamValueQueue* queue = state.mInputChanges.addParameterData(id, queueIndex))
                    queue->addPoint(frame, controllerValue, pointIndex);
        }
    }
}

void Vst2Wrapper::ProcessReplacing(float** inputs, float** outputs, std::int32_t frames)
{
    if (frames <= 0 || outputs == nullptr)
        return;
    ProcessState& state = *mProcess;
    if (!mResumed)
    {
        for (std::int32_t c = 0; c < mEffect.numOutputs; ++c)
            if (outputs[c] != nullptr)
                std::fill(outputs[c], outputs[c] + frames, 0.0f);
        return;
    }

    // Values the host set since the last block arrive at its start.
    // In the order of their indices, as before.
    if (state.mAnyPending.exchange(false, std::memory_order_acquire))
        for (std::size_t word = 0; word < state.mPendingWords.size(); ++word)
            for (std::uint64_t bits = state.mPendingWords[word].exchange(0, std::memory_order_acquire); bits != 0;
                 bits &= bits - 1)
            {
                const std::size_t i = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
                int32 queueIndex = 0;
                int32 pointIndex = 0;
                if (Vst::IParamValueQueue* queue = state.mInputChanges.addParameterData(mParameterIds[i], queueIndex))
                    queue->addPoint(0, state.mPendingValues[i].load(std::memory_order_relaxed), pointIndex);
            }

    // The host's process level, asked in every block: it answers for the
    // thread that asks, and a host that renders offline need not suspend
    // and resume the effect first. Its offline level reaches the plug-in as
    // the offline mode of each of the call's blocks.
    const int32 processMode = HostProcessMode();

    // The host's transport.
    Vst::ProcessContext& context = state.mContext;
    context = {};
    context.sampleRate = mSampleRate;
    context.continousTimeSamples = state.mContinuousTime;
    context.state = Vst::ProcessContext::kContTimeValid;
    const std::intptr_t wanted = kTimePpqPosValid | kTimeTempoValid | kTimeBarsValid | kTimeTimeSigValid;
    if (const auto* time = reinterpret_cast<const VstTimeInfo*>(CallHost(kHostGetTime, 0, wanted, nullptr, 0.0f)))
    {
        context.projectTimeSamples = static_cast<Vst::TSamples>(time->samplePos);
        if ((time->flags & kTimeTransportPlaying) != 0)
            context.state |= Vst::ProcessContext::kPlaying;
        if ((time->flags & kTimeTempoValid) != 0)
        {
            context.tempo = time->tempo;
            context.state |= Vst::ProcessContext::kTempoValid;
        }
        if ((time->flags & kTimePpqPosValid) != 0)
        {
            context.projectTimeMusic = time->ppqPos;
            context.state |= Vst::ProcessContext::kProjectTimeMusicValid;
        }
        if ((time->flags & kTimeBarsValid) != 0)
        {
            context.barPositionMusic = time->barStartPos;
            context.state |= Vst::ProcessContext::kBarPositionValid;
        }
        if ((time->flags & kTimeTimeSigValid) != 0)
        {
            context.timeSigNumerator = time->timeSigNumerator;
            context.timeSigDenominator = time->timeSigDenominator;
            context.state |= Vst::ProcessContext::kTimeSigValid;
        }
    }
    else
        context.projectTimeSamples = state.mContinuousTime;

    // The host's channels, bus after bus; a longer call than the block size runs in pieces.
    for (std::int32_t done = 0; done < frames;)
    {
        const std::int32_t count = std::min(frames - done, mBlockSize);
        std::size_t channel = 0;
        for (std::size_t bus = 0; bus < state.mInputBuses.size(); ++bus)
        {
            Vst::AudioBusBuffers& buffers = state.mInputBuses[bus];
            buffers.numChannels = state.mInputChannels[bus];
            buffers.silenceFlags = 0;
            buffers.channelBuffers32 = state.mInputPointers.data() + channel;
            for (std::int32_t c = 0; c < buffers.numChannels; ++c, ++channel)
                state.mInputPointers[channel] = inputs != nullptr && inputs[channel] != nullptr
                                                    ? inputs[channel] + done
                                                    : outputs[0] + done; // read before it is written
        }
        channel = 0;
        for (std::size_t bus = 0; bus < state.mOutputBuses.size(); ++bus)
        {
            Vst::AudioBusBuffers& buffers = state.mOutputBuses[bus];
            buffers.numChannels = state.mOutputChannels[bus];
            buffers.silenceFlags = 0;
            buffers.channelBuffers32 = state.mOutputPointers.data() + channel;
            for (std::int32_t c = 0; c < buffers.numChannels; ++c, ++channel)
                state.mOutputPointers[channel] = outputs[channel] + done;
        }
        Vst::ProcessData data;
        data.processMode = processMode;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = count;
        data.numInputs = static_cast<int32>(state.mInputBuses.size());
        data.numOutputs = static_cast<int32>(state.mOutputBuses.size());
        data.inputs = state.mInputBuses.empty() ? nullptr : state.mInputBuses.data();
        data.outputs = state.mOutputBuses.empty() ? nullptr : state.mOutputBuses.data();
        // The events and parameter changes of the piece; past the call's end (a host's
        // mistake), at its last frame.
        const bool lastPiece = done + count >= frames;
        const auto inPiece = [&](std::int32_t frame) { return frame >= done && (frame < done + count || lastPiece); };
        const auto pieceFrame = [&](std::int32_t frame) { return std::min(frame, done + count - 1) - done; };
        state.mPieceChanges.Clear();
        for (int32 index = 0; index < state.mInputChanges.getParameterCount(); ++index)
        {
            Vst::IParamValueQueue* queue = state.mInputChanges.getParameterData(index);
            if (queue == nullptr)
                continue;
            Vst::IParamValueQueue* piece = nullptr;
            for (int32 point = 0; point < queue->getPointCount(); ++point)
            {
                int32 frame = 0;
                Vst::ParamValue value = 0.0;
                if (queue->getPoint(point, frame, value) != kResultOk || !inPiece(frame))
                    continue;
                int32 pieceIndex = 0;
                if (piece == nullptr)
                    piece = state.mPieceChanges.addParameterData(queue->getParameterId(), pieceIndex);
                if (piece != nullptr)
                    piece->addPoint(pieceFrame(frame), value, pieceIndex);
            }
        }
        data.inputParameterChanges = &state.mPieceChanges;
        data.outputParameterChanges = &state.mOutputChanges;
        state.mPieceEvents.Clear();
        for (int32 index = 0; index < state.mEvents.getEventCount(); ++index)
        {
            Vst::Event event{};
            if (state.mEvents.getEvent(index, event) != kResultOk || !inPiece(event.sampleOffset))
                continue;
            event.sampleOffset = pieceFrame(event.sampleOffset);
            state.mPieceEvents.addEvent(event);
        }
        data.inputEvents = state.mHasEventInput ? &state.mPieceEvents : nullptr;
        data.outputEvents = state.mHasEventOutput ? &state.mOutputEvents : nullptr;
        data.processContext = &context;
        try
        {
            mProcessor->process(data);
        }
        catch (...)
        {
            for (std::int32_t c = 0; c < mEffect.numOutputs; ++c)
                std::fill(outputs[c] + done, outputs[c] + done + count, 0.0f);
        }
        state.mPieceChanges.Clear();
        state.mOutputChanges.Clear();
        state.mOutputEvents.Clear();
        state.mContinuousTime += count;
        context.continousTimeSamples = state.mContinuousTime;
        context.projectTimeSamples += count;
        done += count;
    }
    state.mEvents.Clear();
    state.mPieceEvents.Clear();
    state.mInputChanges.Clear();
}

// ---------------------------------------------------------------------------
// The editor in the host's window

std::intptr_t Vst2Wrapper::EditorRect(ERect** rect)
{
    if (rect == nullptr || !HasEditor())
        return 0;
    *rect = nullptr;
    if (mView == nullptr)
        mView = mController->createView(Vst::ViewType::kEditor);
    if (mView == nullptr)
        return 0;
    ViewRect size{};
    if (mView->getSize(&size) != kResultOk)
        return 0;
    mRect = {static_cast<std::int16_t>(size.top), static_cast<std::int16_t>(size.left),
             static_cast<std::int16_t>(size.bottom), static_cast<std::int16_t>(size.right)};
    *rect = &mRect;
    return 1;
}

std::intptr_t Vst2Wrapper::EditorOpen(void* parent)
{
    if (parent == nullptr || !HasEditor())
        return 0;
    if (mView != nullptr && mViewAttached)
        EditorClose();
    if (mView == nullptr)
        mView = mController->createView(Vst::ViewType::kEditor);
    if (mView == nullptr)
        return 0;
    if (mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        EditorClose();
        return 0;
    }
    mView->setFrame(mFrame);
    if (mView->attached(parent, kPlatformTypeX11EmbedWindowID) != kResultOk)
    {
        EditorClose();
        return 0;
    }
    mViewAttached = true;
    return 1;
}

void Vst2Wrapper::EditorClose()
{
    if (mView == nullptr)
        return;
    if (mViewAttached)
        mView->removed();
    mViewAttached = false;
    mView->setFrame(nullptr);
    mView->release();
    mView = nullptr;
}

// ---------------------------------------------------------------------------
// Vendor-specific requests and can-do texts

std::intptr_t Vst2Wrapper::VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt)
{
    if ((index & ~0x20) == kStCA)
    {
        if (value == kWhee)
        {
            if (mView != nullptr)
                mView->onWheel(opt);
            return 1;
        }
        if (value == kFUID && ptr != nullptr)
        {
            std::memcpy(ptr, mInfo.componentId, sizeof(TUID));
            for (const char byte : mInfo.componentId)
                if (byte != 0)
                    return 1;
        }
    }
    return 0;
}

std::intptr_t Vst2Wrapper::CanDo(const char* text)
{
    static constexpr const char* kYes[] = {"sendVstEvents",       "sendVstMidiEvent",   "receiveVstEvents",
                                           "receiveVstMidiEvent", "receiveVstTimeInfo", "bypass"};
    static constexpr const char* kNo[] = {"offline", "midiProgramNames"};
    for (const char* yes : kYes)
        if (std::strcmp(text, yes) == 0)
            return (std::strncmp(yes, "send", 4) != 0 || mProcess->mHasEventOutput) ? 1 : -1;
    for (const char* no : kNo)
        if (std::strcmp(text, no) == 0)
            return -1;
    return 0;
}
} // namespace Quilvane::Vst2
