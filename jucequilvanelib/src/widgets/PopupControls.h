#pragma once
// The controls the popups are made of that have no widget of their own yet:
// the preset browser's combobox with its text box ("browsercombobox"). The
// popups' buttons, text boxes and progress bar are the GUI's Button
// (widgets/Button.h), TextBox (widgets/TextBox.h) and the window frame's
// status bar (widgets/StatusBars.h).

#include "DeclarativeUI/SmartComponent.h"
#include "widgets/TextBox.h"
// The popups' progress bar is the status bar of the window frame.
#include "widgets/StatusBars.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class BrowserCombobox : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    /** The text box among its children into which a name can be typed; null
        when it has none. */
    TextBox* GetTextBox() const;
};

/** Registers "browsercombobox" (the window frame registers "statusbar"). */
void RegisterPopupControls(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
