// The slider's pointer input: press, drag steps with their sensitivities,
// release, double-click reset, wheel, hover fade and the reset glide.

#include "widgets/sliders/common/ISlider.h"
#include "widgets/common/PressHook.h"

#include "DeclarativeUI/GuardedCall.h"

#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::IParameterController;
using DeclarativeUI::RunGuarded;

namespace
{
bool HasFineModifier(const juce::ModifierKeys& mods)
{
    return mods.isCtrlDown() || mods.isRightButtonDown();
}

bool FromMouse(const juce::MouseEvent& event)
{
    return event.source.isMouse();
}
} // namespace

float ISlider::ComputeDragSensitivity(const juce::MouseEvent& event, int paramId)
{
    const float hook = GetDragSensitivity(event, paramId);
    if (std::fabs(hook) != 1000.0f)
        return hook;
    float s = 0.0f;
    const int count = Controller(paramId).GetNbDiscreteValues();
    if (mFollowMouse)
    {
        const int size = IsHorizontal() ? getWidth() : getHeight();
        s = size > 0 ? 1.0f / static_cast<float>(size) : 0.0f;
    }
    else if (HasFineModifier(event.mods) && mFineTune)
    {
        s = mFineSensitivity;
        if (count >= 2 && mDiscreteAutoSensitivity)
        {
            const float g = 0.005f / static_cast<float>(count - 1);
            if (s <= g)
                s = g;
        }
    }
    else
    {
        s = mSensitivity;
        if (count > 1 && mDiscreteAutoSensitivity)
            s = count > 26 ? (1.0f / 15.0f) / static_cast<float>(count - 1)
                           : std::max(s, 0.02f / static_cast<float>(count - 1));
    }
    return hook < 0.0f ? -s : s;
}

void ISlider::StartDrag(const juce::MouseEvent& event, int paramId, float position)
{
    IParameterController& controller = Controller(paramId);
    const MappingTools::PotardMapping mapping = GetEffectiveMapping(paramId);
    EndGesture();
    controller.BeginEdit();
    mGestureParamId = static_cast<int>(controller.GetParamId());
    const float mapped = MapPosition(mapping, position);
    const int precision = mapping.GetFirstUserValue();
    const int fine = mapping.GetSecondUserValue();
    mFineRemainder = 0.0f;
    if (precision >= 0 && fine >= 0)
        mFineRemainder = ValueAsShown(mapped, fine) - ValueAsShown(mapped, precision);
    if (IsLearnActive(paramId))
    {
        // The press selects the parameter for assignment (or, as a popup-menu
        // click, removes its assignment): the controller decides.
        OfferPress(&controller, event);
        return;
    }
    mGuiOldValueNormalized = position;
    mDragParamId = static_cast<int>(controller.GetParamId());
    mDragSensitivity = ComputeDragSensitivity(event, paramId);
    const juce::MouseEvent local = event.getEventRelativeTo(this);
    const juce::Point<float> screen = localPointToGlobal(local.position);
    mDragScreenRef = IsHorizontal() ? screen.x : screen.y;
    mDragLocalRef = IsHorizontal() ? event.position.x : event.position.y;
    mDragIncremental = false;
}

float ISlider::GetMouseOffset(const juce::MouseEvent& event) const
{
    if (mDragIncremental)
    {
        const juce::Point<float> screen =
            localPointToGlobal(event.getEventRelativeTo(const_cast<ISlider*>(this)).position);
        return IsHorizontal() ? screen.x - mDragScreenRef : mDragScreenRef - screen.y;
    }
    return IsHorizontal() ? event.position.x - mDragLocalRef : mDragLocalRef - event.position.y;
}

float ISlider::MouseDrag(const juce::MouseEvent& event, int paramId, bool apply, bool restart, float current,
                         float sensitivity)
{
    const juce::Point<float> screen = localPointToGlobal(event.getEventRelativeTo(this).position);
    const float screenCoordinate = IsHorizontal() ? screen.x : screen.y;
    const float localCoordinate = IsHorizontal() ? event.position.x : event.position.y;
    const int id = static_cast<int>(Controller(paramId).GetParamId());
    if (id != mDragParamId || restart)
    {
        mDragParamId = id;
        mGuiOldValueNormalized = current;
        mDragScreenRef = screenCoordinate;
        mDragLocalRef = localCoordinate;
        mDragSensitivity = sensitivity;
    }
    else if (sensitivity != mDragSensitivity)
    {
        mDragIncremental = true;
    }
    const float offset = GetMouseOffset(event);
    const float base = mDragIncremental ? current : mGuiOldValueNormalized;
    auto [v, rebase] = ComputeDraggedValue(paramId, base, offset * sensitivity);
    if (mValueWrap && id == GetEntryParamId(mParamIdxToPaint))
        v = v - std::floor(v);
    mDragOutOfRange = v < 0.0f || v > 1.0f;
    v = std::clamp(v, 0.0f, 1.0f);
    if (mUnboundedDrag && ((offset < 0.0f && v == 0.0f) || (offset > 0.0f && v == 1.0f)))
        rebase = true;
    float applied = v;
    if (apply && v != current)
        applied = SetParamValue(paramId, GetEffectiveMapping(paramId), mFineSensitivity <= sensitivity, v);
    if (rebase && (applied != base || v == base))
    {
        mGuiOldValueNormalized = applied;
        mDragLocalRef = localCoordinate;
    }
    CLog::LogParts("gui_event", CLog::kNotice, "ISlider::MouseDrag mGuiOldValueNormalized=", mGuiOldValueNormalized,
                   " - mParamFloatValue=", applied, "\n[LOG] ## inSensitivity = ", sensitivity,
                   "\n[LOG] ## mouseDiff = ", offset * sensitivity, "\n[LOG] ## offset = ", offset);
    if (!(!rebase && applied == base))
        mDragScreenRef = screenCoordinate;
    return applied;
}

