// The GUI toolkit's side of the preset browser's models.

#include "PresetBrowser/gui/ToolkitInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
class JuceToolkitInput : public IToolkitInput
{
public:
    bool IsCommandKeyDown() const override { return juce::ModifierKeys::getCurrentModifiers().isCommandDown(); }
    std::pair<std::int32_t, std::int32_t> GetCentreInWindow(const juce::Component& item) const override
    {
        const juce::Rectangle<int> bounds = item.getTopLevelComponent()->getLocalArea(&item, item.getLocalBounds());
        return {bounds.getX() + bounds.getWidth() / 2, bounds.getY() + bounds.getHeight() / 2};
    }
};
} // namespace

const IToolkitInput& GetToolkitInput()
{
    static const JuceToolkitInput input;
    return input;
}

void SimulateClick(juce::Component* component)
{
    if (component == nullptr || !component->isEnabled())
        return;
    juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at = component->getLocalPoint(nullptr, source.getScreenPosition());
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::ModifierKeys buttons =
        juce::ModifierKeys::currentModifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
    const auto event = [&](juce::ModifierKeys modifiers) {
        return juce::MouseEvent(source, at, modifiers, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, component,
                                component, now, at, now, 1, false);
    };
    const juce::Component::SafePointer<juce::Component> alive(component);
    component->mouseDown(event(buttons));
    if (alive != nullptr)
        component->mouseUp(event(buttons.withoutMouseButtons()));
}
} // namespace Quilvane::JuceQuilvaneLib
