#pragma once
// The plug-in's model of what the hardware controller shows and lights: the
// display payloads written into the display parameter, the undo, redo and save
// LEDs of the reserved parameters, the soft connection.

#include "DeclarativeUI/IUndoSystem.h"
#include "Midi/HardwareScreen.h"
#include "Preset/PresetData.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class BaseParameter;
class IControllerFace;
class MidiControllerBrowser;
struct HardwareEvent;
class SysexComponent;
class SysexShared;

/** A filter-browse item: its name, its group, an optional detail line, and the mark of the
    selected value. */
struct FilterInfo
{
    std::string first;
    std::string second;
    std::string third;
    bool highlighted = false;
};

/** The text cut to `width` characters and centred in it with spaces (the odd one on the right). */
std::string CentreText(const std::string& text, std::size_t width);

/** The hardware controllers' display and soft-connect side. */
class OutputHWManager : public JuceQuilvaneLib::IUndoSystem::Listener
{
public:
    /** What the manager asks of its owner; every member may be empty. */
    struct Services
    {
        /** Stores a payload as the display parameter's value; false when that parameter is absent. */
        std::function<bool(const std::string&)> writeDisplay;
        /** The name of the current controller description. */
        std::function<std::string()> currentControllerName;
        /** Makes a timer whose expiry calls the function (default: message-thread timers). */
        std::function<std::unique_ptr<IOutputTimer>(std::function<void()>)> makeTimer;
    };

    explicit OutputHWManager(IControllerFace* controller, Services services = {});
    void Init();

    /** Writes a payload into the display parameter, cut to its 1024 bytes; with `remember`
        it is the text the display returns to. */
    void SendDisplayText(const std::string& payload, bool remember) { mScreen.SendDisplayText(payload, remember); }
    void SendDisplayBytes(const std::vector<std::uint8_t>& payload) { mScreen.SendDisplayBytes(payload); }
    /** The main payload, buttons record and icon line of the screen, at most once per 33 ms. */
    void SetScreen(const std::array<std::string, 3>& messages) { mScreen.SetScreen(messages); }
    const HardwareScreen& GetScreen() const { return mScreen; }
    /** The plug-in leaves: a "Pocora 3" is told so on its display. */
    void SendDisplayQuit();
    // ---------------------------------------------------------------- screen model
    /** Builds the screen model of the named controller from its "<name>-generated.xml"
        (a forced call rebuilds the current one); true when there was nothing to do, no
        description, or a model with a browser; false after a logged failure, with no model
        left. */
    bool BuildSysexBrowser(const std::string& name, bool force);
    /** The browser of the current model (not owned; set by the browser it names). */
    MidiControllerBrowser* GetSysexBrowser() const { return mSysexBrowser; }
    void SetSysexBrowser(MidiControllerBrowser* browser) { mSysexBrowser = browser; }
    const SysexComponent* GetSysexRoot() const { return mSysexRoot.get(); }
    /** Offers a hardware event to the browser of the model; true when it was consumed. An error
        of the action it triggers is logged here and never reaches the host's call. */
    bool OfferSysexEvent(const HardwareEvent& event);
    /** An encoder turn from the hardware: the model's browser first. */
    void OnEncoderTurn(std::int32_t steps, float value);

private:
    /** Deletes the model's parts where their types are known. */
    struct SysexDeleter
    {
        void operator()(SysexComponent* root) const;
        void operator()(SysexShared* shared) const;
    };
    /** The tree, then its build record: the record (with its actions) goes first. */
    std::unique_ptr<SysexComponent, SysexDeleter> mSysexRoot;
    std::unique_ptr<SysexShared, SysexDeleter> mSysexShared;
    MidiControllerBrowser* mSysexBrowser = nullptr;

public:
    // ----------------------------------------------------------------
    /** The current controller is one of the three models with their own display. */
    bool IsTvxe3() const { return CurrentControllerName() == "Talvex Essential mk3"; }
    bool IsTalvexMk3() const { return CurrentControllerName() == "Talvex mk3"; }
    bool IsPocora3() const { return CurrentControllerName() == "Pocora 3"; }
    /** The split point: "Off" when not on, the note's name below 128. */
    void ShowSplitPoint(std::uint8_t note, bool on);
    /** The essential edition's two-line page with an icon. */
    void ShowTwoLines(const std::string& first, const std::string& second, std::uint8_t icon);
    /** The essential edition's split point setting page (part button held). */
    void ShowSplitPointSetting();
    /** A filter item on two lines of 16 characters: the group (between arrows when asked) and
        the name (starred when selected, between arrows when centred), an icon when not 0. */
    void ShowFilterInfoLines(const FilterInfo& item, bool arrows, bool centredName, std::uint8_t icon);
    /** The LED of screen button 0..3 ("HardwareDisplayLEDControl1" ..): state / 4 of its four
        value names; another count is logged and nothing is written. */
    void SetHardwareScreenButtonLEDState(std::uint32_t index, std::uint32_t state);
    /** The split point mode of the keyboard ("SplitPointMode"). */
    void SetSplitPointMode(bool on);
    /** The mark shown before a liked preset's name. */
    std::string GetLikedMarker() const { return "F "; }
    /** Shows the undo system's undo and redo availability on the hardware LEDs
        ("HardwareUndoLEDControl", "HardwareRedoLEDControl"), neither pressed. */
    void UpdateUndoRedoLEDs();
    void OnUndoSystemChanged() override { UpdateUndoRedoLEDs(); }
    /** One side's LED: 0 unavailable, 1 available, 2 available and pressed, as a fraction of
        the LED's value names (0 for a single name, on/off without names); written only when
        the state changes. */
    void UpdateUndoRedoLED(bool undoSide, bool pressed);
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
    std::string CurrentControllerName() const;
    /** Sets a general reserved LED parameter of slot 0, when the product has it. */
    void ShowLed(const char* name, bool on);
    /** The general reserved parameter of slot 0 of that name; null when the product has none. */
    BaseParameter* FindLed(const char* name);

    IControllerFace* mController;
    Services mServices;
    HardwareScreen mScreen;
    bool mSoftConnected = false;
    std::int32_t mUndoLEDState = 0;
    std::int32_t mRedoLEDState = 0;
    std::int32_t mResendCount = 0;
};

} // namespace Quilvane::WrapperLib
