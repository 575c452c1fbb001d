#include "widgets/PopupControls.h"

#include "DeclarativeUI/WidgetFactory.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
// ---------------------------------------------------------------- StatusBar

std::unique_ptr<DeclarativeUI::SmartComponent> StatusBar::Create(const std::string& name)
{
    return std::make_unique<StatusBar>(name);
}

void StatusBar::SetProgress(double progress)
{
    mProgress = std::clamp(progress, 0.0, 1.0);
    repaint();
}

void StatusBar::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFF202020));
    g.setColour(juce::Colour(0xFF4A90E2));
    g.fillRect(getLocalBounds().withWidth(static_cast<int>(getWidth() * mProgress)));
}

// ---------------------------------------------------------------- BrowserCombobox

std::unique_ptr<DeclarativeUI::SmartComponent> BrowserCombobox::Create(const std::string& name)
{
    return std::make_unique<BrowserCombobox>(name);
}

TextBox* BrowserCombobox::GetTextBox() const
{
    for (const ChildEntry& entry : mChildEntries)
        if (auto* box = dynamic_cast<TextBox*>(entry.mComponent))
            return box;
    return nullptr;
}

void RegisterPopupControls(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("statusbar", {WidgetRegistry::Adapt(&StatusBar::Create)});
    registry.Register("browsercombobox", {WidgetRegistry::Adapt(&BrowserCombobox::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
