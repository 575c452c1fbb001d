#include "VST3/DadarGuiParamController.h"

#include "VST3/ControllerMidiControl.h"

#include "Macros/ParamMappingMgr.h"

#include "Params/BaseParameter.h"
#include "Params/VstParam.h"
#include "VST3/IControllerFace.h"
#include "VST3/HostParamMenu.h"

#include "CLog.h"
#include "VST3/ControllerHostParams.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Quilvane::WrapperLib
{
int DadarGuiParamController::sControllerChangesDelivering = 0;

DadarGuiParamController::DadarGuiParamController(IControllerFace& controller, std::uint32_t paramId)
    : GuiParamController(&controller.HostParams(), paramId, -1), mController(controller)
{
    mOwnChangeSource = mController.HostParams().RegisterController(paramId, this);
}

DadarGuiParamController::~DadarGuiParamController()
{
    cancelPendingUpdate();
}

BaseParameter* DadarGuiParamController::FindParameter() const
{
    return mController.FindParameter(mParamId);
}

int DadarGuiParamController::GetNbDiscreteValues() const
{
    const BaseParameter* parameter = FindParameter();
    return parameter != nullptr ? static_cast<int>(parameter->GetItemCount()) : 0;
}

float DadarGuiParamController::GetNormalizedValue() const
{
    BaseParameter* parameter = FindParameter();
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return 0.0f;
    return parameter->GetValue().GetFloat();
}

std::vector<std::string> DadarGuiParamController::GetValueNames() const
{
    const BaseParameter* parameter = FindParameter();
    return parameter != nullptr ? parameter->GetItems() : std::vector<std::string>();
}

std::string DadarGuiParamController::GetName() const
{
    const BaseParameter* parameter = FindParameter();
    return parameter != nullptr ? parameter->GetName() : std::string();
}

std::string DadarGuiParamController::GetValueText() const
{
    BaseParameter* parameter = FindParameter();
    if (parameter == nullptr)
        return {};
    const float value = GetNormalizedValue();
    // A host parameter shows what the host shows.
    if (const auto* host = dynamic_cast<const VstParam*>(parameter))
    {
        String128 text = {};
        host->toString(value, text);
        return String128ToUtf8(text);
    }
    const std::vector<std::string>& items = parameter->GetItems();
    if (!items.empty())
        return items[static_cast<std::size_t>(GetDiscreteIndex())];
    std::ostringstream text;
    text << value;
    return text.str();
}

std::string DadarGuiParamController::GetValueTextAt(float normalized) const
{
    const auto* host = dynamic_cast<const VstParam*>(FindParameter());
    if (host == nullptr)
        return {};
    String128 text = {};
    host->toString(normalized, text);
    return String128ToUtf8(text);
}

std::string DadarGuiParamController::GetUnitText() const
{
    const BaseParameter* parameter = FindParameter();
    // A host parameter shows the unit the host shows (none where its text carries it).
    if (const auto* host = dynamic_cast<const VstParam*>(parameter))
        return host->ShownUnit();
    return parameter != nullptr ? parameter->GetUnit() : std::string();
}

float DadarGuiParamController::GetDefaultNormalizedValue() const
{
    const BaseParameter* parameter = FindParameter();
    return parameter != nullptr ? parameter->GetDefault() : 0.0f;
}

MappingTools::PotardMapping DadarGuiParamController::GetMapping() const
{
    if (const auto* host = dynamic_cast<const VstParam*>(FindParameter()))
        return host->GetMapping();
    return {};
}

bool DadarGuiParamController::IsData() const
{
    BaseParameter* parameter = FindParameter();
    return parameter != nullptr && parameter->GetValue().IsData();
}

int DadarGuiParamController::GetDataSize() const
{
    BaseParameter* parameter = FindParameter();
    return parameter != nullptr && parameter->GetValue().IsData() ? static_cast<int>(parameter->GetValue().GetSize())
                                                                  : 0;
}

std::string DadarGuiParamController::GetDataAsString() const
{
    BaseParameter* parameter = FindParameter();
    if (parameter == nullptr || !parameter->GetValue().IsData())
        return {};
    const ParamValue& value = parameter->GetValue();
    return std::string(reinterpret_cast<const char*>(value.GetData()), value.GetSize());
}

void DadarGuiParamController::SetData(const std::string& bytes, bool /*notify*/)
{
    if (!IsData())
    {
        CLog::LogParts("gui", CLog::kError, "Gui data change refused: parameter ", GetName(), " id:", mParamId,
                       " holds no data");
        return;
    }
    mController.SetParamData(mOwnChangeSource, mParamId, ParamValue(bytes.data(), bytes.size()));
}

void DadarGuiParamController::SetNormalizedValue(float value)
{
    if (std::isnan(value))
        return;
    BeginEdit();
    PerformEdit(value);
    EndEdit();
}

void DadarGuiParamController::BeginEdit()
{
    mController.BeginEdit(mOwnChangeSource, static_cast<std::int32_t>(mParamId));
}

void DadarGuiParamController::BeginJointEdit()
{
    mController.HostParams().BeginJointEdit(mOwnChangeSource, static_cast<std::int32_t>(mParamId));
}

void DadarGuiParamController::PerformEdit(float value)
{
    if (std::isnan(value))
        return;
    value = std::clamp(value, 0.0f, 1.0f);
    CLog::LogParts("gui", CLog::kInfo, "Gui change to ", value, " - update value for parameter ", GetName(),
                   " id:", mParamId);
    mController.SetParamData(mOwnChangeSource, mParamId, ParamValue(value));
}

void DadarGuiParamController::SendToEngine(float value)
{
    if (std::isnan(value))
        return;
    mController.HostParams().SendParamToEngine(mParamId, ParamValue(value));
}

void DadarGuiParamController::EndEdit()
{
    mController.EndEdit(mOwnChangeSource, static_cast<std::int32_t>(mParamId));
}

bool DadarGuiParamController::HandlePress(bool popupMenuClick)
{
    // MIDI learn takes the press first: it selects (or, with a popup click,
    // unassigns) the parameter.
    if (mController.MidiControl().IsMidiLearnOn() && IsMidiAssignable())
    {
        mController.MidiControl().SetLastSelectedParameterId(static_cast<std::int32_t>(mParamId), popupMenuClick,
                                                             false);
        return true;
    }
    // The macro assignment takes it next: the press maps the control instead of moving it.
    if (!popupMenuClick)
    {
        ParamMappingMgr& mappings = *mController.FindParamMappingMgr();
        if (mappings.Assignment().IsAssignModeOn() && mappings.Assignment().CanBeDestination(mParamId))
        {
            mController.MidiControl().SetLastSelectedParameterId(static_cast<std::int32_t>(mParamId), false, false);
            return true;
        }
    }
    if (!popupMenuClick || !juce::ModifierKeys::currentModifiers.isRightButtonDown())
        return false;
    return OpenHostParamMenu(mController, mParamId);
}

bool DadarGuiParamController::IsMidiAssignable() const
{
    return IsParamMidiAssignable(mController, mParamId);
}

bool DadarGuiParamController::IsMappingSource() const
{
    return IsParamMappingSource(mController, mParamId);
}

bool DadarGuiParamController::IsMappingDestination() const
{
    return IsParamMappingDestination(mController, mParamId);
}

bool DadarGuiParamController::IsTransferAssignable() const
{
    return IsParamTransferTarget(mController, mParamId);
}

bool DadarGuiParamController::IsStored() const
{
    return IsParamStored(mController, mParamId);
}

bool DadarGuiParamController::IsAudioSamplePath() const
{
    return IsParamAudioSamplePath(mController, mParamId);
}

void DadarGuiParamController::Rebind(std::uint32_t paramId)
{
    if (paramId == mParamId)
        return;
    mController.HostParams().ChangeRegisteredController(this, mParamId, paramId);
    mParamId = paramId;
}

void DadarGuiParamController::OnParamChanged(const ParamValue& /*value*/)
{
    NotifyChange(IsControllerChange());
}

void DadarGuiParamController::OnParamChangedFromSource6(const ParamValue& /*value*/)
{
    NotifyChange(IsControllerChange());
}

bool DadarGuiParamController::IsControllerChange() const
{
    // Asked on the thread that applies the change, while it does.
    return mController.HostParams().GetParamIdAutomation() != -1 || mController.IsLoading();
}

bool DadarGuiParamController::IsChangeInProgress() const
{
    return sControllerChangesDelivering > 0;
}

void DadarGuiParamController::NotifyChange(bool fromController)
{
    const juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && !manager->isThisTheMessageThread())
    {
        if (fromController)
            mPendingControllerChange = true;
        triggerAsyncUpdate();
        return;
    }
    Deliver(fromController);
}

void DadarGuiParamController::handleAsyncUpdate()
{
    Deliver(mPendingControllerChange.exchange(false));
}

void DadarGuiParamController::Deliver(bool fromController)
{
    if (!mCallback)
        return;
    struct Marker
    {
        bool mOn;
        explicit Marker(bool on) : mOn(on) { sControllerChangesDelivering += on ? 1 : 0; }
        ~Marker() { sControllerChangesDelivering -= mOn ? 1 : 0; }
        Marker(const Marker&) = delete;
        Marker& operator=(const Marker&) = delete;
    } marker(fromController);
    mCallback();
}
} // namespace Quilvane::WrapperLib
