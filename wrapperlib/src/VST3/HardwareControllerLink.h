#pragma once
// The plug-in's link with the hardware controller: the choice of a controller
// and its port (with the notice that lets the musician free the port and
// retry), the port's lock, the commands the controller sends through the
// reserved parameters (browsing, SHIFT, octave and transpose, the tabs and the
// part they control, undo and redo), the shaping of its encoders' and buttons'
// raw values, and what its display and save light show. The controller owns
// it and hands it the changes of the reserved parameters.

#include "Params/ParamValue.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
class MidiConfigManager;
class PresetBrowserController;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class BaseControllerMessageListener;
class BaseParameter;
class ControllerSlotEngines;
class ControllerSlotPreferences;
class IControllerFace;
class IHardwareLinkHost;
class OutputHWManager;
class OutputMidiManager;
class ParamMappingMgr;
class PresetManager;
class StandaloneHostExchange;
struct ControllerHostFacts;
struct ControllerMidiState;

class HardwareControllerLink
{
public:
    /** What the link works with: the owner's parameters and reserved ids, the slots' records,
        the MIDI state, the managers (made and replaced by the owner) and the standalone host. */
    struct Parts
    {
        IControllerFace& mFace;
        IHardwareLinkHost& mHost;
        JuceQuilvaneLib::MidiConfigManager& mMidiConfigs;
        ControllerSlotEngines& mSlotEngines;
        ControllerMidiState& mMidiState;
        /** The MPE settings and the accessibility state the commands change. */
        ControllerSlotPreferences& mPreferences;
        ControllerHostFacts& mFacts;
        StandaloneHostExchange& mStandaloneHost;
        const std::unique_ptr<PresetManager>& mPresetManager;
        const std::unique_ptr<OutputMidiManager>& mOutputMidiManager;
        const std::unique_ptr<OutputHWManager>& mOutputHWManager;
        const std::unique_ptr<BaseControllerMessageListener>& mMessageListener;
        const std::unique_ptr<ParamMappingMgr>& mParamMappingMgr;
        /** Runs a call once the editor exists (at once when it does). */
        std::function<void(std::function<void()>)> mWhenEditorExists;
    };

    explicit HardwareControllerLink(Parts parts);
    ~HardwareControllerLink();
    HardwareControllerLink(const HardwareControllerLink&) = delete;
    HardwareControllerLink& operator=(const HardwareControllerLink&) = delete;

    /** No job posted or delayed before may act from now on (the owner's teardown). */
    void Retire();

    /** What a reserved parameter's rule leaves of the owner's change handling. */
    enum class HardwareRule
    {
        kNotMine,
        kStop,
        kClosingSteps
    };
    struct RelativeSteps
    {
        std::int32_t mSteps = 0;
        float mFraction = 0.0f;
    };

    // ---- A changed parameter
    /** "MIDI Assign" sets the learn mode; while it is on only "MIDI Controller" changes act.
        True when the change goes on. */
    bool ApplyLearnGate(std::uint32_t id, const ParamValue& value);
    /** The hardware's rules for a changed parameter: its own controls, the MIDI channel, the
        controller's choice and lock, the commands and the closing steps. True when one of them
        took the change (a rule that throws is logged and takes it too). */
    bool TakeChange(std::uint32_t id, const ParamValue& value, std::int32_t source);

