#pragma once
// What the controller keeps of its host parameters: slot 0's host parameter
// containers (current and alternate), the listener registry, the values other
// threads leave for the message thread and the ids of the edit gestures; the
// host's road into the parameters, the parameter objects of a slot, the units
// and the listener registrations, the change-source numbers it draws for GUI
// controllers and the lock of the host's MIDI road. BaseController keeps the
// methods the host and the product call by name; its other callers use this
// class (BaseController::HostParams()). It works through the controller's face,
// the narrow host (IHostParamsHost) and the collaborators
// it is handed, never through the controller itself. It frames the macro
// mappings' writes in the host's edit gestures (IMappingEditGestures).

#include "Macros/IMappingParams.h"

#include "Params/IParamManager.h"
#include "VST3/ParameterGroups.h"

#include <cstdint>
#include <functional>
// std::string's declaration without the string header itself.
#include <iosfwd>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MidiConfigManager;
}

namespace Steinberg::Vst
{
class EditController;
}

namespace Quilvane::WrapperLib
{
class BaseParameter;
class ControllerLifecycle;
class ControllerMidiControl;
class ControllerSlotPreferences;
class GuiParamController;
class HostParameterContainer;
class IControllerFace;
class IHostParamsHost;
class IParamListener;
class ParamListenerRegistry;
class ParamValue;
class ParameterDescriptor;
struct ParameterGroup;
class PendingParamValues;
struct ReservedParamTables;
struct SlotData;
class VstParam;

class ControllerHostParams final : public IParamManager, public IMappingEditGestures
{
public:
    /** The controller's face and hosts, its MIDI control, its lifecycle (initialisation
        state and host facts), its MIDI configurations and the SDK's edit controller, whose
        beginEdit, performEdit and endEdit tell the host of the edit gestures, and the slots'
        preferences, which keep the values of the parameters saved in them. */
    ControllerHostParams(IControllerFace& face, IHostParamsHost& host, ControllerMidiControl& midi,
                         const ControllerLifecycle& lifecycle, JuceQuilvaneLib::MidiConfigManager& configs,
                         Steinberg::Vst::EditController& hostEdits, ControllerSlotPreferences& preferences);
    ~ControllerHostParams() override;
    ControllerHostParams(const ControllerHostParams&) = delete;
    ControllerHostParams& operator=(const ControllerHostParams&) = delete;

    HostParameterContainer& GetHostParameters();
    HostParameterContainer& GetAlternateHostParameters();
    ParamListenerRegistry& GetListenerRegistry();
    PendingParamValues& GetPendingParamValues();
    const PendingParamValues& GetPendingParamValues() const;
    std::int32_t GetParamIdUnderEdition() const { return mParamIdUnderEdition; }
    std::int32_t GetParamIdAutomation() const { return mParamIdAutomation; }
    std::int32_t GetParamIdSentToHost() const { return mParamIdSentToHost; }

    // The host's road into the parameters; the answers that are results of the host's
    // interfaces are its result codes (0: done, 1: false).
    /** The host parameter of an id (slot 0: the host's container; slots 1 and 2: their own list);
        null for -1, internal ids and ids past the lists. */
    VstParam* GetParameter(std::uint32_t id);
    double GetParamNormalized(std::uint32_t tag);
    std::int32_t SetParamNormalized(std::uint32_t tag, double value);
    bool SetParamDataNow(std::int32_t source, std::uint32_t id, ParamValue&& value);
    /** Tells the host the current value of one of slot 0's host parameters as an edit of its
        own (begin, perform, end), so that its automation and the processing side take it; the
        model, the edit history and the listeners are left as they are. Nothing for a part's
        parameter, before initialisation or while preset data is applied. */
    void SendHostEdit(std::uint32_t id) override;
    /** The mappings' gestures (IMappingEditGestures): the controller's own gesture on `id`,
        or, while it is open on another parameter, the host's alone on one of slot 0's. */
    void BeginMappingEdit(std::int32_t source, std::uint32_t id) override;
    void EndMappingEdit(std::int32_t source, std::uint32_t id) override;
    bool IsEditGestureOpen(std::uint32_t id) override;
    /** The "SlotTransfer" rule of a linked part (1 or 2): toggles slot 0's parameter
        "SlotTransfer<part>_<name>"; true, with its new value, when it exists. */
    bool TransferToLinkedPart(std::int32_t part, const std::string& name, float& transferred);
    /** Plays or releases a note of the on-screen keyboard ("KeyboardNote1" + note) as a
        gesture of source 2; a release of a silent note sends nothing unless forced. */
    void SetNoteParameter(std::int32_t note, bool on, bool force);
    /** The host parameter that stands for a parameter in edit gestures. */
    std::int32_t ResolveHostEditParamId(std::uint32_t id);
    bool MayRecordUndoGesture(std::int32_t source, std::uint32_t id);
    void BeginEdit(std::int32_t source, std::int32_t id);
    /** A gesture that stays open beside the host gesture of BeginEdit and
        the other joint ones (a widget moving several parameters at once
        opens one per parameter): the host hears one begin and, at EndEdit,
        one end of each, and the edit history one gesture. */
    void BeginJointEdit(std::int32_t source, std::int32_t id);
    void EndEdit(std::int32_t source, std::int32_t id);
    /** Whether the host hears a gesture of the widgets on the parameter. */
    bool IsUnderEdition(std::int32_t id) const;
    /** Pushes a value straight to the engine of its slot (a float into its parameter queue, data
        through the process-data manager's data road); false (logged) when processing is not set
        up or the value is refused. */
    bool SendParamToEngine(std::uint32_t id, const ParamValue& value);

