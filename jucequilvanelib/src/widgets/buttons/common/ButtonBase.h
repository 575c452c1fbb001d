#pragma once
// The base of the GUI's buttons: a smart component with a toggle state.
// Actions that watch buttons (tabbed groups, selectors) listen to their
// clicks and read the toggle state afterwards.

#include "DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ButtonBase : public DeclarativeUI::SmartComponent
{
public:
    explicit ButtonBase(const std::string& name) : SmartComponent(name) {}

    virtual bool GetToggleState() const = 0;
    virtual void SetToggleState(bool on) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
