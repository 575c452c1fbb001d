#include "chromaly_shared/gui/ValueDrag.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
ValueDrag::~ValueDrag()
{
    End();
}

void ValueDrag::Down(const juce::MouseEvent& event)
{
    End();
    mLast = event.getPosition();
    event.source.enableUnboundedMouseMovement(true, false);
}

juce::Point<int> ValueDrag::TakeMovement(const juce::MouseEvent& event)
{
    const juce::Point<int> now = event.getPosition();
    const juce::Point<int> movement = now - mLast;
    mLast = now;
    return movement;
}

void ValueDrag::MoveBy(DeclarativeUI::IViewControlled& view, std::size_t index, float delta)
{
    const DeclarativeUI::IParameterController* controller = view.GetParamController(index);
    if (controller != nullptr && delta != 0.0f)
        SetTo(view, index, controller->GetNormalizedValue() + delta);
}

void ValueDrag::SetTo(DeclarativeUI::IViewControlled& view, std::size_t index, float value)
{
    DeclarativeUI::IParameterController* controller = view.GetParamController(index);
    if (controller == nullptr)
        return;
    if (mEditing != controller)
    {
        End();
        mEditing = controller;
        controller->BeginEdit();
    }
    controller->PerformEdit(std::clamp(value, 0.0f, 1.0f));
}

void ValueDrag::DragVertically(const juce::MouseEvent& event, DeclarativeUI::IViewControlled& view, std::size_t index)
{
    MoveBy(view, index, float(-TakeMovement(event).y) / 600.0f);
}

void ValueDrag::Up(const juce::MouseEvent& event)
{
    End();
    event.source.enableUnboundedMouseMovement(false, false);
}

void ValueDrag::End()
{
    if (mEditing == nullptr)
        return;
    DeclarativeUI::IParameterController* controller = mEditing;
    mEditing = nullptr;
    controller->EndEdit();
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
