#pragma once
// The controls the popups are made of, as far as the popups use them (their
// buttons are the GUI's Button, widgets/Button.h, and their text boxes the
// GUI's TextBox, widgets/TextBox.h): a progress bar ("statusbar") and the
// preset browser's combobox with its text box ("browsercombobox").

#include "DeclarativeUI/SmartComponent.h"
#include "widgets/TextBox.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

/** The status and progress bar face. */
class IStatusBar
{
public:
    virtual ~IStatusBar() = default;
    /** Progress from 0 to 1 (clamped). */
    virtual void SetProgress(double progress) = 0;
    virtual double GetProgress() const = 0;
};

class StatusBar : public DeclarativeUI::SmartComponent, public IStatusBar
{
public:
    using SmartComponent::SmartComponent;
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    void SetProgress(double progress) override;
    double GetProgress() const override { return mProgress; }
    void paint(juce::Graphics& g) override;

private:
    double mProgress = 0.0;
};

class BrowserCombobox : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    /** The text box among its children into which a name can be typed; null
        when it has none. */
    TextBox* GetTextBox() const;
};

/** Registers "statusbar" and "browsercombobox". */
void RegisterPopupControls(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
