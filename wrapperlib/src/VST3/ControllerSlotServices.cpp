// Small services on the parameters of the slots: the controller's faces of
// the parameter lookups (the slot engines answer them), the float reads, the
// renames, the busy check, the "PresetLoading" mark, the controller's
// host-parameter faces (they forward to ControllerHostParams) and the host's
// interface query.

#include "VST3/BaseController.h"
#include "VST3/EditorLayoutProbe.h"
#include "VST3/EditorProbe.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerLifetime.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/NKSInterfaces.h"
#include "VST3/StandaloneHostPort.h"
#include "VST3/ParameterGroups.h"
#include "Params/ParamListenerRegistry.h"

#include "CLog.h"

#include "pluginterfaces/vst/ivstmessage.h"
#include "VST3/ControllerLifecycle.h"
#include "Preset/PresetManager.h"

#include <algorithm>
#include <utility>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
// ---------------------------------------------------------------------------
// Lookups

BaseParameter* BaseController::FindParameter(std::uint32_t id)
{
    return mSlotEngines->FindParameter(id);
}

// ---------------------------------------------------------------------------
// Value reads

float BaseController::GetParamFloat(std::uint32_t id)
{
    BaseParameter* parameter = FindParameter(id);
    if (parameter == nullptr)
        return -1.0f;
    return parameter->GetValue().GetFloat();
}

// ---------------------------------------------------------------------------
// Attribute changes

// ---------------------------------------------------------------------------
// Controller state and by-name queries

bool BaseController::IsPresetLoading() const
{
    return mPresetManager != nullptr && mPresetManager->mLoading.load();
}

bool BaseController::IsLoading() const
{
    for (const SlotRecord& record : mSlotEngines->Slots())
        if (record.mLoading)
            return true;
    return IsPresetLoading() || mApplyingPresetData;
}

std::int32_t BaseController::GetPresetManagerSetting() const
{
    return mPresetManager != nullptr ? mPresetManager->GetBrowsingMode() : 0;
}

void BaseController::CheckFailed(const std::string& expression, std::int32_t line, const std::string& file)
{
    CLog::LogParts("internal", CLog::kError, "assert fail  => ", expression, "\n", "at file : ", file, ":", line, "\n");
    QUILVANE_ASSERT(false, "internal", expression);
}

// ---------------------------------------------------------------------------
// Broadcasts of a slot's values

namespace
{
/** The general reserved kind "PresetLoading". */
constexpr std::int32_t kGeneralPresetLoading = 4;
constexpr std::int32_t kSourcePresetLoading = IHostParamsHost::kSourcePresetLoading;
} // namespace

void BaseController::SetPresetLoadingValue(bool loading)
{
    // A restored state is framed by the processor itself.
    if (mApplyingPresetData)
        return;
    if (const std::optional<std::uint32_t> id = mSlotEngines->GetGeneralParamId(kGeneralPresetLoading, 0))
        mHostParams->SetParamDataNow(kSourcePresetLoading, *id, ParamValue(loading ? 1.0f : 0.0f));
}

// ---------------------------------------------------------------------------
// The controller's operations whose signatures carry the standard library's
// large types stay here, on the collaborator's records

// ---------------------------------------------------------------------------
// The controller's host-parameter faces

Vst::ParamValue PLUGIN_API BaseController::getParamNormalized(Vst::ParamID tag)
{
    return mHostParams->GetParamNormalized(tag);
}

tresult PLUGIN_API BaseController::setParamNormalized(Vst::ParamID tag, Vst::ParamValue value)
{
    return mHostParams->SetParamNormalized(tag, value);
}

void BaseController::BeginEdit(std::int32_t source, std::int32_t id)
{
    mHostParams->BeginEdit(source, id);
}

void BaseController::EndEdit(std::int32_t source, std::int32_t id)
{
    mHostParams->EndEdit(source, id);
}

tresult PLUGIN_API BaseController::getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 busIndex,
                                                int32 channel, Vst::UnitID& unitId)
{
    return mHostParams->GetUnitByBus(type, dir, busIndex, channel, unitId);
}

void BaseController::ClearUnitsAndProgramLists()
{
    while (!units.empty())
        units.pop_back();
    while (!programLists.empty())
        programLists.pop_back();
    programIndexMap.clear();
}

// ---------------------------------------------------------------------------
// The host's interface query

tresult PLUGIN_API BaseController::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    const auto answer = [&](auto* face) {
        addRef();
        *obj = face;
        return kResultOk;
    };
    if (FUnknownPrivate::iidEqual(iid, Vst::IMidiMapping::iid))
        return answer(static_cast<Vst::IMidiMapping*>(this));
    if (FUnknownPrivate::iidEqual(iid, nks::INKS1Plugin::iid))
        return answer(static_cast<nks::INKS1Plugin*>(this));
    if (FUnknownPrivate::iidEqual(iid, nks::INKSMetadataPlugin::iid))
        return answer(static_cast<nks::INKSMetadataPlugin*>(this));
    if (FUnknownPrivate::iidEqual(iid, kEditorProbeIid.toTUID()))
        return QueryEditorProbe(*static_cast<Vst::IEditController*>(this), *mEditor, obj);
    if (FUnknownPrivate::iidEqual(iid, kEditorLayoutProbeIid.toTUID()))
        return QueryEditorLayoutProbe(*static_cast<Vst::IEditController*>(this), *mEditor, obj);
    if (FUnknownPrivate::iidEqual(iid, kStandaloneHostPortIid.toTUID()))
        return mStandaloneHost.QueryPort(*static_cast<Vst::IEditController*>(this), obj);
    // The controller is its own component: no connection between two halves.
    if (FUnknownPrivate::iidEqual(iid, Vst::IConnectionPoint::iid))
    {
        *obj = nullptr;
        return kNoInterface;
    }
    return SingleComponentEffect::queryInterface(iid, obj);
}
} // namespace Quilvane::WrapperLib
