#pragma once
// A text widget showing one parameter's value as a whole number in a fixed
// integer range, then a blank and a unit ("12 dB"); it never edits the value.

#include "widgets/common/DrawnControl.h"

namespace Quilvane::JuceQuilvaneLib
{
class ParamLabel : public DrawnControl, public DeclarativeUI::IViewControlled
{
public:
    struct Settings
    {
        std::string mUnit;
        int mMinValue = 0;
        int mMaxValue = 0;
    };

    /** Shows the value at once. */
    ParamLabel(const std::string& name, const Settings& settings,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);
    ~ParamLabel() override;

    /** "param-label": "param", "unit", "min-val" and "max-val" (both required). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The value times the range plus the minimum, truncated toward zero, a blank and the unit. */
    void UpdateViewFromModel(int index) override;
    const Settings& GetSettings() const { return mSettings; }

private:
    Settings mSettings;
};
} // namespace Quilvane::JuceQuilvaneLib