void ISlider::mouseDown(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    RunGuarded("Slider mouse down", [this, &event] {
        if (mUnboundedDrag && FromMouse(event))
        {
            juce::MouseInputSource source = event.source;
            source.enableUnboundedMouseMovement(true, false);
        }
        int id = GetCurrentParamId();
        if (!HandleMouseEvent(kMouseDown, event, id))
        {
            mMouseParamId = id;
            StartDrag(event, id, GetPosition(id));
        }
    });
}

void ISlider::mouseDrag(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate() || mIgnoreOwnDrags)
        return;
    mHasDragged = true;
    RunGuarded("Slider mouse drag", [this, &event] {
        if (IsLearnActive(-1))
            return;
        int id = GetCurrentParamId();
        if (HandleMouseEvent(mDragEventKind, event, id))
            return;
        mMouseParamId = id;
        const float sensitivity = ComputeDragSensitivity(event, id);
        MouseDrag(event, id, true, false, GetPosition(id), sensitivity);
    });
}

void ISlider::mouseUp(const juce::MouseEvent& event)
{
    RunGuarded("Slider mouse up", [this, &event] {
        if (mUnboundedDrag && FromMouse(event) && event.source.isUnboundedMouseMovementEnabled())
        {
            std::optional<juce::Point<float>> point;
            if (PassesDisabledGate() && mHasDragged)
            {
                switch (mDragReleasePos)
                {
                case DragReleasePos::Click:
                    point = localPointToGlobal(event.getEventRelativeTo(this).mouseDownPosition);
                    break;
                case DragReleasePos::Middle:
                    point = localPointToGlobal(juce::Point<int>(getWidth() / 2, getHeight() / 2)).toFloat();
                    break;
                case DragReleasePos::Value:
                {
                    const float initial = mInitialHeight > 0 ? static_cast<float>(mInitialHeight) : 1.0f;
                    const juce::Rectangle<float> handle = GetPositionForValue(
                        mLastPaintedValue, static_cast<float>(getHeight()) * 8.0f / initial, initial);
                    const juce::MouseEvent local = event.getEventRelativeTo(this);
                    if (juce::roundToInt(local.position.getDistanceFrom(local.mouseDownPosition)) < mReleaseThresholdPx)
                        point = localPointToGlobal(local.mouseDownPosition);
                    else
                        point = localPointToGlobal(handle.getCentre().toInt()).toFloat();
                    break;
                }
                case DragReleasePos::ClipToBounds:
                    break;
                }
            }
            juce::MouseInputSource source = event.source;
            source.enableUnboundedMouseMovement(false, true);
            if (point)
                source.setScreenPosition(*point);
        }
        if (mHoverAnimation && !isMouseOver(false) && mHasDragged)
        {
            mHoverTimer.mFadeIn = false;
            mHoverTimer.startTimer(20);
        }
        mHasDragged = false;
        if (!PassesDisabledGate())
            return;
        int id = GetCurrentParamId();
        if (!HandleMouseEvent(kMouseUp, event, id))
        {
            EndGesture();
            mResetTimer.stopTimer();
            mResetTimer.mSteps = static_cast<int>(std::ceil(static_cast<float>(mAutomaticResetMs) * 0.1f));
            mResetTimer.mTarget = GetPosition(-1);
            if (mAutomaticResetMs > 0)
                mResetTimer.startTimer(std::min(mAutomaticResetMs, 10));
        }
        mWheelOffset = 0.0f;
        if (mUseWheel)
            mDragParamId = -1;
    });
    SmartComponent::mouseUp(event);
}

void ISliderTimerReset::timerCallback()
{
    stopTimer();
    RunGuarded("Slider reset glide", [this] {
        ISlider& slider = mOwner;
        const int n = static_cast<int>(std::ceil(static_cast<float>(mAutomaticResetMs) * 0.1f));
        if (n <= 0)
            return;
        const int k = mSteps;
        const float defaultValue = slider.Controller(-1).GetDefaultNormalizedValue();
        const float d = slider.mReverse ? 1.0f - defaultValue : defaultValue;
        slider.SetParamValue(-1, slider.GetEffectiveMapping(-1), false,
                             d + static_cast<float>(k - 1) * (mTarget - d) / static_cast<float>(n));
        if (k >= 2)
        {
            mSteps = k - 1;
            startTimer(std::max(1, std::min(mAutomaticResetMs - 10 * k, 10)));
        }
    });
}

