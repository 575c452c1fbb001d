#pragma once
// "highlight_overlay": laid over the editor, it covers everything with its
// fill colour except the highlight containers that carry a tip and the LED
// components it names.

#include "widgets/painting/OpenGLRenderedSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class HighlightContainer;
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class HighlightOverlay : public OpenGLRenderedSmartComponent
{
public:
    static constexpr const char* kName = "Highlight Overlay";

    HighlightOverlay(const std::string& name, std::vector<std::string> ledNames);

    /** Throws CException unless the component is named "Highlight Overlay". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void AddContainer(HighlightContainer* container);
    void RemoveContainer(HighlightContainer* container);
    /** Takes out of the list the areas of the containers that carry a tip
        and of the LEDs, where they show. */
    void SubtractHighlightedAreas(juce::RectangleList<int>& areas) const;

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void paint(juce::Graphics& g) override;
    void Show();
    void Hide();

    void SetFillColour(juce::Colour colour) { mFillColour = colour; }
    juce::Colour GetFillColour() const { return mFillColour; }

protected:
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;

private:
    void Subtract(juce::RectangleList<int>& areas, const juce::Component& component) const;

    std::vector<HighlightContainer*> mContainers;
    std::vector<juce::Component*> mLeds;
    std::vector<std::string> mLedNames;
    juce::Colour mFillColour{0x00000000u};
};

void RegisterHighlightOverlay(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
