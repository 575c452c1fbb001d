#pragma once
// The computer keyboard as a small piano in the maker's standalone host:
// fifteen letter keys play notes through the controller's keyboard note
// parameters, Z and X move the octave. Keys are named by their physical
// position (the virtual key codes of the key table), whatever the layout.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Quilvane::WrapperLib
{
class IControllerFace;

/** Plays (velocity 100) or releases a note through the controller's keyboard
    note parameter of that note (0 to 127), as a gesture of the controller's
    own changes; releasing a silent note sends nothing unless forced. */
void SetNoteParameter(IControllerFace& controller, std::int32_t note, bool on, bool force);

class ComputerKeyboard;

/** Releases the held keys when the focus moves into a popup menu (which then
    receives the key-up events instead of the editor). */
class GlobalMouseHandler : public juce::FocusChangeListener
{
public:
    explicit GlobalMouseHandler(ComputerKeyboard& keyboard) : mKeyboard(keyboard) {}
    void globalFocusChanged(juce::Component* focusedComponent) override;

private:
    ComputerKeyboard& mKeyboard;
};

class ComputerKeyboard : public juce::Timer
{
public:
    /** The virtual key codes of the octave keys. */
    static constexpr std::int32_t kOctaveDownKey = 6; // Z
    static constexpr std::int32_t kOctaveUpKey = 7;   // X
    static constexpr std::int32_t kLowestOctave = -3;
    static constexpr std::int32_t kHighestOctave = 2;

    /** How often a held key is checked for having gone up while a modal
        component takes the key events; the check runs only while a key is held. */
    static constexpr int kReleaseCheckMs = 50;

    /** Message thread: fills the key table and registers the focus watcher. */
    explicit ComputerKeyboard(IControllerFace& controller);
    ~ComputerKeyboard() override;
    ComputerKeyboard(const ComputerKeyboard&) = delete;
    ComputerKeyboard& operator=(const ComputerKeyboard&) = delete;

    /** A key went down. `platformKeyCode` is the X11 keycode of the event
        (-1 when unknown: the toolkit's key code is read as a US-layout letter
        instead); `toolkitKeyCode` is the toolkit's key code, whose key-down
        state later tells when the key went up. True when the key was consumed. */
    bool KeyPressed(int platformKeyCode, int toolkitKeyCode, const juce::ModifierKeys& modifiers);
    /** Releases the notes of held keys whose toolkit key is no longer down
        (nothing while the keyboard is disabled: a modifier held keeps them). */
    void ReleaseKeysUp();
    /** Releases the notes of every held key (nothing while disabled). */
    void ReleaseAllKeys();
    std::int32_t GetOctave() const { return mOctave; }
    /** The standalone host, an instrument product and no modifier held now. */
    bool IsEnabled() const;
    bool IsEnabled(const juce::ModifierKeys& modifiers) const;

    /** The virtual key code of an X11 keycode of the table's keys; -1 for others. */
    static std::int32_t VirtualKeyFromX11(int keycode);
    /** The virtual key code of a toolkit key code read as a US-layout letter; -1 for others. */
    static std::int32_t VirtualKeyFromToolkit(int keyCode);

    /** Whether a toolkit key code is down now (the toolkit's own state unless replaced). */
    std::function<bool(int keyCode)> mIsKeyDown = [](int keyCode) {
        return juce::KeyPress::isKeyCurrentlyDown(keyCode);
    };

    void timerCallback() override;

private:
    struct Key
    {
        std::int32_t mVirtualKeyCode;
        std::int32_t mBaseNote;
        bool mDown = false;
        std::int32_t mPressedKeyCode = -1;
    };

    /** Clears a held key and releases its note at the current octave. */
    void Release(Key& key);
    void ReleaseHeldKeys();
    /** Steps the octave when it can: held keys are released first. */
    bool StepOctave(std::int32_t step);

    IControllerFace& mController;
    std::int32_t mOctave = 0;
    std::vector<Key> mKeys;
    bool mStandalone;
    bool mInstrument;
    GlobalMouseHandler mFocusWatcher;
};
} // namespace Quilvane::WrapperLib
