#include "GUI/DadarBaseView.h"

#include "GUI/ComputerKeyboard.h"
#include "GUI/DadarViewComp.h"
#include "VST3/ControllerSlotEngines.h"
#include "VST3/HardwareControllerLink.h"
#include "Preset/PresetManager.h"
#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "VST3/IControllerFace.h"
#include "VST3/IEditorViewHost.h"
#include "VST3/SlotData.h"

#include "DeclarativeUI/MessageManager.h"
#include "DeclarativeUI/UIBuilder.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "PresetBrowser/IBrowserCore.h"

#include "CLog.h"
#include "stlutils.h"

#include "vst3platform/MessageLoop.h"

#include "pluginterfaces/gui/iplugview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace ui = JuceQuilvaneLib::DeclarativeUI;

namespace
{
constexpr std::uint32_t kCheckMs = 100;
constexpr int kMessageMs = 2000;
constexpr const char* kStandaloneHost = "Standalone Quilvane";

bool IsOnMessageThread()
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    return manager != nullptr && manager->isThisTheMessageThread();
}

/** Runs GUI work on the toolkit's message thread; false when it could not run there in time. */
template <class Work>
bool OnMessageThread(Work&& work, const char* what)
{
    if (IsOnMessageThread() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
    {
        work();
        return true;
    }
    return CallOnMessageThreadWithin(std::function<void()>(std::forward<Work>(work)), what, LateCall::kWithdraw);
}

/** Host types (the detected host codes) whose editor hover the AU wrapper does not forward. */
bool NeedsHoverEmulation(std::int32_t hostCode)
{
    switch (hostCode)
    {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 15:
    case 16:
    case 18:
        return true;
    default:
        return false;
    }
}

/** The undo and redo message: the change's name in quotes (cut at 150 characters) and the verdict. */
std::string UndoRedoMessage(const std::string& changeName, const char* verdict)
{
    std::string head = "\"" + changeName;
    if (head.size() > 150)
        head = head.substr(0, 147) + "...";
    return head + "\"" + verdict;
}

int UpperLetter(int code)
{
    return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code;
}
} // namespace

IControllerFace* DadarBaseView::GetController() const
{
    return mController;
}

DadarBaseView::DadarBaseView(IEditorViewHost* owner, ViewRect* initialRect, ui::UIBuilder* builder, ui::ViewComp* root,
                             bool guiLoaded)
    : EditorView(owner != nullptr ? owner->ViewOwner() : nullptr, initialRect), BaseView(builder, root, guiLoaded),
      mHost(owner), mController(owner != nullptr ? &owner->ViewFace() : nullptr)
{
    if (mController != nullptr)
    {
        mKeyboard = std::make_unique<ComputerKeyboard>(*mController);
        mHoverEmulation =
            mController->GetHostName() == "VST3-AU Wrapper" && NeedsHoverEmulation(mController->GetHostCode());
    }
    setWantsKeyboardFocus(true);
    // The window's frames come whether or not anything moves: what the audio side left for the
    // controller's resting timers, whether the editor shows and has the focus, and whether its
    // size must follow its display, are looked at there, at no wake-up of their own.
    mFrames = juce::VBlankAttachment(this, [this] {
        if (mHost != nullptr)
            mHost->OnEditorFrame();
        if (DadarViewComp* dadarRoot = GetDadarRoot())
            dadarRoot->CheckSizeOnFrame();
        if (const std::uint32_t now = juce::Time::getMillisecondCounter(); now - mLastCheckMs >= kCheckMs)
        {
            mLastCheckMs = now;
            CheckShownAndFocused();
        }
    });
}

DadarBaseView::~DadarBaseView()
{
    mFrames = juce::VBlankAttachment();
    mKeyboard.reset();
    // The root's timers stop addressing this view before anything else goes.
    ForgetContent();
    // A host that destroys the view without removing it first: the view
    // leaves the host's window all the same (and the host's run loop once the
    // whole view is gone, see release).
    TakeOffHostWindow();
}