    // ---- The controller's port and its lock
    /** Selects the named controller again on the message thread; when its port cannot be
        opened and the controller asks for a single instance, the port notice is shown (or
        waits for the editor). Not in Pro Tools or the host family 11. */
    void TryOpenMidiPort(const std::string& name);
    /** The notice "Couldn't open port ..." with "Retry" (tries the port again 200 ms later)
        and "Cancel"; nothing without a UI builder or its "MessagePopup". */
    void ShowPortNotice(const std::string& name);
    /** The output MIDI manager chose a controller: the name becomes the "MidiController"
        preference and the browser's and the hardware browser's controller. */
    void SetSelectedMidiController(const std::string& name);
    /** The interface's reload: the current controller's screens are built again from their
        description and shown on the device (a failure is logged). */
    void RebuildHardwareScreens();
    /** 0 or 1 free, 2 held: the browser shows it and "MIDI Controller Lock" follows (2 sets
        it to 1, 0 and 1 to 0, other states leave it). */
    void SetControllerLockState(std::int32_t state);
    /** The lock state the selected controller's port reports (2 held, else 0). */
    void UpdateControllerLockState();
    /** Releases the port's lock 50 ms later on the message thread. */
    void ReleaseMidiController();
    /** The reserved parameters of the hardware controller's choice and lock, its save button,
        and the standalone host's MIDI channel; true when the change was one of them. */
    bool HandleHardwareControllerParam(std::uint32_t id, const ParamValue& value, std::int32_t source);
    /** Runs a call on the message thread after a delay (tests take the calls and run them). */
    using DelayedCall = std::function<void(int milliseconds, std::function<void()> call)>;
    void SetDelayedCall(DelayedCall call) { mDelayedCall = std::move(call); }

    // ---- The controller's name and flags
    /** The name of the MIDI controller the hardware commands are shaped for: the chosen one,
        or what a source set in its place gives. */
    std::string GetCurrentMidiControllerName() const;
    /** A source of the controller's name in place of the chosen one (tests name a controller). */
    void SetControllerNameSource(std::function<std::string()> source) { mNameSource = std::move(source); }
    /** The capability flags (ControllerFlags) of the selected controller; none without one. */
    std::uint64_t GetSelectedControllerFlags() const;

    // ---- The hardware's raw values
    /** A hardware encoder's raw value (0..1) as a signed step. */
    std::int32_t DecodeRelativeEncoder(std::uint32_t id, float value);
    /** An encoder delta as steps (five ticks per step on "Pocora mkII"). */
    std::int32_t ShapeEncoderSteps(std::int32_t delta);
    /** Moves a parameter by encoder steps (at least one list entry), clamped to 0..1. */
    void ApplyRelativeSteps(std::uint32_t id, const RelativeSteps& steps);
    /** A momentary button as a toggle where the controller needs it. */
    float ApplyMomentaryToggle(std::uint32_t id, float value);
    /** A change the hardware controller itself made (source 5) to its browse encoder ("Browse
        Preset" turns, "Validate Preset" pushes) or to one of its eight display buttons: handed
        to the hardware output manager, whose errors are logged here. True when the id is one
        of these controls. `changedId` is the parameter that changed (the encoder that returns
        to its centre), `id` the control it stands for. */
    bool DispatchHardwareInput(std::uint32_t id, const ParamValue& value, std::uint32_t changedId);
    /** The hardware's SHIFT button held or released: the browser's flag follows it; a release
        shows the browser's selection on the device again while the browser panel is there. */
    void HoldHardwareShift(float value);

    // ---- The commands
    /** The rules of the hardware's browsing, part, tab, undo and redo parameters. */
    HardwareRule HandleHardwareCommandParam(std::uint32_t id, const ParamValue& value, std::int32_t source);
    /** The steps every change that no rule stopped ends with; true when one of them took it. */
    bool ApplyClosingSteps(std::uint32_t id, const ParamValue& value, std::int32_t source);
    /** Whether a browse command of that change source is refused: the browser blocks, or the
        source is neither the host (0), an assigned MIDI control (5) nor 11. */
    bool IsBrowserCommandBlocked(std::int32_t source);
    /** Moves a part's transpose (or octave) by `delta` steps, shows and announces it. */
    void ShiftPartTransposeOrOctave(std::int32_t part, std::int32_t delta, bool transpose);
    /** Advances the part the hardware controls (0 live, 1 part 1, 2 part 2). */
    void CycleControlledPart();
    std::int32_t GetControlledTab() const { return mControlledTab; }
    /** The tab button held for a second (the message listener's timer). */
    void OnTabLongPress();
    bool IsTabLongPressFired() const { return mTabLongPressFired; }

