#include "qzcommon/src/gui/effects/CommonWidgetFactory.h"

#include "qz11common/src/gui/ArpGateVisualizer.h"
#include "qz11common/src/gui/ArpKeyboard.h"

#include <string_view>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
std::string_view TagOf(const rapidxml::xml_node<>* element)
{
    if (element == nullptr || element->name() == nullptr)
        return {};
    return {element->name(), element->name_size()};
}
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent> CreateCommonWidget(const rapidxml::xml_node<>* element,
                                                                  const std::string& name,
                                                                  DeclarativeUI::SShared& shared)
{
    const std::string_view tag = TagOf(element);
    if (tag == "arp-gate-visualizer")
        return ArpGateVisualizer::Create(element, name, shared);
    if (tag == "arp-keyboard")
        return ArpKeyboard::Create(element, name, shared);
    return CreateFXScreen(element, name, shared);
}

std::unique_ptr<DeclarativeUI::SmartComponent> CreateFXScreen(const rapidxml::xml_node<>* /*element*/,
                                                              const std::string& /*name*/,
                                                              DeclarativeUI::SShared& /*shared*/)
{
    // The effect screens and the wavetable frame view join here.
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
