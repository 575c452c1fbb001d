#include "GUI/DadarViewComp.h"

#include "GUI/DadarBaseView.h"
#include "VST3/ControllerHostFacts.h"
#include "VST3/IControllerFace.h"
#include "VST3/HardwareServices.h"

#include "DeclarativeUI/UIBuilder.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::WrapperLib
{
namespace ui = JuceQuilvaneLib::DeclarativeUI;

namespace
{
/** Below this the editor never shrinks for lack of room (at GUI scale 1). */
constexpr int kHeightFloor = 1150;
/** NKS hosts keep this much free under the editor. */
constexpr int kNksReserve = 13;
constexpr int kNksMinimumHeight = 500;
constexpr int kLogicHostType = 7;
constexpr int kSizeCheckMs = 100;
constexpr int kNksSettleMs = 1000;
} // namespace

void DadarViewComp::SizeUpdaterTimer::timerCallback(int timerId)
{
    if (timerId == 1)
    {
        stopTimer(1);
        mOwner.mSizeChecksOn = true;
    }
}

DadarViewComp::DadarViewComp(const std::string& name) : ViewComp(name)
{
    RegisterSignalsAndSlots();
}

DadarViewComp::~DadarViewComp()
{
    // The render thread calls this object's renderer operations: it stops
    // before any part of the object goes.
    ReleaseOpenGLContext();
    mSizeUpdater.reset();
}

void DadarViewComp::RegisterSignalsAndSlots()
{
    RegisterSignal("CurrentGuiVariation", ui::e_void_string, &mCurrentGuiVariation);
    RegisterSignal("CurrentGuiBuildInvalid", ui::e_void_void, &mCurrentGuiBuildInvalid);
    RegisterSignal("CurrentSlotEdited", ui::e_void_int, &mCurrentSlotEdited);
    RegisterSignal("SlotLoaded", ui::e_void_void, &mSlotLoaded);
    RegisterSignal("KeyPressedEchap", ui::e_void_void, &mKeyPressedEchap);
    RegisterSignal("SetAudioSettingsEnabled", ui::e_void_int, &mSetAudioSettingsEnabled);
    RegisterSignal("GuiLoaded", ui::e_void_void, &mGuiLoaded);
    RegisterSignal("CanOptimizeSize", ui::e_void_int, &mCanOptimizeSize);
    RegisterSignal("BaseViewLoaded", ui::e_void_void, &mBaseViewLoaded);
    RegisterSignal("UpOrDownArrowKeyPressed", ui::e_void_int, &mUpOrDownArrowKeyPressed);
    RegisterSignal("LeftOrRightArrowKeyPressed", ui::e_void_int, &mLeftOrRightArrowKeyPressed);

    // The slots address the base view when they run: it may change between builds.
    const auto slot = [this](const char* name, std::function<void()> action) {
        RegisterSlot(name, ui::e_void_void, ui::SlotFunction<void()>(std::move(action)));
    };
    slot("OpenAudioSettings", [this] {
        auto* notifier = dynamic_cast<JuceQuilvaneLib::StandaloneHostNotifier*>(GetBaseView());
        if (notifier != nullptr)
            notifier->Post(JuceQuilvaneLib::StandaloneHostNotifier::kEditorReady, nullptr, 0);
    });
    slot("OpenAbout", [this] {
        if (DadarBaseView* view = GetDadarBaseView())
            view->OpenAboutBox();
    });
    slot("OptimizeSize", [this] {
        mSizeApplyRequested = true;
        CheckSize();
    });
    slot("Automap", [this] {
        DadarBaseView* view = GetDadarBaseView();
        if (view != nullptr && view->GetController() != nullptr)
            view->GetController()->FindParamMappingMgr()->LoadCurrentSlot(2, true, true, false, 0, 0, false);
    });
    slot("FocusSearchBar", [this] {
        if (DadarBaseView* view = GetDadarBaseView())
            view->keyPressed(juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 'f'));
    });
    slot("ZoomIn", [this] {
        DadarBaseView* view = GetDadarBaseView();
        if (view != nullptr && view->GetBuilder() != nullptr)
            view->GetBuilder()->Resolutions().NextResolution();
    });
    slot("ZoomOut", [this] {
        DadarBaseView* view = GetDadarBaseView();
        if (view != nullptr && view->GetBuilder() != nullptr)
            view->GetBuilder()->Resolutions().PreviousResolution();
    });
}

