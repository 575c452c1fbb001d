#pragma once
// The controller's face as MIDI-assignment manager and a stand-in of the macro mapper, with the interface
// the controller's set-up calls. Their behaviour comes with the MIDI and
// hardware subsystems; these keep the state the controller reads back.

#include "DeclarativeUI/BuilderServices.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiLearnRecords.h"
#include "Midi/MidiConfigManager.h"
#include "Preset/PresetData.h"
#include "DeclarativeUI/IUndoSystem.h"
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
/** The macro and hardware parameter mappings of a controller. */
class ParamMappingMgr
{
public:
    ParamMappingMgr(BaseController* controller, JuceQuilvaneLib::MidiConfigManager* midiConfig,
                    InstrumentParamDescProxy* descriptors);

    /** Binds the mapper to the preset manager; true when already attached. */
    bool Attach(PresetManager* presetManager, std::int32_t instrumentIndex);
    void InitializeSlot(std::uint32_t slot, std::int32_t instrumentIndex, const SlotData& context);
    /** Exchanges a slot's entries between the two per-slot mapping tables. */
    void SwapSlotTables(std::uint32_t slot);
    void ApplyPresetMappings(std::uint32_t slot, const std::string& text);
    /** Forgets a slot's mappings (its instrument leaves). */
    void ForgetSlot(std::uint32_t slot);
    /** The two destination queries of the macro assignment. */
    bool HasDestinationValue() const { return mHasDestinationValue; }
    bool HasDestinationBelow() const { return mHasDestinationBelow; }
    /** Creates a macro for a parameter; true when one was made. */
    bool GenerateMacro(std::uint32_t paramId, std::int32_t macroIndex, bool withValue);
    /** Loads the current slot's mappings (arguments as the controller passes them). */
    void LoadCurrentSlot(std::int32_t kind, std::int32_t first, std::int32_t second, std::int32_t third,
                         std::int32_t value, std::uint64_t data, bool flag);
    /** A parameter was selected while the macro assignment mode is on (target: the macro
        parameter of the current assignment target, -1 for none). */
    void SelectParamForMacro(std::uint32_t paramId, std::int32_t target)
    {
        mMacroSelections.emplace_back(paramId, target);
    }
    std::vector<std::pair<std::uint32_t, std::int32_t>> mMacroSelections;
    /** The mapping-table entry of a slot (its instrument, -1 when forgotten). */
    std::int32_t GetSlotInstrument(std::uint32_t slot) const { return slot < 3 ? mTables[0][slot] : -1; }

    bool mHasDestinationValue = false;
    bool mHasDestinationBelow = false;
    /** The arguments of the last forwarded calls. */
    std::vector<std::int64_t> mLastGenerate;
    std::vector<std::int64_t> mLastLoadCurrentSlot;

    bool IsAttached() const { return mPresetManager != nullptr; }
    /** The mapped parameters' display mode: 1 while the editor's GUI is built, else 0. */
    void SetDisplayMode(std::int32_t mode) { mDisplayMode = mode; }
    std::int32_t GetDisplayMode() const { return mDisplayMode; }
    std::int32_t GetApplyCount() const { return mApplyCount; }

    bool mRestoring = false;

    /** The macro roles under which a parameter change reaches the mapper. */
    enum class ChangeRole : std::int32_t
    {
        kMacro,       // a macro target of macro kind 1 (0x1)
        kMacroTarget, // a macro target of another kind (0x1)
        kMacroLink,   // a macro link role (0x198)
        kMappedValue, // a mapped-parameter role (0x20, 0x40)
        kMacroName    // the further macro role (0x200)
    };
    struct ParamChange
    {
        ChangeRole mRole;
        std::uint32_t mId;
        float mValue;
        std::int32_t mSource;
    };
    /** A change of a parameter with a macro role; the macro subsystem acts on it (this
        stand-in keeps it). */
    void OnParamChange(ChangeRole role, std::uint32_t id, float value, std::int32_t source)
    {
        mParamChanges.push_back({role, id, value, source});
    }
    std::vector<ParamChange> mParamChanges;
    /** Whether macros map targets onto a parameter: its direct engine sends then wait for
        the macro's own (ids a test or the macro subsystem enters). */
    bool HasMappedTargets(std::uint32_t id) const
    {
        return std::find(mIdsWithTargets.begin(), mIdsWithTargets.end(), id) != mIdsWithTargets.end();
    }
    std::vector<std::uint32_t> mIdsWithTargets;

private:
    BaseController* mController;
    JuceQuilvaneLib::MidiConfigManager* mMidiConfig;
    InstrumentParamDescProxy* mDescriptors;
    PresetManager* mPresetManager = nullptr;
    std::vector<std::int32_t> mTables[2] = {std::vector<std::int32_t>(3, -1), std::vector<std::int32_t>(3, -1)};
    std::int32_t mApplyCount = 0;
    std::int32_t mDisplayMode = 0;
};

} // namespace Quilvane::WrapperLib
