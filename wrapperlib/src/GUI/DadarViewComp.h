#pragma once
// The root component of the plug-in's editor: the root view that the UI
// builder fills from the GUI XML, extended for the plug-in. It decides the
// editor's height from the display it is on, tells the editor view when its
// size must reach the host, and offers the GUI named signals and slots that
// join the built widgets to the wrapper (standalone audio settings, about
// box, zoom, size optimisation, macro mapping, search focus, arrow keys,
// splash images of part slots).

#include "DeclarativeUI/ViewComp.h"
#include "VST3/DadarUIBuilder.h"

#include <juce_events/juce_events.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
class DadarBaseView;

class DadarViewComp : public JuceQuilvaneLib::DeclarativeUI::ViewComp, public IScaledRootView
{
public:
    /** The component name the controller gives its root view. */
    static constexpr const char* kName = "DADAR_VIEW_COMP";
    static constexpr int kUnlimitedHeight = INT_MAX;

    /** In NKS hosts waits 1000 ms after the last layout (timer 1) before
        the size checks start again; the checks themselves run on the
        editor window's frames (CheckSizeOnFrame), with no timer of their own. */
    class SizeUpdaterTimer : public juce::MultiTimer
    {
    public:
        explicit SizeUpdaterTimer(DadarViewComp& owner) : mOwner(owner) {}
        void timerCallback(int timerId) override;

    private:
        DadarViewComp& mOwner;
    };

    /** What the size check needs to know of a display. */
    struct DisplayArea
    {
        juce::Rectangle<int> mUserArea;
        double mScale = 1.0;
    };

    explicit DadarViewComp(const std::string& name = kName);
    ~DadarViewComp() override;

    // ---------------------------------------------------------------- base view and size
    /** Records the base view; with a plug-in editor view starts the size updater. */
    void SetBaseView(JuceQuilvaneLib::DeclarativeUI::BaseView* view) override;
    /** The editor's maximum height: the space below the editor on its display, never
        less than the 1150-pixel floor (none in NKS hosts, which keep 13 pixels free). */
    int GetAvailableHeight() override;
    int GetMaxHeight() { return GetAvailableHeight(); }
    /** Compares the design height with the room on the display: emits
        "CanOptimizeSize", applies a requested height, follows display scales. */
    void CheckSize();
    /** Called on each frame of the editor's window: posts CheckSize to the
        message thread when 100 ms have passed since the last and the check has
        something to do, while the checks are on (from the plug-in editor view's
        arrival; in NKS hosts once the layout settled). */
    void CheckSizeOnFrame();
    /** Whether CheckSize would change anything now (NKS hosts: always). */
    bool SizeCheckHasWork();
    /** Records the scale of the display the editor now lies on as followed:
        called once the base view has applied it, so that the size check
        applies it again only when the display's scale changes. */
    void NoteDisplayScaleApplied();
    void LayoutChildren() override;
    void AttachOpenGLContext() override;
    /** Lets the editor view take this component's size to the host (its
        size as shown, its scale included). */
    virtual void PushSizeToBaseView();
    /** Draws the whole GUI at `scale` (the component's transform) and sizes
        it (width, height before the scale: the size its layout is made for);
        the editor view takes the scaled size. */
    void SetGuiScale(float scale, int width, int height) override;
    /** The GUI's scale factor (the scale of the component's transform). */
    virtual float GetGuiScale() const;
    /** With the plug-in's editor view: pushes the size as its own resize. */
    void UpdateBaseViewBounds() override;

    // ---------------------------------------------------------------- signals from the wrapper
    /** Shows the splash image of an instrument (empty name: none). */
    void SetGuiVariation(const std::string& name);
    void EmitGuiLoaded() { mGuiLoaded(); }
    void EmitKeyPressedEchap() { mKeyPressedEchap(); }
    void EmitSetAudioSettingsEnabled(int enabled) { mSetAudioSettingsEnabled(enabled); }
    void EmitCurrentSlotEdited(int slot) { mCurrentSlotEdited(slot); }
    void EmitSlotLoaded() { mSlotLoaded(); }
    void EmitCurrentGuiBuildInvalid() { mCurrentGuiBuildInvalid(); }

    bool keyPressed(const juce::KeyPress& key) override;

    /** The editor view's requests: apply the computed height at the next check, and
        re-apply the position at every check (Reaper and Wavelab under the AU wrapper). */
    void RequestSizeApply() { mSizeApplyRequested = true; }
    bool IsSizeApplyRequested() const { return mSizeApplyRequested; }
    void SetRepositionFlag(bool on) { mReposition = on; }
    bool CanOptimizeSize() const { return mCanOptimize; }
    int GetAppliedMaxHeight() const { return mAppliedMaxHeight; }
    SizeUpdaterTimer* GetSizeUpdater() const { return mSizeUpdater.get(); }
    /** Per part slot: whether its GUI variation was built. */
    std::map<std::int32_t, bool>& GetSlotBuildMap() { return mSlotBuilt; }

protected:
    /** The display that contains a screen point (none when no display does). */
    virtual std::optional<DisplayArea> FindDisplay(juce::Point<int> screenPosition) const;
    /** The base class's answer without the plug-in's adjustments. */
    virtual int GetBaseAvailableHeight() { return ViewComp::GetAvailableHeight(); }
    /** The plug-in editor view holding this component, if that is the base view. */
    DadarBaseView* GetDadarBaseView() const;
    bool IsNksHost() const;

private:
    void RegisterSignalsAndSlots();
    /** Re-places the component at its current screen place. */
    void ReapplyPosition();

    std::unique_ptr<SizeUpdaterTimer> mSizeUpdater;
    std::map<std::int32_t, bool> mSlotBuilt;

    boost::signals2::signal<void(const std::string&)> mCurrentGuiVariation;
    boost::signals2::signal<void()> mCurrentGuiBuildInvalid;
    boost::signals2::signal<void(int)> mCurrentSlotEdited;
    boost::signals2::signal<void()> mSlotLoaded;
    boost::signals2::signal<void()> mKeyPressedEchap;
    boost::signals2::signal<void(int)> mSetAudioSettingsEnabled;
    boost::signals2::signal<void()> mGuiLoaded;
    boost::signals2::signal<void(int)> mCanOptimizeSize;
    boost::signals2::signal<void()> mBaseViewLoaded;
    boost::signals2::signal<void(int)> mUpOrDownArrowKeyPressed;
    boost::signals2::signal<void(int)> mLeftOrRightArrowKeyPressed;

    /** Whether the frames run the size check, and when they last did (the toolkit's millisecond counter). */
    bool mSizeChecksOn = false;
    std::uint32_t mLastSizeCheckMs = 0;
    int mAppliedMaxHeight = kUnlimitedHeight;
    float mDisplayScale = 0.0f;
    bool mSizeApplyRequested = false;
    bool mCanOptimize = false;
    bool mReposition = false;
};
} // namespace Quilvane::WrapperLib
