#pragma once
// The mouse dispatcher: the presses, drags and releases that reach one
// component (the mask, typically a transparent layer over other widgets) are
// passed on to target components, right-button (or Ctrl) events to the
// targets declared for "right_click", left-button events to the others. The
// mask stays on top; the targets behave as if they had been clicked.

#include "DeclarativeUI/ISmartComponentListener.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

class MouseDispatcher : public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;
    enum Kind
    {
        kRightClick = 0,
        kLeftClick = 1
    };
    struct Target
    {
        juce::Component* mComponent = nullptr;
        int mKind = kLeftClick;
    };

    MouseDispatcher(const std::string& name, DeclarativeUI::SmartComponent* mask);
    ~MouseDispatcher() override;

    /** Creation function of "mouse_dispatcher"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    void GetDispatcherTargets(const Node* element, DeclarativeUI::SShared& shared);

    void OnMouseDown(const juce::MouseEvent& event);
    void OnMouseDrag(const juce::MouseEvent& event);
    void OnMouseUp(const juce::MouseEvent& event);
    // The listener's own notifications of the same names stay in view.
    using DeclarativeUI::ISmartComponentListener::OnMouseDown;
    using DeclarativeUI::ISmartComponentListener::OnMouseDrag;
    using DeclarativeUI::ISmartComponentListener::OnMouseUp;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    const std::vector<Target>& GetTargets() const { return mTargets; }

private:
    class MaskListener;
    template <class Action>
    void Dispatch(const juce::MouseEvent& event, Action action);

    DeclarativeUI::SmartComponent* mMask;
    std::vector<Target> mTargets;
    std::unique_ptr<MaskListener> mMaskListener;
};

/** Registers "mouse_dispatcher" and "multicomponentlistener". */
void RegisterMouseDispatcherActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