Steinberg::uint32 PLUGIN_API DadarBaseView::release()
{
    if (const Steinberg::uint32 left = mRefs.Release(); left != 0)
        return left;
    // The toolkit's objects go on the message thread. When it is busy the
    // destruction waits there; the view keeps its controller alive meanwhile.
    // A view still on the host's run loop leaves it only once it is wholly
    // destroyed: our own message thread, which takes over then, never meets
    // a view half taken down.
    const auto destroy = [this] {
        const bool onHostRunLoop = mRunLoop != nullptr;
        mRunLoop = nullptr;
        delete this;
        if (onHostRunLoop)
            Vst3Platform::DetachHostRunLoop();
    };
    if (IsOnMessageThread() || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        destroy();
    else
        CallOnMessageThreadWithin(destroy, "DadarBaseView::release", LateCall::kRunLater);
    return 0;
}

DadarViewComp* DadarBaseView::GetDadarRoot() const
{
    return dynamic_cast<DadarViewComp*>(GetRoot());
}

void DadarBaseView::ForgetContent()
{
    if (ui::ViewComp* root = GetRoot())
    {
        ReleaseContentRenderingResources();
        if (root->GetBaseView() == this)
            root->SetBaseView(nullptr);
        if (root->getParentComponent() == this)
            removeChildComponent(root);
    }
    if (ui::UIBuilder* builder = GetBuilder(); builder != nullptr && builder->GetBaseView() == this)
        builder->SetBaseView(nullptr);
    SetRoot(nullptr);
    SetBuilder(nullptr);
}

// ---------------------------------------------------------------------------
// The host's window

tresult PLUGIN_API DadarBaseView::isPlatformTypeSupported(FIDString type)
{
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API DadarBaseView::attached(void* parent, FIDString type)
{
    if (parent == nullptr)
    {
        CLog::LogParts("gui", CLog::kError, "DadarBaseView::attached called with a null parent.");
        return kResultFalse;
    }
    if (isPlatformTypeSupported(type) != kResultOk)
    {
        CLog::LogParts("gui", CLog::kError, "DadarBaseView::attached called with unsupported type ",
                       type != nullptr ? type : "");
        return kResultFalse;
    }

    // The host's run loop drives the toolkit from now on: this thread (the
    // host's UI thread) becomes the message thread.
    if (plugFrame != nullptr && mRunLoop == nullptr)
    {
        Linux::IRunLoop* loop = nullptr;
        if (plugFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) == kResultOk &&
            loop != nullptr)
        {
            if (Vst3Platform::AttachHostRunLoop(loop))
                mRunLoop = loop;
            loop->release();
        }
    }

    const std::string platformType = type;
    const bool done = OnMessageThread(
        [this, parent, platformType] {
            CLog::LogParts("gui", CLog::kNotice, "In : ", "DadarBaseView::attached");
            if (isOnDesktop())
                removeFromDesktop();
            mPlatformType = platformType;
            setOpaque(true);
            setVisible(false);
            addToDesktop(0, parent);
            mParentWindow = static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(parent));
            systemWindow = parent;
            mOnHostWindow = true;
            attachedToParent();
            setVisible(true);
            if (ui::ViewComp* root = GetRoot())
            {
                root->AttachOpenGLContext();
                OnScaleChanged();
                root->setVisible(true);
                rect = ViewRect(0, 0, getWidth(), getHeight());
                if (DadarViewComp* dadarRoot = GetDadarRoot())
                {
                    dadarRoot->NoteDisplayScaleApplied();
                    dadarRoot->RequestSizeApply();
                }
            }
            CLog::LogParts("gui", CLog::kNotice, "Out : ", "DadarBaseView::attached");
            if (mController != nullptr && mController->GetHostName() == kStandaloneHost)
                UpdateViewSize(true);
        },
        "DadarBaseView::attached");
    return done ? kResultOk : kResultFalse;
}

tresult PLUGIN_API DadarBaseView::removed()
{
    OnMessageThread([this] { TakeOffHostWindow(); }, "DadarBaseView::removed");
    return kResultOk;
}

void DadarBaseView::TakeOffHostWindow()
{
    if (mOnHostWindow)
    {
        if (GetDadarRoot() != nullptr)
            ReleaseContentRenderingResources();
        if (isOnDesktop())
            removeFromDesktop();
        if (ui::ViewComp* root = GetRoot())
            root->setVisible(false);
        setVisible(false);
        mParentWindow = 0;
        systemWindow = nullptr;
        mOnHostWindow = false;
        removedFromParent();
        // The window and its frames are gone: the editor no longer shows.
        CheckShownAndFocused();
    }
    if (mRunLoop != nullptr)
    {
        // Our own message thread takes over again.
        mRunLoop = nullptr;
        Vst3Platform::DetachHostRunLoop();
    }
}

// ---------------------------------------------------------------------------
// Size

tresult PLUGIN_API DadarBaseView::getSize(ViewRect* size)
{
    ui::ViewComp* root = GetRoot();
    if (size == nullptr || root == nullptr)
        return kResultFalse;
    const juce::Rectangle<int> shown = root->getBoundsInParent();
    *size = ViewRect(0, 0, shown.getWidth(), shown.getHeight());
    return kResultOk;
}

