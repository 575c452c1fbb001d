#pragma once
// The listener base of UI actions and of the helpers that watch components
// (tooltip managers, debug listeners): a name and the components it watches.

#include <set>
#include <string>

namespace juce
{
class MouseEvent;
}

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;

class ISmartComponentListener
{
public:
    explicit ISmartComponentListener(std::string name) : mName(std::move(name)) {}
    ISmartComponentListener(const ISmartComponentListener&) = delete;
    ISmartComponentListener& operator=(const ISmartComponentListener&) = delete;
    /** Leaves every component it still watches. */
    virtual ~ISmartComponentListener();

    const std::string& GetName() const { return mName; }
    /** A disabled listener keeps its components but acts on nothing it is told. */
    bool IsEnabled() const { return mEnabled; }
    void SetEnabled(bool enabled) { mEnabled = enabled; }

    /** A watched component was clicked. */
    virtual void OnClick(SmartComponent* /*component*/) {}
    /** A watched component took the Return key (a text box after it
        committed its text). */
    virtual void OnReturnKeyPressed(SmartComponent* /*component*/) {}
    /** A watched component took the Escape key; true when the listener
        handled it. */
    virtual bool OnEscapeKeyPressed(SmartComponent* /*component*/) { return false; }
    /** The whole GUI and its actions are built. */
    virtual void OnGUIBuilt() {}
    /** A watched component is being destroyed; it is no longer in the set. */
    virtual void OnComponentDeleted(SmartComponent* component) { mComponents.erase(component); }

    /** A watched button's toggle state changed. */
    virtual void OnToggleChanged(SmartComponent* /*component*/) {}
    /** A watched component was resized or moved. */
    virtual void OnResized(SmartComponent* /*component*/) {}
    virtual void OnMoved(SmartComponent* /*component*/) {}
    /** A watched component's visibility changed; whether it now shows. */
    virtual void OnStateChanged(SmartComponent* /*component*/, bool /*showing*/) {}
    /** A watched component was double-clicked. */
    virtual void OnDoubleClick(SmartComponent* /*component*/) {}
    /** A watched text box started editing (or took the keyboard focus). */
    virtual void OnFocusGained(SmartComponent* /*component*/) {}
    /** A watched text box stored a new text. */
    virtual void OnTextChanged(SmartComponent* /*component*/) {}
    /** A watched text box ended its editing; whether the edit was validated. */
    virtual void OnTextEditingEnded(SmartComponent* /*component*/, bool /*validated*/) {}

    /** The pointer entered, left, moved over or dragged on a watched
        component, or a button went down or up on it (up: after OnClick). */
    virtual void OnMouseEnter(SmartComponent* /*component*/, const juce::MouseEvent& /*event*/) {}
    virtual void OnMouseExit(SmartComponent* /*component*/, const juce::MouseEvent& /*event*/) {}
    virtual void OnMouseMove(SmartComponent* /*component*/, const juce::MouseEvent& /*event*/) {}
    virtual void OnMouseDown(SmartComponent* /*component*/, const juce::MouseEvent& /*event*/) {}
    virtual void OnMouseDrag(SmartComponent* /*component*/, const juce::MouseEvent& /*event*/) {}
    virtual void OnMouseUp(SmartComponent* /*component*/, const juce::MouseEvent& /*event*/) {}

    std::set<SmartComponent*>& GetComponents() { return mComponents; }

protected:
    std::string mName;
    bool mEnabled = true;
    std::set<SmartComponent*> mComponents;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
