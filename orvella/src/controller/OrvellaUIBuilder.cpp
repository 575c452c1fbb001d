#include "controller/OrvellaUIBuilder.h"

#include "controller/OrvlPresetBrowserController.h"

#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "CException.h"
#include "XMLUtils.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
OrvlToolbar* CreateOrvlToolbar(const rapidxml::xml_node<>* /*element*/, const std::string& name,
                               WrapperLib::PresetManager* presetManager, DeclarativeUI::SShared& /*shared*/,
                               OrvellaUIBuilder& builder)
{
    if (presetManager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    PresetBrowserController& browser = presetManager->RequireBrowserController();
    if (dynamic_cast<OrvlPresetBrowserController*>(&browser) == nullptr)
        throw CException("Invalid OrvlPresetBrowserController", "OrvlToolbar", 28);
    return new OrvlToolbar(name, builder.GetSlot(), &builder);
}

OrvellaUIBuilder::~OrvellaUIBuilder() = default;

DeclarativeUI::SmartComponent* OrvellaUIBuilder::CreateFrameworkComponent(const Node* element, const std::string& name)
{
    const Attribute* title = element->first_attribute("title");
    XMLUtils::RequireAttribute(title, "orvella/src/controller/OrvellaUIBuilder", 24, "title");
    mShared.Substitute(std::string(title->value(), title->value_size()));
    const std::string_view tag(element->name(), element->name_size());
    if (!tag.empty() && DeclarativeUI::HashTag(tag) == DeclarativeUI::HashTag("browser_toolbar_preset"))
        return CreateOrvlToolbar(element, name, dynamic_cast<WrapperLib::PresetManager*>(GetPresetManager()), mShared,
                                 *this);
    return VornakUIBuilder::CreateFrameworkComponent(element, name);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
