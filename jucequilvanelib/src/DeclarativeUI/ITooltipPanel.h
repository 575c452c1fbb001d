#pragma once
// The face of the tooltip panel that the message manager drives: the widget
// layer provides the panel (a bubble drawn through OpenGL) and registers the
// function that makes one.

#include "DeclarativeUI/TooltipEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;

class ITooltipPanel
{
public:
    virtual ~ITooltipPanel() = default;

    /** The panel as a component of the tree. */
    virtual SmartComponent& GetComponent() = 0;
    /** Shows that component as the panel's body (null: the drawn bubble). */
    virtual void SetContainer(SmartComponent* container) = 0;
    /** Fills the panel from the preferred line (else the first) and places it. */
    virtual void SetEntries(const std::vector<TooltipEntry>& entries) = 0;
    /** Aims the panel at a control: its anchor (INT_MAX, INT_MAX: none), its
        three offsets (already scaled) and its "tooltip-on-left". */
    virtual void Prepare(SmartComponent* target, juce::Point<int> anchor, float leftOffset, float rightOffset,
                         float verticalOffset, bool onLeft) = 0;
    /** The one-shot delay before the first showing after a mouse enter. */
    virtual void StartDelay(int delayMs) = 0;
    virtual void StopDelay() = 0;
    virtual bool IsDelayRunning() = 0;
    virtual void SetTextColour(juce::Colour colour) = 0;
    virtual void SetBackgroundColour(juce::Colour colour) = 0;
    virtual void SetFont(const juce::Font& font) = 0;
    virtual const juce::Font& GetFont() const = 0;
    virtual void SetJustification(juce::Justification justification) = 0;

    using Factory = std::function<std::unique_ptr<ITooltipPanel>(const std::string& name)>;
    /** The widget layer's maker of panels (set when the widgets register). */
    static Factory& GetFactory()
    {
        static Factory factory;
        return factory;
    }
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
