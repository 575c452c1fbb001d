#include "widgets/sliders/IUncontrolledSlider.h"

#include "DeclarativeUI/GuardedCall.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
int ScreenY(const juce::Component& component, const juce::MouseEvent& event)
{
    return component
        .localPointToGlobal(event.getEventRelativeTo(const_cast<juce::Component*>(&component)).getPosition())
        .y;
}
} // namespace

void IUncontrolledSlider::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Uncontrolled slider mouse down", [this, &event] {
        mDragging = true;
        mDragValue = GetValue();
        mLastScreenY = ScreenY(*this, event);
    });
}

void IUncontrolledSlider::mouseDrag(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Uncontrolled slider mouse drag", [this, &event] {
        if (!mDragging)
            return;
        const int y = ScreenY(*this, event);
        const int dy = y - mLastScreenY;
        mLastScreenY = y;
        const float v = std::clamp(mDragValue - 0.01f * static_cast<float>(dy), mBipolar ? -1.0f : 0.0f, 1.0f);
        SetValue(v);
        mDragValue = v;
        repaint();
    });
}

void IUncontrolledSlider::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Uncontrolled slider mouse up", [this] {
        mDragging = false;
        mDragValue = GetValue();
    });
    SmartComponent::mouseUp(event);
}

void IUncontrolledSlider::resized()
{
    SmartComponent::resized();
    ADrawable::SetArea(getLocalBounds().toFloat());
}

void IUncontrolledSlider::paint(juce::Graphics& g)
{
    DeclarativeUI::RunGuarded("Uncontrolled slider paint", [this, &g] { PaintBackground(g); });
}

void IUncontrolledSlider::PaintBackground(juce::Graphics& g)
{
    // The component's look and background image under the bar, the face over it.
    SmartComponent::PaintBackground(g);
    const float value = GetValue();
    const float a = std::fabs(value);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    juce::Rectangle<float> bar;
    if (mVertical && mBipolar)
        bar = {0.0f, h / 2.0f - (value > 0.0f ? h / 2.0f * a : 0.0f), w, h / 2.0f * a};
    else if (mVertical)
        bar = {0.0f, h - a * h, w, a * h};
    else if (mBipolar)
        bar = {w / 2.0f - (value <= 0.0f ? w / 2.0f * a : 0.0f), 0.0f, w / 2.0f * a, h};
    else
        bar = {0.0f, 0.0f, w * a, h};
    g.setColour(mColour);
    g.fillRect(bar);
    ADrawable::Paint(g);
}
} // namespace Quilvane::JuceQuilvaneLib
