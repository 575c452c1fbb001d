#include "controller/gui/PresetInfoBackground.h"

namespace Quilvane::JuceQuilvaneLib::Vornak
{
PresetInfoBackground::PresetInfoBackground(const std::string& name) : SmartComponent(name)
{
    setInterceptsMouseClicks(false, false);
}

void PresetInfoBackground::paint(juce::Graphics& g)
{
    if (GetImages().HasImage("bg-image"))
    {
        const juce::Image image = GetImages().GetKeyImage("bg-image");
        if (image.isValid())
            g.drawImage(image, getLocalBounds().toFloat());
    }
    SmartComponent::paint(g);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
