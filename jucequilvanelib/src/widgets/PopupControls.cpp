#include "widgets/PopupControls.h"

#include "DeclarativeUI/WidgetFactory.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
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
    registry.Register("browsercombobox", {WidgetRegistry::Adapt(&BrowserCombobox::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
