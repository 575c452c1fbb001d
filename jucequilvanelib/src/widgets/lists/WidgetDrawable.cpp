#include "widgets/lists/WidgetDrawable.h"

#include "widgets/buttons/Button.h"
#include "widgets/common/DrawnSmartComponent.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
ADrawable* DrawableOf(juce::Component* component)
{
    if (auto* drawn = dynamic_cast<DrawnSmartComponent*>(component))
        return &drawn->GetDrawable();
    if (auto* button = dynamic_cast<Button*>(component))
        return &button->GetDrawable();
    return nullptr;
}

bool ParseStrictBool(const std::string& text, const std::string& attribute)
{
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    QUILVANE_THROW("Invalid boolean value " + text + " for attribute " + attribute);
}
} // namespace Quilvane::JuceQuilvaneLib