    // Broadcasts of a slot's values
    /** Tells every listener of a slot's parameters their current values (internal parameters,
        then the callback, then the host parameters); mode 4 is a restore's broadcast (source 4),
        other modes travel as the change source. Slots 1 and 2 raise "PresetLoading" meanwhile. */
    void NotifyAllParamValues(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback);
    /** NotifyAllParamValues for the parameters of `only` alone (the widgets of a page built
        after the editor opened hear what its opening told the others). */
    void NotifyParamValues(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback,
                           const std::unordered_set<std::uint32_t>* only);
    /** The broadcast mode that refreshes the editor's widgets. */
    static constexpr std::int32_t kEditorRefreshMode = 2;
    /** Marks the slot's broadcast pending (slot 0: all three) and runs the pending broadcasts. */
    void RequestParamBroadcast(std::int32_t slot, std::int32_t mode, const std::function<void()>& callback);

    // The parameter objects of a slot and the units
    bool CreateParameters(const SlotData& context, ReservedParamTables& reserved, std::uint32_t instrumentId);
    /** True when the id is one of slot 0's MIDI helper parameters (current or alternate ids by
        the parameter-set selector). */
    bool IsMidiHelperParam(std::uint32_t id) const;
    /** Removes slot 0's host parameters. */
    void ReleaseHostParameters();
    std::int32_t GetUnitByBus(std::int32_t type, std::int32_t dir, std::int32_t busIndex, std::int32_t channel,
                              std::int32_t& unitId);

    // Listener registrations
    bool AddRegistration(std::uint32_t id, IParamListener& listener);
    void RemoveRegistration(std::uint32_t id, IParamListener& listener);
    /** Registers a GUI controller for a parameter (once per id) and draws a fresh change-source
        number for it (also for id -1 or no controller, which register nothing). */
    std::int32_t RegisterController(std::uint32_t id, GuiParamController* controller);
    /** Removes the registration; an unknown id is logged as a failed check. */
    void UnregisterController(std::uint32_t id, GuiParamController* controller);
    /** Moves a GUI controller's registration from one parameter to another (no new number). */
    void ChangeRegisteredController(GuiParamController* controller, std::uint32_t oldId, std::uint32_t newId);
    /** Renames a parameter (empty: its descriptor's name); the host hears of new titles when
        the controller is idle. */
    void SetParamName(std::uint32_t id, const std::string& name);
    /** The parameter of an id; a missing one throws std::out_of_range after a logged check. */
    BaseParameter& LookupParamInterface(std::uint32_t id);
    /** The parameter of an id (throws like LookupParamInterface) with the listener registered;
        the flag tells whether the registration is new. */
    std::pair<BaseParameter*, bool> GetParamInterfaceFor(std::uint32_t id, IParamListener* listener);
    /** Sets the "SlotActive" parameter of slot number 1 or 2 (1 when it holds an instrument). */
    void SetSlotActive(std::int32_t slotNumber, std::int32_t instrumentIndex);
    /** Slot 0's host parameters grouped for units and NKS pages (computed at each call). */
    std::vector<ParameterGroup> ParameterGroups();
    /** Removes a listener's registration for an id when it has one; no check, no log. */
    void UnregisterFromParam(std::uint32_t id, IParamListener* listener);
    /** The listeners' own road out (a GUI controller's end): as UnregisterFromParam. Only a
        registration the listener still holds is removed: the registry forgets its listeners
        when it is cleared (the controller's termination clears it before the editor's
        controls go), and tells them so. */
    void RemoveParamListener(std::uint32_t id, IParamListener* listener) override;

private:
    struct Records;

    /** Slot 0's road to the host for a value already applied. */
    void SendToHost(std::uint32_t id, const ParameterDescriptor& descriptor, const ParamValue& applied);

    IControllerFace& mFace;
    IHostParamsHost& mHost;
    ControllerMidiControl& mMidi;
    const ControllerLifecycle& mLifecycle;
    JuceQuilvaneLib::MidiConfigManager& mConfigs;
    Steinberg::Vst::EditController& mHostEdits;
    ControllerSlotPreferences& mPreferences;
    /** The parameter the host automates during one SetParamValue with source 0; -1 for none. */
    std::int32_t mParamIdAutomation = -1;
    /** The host parameter whose edit gesture is open; -1 for none. */
    std::int32_t mParamIdUnderEdition = -1;
    /** The host parameters of the open joint gestures (BeginJointEdit). */
    std::vector<std::int32_t> mJointEdits;
    /** The parameter being passed to the host's performEdit; -1 for none. */
    std::int32_t mParamIdSentToHost = -1;
    /** Change-source numbers drawn by GUI controllers and actions. The numbers up to 12 each
        have a role on the road of a value (host automation, silent sets, MIDI, hardware
        positions, ...), so drawing starts above them: a widget's edits are its own and reach
        the host like any edit. */
    static constexpr std::int32_t kFirstDrawnChangeSource = 13;
    std::int32_t mChangeSourceCounter = kFirstDrawnChangeSource;
    /** Owned. A plain pointer keeps this header free of the standard library's large headers. */
    Records* mRecords;
};
} // namespace Quilvane::WrapperLib
