#include "widgets/highlights/HighlightOverlay.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "widgets/highlights/HighlightContainer.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
HighlightOverlay::HighlightOverlay(const std::string& name, std::vector<std::string> ledNames)
    : OpenGLRenderedSmartComponent(name), mLedNames(std::move(ledNames))
{
    mContainers.reserve(300);
}

std::unique_ptr<DeclarativeUI::SmartComponent> HighlightOverlay::Create(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& /*shared*/)
{
    if (name != kName)
        QUILVANE_THROW(std::string("highlight_overlay") + ": must be named " + kName);
    std::vector<std::string> leds;
    if (const auto* attribute = element->first_attribute("leds"))
    {
        const std::string text(attribute->value(), attribute->value_size());
        std::size_t start = 0;
        while (start <= text.size())
        {
            const std::size_t comma = std::min(text.find(',', start), text.size());
            if (comma > start)
                leds.push_back(text.substr(start, comma - start));
            start = comma + 1;
        }
    }
    return std::make_unique<HighlightOverlay>(name, std::move(leds));
}

void HighlightOverlay::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                              DeclarativeUI::SShared& shared)
{
    if (auto colour = AColour::FindColourAttribute("bg-color", element, style, shared))
        mFillColour = *colour;
}

void HighlightOverlay::AddContainer(HighlightContainer* container)
{
    if (container != nullptr && std::find(mContainers.begin(), mContainers.end(), container) == mContainers.end())
        mContainers.push_back(container);
}

void HighlightOverlay::RemoveContainer(HighlightContainer* container)
{
    mContainers.erase(std::remove(mContainers.begin(), mContainers.end(), container), mContainers.end());
}

void HighlightOverlay::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    mLeds.clear();
    for (const std::string& name : mLedNames)
        mLeds.push_back(DeclarativeUI::GetRequiredComponent(shared, name, "highlight_overlay", ""));
}

void HighlightOverlay::Subtract(juce::RectangleList<int>& areas, const juce::Component& component) const
{
    const juce::Rectangle<int> area = getLocalArea(&component, component.getLocalBounds());
    areas.subtract(area);
}

void HighlightOverlay::SubtractHighlightedAreas(juce::RectangleList<int>& areas) const
{
    for (const HighlightContainer* container : mContainers)
        if (container->IsRegionSet() && container->isShowing())
            Subtract(areas, *container);
    for (const juce::Component* led : mLeds)
        if (led != nullptr && led->isShowing())
            Subtract(areas, *led);
}

void HighlightOverlay::paint(juce::Graphics& g)
{
    if (getWidth() < 1 || getHeight() < 1)
        return;
    juce::RectangleList<int> areas(getLocalBounds());
    SubtractHighlightedAreas(areas);
    g.setColour(mFillColour);
    for (const juce::Rectangle<int>& area : areas)
        g.fillRect(area);
}

void HighlightOverlay::Show()
{
    setAlwaysOnTop(true);
    setVisible(true);
}

void HighlightOverlay::Hide()
{
    setAlwaysOnTop(false);
    setVisible(false);
}

void RegisterHighlightOverlay(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("highlight_overlay", {DeclarativeUI::WidgetRegistry::Adapt(&HighlightOverlay::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
