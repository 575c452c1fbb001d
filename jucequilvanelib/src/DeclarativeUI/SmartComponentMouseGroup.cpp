#include "DeclarativeUI/SmartComponentMouseGroup.h"

#include "DeclarativeUI/CompiledSignals.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name), MouseEnterGroup(static_cast<juce::Component&>(*this))
{
}

std::unique_ptr<SmartComponent> SmartComponentMouseGroup::Create(const std::string& name)
{
    return std::make_unique<SmartComponentMouseGroup>(name);
}

std::unique_ptr<SmartComponent> SmartComponentOver::Create(const std::string& name)
{
    return std::make_unique<SmartComponentOver>(name);
}

void SmartComponentOver::paint(juce::Graphics& /*g*/)
{
}

void SmartComponentOver::paintOverChildren(juce::Graphics& g)
{
    SmartComponent::paint(g);
    SmartComponent::paintOverChildren(g);
}

DropComponentMouseGroup::DropComponentMouseGroup(const std::string& name) : SmartComponentMouseGroup(name)
{
    RegisterSignal("DragEnter", e_void_void, &mDragEnter);
    RegisterSignal("DragExit", e_void_void, &mDragExit);
    RegisterSignal("DragIsOver", e_void_int, &mDragIsOver);
}

std::unique_ptr<SmartComponent> DropComponentMouseGroup::Create(const std::string& name)
{
    return std::make_unique<DropComponentMouseGroup>(name);
}

void DropComponentMouseGroup::SetDragEntered(bool entered)
{
    if (entered == mDragEntered)
        return;
    mDragEntered = entered;
    if (entered)
        mDragEnter();
    else
        mDragExit();
    mDragIsOver(entered ? 1 : 0);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