    // ---- The preset browsing
    /** On a controller with "fix_browsing_params" one encoder browses: the browse and validate
        parameters of the presets stand for the filters' while the browser's SHIFT is held, the
        filters' for the presets' otherwise. Throws without a preset browser controller. */
    std::uint32_t RemapBrowsingParam(std::uint32_t id);
    /** "MIDI Channel": the accepted input channel; the host hears of a new one. True when the
        change was that parameter. */
    bool HandleMidiChannelParam(std::uint32_t id, const ParamValue& value);
    /** The rules of the browse, validate, filter, previous/next, value-sending, takeover and
        accessibility parameters; `id` is the command (remapped), `changedId` the parameter that
        changed. */
    HardwareRule HandleBrowsingCommandParam(std::uint32_t id, const ParamValue& value, std::int32_t source,
                                            std::uint32_t changedId);
    /** One step through the values of the browsed filter category. */
    void BrowseFilter(const RelativeSteps& step, bool wrap);
    /** The filter validate button: a release validates the highlighted filter value. */
    void ValidateFilter(bool pressed);
    /** One step through the presets, loading as it goes. */
    void BrowsePreset(const RelativeSteps& step);
    /** The preset validate button: a release loads the highlighted preset, unless the long
        press did. */
    void ValidatePreset(bool pressed);
    /** The preset validate button held a second (timer 1): the highlighted preset loads once. */
    void OnValidateLongPress();
    bool IsValidateLongPressFired() const { return mValidatedByTimeout; }
    /** The browser's browse position on the hardware display and announced. */
    void ShowBrowseStatus();
    /** The browser panel's hardware signal while the panel is not on screen; throws without a
        preset browser controller. */
    void SignalBrowserPanel();
    /** A part's MIDI channel by `delta` entries (parts 1 and 2); 0 when shifted. */
    std::int32_t ShiftPartMidiChannel(std::int32_t part, std::int32_t delta);
    /** The key-range bound the hardware edits, by `delta` notes. */
    void ShiftPartRangeBound(std::int32_t delta);
    /** Moves the reserved list parameter `name` by `delta` entries, held to its first and last;
        the parameter and the entry it now stands on, or a null parameter when there is none. */
    std::pair<BaseParameter*, std::size_t> StepReservedList(const std::string& name, std::int32_t delta);
    bool IsActiveFilterPreset() const { return mActiveFilterPreset; }
    bool IsActiveFilterCategory() const { return mActiveFilterCategory; }

    // ---- The display and the save light
    /** Shows a text on the hardware controller's display (the reserved "Hardware Display");
        false when the product has no display parameter. */
    bool SetHardwareDisplayText(const std::string& text);
    /** The hardware's save LED follows the preset manager's modified mark. */
    void RefreshHardwareModifiedState();
    /** Lights the hardware's save LED once the current preset is modified. */
    void MarkHardwareModified();

private:
    /** Shared with the jobs the link posts or delays: they act only while it names the link. */
    struct Alive
    {
        std::mutex mMutex;
        HardwareControllerLink* mLink = nullptr;
    };
    /** Runs `step` on the link under the token's lock while the link is not retired. */
    static void WhileAlive(const std::shared_ptr<Alive>& alive,
                           const std::function<void(HardwareControllerLink&)>& step);

    void RunLater(int milliseconds, std::function<void()> call);
    /** The part shift of the octave and transpose buttons. */
    void ShiftLinkedParts(std::int32_t delta, bool transpose);
    void HandleTabLongPress(bool pressed);
    void AnnounceForAccessibility(const std::string& text);
    /** The preset browser made ready for a hardware command; null without a preset manager,
        throws without a preset browser controller. */
    JuceQuilvaneLib::PresetBrowserController* ReadyHardwareBrowser();
    void SignalHiddenBrowserPanel(JuceQuilvaneLib::PresetBrowserController& browser);

    Parts mParts;

    std::shared_ptr<Alive> mAlive;
    DelayedCall mDelayedCall;
    std::function<std::string()> mNameSource;
    std::int32_t mControlledTab = 0;
    bool mTabLongPressFired = false;
    bool mValidatedByTimeout = false;
    bool mLatencyUpdated = false;
    bool mActiveFilterPreset = false;
    bool mActiveFilterCategory = false;
    /** Encoder ticks gathered towards the next step ("Pocora mkII"). */
    float mStepAccumulator = 0.0f;
};
} // namespace Quilvane::WrapperLib
