#pragma once
// Plain container widgets of the GUI XML: a component whose children share
// one hover state, a component that paints itself over its children, and a
// hover group that drop targets inside it mark while a drag is over them.

#include "DeclarativeUI/MouseEnterGroup.h"
#include "DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
/** A SmartComponent that is also a hover group over itself and its children
    (tag "smartcomponentmousegroup"). */
class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup
{
public:
    explicit SmartComponentMouseGroup(const std::string& name);
    static std::unique_ptr<SmartComponent> Create(const std::string& name);
};

/** A SmartComponent that paints its own look over its children instead of
    under them (tag "smartcomponentover"). */
class SmartComponentOver : public SmartComponent
{
public:
    explicit SmartComponentOver(const std::string& name) : SmartComponent(name) {}
    static std::unique_ptr<SmartComponent> Create(const std::string& name);

    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
};

/** A hover group that drop targets inside it mark as entered while an
    accepted drag is over them (tag "dropcomponentmousegroup"). Signals:
    "DragEnter" (), "DragExit" () and "DragIsOver" (int: 1 on enter, 0 on exit). */
class DropComponentMouseGroup : public SmartComponentMouseGroup
{
public:
    explicit DropComponentMouseGroup(const std::string& name);
    static std::unique_ptr<SmartComponent> Create(const std::string& name);

    bool IsDragEntered() const { return mDragEntered; }
    /** Marks the group entered or left; a change emits "DragEnter" or
        "DragExit" and then "DragIsOver" with 1 or 0. */
    void SetDragEntered(bool entered);

private:
    bool mDragEntered = false;
    SignalOf<void()> mDragEnter;
    SignalOf<void()> mDragExit;
    SignalOf<void(int)> mDragIsOver;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
