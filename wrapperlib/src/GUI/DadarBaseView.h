#pragma once
// The editor view the controller hands to the host. Towards the host it is a
// VST3 plug-in view embedded as a child of the host's X11 window and driven by
// the host's run loop; towards the GUI it is the base view that holds the UI
// builder and the root view. It negotiates the editor size with the host,
// follows its own visibility and keyboard focus, dispatches the editor's
// keyboard shortcuts and relays notifications to a standalone host.
//
// Its toolkit objects live on the toolkit's message thread: the host's UI
// thread while the view is attached (the host's run loop drives the toolkit),
// otherwise the plug-in's own message thread. The last release destroys the
// view there.

#include "DeclarativeUI/BaseView.h"
#include "VST3/StandaloneHostNotifier.h"

#include "public.sdk/source/vst/vsteditcontroller.h"
#include "vst3platform/RefCount.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Steinberg::Linux
{
class IRunLoop;
}

namespace Quilvane::WrapperLib
{
class ComputerKeyboard;
class IControllerFace;
class DadarViewComp;
class IEditorViewHost;

class DadarBaseView : public Steinberg::Vst::EditorView,
                      public JuceQuilvaneLib::DeclarativeUI::BaseView,
                      public JuceQuilvaneLib::StandaloneHostNotifier
{
public:
    /** Modifier bits of the shortcut table. On Linux the command key is the ctrl key. */
    enum Modifier : int
    {
        kShift = 1,
        kCtrl = 2,
        kAlt = 4
    };

    DadarBaseView(IEditorViewHost* owner, Steinberg::ViewRect* initialRect,
                  JuceQuilvaneLib::DeclarativeUI::UIBuilder* builder, JuceQuilvaneLib::DeclarativeUI::ViewComp* root,
                  bool guiLoaded);
    ~DadarBaseView() override;

    // ---------------------------------------------------------------- IPlugView
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API removed() SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) SMTG_OVERRIDE;
    Steinberg::tresult PLUGIN_API canResize() SMTG_OVERRIDE { return Steinberg::kResultFalse; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) SMTG_OVERRIDE;
    /** The host's threads and the plug-in's message thread hold references at once. */
    Steinberg::uint32 PLUGIN_API addRef() SMTG_OVERRIDE { return mRefs.Add(); }
    /** The last release destroys the view on the toolkit's message thread. */
    Steinberg::uint32 PLUGIN_API release() SMTG_OVERRIDE;

    // ---------------------------------------------------------------- GUI side
    /** Whether the editor is on screen (the timer follows it). */
    bool IsEditorVisible() const { return mVisible.load(); }
    bool IsKeyWindow() const { return mKeyWindow.load(); }
    /** Opens the builder's about box. */
    virtual void OpenAboutBox();
    /** Rebuilds the GUI in place; the controller's build result. */
    int ReloadGUI() override;
    /** Attaches a standalone host's listener; the GUI learns that audio settings exist. */
    void Attach(JuceQuilvaneLib::IStandaloneHostReceiver* receiver) override;
    /** Hooks of GUI parameter edits; nothing to do in this system. */
    virtual void OnParamEditEnded(std::uint32_t paramId, int tag) {}
    virtual void OnParamEditBegun(std::uint32_t paramId, int tag) {}
    virtual void OnParamValueSetFromGui(std::uint32_t paramId, int tag) {}
    /** Takes the content's size to the host (only while the content resizes itself, or forced). */
    void UpdateViewSize(bool force);
    /** Set by the root view around its own size changes. */
    void SetContentResizing(bool resizing) { mContentResizing = resizing; }
    bool IsContentResizing() const { return mContentResizing; }
    /** The X11 window the view is embedded in; 0 while not attached. */
    unsigned long GetParentWindow() const { return mParentWindow; }
    bool IsHoverEmulationOn() const { return mHoverEmulation; }
    bool IsAudioSettingsEnabled() const { return mAudioSettingsEnabled; }
    ComputerKeyboard* GetComputerKeyboard() const { return mKeyboard.get(); }
    /** The controller as the editor's parts use it. */
    IControllerFace* GetController() const;
    /** Turns the session's logs on (configuration from the desktop folder). */
    void ActivateSessionLogs();
    /** Detaches the root view and the builder (the controller is about to delete them). */
    void ForgetContent();

    // ---------------------------------------------------------------- toolkit
    bool keyPressed(const juce::KeyPress& key) override;
    bool keyStateChanged(bool isKeyDown) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    /** Reports a change of whether the editor shows and has the focus. The window's frames
        run it every 100 ms (no timer of its own), and the view's removal at once. */
    void CheckShownAndFocused();
    void LayoutChildren() override;
    void resized() override;
    /** The root renders while the editor is on screen. */
    bool CanRenderOpenGL() override;

    /** Modifier bits of a toolkit key press. */
    static int ModifierBits(const juce::ModifierKeys& modifiers);
    /** The overlay text of an undo or redo: the change's name in quotes and the verdict. */
    static std::string MakeUndoRedoMessage(const std::string& changeName, bool undone);
    /** The last text shown in the message overlay. */
    const std::string& GetLastMessage() const { return mLastMessage; }

private:
    DadarViewComp* GetDadarRoot() const;
    /** Whether the view shows on its window (the toolkit's isShowing, without its X round trip
        for a view embedded in a host's window). */
    bool IsShownOnItsWindow() const;
    /** Removal from the host window, also done by the destructor when the host never called removed. */
    void TakeOffHostWindow();
    /** The shortcut table; true when the key was consumed. */
    bool HandleShortcut(const juce::KeyPress& key);
    bool HandleUndoRedo(int keyCode, int modifiers);
    /** Shows a text in the builder's message overlay for two seconds. */
    void ShowMessage(const std::string& text);

    Vst3Platform::RefCount mRefs;
    IEditorViewHost* mHost = nullptr;
    IControllerFace* mController = nullptr;
    /** The X11 window the view sits in. */
    unsigned long mParentWindow = 0;
    bool mContentResizing = false;
    std::string mPlatformType;
    std::atomic<bool> mVisible{true};
    std::atomic<bool> mKeyWindow{true};
    /** When the frames last ran CheckShownAndFocused (the toolkit's millisecond counter). */
    std::uint32_t mLastCheckMs = 0;
    bool mAudioSettingsEnabled = false;
    bool mHoverEmulation = false;
    /** The host's run loop while it drives the toolkit for this view. */
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    bool mOnHostWindow = false;
    std::string mLastMessage;
    /** The computer keyboard's notes (the maker's standalone host). */
    std::unique_ptr<ComputerKeyboard> mKeyboard;
    /** Tells the controller of each frame of the window the view lies in. */
    juce::VBlankAttachment mFrames;
};
} // namespace Quilvane::WrapperLib
