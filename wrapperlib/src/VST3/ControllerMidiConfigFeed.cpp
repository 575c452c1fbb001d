#include "VST3/ControllerMidiConfigFeed.h"

#include "VST3/ControllerMidiControl.h"
#include "VST3/DadarGuiParamController.h"
#include "VST3/IControllerFace.h"
#include "VST3/IReservedIds.h"

#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
/** The kind of the reserved "CurrentParamIdSelectedForMidiCCAssignment". */
constexpr std::int32_t kLearnSelectionKind = 3;
} // namespace

ControllerMidiConfigFeed::ControllerMidiConfigFeed(IControllerFace& controller, ControllerMidiControl& midi,
                                                   JuceQuilvaneLib::MidiConfigManager& configs, ParamNames paramNames,
                                                   ParamIds paramIds)
    : mMidi(midi), mParamNames(std::move(paramNames)), mParamIds(std::move(paramIds)), mAccess(configs, *this)
{
    if (const std::int32_t record = mMidi.GetAssignmentRecordParamId(); record != -1)
    {
        mAssignmentRecord = std::make_unique<DadarGuiParamController>(controller, static_cast<std::uint32_t>(record));
        mAssignmentRecord->SetChangeCallback([this] { mAccess.SyncCells(); });
    }
    std::uint32_t selection = 0;
    if (controller.ReservedIds().GetReservedInternalParamId(kLearnSelectionKind, 0, selection))
    {
        mSelection = std::make_unique<DadarGuiParamController>(controller, selection);
        mSelection->SetChangeCallback(
            [this] { mAccess.OnLearnSelectionChanged(mMidi.MIDICCAssignmentParamChanged()); });
    }
}

ControllerMidiConfigFeed::~ControllerMidiConfigFeed() = default;

bool ControllerMidiConfigFeed::SetMidiAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                                 std::int32_t configuration, bool notifyHost)
{
    // A cell keeps one parameter: its holder gives it up first, as learn does.
    if (controller != -1)
        if (const std::int32_t holder = mMidi.GetAssignedParam(controller, channel, configuration);
            holder != -1 && holder != paramId)
            mMidi.SetMidiAssignment(holder, -1, -1, configuration, false);
    return mMidi.SetMidiAssignment(paramId, controller, channel, configuration, notifyHost);
}

void ControllerMidiConfigFeed::SetAssignmentRange(std::int32_t controller, std::int32_t channel,
                                                  std::int32_t configuration, float minimum, float maximum)
{
    mMidi.SetAssignmentRange(controller, channel, configuration, minimum, maximum);
}

void ControllerMidiConfigFeed::SelectParamForLearn(std::int32_t paramId, bool flag)
{
    mMidi.SelectParamForLearn(paramId, flag);
}

void ControllerMidiConfigFeed::SetMidiLearn(bool on)
{
    mMidi.SetMidiLearn(on);
}

std::string ControllerMidiConfigFeed::GetParamName(std::int32_t paramId)
{
    return mParamNames ? mParamNames(paramId) : std::string();
}

std::vector<std::int32_t> ControllerMidiConfigFeed::GetParamIds()
{
    return mParamIds ? mParamIds() : std::vector<std::int32_t>{};
}

void ControllerMidiConfigFeed::PublishAssignments(bool cleared)
{
    mMidi.PublishAssignments(cleared);
}
} // namespace Quilvane::WrapperLib
