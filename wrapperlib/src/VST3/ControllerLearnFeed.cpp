#include "VST3/ControllerLearnFeed.h"

#include "Midi/MidiLearnRecords.h"
#include "VST3/BaseController.h"
#include "VST3/ControllerMidiState.h"
#include "VST3/DadarGuiParamController.h"

#include <cstdint>

namespace Quilvane::WrapperLib
{
namespace
{
/** The kind of the reserved "CurrentParamIdSelectedForMidiCCAssignment". */
constexpr std::int32_t kInternalLearnSelection = 3;
} // namespace

ControllerLearnFeed::ControllerLearnFeed(BaseController& controller, JuceQuilvaneLib::MidiLearnRecords& records)
    : mController(controller), mRecords(records)
{
    const auto follow = [this](std::int32_t id, std::unique_ptr<DadarGuiParamController>& follower,
                               void (ControllerLearnFeed::*onChange)()) {
        if (id == -1)
            return;
        follower = std::make_unique<DadarGuiParamController>(mController, static_cast<std::uint32_t>(id));
        follower->SetChangeCallback([this, onChange] { (this->*onChange)(); });
    };
    std::uint32_t selection = 0;
    follow(mController.GetMidiLearnParamId(), mLearnMode, &ControllerLearnFeed::OnLearnModeChanged);
    follow(mController.GetReservedInternalParamId(kInternalLearnSelection, 0, selection)
               ? static_cast<std::int32_t>(selection)
               : -1,
           mSelection, &ControllerLearnFeed::OnSelectionChanged);
    follow(mController.GetAssignmentRecordParamId(), mAssignmentRecord,
           &ControllerLearnFeed::OnAssignmentRecordChanged);
    mRecords.SetMidiLearnModeOn(mController.IsMidiLearnOn());
    mRecords.SetSelectedParam(mController.MIDICCAssignmentParamChanged());
}

ControllerLearnFeed::~ControllerLearnFeed() = default;

void ControllerLearnFeed::OnLearnModeChanged()
{
    const bool on = mLearnMode->GetNormalizedValue() > 0.0f;
    // A control bound to "MIDI Assign" switches learn on the processing side too.
    mController.GetMidiState().mLearnOn = on;
    mRecords.SetMidiLearnModeOn(on);
}

void ControllerLearnFeed::OnSelectionChanged()
{
    mRecords.SetSelectedParam(mController.MIDICCAssignmentParamChanged());
}

void ControllerLearnFeed::OnAssignmentRecordChanged()
{
    mRecords.ApplyAssignmentRecord(mAssignmentRecord->GetDataAsString(),
                                   static_cast<int>(mAssignmentRecord->GetParamId()));
}
} // namespace Quilvane::WrapperLib
