#include "DeclarativeUI/MessageManager.h"

#include "DeclarativeUI/ParameterNodes.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
std::unique_ptr<MessageManager> MessageManager::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                       SShared& shared)
{
    std::unique_ptr<MessageManager> made;
    if (const auto* params = element->first_node("multiple_params"))
        made = std::make_unique<MessageManagerControlled>(name, AddMultipleParameterNodes(params, "param", shared));
    else
        made = std::make_unique<MessageManager>(name);
    made->LoadAttributesFromXML(element, shared);
    return made;
}

void Tooltip::ShowText(juce::Component& target, const std::string& text)
{
    mText = juce::String(text);
    setPosition(&target);
    startTimer(3000);
}

void Tooltip::getContentSize(int& width, int& height)
{
    const juce::Font font(13.0f);
    width = font.getStringWidth(mText) + 8;
    height = static_cast<int>(font.getHeight()) + 6;
}

void Tooltip::paintContent(juce::Graphics& g, int width, int height)
{
    g.setColour(juce::Colours::white);
    g.setFont(13.0f);
    g.drawText(mText, 0, 0, width, height, juce::Justification::centred);
}

void Tooltip::timerCallback()
{
    stopTimer();
    setVisible(false);
}

TooltipManager::TooltipManager(juce::Component* display)
    : ISmartComponentListener("Tooltip_Listener"), mDisplay(display)
{
}

TooltipManager::~TooltipManager()
{
    stopTimer();
    const auto watched = mComponents;
    for (SmartComponent* component : watched)
        component->RemoveListener(this);
    mComponents.clear();
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
