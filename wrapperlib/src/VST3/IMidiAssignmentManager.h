#pragma once
// The MIDI configurations as the editor's controls and the MIDI page reach
// them: the configuration manager with the learn records of the controls.
// The controller's MIDI control (ControllerMidiControl.h) is the one.

#include "DeclarativeUI/BuilderServices.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiConfigManager.h"
#include "Midi/MidiLearnRecords.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The MIDI-assignment manager; the GUI builder checks its layout against
    the one the processor side uses. */
class IMidiAssignmentManager : public MidiConfigManager, public DeclarativeUI::IMidiAssignmentLayout
{
public:
    /** True exactly for the channels and controllers per channel of the assignment tables. */
    bool CheckMidiAssignmentConfig(int channels, int controllersPerChannel) override
    {
        return channels == Quilvane::WrapperLib::MidiAssignments::kChannels &&
               controllersPerChannel == Quilvane::WrapperLib::MidiAssignments::kControllersPerChannel;
    }

    /** The parameter's controller assignments in the current configuration; with
        onlyNonExclusive, those whose cell leaves the parameter to other controllers too. */
    std::vector<std::pair<int, int>> ControllersOfParam(int paramId, bool onlyNonExclusive) override
    {
        if (paramId < 0)
            return {};
        return GetConfig(0).PairsOf(static_cast<std::uint32_t>(paramId), onlyNonExclusive);
    }
    /** The first record starts the feed of the learn parameters. */
    void AddLearnRecord(MidiAssignable& record) override
    {
        StartLearnFeed();
        mLearnRecords.Add(record);
    }
    void RemoveLearnRecord(MidiAssignable& record) override { mLearnRecords.Remove(record); }
    MidiLearnRecords& GetLearnRecords() { return mLearnRecords; }

protected:
    /** Makes the learn parameters reach the records from now on (once). */
    virtual void StartLearnFeed() {}

private:
    MidiLearnRecords mLearnRecords;
};
} // namespace Quilvane::JuceQuilvaneLib
