#pragma once
// "cpumeter": the engine's load as a whole percentage ("25%"), the text of a
// smart component bound to one parameter (the model's "CPU"); the text is
// rebuilt only when the whole percentage changes.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class CpuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    CpuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The whole percentage of a load (truncated: 0.257 is 25). */
    static int PercentOf(float load) { return static_cast<int>(load * 100.0f); }

    void UpdateViewFromModel(int index) override;
    int GetShownPercent() const { return mShownPercent; }

private:
    int mShownPercent = -1;
};
} // namespace Quilvane::JuceQuilvaneLib
