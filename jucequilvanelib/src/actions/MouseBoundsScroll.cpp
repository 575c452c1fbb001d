#include "actions/MouseBoundsScroll.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/SmartComponent.h"
#include "actions/ActionSupport.h"
#include "widgets/pointers/DraggablePoint.h"
#include "widgets/pointers/IMouseBoundsScrollComp.h"
#include "widgets/rulers/TimeRuler.h"

#include "CException.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

MouseBoundsScroll::MouseBoundsScroll(const std::string& name, ui::SmartComponent* editor, TimeRuler* ruler)
    : ISmartComponentListener(name), mEditorComponent(editor), mEditor(dynamic_cast<IMouseBoundsScrollComp*>(editor)),
      mRuler(ruler)
{
    if (editor == nullptr || mEditor == nullptr)
        QUILVANE_THROW("mouseboundsscroll " + name + ": the Dragged Comp " +
                       (editor != nullptr ? editor->GetName() + " " : std::string()) +
                       "is not an IMouseBoundsScrollComp");
    if (ruler == nullptr)
        QUILVANE_THROW("mouseboundsscroll " + name + ": no TimeRuler");
    editor->AddListener(this);
    ruler->AddListener(this);
}

MouseBoundsScroll::~MouseBoundsScroll()
{
    stopTimer();
    if (mEditorComponent != nullptr)
        mEditorComponent->RemoveListener(this);
    if (mRuler != nullptr)
        mRuler->RemoveListener(this);
}

ui::ISmartComponentListener* MouseBoundsScroll::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                       ui::SShared& shared)
{
    ui::SmartComponent* editor = ActionSupport::OptionalComponent(element, "dragged_comp", name, shared);
    if (editor == nullptr)
        QUILVANE_THROW("mouseboundsscroll " + name + ": no Dragged Comp (attribute dragged_comp)");
    ui::SmartComponent* ruler = ActionSupport::OptionalComponent(element, "ruler", name, shared);
    auto* timeRuler = dynamic_cast<TimeRuler*>(ruler);
    if (timeRuler == nullptr)
        QUILVANE_THROW("mouseboundsscroll " + name + ": ruler " +
                       (ruler != nullptr ? ruler->GetName() + " is not a TimeRuler" : std::string("not set")));
    return new MouseBoundsScroll(name, editor, timeRuler);
}

void MouseBoundsScroll::OnMouseDrag(ui::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (component != mEditorComponent || mEditor == nullptr || !IsEnabled())
        return;
    mHandleIndex = mEditor->mDraggedHandleIndex;
    mHandleX = mEditor->mDraggedHandleX;
    const DraggablePoint* handle = mEditor->GetDraggedHandle(mHandleIndex);
    mMargin = handle != nullptr ? static_cast<int>(handle->mDiameter / 2.0f) : 0;
    if (!isTimerRunning())
        startTimer(kPeriodMs);
}

void MouseBoundsScroll::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mEditorComponent)
    {
        mEditorComponent = nullptr;
        mEditor = nullptr;
    }
    if (component == mRuler)
        mRuler = nullptr;
    if (mEditor == nullptr || mRuler == nullptr)
        stopTimer();
}

void MouseBoundsScroll::timerCallback()
{
    // The drag is over once its pointer holds no button any more.
    if (mEditor == nullptr || mEditor->mLastDragEvent == nullptr || !mEditor->mLastDragEvent->source.isDragging())
    {
        stopTimer();
        return;
    }
    Tick();
}

int MouseBoundsScroll::Tick()
{
    if (mEditor == nullptr || mRuler == nullptr)
        return 0;
    // The editor spans the ruler's content; its x maps to the ruler's by their widths.
    const int editorWidth = mEditorComponent->getWidth();
    const int rulerWidth = mRuler->getWidth();
    const double ratio = editorWidth > 0 && rulerWidth > 0 ? static_cast<double>(editorWidth) / rulerWidth : 1.0;
    const auto x = static_cast<int>(std::lround(mHandleX / ratio));
    const int start = mRuler->GetVisibleStart();
    const int end = start + mRuler->GetVisibleWidth();
    int dx = 0;
    if (x + mMargin > end)
        dx = end - (x + mMargin);
    else if (x - mMargin < start)
        dx = start - (x - mMargin);
    if (dx == 0)
        return 0;
    const int moved = mRuler->ScrollBy(dx);
    if (moved == 0 || mHandleIndex == -1 || mEditor->mLastDragEvent == nullptr)
        return moved;
    DraggablePoint* handle = mEditor->GetDraggedHandle(mHandleIndex);
    if (handle == nullptr)
        return moved;
    handle->mMouseDownCentre.x -= static_cast<int>(std::lround(moved * ratio));
    // The copy: the editor replaces its stored event while the handle runs.
    const juce::MouseEvent event = *mEditor->mLastDragEvent;
    handle->mouseDrag(event);
    return moved;
}

void RegisterMouseBoundsScrollActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("mouseboundsscroll", &MouseBoundsScroll::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
