// Clicks the controller makes on the editor's behalf: a simulated press and
// release on a button of the toolbar or the browser panel, and the liked
// presets shown from the editor's command.

#include "PresetBrowser/PresetBrowserController.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane::JuceQuilvaneLib
{
void PresetBrowserController::ClickComponent(juce::Component* component)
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

void PresetBrowserController::ShowLikedPresets()
{
    if (mToolbar != nullptr)
        ClickComponent(mToolbar->GetLikedPresetsButton());
    SetListMode(PresetBrowserModel::kListLiked, true);
    if (mBrowserView != nullptr)
        if (juce::Component* tagButton = mBrowserView->GetTagPanelButton())
        {
            ClickComponent(tagButton);
            if (TagsController* tags = mBrowserView->GetTagPanelTags())
                tags->SetCurrentTag("Liked");
            mBrowserView->SetTagPanelRow(-1);
        }
    RunFilterQuery(true, true);
}
} // namespace Quilvane::JuceQuilvaneLib
