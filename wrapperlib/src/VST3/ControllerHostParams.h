#pragma once
// What the controller keeps of its host parameters: slot 0's host parameter
// containers (current and alternate), the listener registry, the values other
// threads leave for the message thread and the ids of the edit gestures; the
// host's road into the parameters, the parameter objects of a slot, the units
// and the listener registrations, the change-source numbers it draws for GUI
// controllers and the lock of the host's MIDI road. BaseController keeps the
// methods the host and the product call by name; its other callers use this
// class (BaseController::HostParams()). It works through the controller's face,
// the two narrow hosts (IMidiControlHost, IHostParamsHost) and the collaborators
// it is handed, never through the controller itself.

#include "VST3/ParameterGroups.h"

#include <cstdint>
// std::string's declaration without the string header itself.
#include <iosfwd>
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
class IMidiControlHost;
class IParamListener;
class ParamListenerRegistry;
class ParamValue;
class ParameterDescriptor;
class PendingParamValues;
struct ReservedParamTables;
struct SlotData;
class VstParam;

class ControllerHostParams
{
public:
    /** The controller's face and hosts, its MIDI control, its lifecycle (initialisation
        state and host facts), its MIDI configurations and the SDK's edit controller, whose
        beginEdit, performEdit and endEdit tell the host of the edit gestures, and the slots'
        preferences, which keep the values of the parameters saved in them. */
    ControllerHostParams(IControllerFace& face, IMidiControlHost& midiHost, IHostParamsHost& host,
                         ControllerMidiControl& midi, const ControllerLifecycle& lifecycle,
                         JuceQuilvaneLib::MidiConfigManager& configs, Steinberg::Vst::EditController& hostEdits,
                         ControllerSlotPreferences& preferences);
    ~ControllerHostParams();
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
    void SendHostEdit(std::uint32_t id);
    bool TransferToLinkedPart(std::int32_t part, const std::string& name, float& transferred);
    void SetNoteParameter(std::int32_t note, bool on, bool force);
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
    bool SendParamToEngine(std::uint32_t id, const ParamValue& value);

    // The parameter objects of a slot and the units
    bool CreateParameters(const SlotData& context, ReservedParamTables& reserved, std::uint32_t instrumentId);
    bool IsMidiHelperParam(std::uint32_t id) const;
    /** Removes slot 0's host parameters. */
    void ReleaseHostParameters();
    std::int32_t GetUnitByBus(std::int32_t type, std::int32_t dir, std::int32_t busIndex, std::int32_t channel,
                              std::int32_t& unitId);

    // Listener registrations
    bool AddRegistration(std::uint32_t id, IParamListener& listener);
    void RemoveRegistration(std::uint32_t id, IParamListener& listener);
    std::int32_t RegisterController(std::uint32_t id, GuiParamController* controller);
    void UnregisterController(std::uint32_t id, GuiParamController* controller);
    void ChangeRegisteredController(GuiParamController* controller, std::uint32_t oldId, std::uint32_t newId);
    BaseParameter& LookupParamInterface(std::uint32_t id);
    /** Sets the "SlotActive" parameter of slot number 1 or 2 (1 when it holds an instrument). */
    void SetSlotActive(std::int32_t slotNumber, std::int32_t instrumentIndex);
    /** Slot 0's host parameters grouped for units and NKS pages (computed at each call). */
    std::vector<ParameterGroup> ParameterGroups();
    void UnregisterFromParam(std::uint32_t id, IParamListener* listener);

private:
    struct Records;

    /** Slot 0's road to the host for a value already applied. */
    void SendToHost(std::uint32_t id, const ParameterDescriptor& descriptor, const ParamValue& applied);

    IControllerFace& mFace;
    IMidiControlHost& mMidiHost;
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
