#pragma once

// A VST3 plug-in made of one object (component, audio processor and edit
// controller at once) presented to a VST2 host: the effect record, its
// dispatcher, parameters by index, chunks through the plug-in's own state
// calls, MIDI events, processing and the editor in the host's X11 window.
//
// Products derive from it to add their own vendor-specific answers, can-do
// texts and parameter labels, and create it from their VSTPluginMain.

#include "vst2platform/EffectInterface.h"

#include "pluginterfaces/base/funknown.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Steinberg
{
class IPlugView;
namespace Vst
{
class IComponent;
class IAudioProcessor;
class IEditController;
struct ParameterInfo;
} // namespace Vst
} // namespace Steinberg

namespace Quilvane::Vst2
{
class HostContext;
class EditorFrame;
struct ProcessState;

/** What the host learns of the plug-in besides its VST3 classes. */
struct PluginInfo
{
    std::int32_t uniqueId = 0;
    std::int32_t version = 0;
    std::string effectName;
    std::string vendor;
    std::string product;
    /** The VST3 sub-categories ("Instrument|Synth" makes the effect a synthesizer). */
    std::string subCategories;
    /** The component's class id, answered to the 'stCA'/'FUID' request. */
    Steinberg::TUID componentId = {};
};

class Vst2Wrapper
{
public:
    /** The name the plug-in hears as its host application's. */
    static constexpr const char* kHostApplicationName = "VST2 Wrapper";

    Vst2Wrapper(const Vst2Wrapper&) = delete;
    Vst2Wrapper& operator=(const Vst2Wrapper&) = delete;
    virtual ~Vst2Wrapper();

    /** Makes the wrapper of `plugin` (its reference is taken over) and initialises it; null,
        with the plug-in released, when the host callback is missing or initialisation fails. */
    template <class Wrapper>
    static AEffect* Create(Steinberg::FUnknown* plugin, HostCallback host, const PluginInfo& info)
    {
        std::unique_ptr<Wrapper> wrapper;
        try
        {
            wrapper.reset(new Wrapper(plugin, host, info));
        }
        catch (...)
        {
            return nullptr;
        }
        if (!wrapper->Initialize())
            return nullptr;
        return wrapper.release()->GetEffect();
    }

    AEffect* GetEffect() { return &mEffect; }
    /** The wrapper behind an effect record this layer made; null for any other. */
    static Vst2Wrapper* FromEffect(AEffect* effect);

    HostCallback GetHostCallback() const { return mHost; }
    Steinberg::Vst::IEditController* GetController() const { return mController; }
    /** The VST3 id behind a VST2 parameter index; false outside the map. */
    bool MapParameter(std::int32_t index, std::uint32_t& id) const;
    /** The controller's information of the parameter at VST2 index `index`. */
    bool ParameterInfoAt(std::int32_t index, Steinberg::Vst::ParameterInfo& info) const;
    /** The wrapper's index of a VST3 parameter id; -1 for none. Only an offered index
        (IsOffered) is one the host knows. */
    std::int32_t IndexOfParameter(std::uint32_t id) const;
    /** True for an index the host was offered (below numParams): the automatable parameters. */
    bool IsOffered(std::int32_t index) const;

    /** Calls the host back; 0 without a host. */
    std::intptr_t CallHost(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
    /** The plug-in's process mode for the host's process level as the host answers it
        for the calling thread: offline at the offline level, real time at any other. */
    std::int32_t HostProcessMode();
    /** The host's answer to a can-do text (kHostCanDo), false without a host. */
    bool HostCanDo(const char* text);

    /** The dispatcher behind the effect record; nothing it calls may throw into the host. */
    std::intptr_t Dispatch(std::int32_t opcode, std::int32_t index, std::intptr_t value, void* ptr, float opt);
    /** The host's write: offered parameters only. */
    void SetParameter(std::int32_t index, float value);
    float GetParameter(std::int32_t index);
    void ProcessReplacing(float** inputs, float** outputs, std::int32_t frames);

    /** Called by the component handler when the plug-in edits a parameter itself. */
    void OnPluginEdit(std::uint32_t id, double value);

protected:
    /** Takes over the reference of `plugin`; throws when it lacks a face. */
    Vst2Wrapper(Steinberg::FUnknown* plugin, HostCallback host, const PluginInfo& info);

    /** Initialises the plug-in, its buses and the parameter map, and installs the editor.
        Products that extend it call this first. */
    virtual bool Initialize();
    /** Runs once the plug-in is initialised and its parameters are mapped, before the editor
        is installed. */
    virtual void OnPluginInitialised() {}
    /** Makes the effect's editor wrapper when the controller has an editor ("editor" view). */
    virtual void InstallEditor();
    /** The parameter's units, at most 8 characters. */
    virtual void GetParameterLabel(std::int32_t index, char* label);
    /** The answer to kEffVendorSpecific ('stCA' requests: 'Whee' to the editor, 'FUID'). */
    virtual std::intptr_t VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt);
    /** 1 for the texts this plug-in does, -1 for those it does not, 0 when it does not know. */
    virtual std::intptr_t CanDo(const char* text);
    /** The units text of a parameter (UTF-8); false when the controller has no information. */
    bool GetParameterUnits(std::int32_t index, std::string& units);
    /** Asks the controller for an editor view and releases it; false when it gives none. */
    bool ProbeEditor();
    /** The product the host reported at initialisation (empty when it reported none). */
    const std::string& GetHostProduct() const { return mHostProduct; }
    /** True when an editor is installed. */
    bool HasEditor() const { return (mEffect.flags & kFlagHasEditor) != 0; }

private:
    void Terminate();
    void Resume();
    void Suspend();
    std::intptr_t GetChunk(void** data);
    std::intptr_t SetChunk(const void* data, std::intptr_t size);
    void QueueEvents(const VstEvents* events);
    std::intptr_t EditorOpen(void* parent);
    void EditorClose();
    std::intptr_t EditorRect(ERect** rect);
    void ReadProgramNames();
    void QueueForProcessor(std::int32_t index, double value);
    bool SetBypass(bool bypass);
    void SetProgram(std::int32_t program);
    /** Sets any listed parameter, offered or not, in the controller and for the processor. */
    void WriteParameter(std::int32_t index, float value);

    AEffect mEffect;
    HostCallback mHost = nullptr;
    PluginInfo mInfo;
    Steinberg::FUnknown* mPlugin = nullptr;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    HostContext* mContext = nullptr;
    std::unique_ptr<ProcessState> mProcess;
    bool mInitialised = false;

    // Parameters: the controller's automatable ones in its order, the host's VST2 indexes
    // 0 to mOfferedParameters - 1; then the others but the read-only ones (which a VST2
    // host could only write), whose edits in the plug-in still reach its processor. Hosts
    // that make every VST2 parameter a control of their own get only what a musician
    // automates; the chunk carries every value.
    std::vector<std::uint32_t> mParameterIds;
    std::vector<std::int32_t> mControllerIndices;
    std::unordered_map<std::uint32_t, std::int32_t> mIndexOfId;
    std::int32_t mOfferedParameters = 0;
    std::int32_t mProgramChangeIndex = -1;
    std::vector<std::string> mProgramNames;
    std::int32_t mCurrentProgram = 0;

    double mSampleRate = 44100.0;
    std::int32_t mBlockSize = 1024;
    bool mResumed = false;
    std::vector<char> mChunk;
    std::string mHostProduct;

    // The editor.
    EditorFrame* mFrame = nullptr;
    Steinberg::IPlugView* mView = nullptr;
    bool mViewAttached = false;
    ERect mRect = {};
};
} // namespace Quilvane::Vst2