void ISlider::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    RunGuarded("Slider double-click", [this, &event] {
        if (IsLearnActive(-1))
            return;
        int id = GetCurrentParamId();
        if (HandleMouseEvent(kMouseDoubleClick, event, id))
            return;
        IParameterController& controller = Controller(id);
        if (!controller.IsResetAllowed())
            return;
        mFineRemainder = 0.0f;
        float r = 0.0f;
        if (event.mods.isCtrlDown())
            r = GetPosition(-1);
        else if (mHasCustomResetValue)
            r = mCustomResetValue;
        else
            r = mReverse ? 1.0f - controller.GetDefaultNormalizedValue() : controller.GetDefaultNormalizedValue();
        mGuiOldValueNormalized = SetParamValue(id, GetEffectiveMapping(id), false, r);
    });
}

void ISlider::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!PassesDisabledGate() || wheel.isInertial)
        return;
    if (event.eventTime.toMilliseconds() == mLastWheelTime)
        return;
    mLastWheelTime = event.eventTime.toMilliseconds();
    if (!mUseWheel)
    {
        juce::Component::mouseWheelMove(event, wheel);
        return;
    }
    float delta = wheel.deltaY;
    if (event.mods.getRawFlags() == juce::ModifierKeys::shiftModifier)
    {
        if (!IsHorizontal())
        {
            juce::Component::mouseWheelMove(event, wheel);
            return;
        }
        delta = wheel.deltaX;
    }
    if (wheel.isReversed)
        delta = -delta;
    RunGuarded("Slider wheel", [this, &event, &wheel, delta] {
        mMouseWheelMove(delta > 0.0f ? 1 : 0);
        if (mDiscreteWheel && wheel.isSmooth)
        {
            mWheelAccumulator += delta;
            if (std::fabs(mWheelAccumulator) < 0.1f)
                return;
            mWheelAccumulator = 0.0f;
        }
        int id = GetCurrentParamId();
        if (HandleMouseWheel(event, wheel, id))
            return;
        if (mDiscreteWheel)
        {
            IParameterController& controller = Controller(-1);
            const float sign = delta > 0.0f ? 1.0f : -1.0f;
            const int count = controller.GetNbDiscreteValues();
            float position = GetPosition(-1);
            if (count > 1)
            {
                position += sign * static_cast<float>(mWheelNbItemsOffset) / static_cast<float>(count - 1);
            }
            else
            {
                const MappingTools::PotardMapping mapping = controller.GetMapping();
                position = mapping.GetPosition(MapPosition(mapping, position) + sign * mDiscreteWheelStepMapped);
            }
            SetValueFromPosition(std::clamp(position, 0.0f, 1.0f));
            return;
        }
        mDragIncremental = true;
        const float o = mWheelOffset - 20.0f * delta;
        const juce::Point<float> at = IsHorizontal() ? juce::Point<float>(-o, 0.0f) : juce::Point<float>(0.0f, o);
        const juce::MouseEvent drag(event.source, at, event.mods, event.pressure, event.orientation, event.rotation,
                                    event.tiltX, event.tiltY, this, this, event.eventTime, {}, event.eventTime, 1,
                                    false);
        mDragLocalRef = 0.0f;
        mDragEventKind = kMouseWheelDrag;
        mouseDrag(drag);
        mDragEventKind = kMouseDrag;
        if (!mDragOutOfRange)
            mWheelOffset = o;
    });
}

void ISlider::mouseEnter(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    mWheelOffset = 0.0f;
    mWheelAccumulator = 0.0f;
    if (mUseWheel)
        mDragParamId = -1;
    if (mHoverAnimation)
    {
        mHoverTimer.mFadeIn = true;
        mHoverTimer.startTimer(20);
    }
    SmartComponent::mouseEnter(event);
    RunGuarded("Slider mouse enter", [this, &event] { HandleMouseEvent(kMouseEnterExit, event, mMouseParamId); });
}

void ISlider::mouseExit(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    if (mHoverAnimation && !mHasDragged)
    {
        mHoverTimer.mFadeIn = false;
        mHoverTimer.startTimer(20);
    }
    mHasDragged = false;
    SmartComponent::mouseExit(event);
    RunGuarded("Slider mouse exit", [this, &event] { HandleMouseEvent(kMouseEnterExit, event, mMouseParamId); });
}

void ISlider::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    RunGuarded("Slider mouse move", [this, &event] {
        HandleMouseEvent(kMouseMove, event, mMouseParamId);
        if (mMouseParamId == -1)
            mMouseParamId = GetEntryParamId(0);
    });
}

void ISliderTimerHover::timerCallback()
{
    const float a = mOwner.mHoverAmount + (mFadeIn ? 0.16f : -0.16f);
    if (a < 0.0f || a > 1.0f)
        stopTimer();
    mOwner.mHoverAmount = std::clamp(a, 0.0f, 1.0f);
    mOwner.repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
