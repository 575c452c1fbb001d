#include "controller/OrvellaUIBuilder.h"

#include "controller/OrvlPresetBrowserController.h"

#include "CException.h"
#include "XMLUtils.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
std::unique_ptr<OrvlToolbar> CreateOrvlToolbar(const rapidxml::xml_node<char>& node, const std::string& parentName,
                                               WrapperLib::PresetManager* presetManager, DeclarativeUI::SShared& shared,
                                               OrvellaUIBuilder& builder)
{
    (void)shared;
    if (presetManager == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    PresetBrowserController& browser = presetManager->RequireBrowserController();
    if (dynamic_cast<OrvlPresetBrowserController*>(&browser) == nullptr)
        throw CException("Invalid OrvlPresetBrowserController", "OrvlToolbar", 28);
    auto toolbar = std::make_unique<OrvlToolbar>();
    toolbar->mTag = std::string(node.name(), node.name_size());
    toolbar->mParentName = parentName;
    toolbar->mSlot = builder.GetSlot();
    toolbar->mBuilder = &builder;
    return toolbar;
}

OrvellaUIBuilder::~OrvellaUIBuilder() = default;

std::unique_ptr<Component> OrvellaUIBuilder::CreateProductComponent(const rapidxml::xml_node<char>& node,
                                                                    const std::string& parentName)
{
    const std::string tag(node.name(), node.name_size());
    const rapidxml::xml_attribute<char>* title = node.first_attribute("title");
    XMLUtils::RequireAttribute(title, "orvella/src/controller/OrvellaUIBuilder", 24, "title");
    mShared.Substitute(std::string(title->value(), title->value_size()));
    static constexpr char kToolbar[] = "browser_toolbar_preset";
    if (!tag.empty() &&
        DeclarativeUI::HashTag(tag.data(), tag.size()) == DeclarativeUI::HashTag(kToolbar, sizeof kToolbar - 1))
    {
        std::unique_ptr<OrvlToolbar> toolbar = CreateOrvlToolbar(node, parentName, GetPresetManager(), mShared, *this);
        toolbar->mBuilder = this;
        return toolbar;
    }
    return VornakUIBuilder::CreateProductComponent(node, parentName);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
