#pragma once
// The controller's face as MIDI-assignment manager, and stand-ins of the macro mapper, the hardware
// output manager and the hardware-controller descriptions, with the interface
// the controller's set-up calls. Their behaviour comes with the MIDI and
// hardware subsystems; these keep the state the controller reads back.

#include "DeclarativeUI/BuilderServices.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiLearnRecords.h"
#include "Midi/MidiConfigManager.h"
#include "Preset/PresetData.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "Macros/ParamMappingMgr.h"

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

    /** The parameter's controller assignments in the current configuration. Its
        cells are never non-exclusive (every assignment takes its parameter away
        from other controllers), so that list is always empty. */
    std::vector<std::pair<int, int>> ControllersOfParam(int paramId, bool onlyNonExclusive) override
    {
        if (paramId < 0 || onlyNonExclusive)
            return {};
        return GetConfig(0).PairsOf(static_cast<std::uint32_t>(paramId));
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

namespace Quilvane::WrapperLib
{
/** The hardware controllers' display and soft-connect side. */
class OutputHWManager : public JuceQuilvaneLib::IUndoSystem::Listener
{
public:
    explicit OutputHWManager(IControllerFace* controller);
    void Init();
    /** Shows the undo system's undo and redo availability on the hardware LEDs
        ("HardwareUndoLEDControl", "HardwareRedoLEDControl"). */
    void RefreshUndoIndicators();
    void OnUndoSystemChanged() override { RefreshUndoIndicators(); }
    /** Shows a hardware change: kind 0 lights "HardwareSaveLEDControl" while the
        modified flag is set. */
    void ApplyHardwareChange(std::int32_t kind);
    /** The current preset has been changed since it was loaded (the save LED). */
    bool mModified = false;
    /** Sends the values of the parameters bound to the hardware again. */
    void ResendBoundValues() { ++mResendCount; }
    /** A MIDI controller moved (or, not taken over yet, tried to move) a parameter; the
        hardware shows it. This stand-in keeps the reports. */
    void ReportMidiChange(std::uint32_t paramId, std::int32_t controller, bool knobMode, bool taken, float value)
    {
        mMidiChanges.push_back({paramId, controller, knobMode, taken, value});
    }
    struct MidiChange
    {
        std::uint32_t mParamId;
        std::int32_t mController;
        bool mKnobMode;
        bool mTaken;
        float mValue;
    };
    std::vector<MidiChange> mMidiChanges;
    std::int32_t GetResendCount() const { return mResendCount; }
    /** Redraws the hardware display; needs the preset browser controller. */
    void RefreshDisplay(bool full);
    /** Announces (or withdraws) the plug-in to the hardware. */
    void SendSoftConnect(bool active);
    /** Takes a newly applied preset (a restored state): the hardware display follows it. */
    void OnPresetLoaded(const JuceQuilvaneLib::PresetData& record, std::int32_t first, std::int32_t second)
    {
        (void)first;
        (void)second;
        mLoadedPresetName = record.id.name;
        ++mPresetLoadedCount;
    }
    std::string mLoadedPresetName;
    std::int32_t mPresetLoadedCount = 0;

    bool IsSoftConnected() const { return mSoftConnected; }

private:
    /** Sets a general reserved LED parameter of slot 0, when the product has it. */
    void ShowLed(const char* name, bool on);

    IControllerFace* mController;
    bool mSoftConnected = false;
    std::int32_t mResendCount = 0;
};

} // namespace Quilvane::WrapperLib