DadarBaseView* DadarViewComp::GetDadarBaseView() const
{
    return dynamic_cast<DadarBaseView*>(GetBaseView());
}

bool DadarViewComp::IsNksHost() const
{
    DadarBaseView* view = GetDadarBaseView();
    return view != nullptr && view->GetBuilder() != nullptr && view->GetBuilder()->IsNksHost();
}

void DadarViewComp::SetBaseView(ui::BaseView* view)
{
    ViewComp::SetBaseView(view);
    if (GetDadarBaseView() != nullptr)
    {
        mSizeUpdater = std::make_unique<SizeUpdaterTimer>(*this);
        mSizeChecksOn = !IsNksHost();
        if (!mSizeChecksOn)
            mSizeUpdater->startTimer(1, kNksSettleMs);
    }
    else
    {
        mSizeUpdater.reset();
        mSizeChecksOn = false;
    }
    if (view != nullptr)
        mBaseViewLoaded();
}

void DadarViewComp::SetGuiVariation(const std::string& name)
{
    mCurrentGuiVariation(name.empty() ? std::string() : "images/instrument_splash/" + name + ".jpg");
}

bool DadarViewComp::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey)
    {
        mUpOrDownArrowKeyPressed(code == juce::KeyPress::upKey ? 1 : 0);
        return true;
    }
    if (code == juce::KeyPress::leftKey || code == juce::KeyPress::rightKey)
    {
        mLeftOrRightArrowKeyPressed(code == juce::KeyPress::rightKey ? 1 : 0);
        return true;
    }
    return ViewComp::keyPressed(key);
}

void DadarViewComp::PushSizeToBaseView()
{
    DadarBaseView* view = GetDadarBaseView();
    if (view == nullptr)
        return;
    const juce::Rectangle<int> shown = getBoundsInParent();
    view->SetContentResizing(true);
    view->setBounds(0, 0, shown.getWidth(), shown.getHeight());
    view->SetContentResizing(false);
}

void DadarViewComp::SetGuiScale(float scale, int width, int height)
{
    setTransform(scale > 0.0f && scale != 1.0f ? juce::AffineTransform::scale(scale) : juce::AffineTransform());
    SetSize(width, height);
}

void DadarViewComp::UpdateBaseViewBounds()
{
    if (GetDadarBaseView() != nullptr)
        PushSizeToBaseView();
    else
        ViewComp::UpdateBaseViewBounds();
}

void DadarViewComp::AttachOpenGLContext()
{
    mDisplayScale = 0.0f;
    ViewComp::AttachOpenGLContext();
}

void DadarViewComp::NoteDisplayScaleApplied()
{
    if (const std::optional<DisplayArea> display = FindDisplay(getScreenPosition()))
        mDisplayScale = static_cast<float>(display->mScale);
}

void DadarViewComp::LayoutChildren()
{
    ViewComp::LayoutChildren();
    if (GetDesignWidth() == 0.0f)
        SetDesignWidth(static_cast<float>(getWidth()));
    repaint();
    if (!IsLayoutSuspended())
        PushSizeToBaseView();
    if (IsNksHost() && mSizeUpdater != nullptr)
    {
        // In NKS hosts the checks wait until the layout has settled.
        mSizeChecksOn = false;
        mSizeUpdater->startTimer(1, kNksSettleMs);
    }
}

std::optional<DadarViewComp::DisplayArea> DadarViewComp::FindDisplay(juce::Point<int> screenPosition) const
{
    const juce::Displays& displays = juce::Desktop::getInstance().getDisplays();
    for (const juce::Displays::Display& display : displays.displays)
        if (display.totalArea.contains(screenPosition))
            return DisplayArea{display.userArea, display.scale};
    return std::nullopt;
}

