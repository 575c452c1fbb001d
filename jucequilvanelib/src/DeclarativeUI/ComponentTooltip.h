#pragma once
// A widget's tooltip: its text, where and when its panel shows, and whether
// its description lines show the parameter titles only.

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <climits>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
class SmartComponent;

class ComponentTooltip
{
public:
    /** Where and when the tooltip panel shows ("tooltip-delay-ms",
        "tooltip-offset-x", "tooltip-offset-x-left", "tooltip-offset-y",
        "tooltip-on-left", "tooltip-container"). */
    struct Settings
    {
        int mDelayMs = 350;
        int mOffsetX = 1;
        int mOffsetXLeft = 1;
        int mOffsetY = 1;
        bool mOnLeft = false;
        /** The component shown instead of the drawn bubble; null for none. */
        SmartComponent* mContainer = nullptr;
    };

    /** Reads "tooltip", the settings and "popup-position" (style fallback);
        a container not found or a malformed position throws CException
        naming `componentName`. */
    void LoadAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style, SShared& shared,
                        const std::string& componentName);

    const std::string& GetText() const { return mText; }
    void SetText(std::string text) { mText = std::move(text); }
    const Settings& GetSettings() const { return mSettings; }
    Settings& GetSettings() { return mSettings; }
    /** The point (the component's own coordinates) where the tooltip is
        anchored; (INT_MAX, INT_MAX) for none, until "popup-position" sets it. */
    juce::Point<int> GetPopupPosition() const { return mPopupPosition; }
    void SetPopupPosition(juce::Point<int> position) { mPopupPosition = position; }
    /** Tooltip description lines show the parameter titles only (slot
        "TooltipDisplayOnlyParamName"). */
    bool GetDisplayOnlyParamName() const { return mDisplayOnlyParamName; }
    void SetDisplayOnlyParamName(bool on) { mDisplayOnlyParamName = on; }

private:
    std::string mText;
    Settings mSettings;
    juce::Point<int> mPopupPosition{INT_MAX, INT_MAX};
    bool mDisplayOnlyParamName = false;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
