#include "widgets/meters/CpuMeter.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"

#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
CpuMeter::CpuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : SmartComponent(name), IViewControlled(generator, std::vector<unsigned>{paramId}, this, 0)
{
    setInterceptsMouseClicks(false, false);
}

std::unique_ptr<DeclarativeUI::SmartComponent> CpuMeter::Create(const rapidxml::xml_node<>* element,
                                                                const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    return std::make_unique<CpuMeter>(name, shared.mParamGenerator,
                                      ids.empty() ? DeclarativeUI::IViewControlled::kInvalidParamId : ids.front());
}

void CpuMeter::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr || controller->IsData())
        return;
    const int percent = PercentOf(controller->GetNormalizedValue());
    if (percent == mShownPercent)
        return;
    mShownPercent = percent;
    SetText(std::to_string(percent) + "%");
    repaint();
}

} // namespace Quilvane::JuceQuilvaneLib