tresult PLUGIN_API DadarBaseView::onSize(ViewRect* newSize)
{
    if (newSize == nullptr)
        return kResultOk;
    rect = *newSize;
    const ViewRect target = *newSize;
    OnMessageThread([this, target] { setBounds(getX(), getY(), target.getWidth(), target.getHeight()); },
                    "DadarBaseView::onSize");
    return kResultOk;
}

tresult PLUGIN_API DadarBaseView::setFrame(IPlugFrame* frame)
{
    plugFrame = frame;
    if (GetRoot() != nullptr)
        OnMessageThread(
            [this] {
                if (ui::ViewComp* root = GetRoot())
                {
                    const juce::Rectangle<int> shown = root->getBoundsInParent();
                    setBounds(getX(), getY(), shown.getWidth(), shown.getHeight());
                    root->LayoutChildren();
                }
            },
            "DadarBaseView::setFrame");
    return kResultOk;
}

tresult PLUGIN_API DadarBaseView::checkSizeConstraint(ViewRect* proposed)
{
    ui::ViewComp* root = GetRoot();
    if (proposed == nullptr || root == nullptr)
        return kResultFalse;
    const juce::Rectangle<int> shown = root->getBoundsInParent();
    proposed->right = proposed->left + shown.getWidth();
    proposed->bottom = proposed->top + shown.getHeight();
    return kResultOk;
}

void DadarBaseView::UpdateViewSize(bool force)
{
    ui::ViewComp* root = GetRoot();
    if ((!mContentResizing && !force) || root == nullptr)
        return;
    // The content's size as this view sees it, its scale included.
    const juce::Rectangle<int> area = getLocalArea(root, root->getLocalBounds());
    const int width = area.getWidth();
    const int height = area.getHeight();
    const std::int32_t hostCode = mController != nullptr ? mController->GetHostCode() : 0;
    const std::string hostName = mController != nullptr ? mController->GetHostName() : std::string();
    if (plugFrame != nullptr)
    {
        ViewRect wanted(0, 0, width, height);
        if (plugFrame->resizeView(this, &wanted) == kResultFalse && hostCode >= 22 && hostCode <= 27 &&
            hostName == "VST2 Wrapper")
            onSize(&wanted);
    }
    if (hostCode == 21 || (hostCode >= 32 && hostCode <= 36))
    {
        DadarViewComp* dadarRoot = GetDadarRoot();
        if (dadarRoot != nullptr && hostName == "VST3-AU Wrapper")
            dadarRoot->SetRepositionFlag(true);
        setBounds(0, 0, width, height);
    }
}

void DadarBaseView::LayoutChildren()
{
    BaseView::LayoutChildren();
    if (mContentResizing)
        UpdateViewSize(false);
    else if (ui::ViewComp* root = GetRoot())
    {
        // The root keeps its scale (its transform): its own size is the view's
        // divided by it.
        const juce::AffineTransform transform = root->getTransform();
        const float scale = std::hypot(transform.mat00, transform.mat10);
        if (scale > 0.0f && scale != 1.0f)
            root->setBounds(0, 0, juce::roundToInt(static_cast<float>(getWidth()) / scale),
                            juce::roundToInt(static_cast<float>(getHeight()) / scale));
        else
            root->setBounds(0, 0, getWidth(), getHeight());
    }
}

void DadarBaseView::resized()
{
    LayoutChildren();
}

// ---------------------------------------------------------------------------
// Housekeeping

bool DadarBaseView::IsShownOnItsWindow() const
{
    // A window manager keeps the minimised state (WM_STATE) of top-level windows only: a view
    // embedded in a host's window is never minimised itself, and asking the X server for that
    // state (what the toolkit's isShowing does) would be a round trip on every look.
    if (mOnHostWindow)
        return isVisible() && getPeer() != nullptr;
    return isShowing();
}

void DadarBaseView::CheckShownAndFocused()
{
    const bool visible = IsShownOnItsWindow();
    if (mVisible.exchange(visible) != visible && mController != nullptr)
        mHost->SetGUIVisible(visible);

    // The toolkit notes the X server's focus events of its windows: while none of them has
    // had the focus since it last lost it (not the foreground process), this window has not
    // either, and the server is not asked (two round trips and more).
    juce::ComponentPeer* peer = getPeer();
    const bool focused =
        hasKeyboardFocus(true) || (peer != nullptr && juce::Process::isForegroundProcess() && peer->isFocused());
    if (mKeyWindow.exchange(focused) != focused)
        SetWindowActive(focused);
    // The AU wrapper's hover emulation has no host of that kind on this platform:
    // the flag is kept, the emulation stays off.
}

