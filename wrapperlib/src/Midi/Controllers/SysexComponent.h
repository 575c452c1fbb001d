#pragma once
// The model of a controller's screens: a tree of named components, each with a
// text, a colour and a visibility, that display themselves on the device under
// a 66 ms throttle, pass hardware events down the tree and screen payloads up
// to its root; and the base of the description's non-visual actions.

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane::WrapperLib
{
class SysexShared;

/** A moved parameter to be shown on a screen: the views point into the manager's texts and
    are valid for the call that carries the request. */
struct ParamDisplayRequest
{
    bool valid = false;
    bool notMode4 = false;
    std::string_view name;
    std::string_view valueText;
    /** The value as 0..127. */
    std::int32_t value = 0;
};

/** The log category of the hardware output manager and the screen model. */
inline constexpr const char* kSysexLogCategory = "controllers";

/** A hardware event offered to the component tree: its kind and that kind's payload. */
struct HardwareEvent
{
    enum Kind : std::int32_t
    {
        kScreenButton = 1,
        kEncoderTurn = 2,
        kEncoderClick = 3,
        kBackButton = 4,
        kParamDisplay = 5,
        kSplitPoint = 6,
        kTranspose = 7,
        kSoftConnect = 8,
    };

    std::int32_t kind = 0;
    /** kScreenButton: the button index; kTranspose: the part. */
    std::int32_t index = 0;
    /** kScreenButton, kEncoderClick: pressed; kBackButton, kSplitPoint: on; kTranspose: the transpose flag. */
    bool on = false;
    /** kEncoderTurn: the signed steps; kTranspose: the value. */
    std::int32_t steps = 0;
    /** kEncoderTurn: the value. */
    float value = 0.0f;
    /** kSplitPoint: the note. */
    std::uint8_t note = 0;
    /** kTranspose: the text. */
    std::string_view text;
    /** kParamDisplay: the manager's request (not owned). */
    const ParamDisplayRequest* request = nullptr;
};

/** One node of the screen model. Runs on the message thread only. */
class SysexComponent : public juce::MultiTimer,
                       public JuceQuilvaneLib::DeclarativeUI::Signals,
                       public JuceQuilvaneLib::DeclarativeUI::Slots
{
public:
    /** The refresh timer's id and interval; subclasses use other ids. */
    static constexpr int kRefreshTimer = 0;
    static constexpr int kRefreshIntervalMs = 66;

    explicit SysexComponent(std::string_view name);
    ~SysexComponent() override;
    SysexComponent(const SysexComponent&) = delete;
    SysexComponent& operator=(const SysexComponent&) = delete;

    void timerCallback(int timerId) override;
    /** Called once after the whole description was built. */
    virtual void OnBuildFinished(SysexShared& shared);
    virtual void SetLoaded() { mLoaded = true; }
    /** Builds and sends the component's payload. */
    virtual void DisplayImpl() {}
    virtual bool PropagatesDisplay() const { return mDisplayChildren; }
    /** Handles an event; true when it was consumed. */
    virtual bool HandleEvent(const HardwareEvent& event);
    /** Passes a payload towards the device (to the parent; dropped at the top). */
    virtual void SendPayload(const std::vector<std::uint8_t>& bytes);

    /** Shows the component if it may be shown now (throttled), then its children when asked. */
    void Display(bool recurse);
    /** Recomputes the effective visibility, emits the visibility signals, updates the subtree. */
    void UpdateVisibility();
    /** Offers an event to the component and its subtree; true when somebody consumed it. */
    bool PropagateEvent(const HardwareEvent& event);
    /** Attaches a new component as the last child; this component owns it. */
    SysexComponent& AddChild(std::unique_ptr<SysexComponent> child);

    const std::string& GetName() const { return mName; }
    const std::string& GetText() const { return mText; }
    void SetText(const std::string& text) { mText = text; }
    std::uint32_t GetColour() const { return mColour; }
    bool HasColour() const { return mHasColour; }
    void SetColour(std::uint32_t colour, bool hasColour)
    {
        mColour = colour;
        mHasColour = hasColour;
    }
    bool IsVisible() const { return mVisible; }
    /** Sets the own visible flag; `UpdateVisibility` when it changed. */
    void SetVisible(bool visible);
    /** The own flag and every ancestor's are set. */
    bool IsEffectivelyVisible() const;
    bool IsLoaded() const { return mLoaded; }
    SysexComponent* GetParent() const { return mParent; }
    const std::vector<std::unique_ptr<SysexComponent>>& GetChildren() const { return mChildren; }
    /** A slot's colour text: none for an empty text, else the colour (an error for a malformed one). */
    static std::optional<std::uint32_t> ColourOfSlotText(const std::string& text);
    bool IsRefreshTimerRunning() const { return isTimerRunning(kRefreshTimer); }

protected:
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()>& HiddenSignal() { return mHidden; }
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()>& ShownSignal() { return mShown; }
    void SetDisplayChildren(bool displayChildren) { mDisplayChildren = displayChildren; }
    void SetOnRequestDisplay(bool onRequest) { mOnRequestDisplay = onRequest; }
    void SetDisplayRequested(bool requested) { mDisplayRequested = requested; }

private:
    std::string mName;
    std::string mText;
    std::uint32_t mColour = 0;
    bool mHasColour = false;
    bool mVisible = true;
    bool mLoaded = false;
    bool mDisplayRequested = false;
    bool mDisplayChildren = true;
    SysexComponent* mParent = nullptr;
    std::vector<std::unique_ptr<SysexComponent>> mChildren;
    bool mDisplayPending = false;
    bool mOnRequestDisplay = false;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mShown;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void()> mHidden;
    JuceQuilvaneLib::DeclarativeUI::SignalOf<void(int)> mVisibilityChanged;
};

/** A non-visual element of a description (a tab group), owned by the build's record. */
class ISysexAction : public JuceQuilvaneLib::DeclarativeUI::Signals, public JuceQuilvaneLib::DeclarativeUI::Slots
{
public:
    explicit ISysexAction(std::string_view name) : mName(name) {}
    ~ISysexAction() override = default;
    virtual void OnBuildFinished(SysexShared& shared);
    const std::string& GetName() const { return mName; }

private:
    std::string mName;
};
} // namespace Quilvane::WrapperLib
