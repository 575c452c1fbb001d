#pragma once
// "mouseboundsscroll": keeps a dragged handle of an envelope editor in view.
// While the user drags one of the editor's handles past the visible span of
// a time ruler, a 33 ms timer scrolls the ruler towards the handle (by how
// far it stands outside the span, less half its diameter) and feeds the
// stored drag to the handle again, its press centre moved by the scrolled
// distance, so that the handle follows the pointer into the newly shown time.

#include "DeclarativeUI/ISmartComponentListener.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
class SmartComponent;
} // namespace DeclarativeUI
class IMouseBoundsScrollComp;
class TimeRuler;

class MouseBoundsScroll : public DeclarativeUI::ISmartComponentListener, private juce::Timer
{
public:
    static constexpr int kPeriodMs = 33;

    /** The editor must be an IMouseBoundsScrollComp (CException otherwise). */
    MouseBoundsScroll(const std::string& name, DeclarativeUI::SmartComponent* editor, TimeRuler* ruler);
    ~MouseBoundsScroll() override;

    /** Creation function of "mouseboundsscroll": "dragged_comp" names the
        editor, "ruler" the time ruler; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    /** One scroll step (the timer calls it while a button is down); the
        distance the ruler moved. */
    int Tick();
    bool IsRunning() const { return isTimerRunning(); }
    int GetMargin() const { return mMargin; }

private:
    void timerCallback() override;

    DeclarativeUI::SmartComponent* mEditorComponent;
    IMouseBoundsScrollComp* mEditor;
    TimeRuler* mRuler;
    int mHandleIndex = -1;
    int mHandleX = 0;
    int mMargin = 0;
};

/** Registers "mouseboundsscroll". */
void RegisterMouseBoundsScrollActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
