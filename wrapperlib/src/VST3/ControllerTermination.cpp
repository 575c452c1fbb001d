// The end of the controller's initialised life: everything `initialize` and
// processing set-up built is taken down in a fixed order, the slots'
// preferences are saved while their parameters still hold the user's values,
// and the controller leaves the list of live controllers last.

#include "VST3/BaseController.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/MessageThreadCall.h"

#include "CLog.h"
#include "Processing/OutputMidiManager.h"
#include "VST3/HostParameterContainer.h"

#include <atomic>
#include <memory>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
tresult PLUGIN_API BaseController::terminate()
{
    CLog::LogParts("exit", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "terminate", "] ");
    mTerminating.store(true);
    // Posted messages and timers of the message thread use what is taken
    // apart here: the teardown runs there, between two of them. When the
    // message thread is busy past the wait limit, the teardown stays queued
    // and the host's thread goes on; the teardown holds a reference, so the
    // controller lives until it has run, whenever the host releases it.
    auto outcome = std::make_shared<std::atomic<tresult>>(kResultOk);
    addRef();
    mTeardownPending.store(true);
    const bool inTime = CallOnMessageThreadWithin(
        [this, outcome] {
            struct Release
            {
                BaseController& mController;
                ~Release()
                {
                    mController.mTeardownPending.store(false);
                    mController.release();
                }
            } release{*this};
            outcome->store(TerminateOnMessageThread());
        },
        "terminate", LateCall::kRunLater);
    return inTime ? outcome->load() : kResultOk;
}

tresult BaseController::TerminateOnMessageThread()
{
    try
    {
        RunTerminationSteps();
    }
    catch (const std::exception& error)
    {
        ReleaseHostParameters();
        CLog::LogParts("internal", CLog::kError, "could not terminate with exception : ", error.what());
        return kResultFalse;
    }
    catch (...)
    {
        ReleaseHostParameters();
        CLog::LogParts("internal", CLog::kError, "could not terminate");
        return kResultFalse;
    }
    CLog::LogParts("exit", CLog::kDebug, "Out : ", "BaseController", ":", __LINE__, " [", "terminate", "] ");
    if (mNKSHost != nullptr)
    {
        mNKSHost->release();
        mNKSHost = nullptr;
    }
    GetHostParameters().removeAll();
    removeAllBusses();
    // Clears the host context, the units and the program lists.
    SingleComponentEffect::terminate();
    GetDefaultPresetData() = JuceQuilvaneLib::PresetData();
    mInitialized = false;
    mCompanionFlag = false;
    ReleaseGUIToolkit(this);
    return kResultOk;
}

void BaseController::RunTerminationSteps()
{
    // The "Pocora 3" keeps its last display text: it is told that the plug-in leaves.
    if (mOutputHWManager != nullptr && GetCurrentMidiControllerName() == "Pocora 3")
        SetHardwareDisplayText("_Q");
    if (mPresetManager != nullptr)
    {
        mPresetManager->mLoading.exchange(false);
        mPresetManager->mLoaderPending.exchange(false);
    }

    // The stream parameters let go of the stream buffers while the engines and the
    // buffers still exist. The mixer renders through both managers: it goes first,
    // then the process-data manager, then the plug-ins manager (which unloads the
    // processor library).
    UnbindAllSlotStreams();
    ReleaseProcessing();
    if (mOutputMidiManager != nullptr)
        mOutputMidiManager->SetActive(false);

    GetListenerRegistry().Clear();
    for (std::int32_t slot = kSlotCount - 1; slot >= 0; --slot)
        mSlot[static_cast<std::size_t>(slot)].mInstrumentUI.reset();
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
        SaveSlotPreferences(slot, std::nullopt);
    DestroyLastFirst(mSlotActions);
    // The parts' actions listen to parameters destroyed below.
    for (SlotRecord& record : mSlot)
    {
        for (std::unique_ptr<IParamListener>& action : record.mOwnedActions)
            action.reset();
        for (std::vector<std::unique_ptr<IParamListener>>& actions : record.mActionLists)
            DestroyLastFirst(actions);
    }
    mPresetManager.reset();
    for (SlotRecord& record : mSlot)
    {
        DestroyLastFirst(record.mParameters);
        DestroyLastFirst(record.mInternalParameters);
        if (record.mPolyLimiter != nullptr)
            record.mPolyLimiter->SetInstrument(0, 0);
        record.mInstrumentIndex = 0;
    }
}

void BaseController::SetHardwareDisplayText(const std::string& text)
{
    std::uint32_t id = 0;
    if (!GetReservedInternalParamId(9, 0, id))
        return;
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return;
    // The text is cut to the parameter's data size and padded with zeros.
    const std::size_t size = parameter->GetValue().IsData() ? parameter->GetValue().GetSize() : text.size();
    std::string bytes = text.substr(0, size);
    bytes.resize(size, '\0');
    SetParamDataNow(2, id, ParamValue(bytes.data(), bytes.size()));
}
} // namespace Quilvane::WrapperLib
