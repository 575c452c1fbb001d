#pragma once
// The mark of a widget whose click hides its tooltip and the tooltip display
// (comboboxes: their menu takes the tooltip's place).

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class IHidesTooltipOnClick
{
public:
    virtual ~IHidesTooltipOnClick() = default;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
