#include "VST3/standins/UIBuilderChain.h"

#include "XMLUtils.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
std::uint64_t HashTag(const char* text, std::size_t length)
{
    std::uint64_t hash = 5381;
    for (std::size_t i = 0; i < length; ++i)
        hash = hash * 33 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(text[i])));
    return hash;
}

UIBuilder::UIBuilder(WrapperLib::PresetManager* presetManager, IMidiAssignmentManager* midiAssignment, void* root,
                     std::int32_t slot)
    : mPresetManager(presetManager), mMidiAssignment(midiAssignment), mRoot(root), mSlot(slot)
{
}

UIBuilder::~UIBuilder() = default;

std::unique_ptr<Component> UIBuilder::CreateComponent(const rapidxml::xml_node<char>&, const std::string&)
{
    return nullptr;
}

std::unique_ptr<Component> UIBuilder::BuildWidget(const rapidxml::xml_node<char>& node, const std::string& parentName)
{
    static constexpr char kToolbar[] = "browser_toolbar_preset";
    const bool toolbar = HashTag(node.name(), node.name_size()) == HashTag(kToolbar, sizeof kToolbar - 1);
    if (toolbar && mSlot != 0)
    {
        auto generic = std::make_unique<BrowserToolbarPreset>();
        generic->mTag = kToolbar;
        generic->mParentName = parentName;
        generic->mSlot = mSlot;
        return generic;
    }
    return CreateComponent(node, parentName);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

namespace Quilvane::WrapperLib
{
void DadarUIBuilder::SetWrapperMembers(BaseController* controller, ParamMappingMgr* mapping, std::int32_t slot)
{
    mController = controller;
    mSecondController = controller;
    mMapping = mapping;
    mSlot = slot;
}
} // namespace Quilvane::WrapperLib

namespace Quilvane::JuceQuilvaneLib::Vornak
{
VornakUIBuilder::~VornakUIBuilder() = default;

std::unique_ptr<Component> VornakUIBuilder::CreateComponent(const rapidxml::xml_node<char>& node,
                                                            const std::string& parentName)
{
    return CreateProductComponent(node, parentName);
}

std::unique_ptr<Component> VornakUIBuilder::CreateProductComponent(const rapidxml::xml_node<char>& node,
                                                                   const std::string& parentName)
{
    const rapidxml::xml_attribute<char>* title = node.first_attribute("title");
    XMLUtils::RequireAttribute(title, "vornak/src/controller/VornakUIBuilder", 125, "title");
    mShared.Substitute(std::string(title->value(), title->value_size()));
    static constexpr char kBackground[] = "vornak-bg";
    if (node.name_size() == sizeof kBackground - 1 && std::string(node.name(), node.name_size()) == kBackground)
    {
        auto background = std::make_unique<VornakBg>();
        background->mTag = kBackground;
        background->mParentName = parentName;
        return background;
    }
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