float DadarViewComp::GetGuiScale() const
{
    const juce::AffineTransform transform = getTransform();
    return std::hypot(transform.mat00, transform.mat10);
}

int DadarViewComp::GetAvailableHeight()
{
    int floor = static_cast<int>(static_cast<float>(kHeightFloor) * GetGuiScale());
    DadarBaseView* view = GetDadarBaseView();
    if (view != nullptr && view->IsEditorVisible())
    {
        const std::optional<DisplayArea> display = FindDisplay(getScreenPosition());
        if (!display)
            return kUnlimitedHeight;
        const IControllerFace* controller = view->GetController();
        int available = 0;
        if (controller != nullptr && controller->HostFacts().mHostCode == kLogicHostType)
            available = display->mUserArea.getHeight();
        else
            available = display->mUserArea.getBottom() - view->getScreenY();
        if (IsNksHost())
        {
            floor = 0;
            available -= kNksReserve;
        }
        return std::max(floor, available);
    }
    // The base already keeps 22 pixels of the display free.
    return std::max(floor, GetBaseAvailableHeight());
}

void DadarViewComp::ReapplyPosition()
{
    setTopLeftPosition(getPosition());
}

void DadarViewComp::CheckSizeOnFrame()
{
    if (!mSizeChecksOn)
        return;
    if (const std::uint32_t now = juce::Time::getMillisecondCounter(); now - mLastSizeCheckMs >= kSizeCheckMs)
    {
        mLastSizeCheckMs = now;
        // A resting editor's check finds nothing to do: it costs no message then.
        if (!SizeCheckHasWork())
            return;
        // Posted, not run here: the check may resize the host's window, and a host may take the
        // view off its window and back inside that call, which must not happen under the window's
        // own frame callback.
        juce::MessageManager::callAsync([root = juce::Component::SafePointer<DadarViewComp>(this)] {
            if (root != nullptr && root->mSizeChecksOn)
                root->CheckSize();
        });
    }
}

bool DadarViewComp::SizeCheckHasWork()
{
    if (IsNksHost() || mSizeApplyRequested || mReposition)
        return true;
    if (GetDadarBaseView() != nullptr)
        if (const std::optional<DisplayArea> display = FindDisplay(getScreenPosition()))
            if (static_cast<float>(display->mScale) != mDisplayScale)
                return true;
    const int height = std::min(GetDesignHeight(), GetAvailableHeight());
    return (height > getHeight()) != mCanOptimize;
}

void DadarViewComp::CheckSize()
{
    DadarBaseView* view = GetDadarBaseView();
    const int designHeight = GetDesignHeight();
    if (IsNksHost())
    {
        const int maxHeight = std::max(GetAvailableHeight(), kNksMinimumHeight);
        const int height = std::min(designHeight, maxHeight);
        if (height != mAppliedMaxHeight)
            setSize(getWidth(), height);
        if (mAppliedMaxHeight != maxHeight)
        {
            mAppliedMaxHeight = maxHeight;
            ReapplyPosition();
        }
    }

    if (view != nullptr)
        if (const std::optional<DisplayArea> display = FindDisplay(getScreenPosition()))
        {
            const auto scale = static_cast<float>(display->mScale);
            if (scale != mDisplayScale)
            {
                mDisplayScale = scale;
                view->OnScaleChanged();
            }
        }

    const int height = std::min(designHeight, GetAvailableHeight());
    const bool canOptimize = height > getHeight();
    if (canOptimize != mCanOptimize)
    {
        mCanOptimize = canOptimize;
        mCanOptimizeSize(canOptimize ? 1 : 0);
    }
    if (mSizeApplyRequested)
    {
        mSizeApplyRequested = false;
        setBounds(getX(), getY(), getWidth(), height);
    }
    if (mReposition)
        ReapplyPosition();
}
} // namespace Quilvane::WrapperLib
