// How the first-generation slider is edited: press, drag (fine, discrete
// steps, wrap-around, follow-mouse), release (pointer return, click toggle,
// spring-back), double-click (reset or the value editor) and typed values.

#include "widgets/sliders/Slider.h"

#include "NumberText.h"
#include "widgets/common/PressHook.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "widgets/sliders/DoubleSlider.h"
#include "widgets/sliders/HoverableSlider.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::IParameterController;
using DeclarativeUI::RunGuarded;

namespace
{
bool IsPopupClick(const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() || mods.isRightButtonDown();
}

bool IsMouse(const juce::MouseEvent& event)
{
    return event.source.isMouse();
}
} // namespace

float Slider::GetDragSensitivity(const juce::MouseEvent& event)
{
    if (mFollowMouse && mStyle != kDraggableText && mStyle != kDraggableIcon)
        return static_cast<float>(std::max(IsHorizontal() ? getWidth() : getHeight(), 1));
    if (mFineTune && IsPopupClick(event.mods))
    {
        mFineActive = true;
        return 4000.0f;
    }
    if (mNbSteps >= 1 && mStyle == kVerticalFader)
        return static_cast<float>(std::max(2 * getHeight(), 1));
    return 250.0f;
}

void Slider::mouseDown(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    RunGuarded("Slider mouse down", [this, &event] {
        IParameterController* controller = ActiveController();
        if (controller == nullptr)
            return;
        if (!mGestureOpen)
        {
            controller->BeginEdit();
            mGestureOpen = true;
            mGestureEntry = mActiveEntry;
        }
        mFineActive = false;
        mHasDragged = false;
        mFineResidual = GetFineResidual(mMapping.GetValue(std::clamp(GetDisplayedValue(), 0.0f, 1.0f)));
        // The controller hears of the press; the drag goes on whatever it
        // answers, unless MIDI learn holds the parameter.
        OfferPress(controller, event);
        if (IsLearnHeld())
            return;
        const juce::Point<float> position = localPointToGlobal(event.getEventRelativeTo(this).position);
        mMouseX = position.x;
        mMouseY = position.y;

        const bool vertical = mStyle == kVerticalFader || mStyle == kVerticalBar || mStyle == kVerticalFaderAndBar ||
                              mStyle == kDraggableIcon;
        if ((vertical || IsHorizontal()) && mInitialHeight > 0 && getWidth() > 0 && getHeight() > 0)
        {
            const float c = static_cast<float>(mFaderCursorSize) * static_cast<float>(getHeight()) /
                            static_cast<float>(mInitialHeight);
            if (c > 0.0f)
            {
                const float u = vertical
                                    ? std::clamp(1.0f - event.position.y / static_cast<float>(getHeight()), 0.0f, 1.0f)
                                    : std::clamp(event.position.x / static_cast<float>(getWidth()), 0.0f, 1.0f);
                const float half = (c / 2.0f) / static_cast<float>(vertical ? getHeight() : getWidth());
                if (std::abs(u - GetDisplayedValue()) > half)
                    SetGuiValue(u);
            }
        }
        mGuiOldValueNormalized = GetDisplayedValue();
        if (mUnboundedDrag && IsMouse(event))
        {
            juce::MouseInputSource source = event.source;
            source.enableUnboundedMouseMovement(true, false);
            mUnboundedActive = true;
        }
    });
}

void Slider::mouseDrag(const juce::MouseEvent& event)
{
    // A Shift-drag on the debug tools' selection moves the slider, not its value.
    if (!PassesDisabledGate() || mIgnoreOwnDrags || (IsDebugSelected() && event.mods.isShiftDown()))
        return;
    RunGuarded("Slider mouse drag", [this, &event] {
        if (!mGestureOpen || IsLearnHeld())
            return;
        const float s = GetDragSensitivity(event);
        const juce::Point<float> position = localPointToGlobal(event.getEventRelativeTo(this).position);
        const float offset = IsHorizontal() ? position.x - mMouseX : mMouseY - position.y;
        if (offset != 0.0f)
            mHasDragged = true;
        const float f = offset / s;
        float h = mGuiOldValueNormalized + f;
        if (mDragSteps != -1)
        {
            if (std::abs(f) < 0.1f)
                return;
            const int n = mDragSteps;
            const int i = std::clamp(static_cast<int>(mGuiOldValueNormalized * static_cast<float>(n)), 0, n - 1);
            if (n <= 1)
                h = 0.0f;
            else
                h = static_cast<float>(f > 0.0f ? i + 1 : i - 1) / static_cast<float>(n - 1);
            h = std::clamp(h, 0.0f, 1.0f);
        }
        if (mCircular)
        {
            if (h > 1.0f)
                h = std::fmod(h, 1.0f);
            else if (h < 0.0f)
                h = 1.0f - std::fmod(-h, 1.0f);
        }
        mGuiOldValueNormalized = mUnboundedDrag ? std::clamp(h, 0.0f, 1.0f) : h;
        mMouseX = position.x;
        mMouseY = position.y;
        SetGuiValue(std::clamp(h, 0.0f, 1.0f));
        if (CLog::GetInstance()->IsEnabled("gui_event", CLog::kNotice))
            CLog::LogParts("gui_event", CLog::kNotice,
                           "Slider::MouseDrag mGuiOldValueNormalized=", mGuiOldValueNormalized,
                           " - mParamFloatValue=", GetDisplayedValue(), "\n[LOG] ## sensitivity = ", s,
                           "\n[LOG] ## mouseDiff = ", f, "\n[LOG] ## offset = ", offset);
    });
}

