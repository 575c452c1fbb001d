#include "GUI/ComputerKeyboard.h"

#include "VST3/ControllerHostFacts.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/IControllerFace.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include <algorithm>
#include <array>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
/** A table key: its physical key (US layout), virtual key code, X11 keycode and base note. */
struct KeyPosition
{
    char mLetter;
    std::int32_t mVirtualKeyCode;
    int mX11KeyCode;
    std::int32_t mBaseNote; // -1 for the octave keys
};

// The X11 keycodes are the evdev scan codes + 8 of the same physical keys.
constexpr std::array<KeyPosition, 17> kKeyPositions{{
    {'A', 0, 38, 48},
    {'W', 13, 25, 49},
    {'S', 1, 39, 50},
    {'E', 14, 26, 51},
    {'D', 2, 40, 52},
    {'F', 3, 41, 53},
    {'T', 17, 28, 54},
    {'G', 5, 42, 55},
    {'Y', 16, 29, 56},
    {'H', 4, 43, 57},
    {'U', 32, 30, 58},
    {'J', 38, 44, 59},
    {'K', 40, 45, 60},
    {'O', 31, 32, 61},
    {'L', 37, 46, 62},
    {'Z', ComputerKeyboard::kOctaveDownKey, 52, -1},
    {'X', ComputerKeyboard::kOctaveUpKey, 53, -1},
}};

constexpr const char* kStandaloneHostName = "Standalone Quilvane";

/** Whether the component lies in a popup menu's window. */
bool BelongsToPopupMenu(const juce::Component* component)
{
    for (; component != nullptr; component = component->getParentComponent())
    {
        if (dynamic_cast<const juce::PopupMenu::CustomComponent*>(component) != nullptr)
            return true;
        // The toolkit's menu windows are temporary desktop windows named "menu".
        if (component->getParentComponent() == nullptr && component->isOnDesktop() && component->getName() == "menu")
            return true;
    }
    return false;
}
} // namespace

void SetNoteParameter(IControllerFace& controller, std::int32_t note, bool on, bool force)
{
    controller.HostParams().SetNoteParameter(note, on, force);
}

void GlobalMouseHandler::globalFocusChanged(juce::Component* focusedComponent)
{
    if (BelongsToPopupMenu(focusedComponent))
        mKeyboard.ReleaseAllKeys();
}

ComputerKeyboard::ComputerKeyboard(IControllerFace& controller)
    : mController(controller), mStandalone(controller.HostFacts().mHostName == kStandaloneHostName), mInstrument([] {
          const std::int32_t code = JuceQuilvaneLib::InstrumentCatalog::GetCategoryCode(
              static_cast<std::uint32_t>(IControllerFace::kProductIndex));
          return code != 0 && code != JuceQuilvaneLib::InstrumentCatalog::kEffectCategory;
      }()),
      mFocusWatcher(*this)
{
    for (const KeyPosition& position : kKeyPositions)
        if (position.mBaseNote >= 0)
            mKeys.push_back({position.mVirtualKeyCode, position.mBaseNote});
    juce::Desktop::getInstance().addFocusChangeListener(&mFocusWatcher);
}

ComputerKeyboard::~ComputerKeyboard()
{
    stopTimer();
    juce::Desktop::getInstance().removeFocusChangeListener(&mFocusWatcher);
}

std::int32_t ComputerKeyboard::VirtualKeyFromX11(int keycode)
{
    for (const KeyPosition& position : kKeyPositions)
        if (position.mX11KeyCode == keycode)
            return position.mVirtualKeyCode;
    return -1;
}

std::int32_t ComputerKeyboard::VirtualKeyFromToolkit(int keyCode)
{
    if (keyCode >= 'a' && keyCode <= 'z')
        keyCode -= 'a' - 'A';
    for (const KeyPosition& position : kKeyPositions)
        if (position.mLetter == keyCode)
            return position.mVirtualKeyCode;
    return -1;
}

bool ComputerKeyboard::IsEnabled() const
{
    return IsEnabled(juce::ModifierKeys::currentModifiers);
}

bool ComputerKeyboard::IsEnabled(const juce::ModifierKeys& modifiers) const
{
    return mStandalone && mInstrument && !modifiers.isAnyModifierKeyDown();
}

bool ComputerKeyboard::KeyPressed(int platformKeyCode, int toolkitKeyCode, const juce::ModifierKeys& modifiers)
{
    if (!IsEnabled(modifiers))
        return false;
    const std::int32_t key =
        platformKeyCode != -1 ? VirtualKeyFromX11(platformKeyCode) : VirtualKeyFromToolkit(toolkitKeyCode);
    if (key == -1)
        return false;
    if (key == kOctaveUpKey)
        return StepOctave(1);
    if (key == kOctaveDownKey)
        return StepOctave(-1);
    for (Key& record : mKeys)
    {
        if (record.mVirtualKeyCode != key)
            continue;
        // An auto-repeated press of a held key sends nothing more.
        if (!record.mDown)
        {
            record.mDown = true;
            record.mPressedKeyCode = toolkitKeyCode;
            if (!isTimerRunning())
                startTimer(kReleaseCheckMs);
            SetNoteParameter(mController, mOctave * 12 + record.mBaseNote, true, false);
        }
        return true;
    }
    return false;
}

bool ComputerKeyboard::StepOctave(std::int32_t step)
{
    const std::int32_t next = mOctave + step;
    if (next < kLowestOctave || next > kHighestOctave)
        return false;
    ReleaseHeldKeys();
    mOctave = next;
    return true;
}

void ComputerKeyboard::Release(Key& key)
{
    key.mDown = false;
    SetNoteParameter(mController, mOctave * 12 + key.mBaseNote, false, true);
}

void ComputerKeyboard::ReleaseKeysUp()
{
    if (!IsEnabled())
        return;
    for (Key& key : mKeys)
        if (key.mDown && !mIsKeyDown(key.mPressedKeyCode))
            Release(key);
}

void ComputerKeyboard::ReleaseAllKeys()
{
    if (IsEnabled())
        ReleaseHeldKeys();
}

void ComputerKeyboard::ReleaseHeldKeys()
{
    for (Key& key : mKeys)
        if (key.mDown)
            Release(key);
}

void ComputerKeyboard::timerCallback()
{
    // While a menu or dialog is modal, it receives the key-up events.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        ReleaseKeysUp();
    // With no key held there is nothing to release: the next press starts the check again.
    if (std::none_of(mKeys.begin(), mKeys.end(), [](const Key& key) { return key.mDown; }))
        stopTimer();
}
} // namespace Quilvane::WrapperLib
