#pragma once
// The controller's face as MIDI-assignment manager, with the interface the
// controller's set-up calls; it keeps the state the controller reads back.

#include "DeclarativeUI/BuilderServices.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiLearnRecords.h"
#include "Midi/MidiConfigManager.h"
#include "Preset/PresetData.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "Macros/ParamMappingMgr.h"
#include "Midi/OutputHWManager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class BaseController;
class IControllerFace;
class InstrumentParamDescProxy;
class PresetManager;
struct SlotData;

/** A parameter name to its id in a slot (0xFFFFFFFF for an unknown name). */
using ParamNameToId = std::function<std::uint32_t(const std::string&)>;
} // namespace Quilvane::WrapperLib

namespace Quilvane::JuceQuilvaneLib
{
/** The controller's face as MIDI-assignment manager; the GUI builder checks
    its layout against the one the processor side uses. */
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
    /** The first record starts the controller's feed of its learn parameters. */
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