void Slider::mouseUp(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    RunGuarded("Slider mouse up", [this, &event] {
        const bool moved = mHasDragged;
        EndGesture();
        if (mDragSteps == 2 && !moved && !IsLearnHeld())
            SetGuiValue(GetDisplayedValue() > 0.0f ? 0.0f : 1.0f);
        if (mUnboundedActive)
        {
            mUnboundedActive = false;
            juce::MouseInputSource source = event.source;
            source.enableUnboundedMouseMovement(false, true);
            if (moved)
            {
                const float b = GetDisplayedValue();
                const int w = getWidth();
                const int h = getHeight();
                juce::Point<int> point(w / 2, h / 2);
                const bool hasCursorImage = mImageNb == 0 && GetImages().HasImage("image");
                if (mStyle == kVerticalFader || mStyle == kVerticalFaderAndBar || mStyle == kVerticalBar ||
                    mStyle == kDraggableIcon)
                {
                    const bool withCursor = mStyle == kVerticalFader || mStyle == kVerticalFaderAndBar;
                    if (withCursor && hasCursorImage)
                        point = GetFaderCursorBounds(GetImages().GetKeyImage("image"), b).getCentre();
                    else
                    {
                        const int m =
                            withCursor ? std::max(static_cast<int>(h * 0.05), static_cast<int>(mFaderCursorSize * 0.5))
                                       : static_cast<int>(h * 0.05);
                        point = {w / 2, h - m - static_cast<int>(b * static_cast<float>(h - 2 * m))};
                    }
                }
                else if (IsHorizontal())
                {
                    const bool withCursor = mStyle != kHorizontalBar;
                    if (withCursor && hasCursorImage)
                        point = GetFaderCursorBounds(GetImages().GetKeyImage("image"), b).getCentre();
                    else
                    {
                        const int m =
                            withCursor ? std::max(static_cast<int>(w * 0.05), static_cast<int>(mFaderCursorSize * 0.5))
                                       : static_cast<int>(w * 0.05);
                        point = {m + static_cast<int>(b * static_cast<float>(w - 2 * m)), h / 2};
                    }
                }
                source.setScreenPosition(localPointToGlobal(point).toFloat());
            }
        }
        mHasDragged = false;
        mTimerReset.stopTimer();
        mTimerReset.mRemainingSteps = static_cast<int>(std::ceil(mTimerReset.mDurationMs * 0.1));
        mTimerReset.mStartValue = GetDisplayedValue();
        if (mTimerReset.mDurationMs >= 1)
            mTimerReset.startTimer(std::min(mTimerReset.mDurationMs, 10));
    });
    SmartComponent::mouseUp(event);
}

void Slider::mouseDoubleClick(const juce::MouseEvent& event)
{
    RunGuarded("Slider double-click", [this, &event] {
        IParameterController* controller = ActiveController();
        if (controller == nullptr || IsLearnHeld())
            return;
        const bool editor =
            mStyle == kDraggableText && mTextEditor != nullptr && (mTypeValue || !controller->IsResetAllowed());
        if (!editor)
        {
            if (!controller->IsResetAllowed())
                return;
            if (event.mods.isCtrlDown())
            {
                mFineActive = false;
                mFineResidual = 0.0f;
                SetGuiValue(GetDisplayedValue());
            }
            else
                SetGuiValue(GetDisplayedDefault());
            return;
        }
        if (!PassesDisabledGate())
            return;
        if (mFocusColoursSet)
            mTextEditor->setColour(juce::TextEditor::backgroundColourId, mFocusedBgColour);
        mTextEditor->setText(GetValueText(-1), true);
        mTextEditor->setVisible(true);
        mTextEditor->addListener(this);
        if (!isCurrentlyModal())
            enterModalState(false);
        mTextEditor->grabKeyboardFocus();
        mTextEditor->setCaretVisible(true);
    });
}

void Slider::OnEditorReturn()
{
    RunGuarded("Slider value entry", [this] {
        if (mTextEditor == nullptr)
            return;
        const std::string text = mTextEditor->getText().toStdString();
        try
        {
            float value = 0.0f;
            if (mNbSteps >= 1)
            {
                const int index = std::max(std::stoi(text) - mDiscreteValueOffset, 0);
                value =
                    mNbSteps == 1 ? 0.0f : std::min(static_cast<float>(index) / static_cast<float>(mNbSteps - 1), 1.0f);
            }
            else
                value = std::clamp(mMapping.GetPosition(Quilvane::StringToFloat(text)), 0.0f, 1.0f);
            // The typed value is rounded to the coarse precision only: the
            // fine digits a drag kept do not add to it.
            mFineActive = false;
            mFineResidual = 0.0f;
            SetGuiValue(mReverse ? 1.0f - value : value);
        }
        catch (const std::invalid_argument&)
        {
            CLog::LogParts("gui", CLog::kWarning, "Slider ", GetName(), ": \"", text, "\" is not a number");
        }
        catch (const std::out_of_range&)
        {
            CLog::LogParts("gui", CLog::kWarning, "Slider ", GetName(), ": \"", text, "\" is out of range");
        }
    });
    CloseEditor();
}

void Slider::CloseEditor()
{
    RunGuarded("Slider editor", [this] {
        if (mTextEditor == nullptr)
            return;
        if (mFocusColoursSet)
            mTextEditor->setColour(juce::TextEditor::backgroundColourId, BackgroundColour());
        if (isCurrentlyModal())
            exitModalState(0);
        mTextEditor->removeListener(this);
        mTextEditor->setVisible(false);
        mTextEditor->setCaretVisible(false);
    });
}

void Slider::inputAttemptWhenModal()
{
    if (mTextEditor != nullptr && mTextEditor->isVisible())
        CloseEditor();
}
} // namespace Quilvane::JuceQuilvaneLib