bool DadarBaseView::CanRenderOpenGL()
{
    return mVisible.load();
}

void DadarBaseView::OpenAboutBox()
{
    if (ui::UIBuilder* builder = GetBuilder())
        builder->DebugTools().OpenAboutBox();
}

void DadarBaseView::Attach(JuceQuilvaneLib::IStandaloneHostReceiver* receiver)
{
    StandaloneHostNotifier::Attach(receiver);
    if (DadarViewComp* root = GetDadarRoot())
    {
        mAudioSettingsEnabled = true;
        root->EmitSetAudioSettingsEnabled(1);
    }
}

int DadarBaseView::ReloadGUI()
{
    if (mController == nullptr)
        return 0;
    // While this call builds, the build is marked and the mappings show as during a build
    // (unless a build that is under way marked it already).
    struct BuildMark
    {
        explicit BuildMark(IEditorViewHost& host) : mHost(host), mMarked(host.BeginGUIBuild()) {}
        ~BuildMark()
        {
            if (mMarked)
                mHost.EndGUIBuild();
        }
        IEditorViewHost& mHost;
        bool mMarked;
    } mark(*mHost);
    try
    {
        JuceQuilvaneLib::CoreOf(&JuceQuilvaneLib::RequireBrowserController(mController->GetPresetManager()))
            ->ReloadTags(0);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("gui", CLog::kError, error.what());
        return 0;
    }
    ForgetContent();
    // The parts' views go before the GUI they are lent to.
    for (std::int32_t part = 1; part < IControllerFace::kSlotCount; ++part)
        if (mHost->SlotEngines().Slots()[static_cast<std::size_t>(part)].mInstrumentUI != nullptr)
            mHost->UnloadSlotGUI(part, true);
    const bool built = mHost->LoadGUI(false);
    auto* builder = dynamic_cast<ui::UIBuilder*>(mHost->SlotEngines().Slots()[0].mInstrumentUI.get());
    auto* root = builder != nullptr ? dynamic_cast<ui::ViewComp*>(builder->GetRootComponent()) : nullptr;
    if (root != nullptr && GetRoot() != root)
    {
        SetBuilder(builder);
        SetRoot(root);
        builder->SetBaseView(this);
        root->SetBaseView(this);
    }
    UpdateViewSize(true);
    if (root != nullptr)
        root->AttachOpenGLContext();
    if (DadarViewComp* dadarRoot = GetDadarRoot())
        dadarRoot->EmitSetAudioSettingsEnabled(mAudioSettingsEnabled ? 1 : 0);
    // The hardware controller's screens are read again from their description too.
    mHost->Hardware().RebuildHardwareScreens();
    return built ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Keyboard

int DadarBaseView::ModifierBits(const juce::ModifierKeys& modifiers)
{
    int bits = 0;
    if (modifiers.isShiftDown())
        bits |= kShift;
    if (modifiers.isCtrlDown())
        bits |= kCtrl;
    if (modifiers.isAltDown())
        bits |= kAlt;
    return bits;
}

bool DadarBaseView::keyPressed(const juce::KeyPress& key)
{
    try
    {
        return HandleShortcut(key);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("gui", CLog::kError, error.what());
    }
    catch (...)
    {
        CLog::LogParts("gui", CLog::kError, "unknown exception in DadarBaseView::keyPressed");
    }
    return false;
}

bool DadarBaseView::HandleShortcut(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const int letter = UpperLetter(code);
    const juce::juce_wchar text = key.getTextCharacter();
    const int mods = ModifierBits(key.getModifiers());
    const auto has = [mods](int bits) { return (mods & bits) == bits; };
    const auto browser = [this] {
        return JuceQuilvaneLib::CoreOf(&JuceQuilvaneLib::RequireBrowserController(
            mController != nullptr ? mController->GetPresetManager() : nullptr));
    };
    ui::UIBuilder* builder = GetBuilder();

    // The preset browser's shortcuts.
    if (letter == 'F' && mods == kCtrl)
    {
        browser()->OpenSearch();
        return true;
    }
    if (letter == 'L' && has(kAlt | kCtrl))
    {
        browser()->ClearSearchAndSelection();
        return true;
    }
    const bool padDigit = code >= juce::KeyPress::numberPad1 && code <= juce::KeyPress::numberPad9;
    if (((code >= '1' && code <= '9') || padDigit) && has(kAlt | kCtrl))
    {
        if (mController == nullptr || !mHost->IsEffect())
            browser()->SelectBrowserEntry(padDigit ? code - juce::KeyPress::numberPad1 : code - '1');
        return true;
    }
    if (letter == 'L' && has(kAlt))
    {
        ActivateSessionLogs();
        return true;
    }
    if (letter == 'S' && has(kAlt | kCtrl))
    {
        browser()->OnHardwareBrowse(has(kShift));
        return true;
    }
    if (letter == 'R' && has(kShift) && ui::BuilderDebugTools::HasModeFile("debug"))
    {
        ScheduleRebuild();
        return true;
    }
    if (letter == 'D' && has(kShift) && ui::BuilderDebugTools::HasModeFile("debug"))
    {
        if (builder != nullptr)
            builder->DebugTools().ToggleDebugWindow(has(kCtrl));
        repaint();
        // The editor keeps the keys: the next Shift+D closes the window again.
        grabKeyboardFocus();
        return true;
    }
    if (mods == 0 && (code == juce::KeyPress::escapeKey || text == 27))
    {
        if (DadarViewComp* root = GetDadarRoot())
            root->EmitKeyPressedEchap();
        return true;
    }
    if (mController != nullptr && mController->GetHostName() == kStandaloneHost && HandleUndoRedo(letter, mods))
        return true;
    if (mKeyboard != nullptr && mKeyboard->KeyPressed(-1, code, key.getModifiers()))
        return true;
    const bool plus = code == '+' || text == '+' || code == juce::KeyPress::numberPadAdd;
    const bool minus = code == '-' || text == '-' || code == juce::KeyPress::numberPadSubtract;
    if (plus && (mods == kCtrl || mods == (kShift | kCtrl)))
    {
        if (builder != nullptr)
            builder->Resolutions().NextResolution();
        return true;
    }
    if (minus && mods == kCtrl)
    {
        if (builder != nullptr)
            builder->Resolutions().PreviousResolution();
        return true;
    }
    return false;
}

bool DadarBaseView::HandleUndoRedo(int letter, int mods)
{
    UndoSystem* undo = mController->GetUndoSystem();
    if (undo == nullptr || (mods & kCtrl) == 0)
        return false;
    const bool shift = (mods & kShift) != 0;
    if (letter == 'Z' && !shift && undo->CanUndo())
    {
        ShowMessage(UndoRedoMessage(undo->GetTransactionName(undo->GetCurrentTransactionNumber()), " Undone !"));
        undo->Undo();
        return true;
    }
    if ((letter == 'Y' || (letter == 'Z' && shift)) && undo->CanRedo())
    {
        ShowMessage(UndoRedoMessage(undo->GetTransactionName(undo->GetCurrentTransactionNumber() + 1), " Redone !"));
        undo->Redo();
        return true;
    }
    return false;
}

bool DadarBaseView::keyStateChanged(bool isKeyDown)
{
    if (!isKeyDown && mKeyboard != nullptr)
        mKeyboard->ReleaseKeysUp();
    return false;
}

void DadarBaseView::focusLost(FocusChangeType cause)
{
    (void)cause;
    if (mKeyboard != nullptr)
        mKeyboard->ReleaseAllKeys();
}

void DadarBaseView::focusOfChildComponentChanged(FocusChangeType cause)
{
    (void)cause;
    if (mKeyboard != nullptr)
        mKeyboard->ReleaseAllKeys();
}

void DadarBaseView::ShowMessage(const std::string& text)
{
    mLastMessage = text;
    if (ui::UIBuilder* builder = GetBuilder())
        if (ui::MessageManager* messages = builder->GetMessageManager())
            messages->ShowTimedMessage(text, kMessageMs);
}

void DadarBaseView::ActivateSessionLogs()
{
    std::string desktop;
    stlutils::GetKnownFolder(3, desktop);
    std::string configuration = desktop + "sdk.log.conf";
    std::error_code error;
    if (!std::filesystem::exists(configuration, error))
        configuration.clear();
    const std::string logFile =
        JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(IControllerFace::kProductIndex, false) + "_Log.txt";
    {
        CLog* log = CLog::GetInstance();
        std::lock_guard<std::mutex> lock(log->Mutex());
        log->LoadConf(configuration, logFile, false, false);
    }
    CLog::LogParts("gui", CLog::kNotice, "Activate Logs for this session");
    ShowMessage("Logs activated on this session.");
}

std::string DadarBaseView::MakeUndoRedoMessage(const std::string& changeName, bool undone)
{
    return UndoRedoMessage(changeName, undone ? " Undone !" : " Redone !");
}
} // namespace Quilvane::WrapperLib
