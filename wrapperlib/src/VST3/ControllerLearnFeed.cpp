#include "VST3/ControllerLearnFeed.h"

#include "Macros/ParamMappingMgr.h"
#include "Midi/MidiLearnRecords.h"
#include "VST3/IControllerFace.h"
#include "VST3/IReservedIds.h"
#include "VST3/ControllerMidiState.h"
#include "VST3/DadarGuiParamController.h"
#include "VST3/ControllerMidiControl.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace Quilvane::WrapperLib
{
namespace
{
/** The kind of the reserved "CurrentParamIdSelectedForMidiCCAssignment". */
constexpr std::int32_t kInternalLearnSelection = 3;
/** The general parameters of the map and transfer assignment modes. */
constexpr std::int32_t kGeneralMapAssignModeOn = 12;
constexpr std::int32_t kGeneralCurrentMapAssignTarget = 15;
constexpr std::int32_t kGeneralMacroAssignedParamIdChanged = 16;
constexpr std::int32_t kGeneralParamTransferAssignModeOn = 43;
} // namespace

ControllerLearnFeed::ControllerLearnFeed(IControllerFace& controller, ControllerMidiControl& midi,
                                         JuceQuilvaneLib::MidiLearnRecords& records, ParamMappingMgr* mappings)
    : mController(controller), mMidi(midi), mRecords(records), mMappings(mappings)
{
    const auto follow = [this](std::int32_t id, std::unique_ptr<DadarGuiParamController>& follower,
                               void (ControllerLearnFeed::*onChange)()) {
        if (id == -1)
            return;
        follower = std::make_unique<DadarGuiParamController>(mController, static_cast<std::uint32_t>(id));
        follower->SetChangeCallback([this, onChange] { (this->*onChange)(); });
    };
    std::uint32_t selection = 0;
    follow(mMidi.GetMidiLearnParamId(), mLearnMode, &ControllerLearnFeed::OnLearnModeChanged);
    follow(mController.ReservedIds().GetReservedInternalParamId(kInternalLearnSelection, 0, selection)
               ? static_cast<std::int32_t>(selection)
               : -1,
           mSelection, &ControllerLearnFeed::OnSelectionChanged);
    follow(mMidi.GetAssignmentRecordParamId(), mAssignmentRecord, &ControllerLearnFeed::OnAssignmentRecordChanged);
    const auto general = [this](std::int32_t index) {
        const std::optional<std::uint32_t> id = mController.ReservedIds().GetGeneralParamId(index, 0);
        return id ? static_cast<std::int32_t>(*id) : -1;
    };
    follow(general(kGeneralMapAssignModeOn), mMapMode, &ControllerLearnFeed::OnMapModeChanged);
    follow(general(kGeneralCurrentMapAssignTarget), mMapTarget, &ControllerLearnFeed::OnMapTargetChanged);
    follow(general(kGeneralMacroAssignedParamIdChanged), mMapped, &ControllerLearnFeed::OnMappedChanged);
    follow(general(kGeneralParamTransferAssignModeOn), mTransferMode, &ControllerLearnFeed::OnTransferModeChanged);
    mRecords.SetMidiLearnModeOn(mMidi.IsMidiLearnOn());
    mRecords.SetSelectedParam(mMidi.MIDICCAssignmentParamChanged());
    if (mMapMode)
        OnMapModeChanged();
    if (mMapTarget)
        OnMapTargetChanged();
    if (mTransferMode)
        OnTransferModeChanged();
}

ControllerLearnFeed::~ControllerLearnFeed() = default;

void ControllerLearnFeed::OnLearnModeChanged()
{
    const bool on = mLearnMode->GetNormalizedValue() > 0.0f;
    // A control bound to "MIDI Assign" switches learn on the processing side too.
    mMidi.GetState().mLearnOn = on;
    mRecords.SetMidiLearnModeOn(on);
    if (mMappings != nullptr)
        mMappings->Assignment().OnMidiLearnSwitched(on);
}

void ControllerLearnFeed::OnSelectionChanged()
{
    mRecords.SetSelectedParam(mMidi.MIDICCAssignmentParamChanged());
}

void ControllerLearnFeed::OnMapModeChanged()
{
    const bool on = mController.GetParamFloat(mMapMode->GetParamId()) > 0.0f;
    // Assigning a macro's destinations leaves MIDI learn.
    if (on && mMidi.IsMidiLearnOn())
        mMidi.SetMidiLearn(false);
    mRecords.SetMapAssignModeOn(on);
    if (mMappings != nullptr)
        mMappings->Assignment().OnAssignModeSwitched(on);
}

void ControllerLearnFeed::OnMapTargetChanged()
{
    // The value is the target's parameter id (-1: none).
    const float id = mController.GetParamFloat(mMapTarget->GetParamId());
    mRecords.SetCurrentMapTarget(std::isfinite(id) && id >= 0.0f ? static_cast<int>(std::lround(id)) : -1);
}

void ControllerLearnFeed::OnMappedChanged()
{
    mRecords.ApplyMappedRecord(mMapped->GetDataAsString(), static_cast<int>(mMapped->GetParamId()));
}

void ControllerLearnFeed::OnTransferModeChanged()
{
    // The controller keeps no current transfer target: every transfer-assignable
    // control shows the mode, none of them as the target.
    mRecords.SetTransferAssignModeOn(mController.GetParamFloat(mTransferMode->GetParamId()) > 0.0f, -1);
}

void ControllerLearnFeed::OnAssignmentRecordChanged()
{
    mRecords.ApplyAssignmentRecord(mAssignmentRecord->GetDataAsString(),
                                   static_cast<int>(mAssignmentRecord->GetParamId()));
}
} // namespace Quilvane::WrapperLib
