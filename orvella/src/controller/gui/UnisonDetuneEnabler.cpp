#include "controller/gui/UnisonDetuneEnabler.h"

#include "controller/gui/NamedParams.h"

#include "Utils/SShared.h"

namespace Quilvane::JuceQuilvaneLib::Vornak
{
namespace
{
enum DetuneEntry : std::size_t
{
    kEngineType,
    kWtVoices,
    kWtMode,
    kWtOn,
    kVaVoices,
    kVaMode,
    kVaOn,
    kSgVoices,
    kSgMode,
    kSgFxType
};
} // namespace

const std::vector<std::string>& UnisonDetuneEnabler::ExpectedParams()
{
    static const std::vector<std::string> names = {
        "engine-type",    "wt-unison-voices", "wt-unison-mode",   "wt-unison-on",   "va-unison-voices",
        "va-unison-mode", "va-unison-on",     "sg-unison-voices", "sg-unison-mode", "sg-fx-type"};
    return names;
}

std::unique_ptr<UnisonDetuneEnabler> UnisonDetuneEnabler::CreateFromXml(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared)
{
    return std::make_unique<UnisonDetuneEnabler>(name, shared.mParamGenerator,
                                                 ReadNamedParams(element, name, shared, ExpectedParams()));
}

UnisonDetuneEnabler::UnisonDetuneEnabler(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const std::vector<unsigned>& paramIds)
    : IViewControlled(generator, paramIds, nullptr, 0), ISmartComponentListener(name)
{
    RegisterSignal("EnableUnisonDetune", DeclarativeUI::e_void_int, &mEnable);
}

UnisonDetuneEnabler::~UnisonDetuneEnabler() = default;

int UnisonDetuneEnabler::IndexOf(std::size_t entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

float UnisonDetuneEnabler::ValueOf(std::size_t entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

bool UnisonDetuneEnabler::IsEnabled() const
{
    switch (IndexOf(kEngineType))
    {
    case 0:
        return IndexOf(kVaOn) > 0 && IndexOf(kVaMode) != 1 && ValueOf(kVaVoices) > 0.0f;
    case 1:
        return IndexOf(kWtOn) > 0 && IndexOf(kWtMode) != 1 && ValueOf(kWtVoices) > 0.0f;
    case 2:
        return IndexOf(kSgFxType) == 1 && IndexOf(kSgMode) != 1 && ValueOf(kSgVoices) > 0.0f;
    default:
        return true;
    }
}

void UnisonDetuneEnabler::UpdateViewFromModel(int /*index*/)
{
    mEnable(IsEnabled() ? 1 : 0);
}

void UnisonDetuneEnabler::OnGUIBuilt()
{
    UpdateViewFromModel(-1);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
