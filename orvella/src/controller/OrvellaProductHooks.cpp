#include "controller/OrvellaProductHooks.h"

#include "controller/NaturalReleaseLinkConverter.h"
#include "controller/VornakPresetConverter.h"
#include "controller/browser/OrvlPresetBrowserController.h"

#include "Utils/SShared.h"
#include "VST3/ReservedParamInterfaces.h"

#include "XMLUtils.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <functional>
#include <optional>

namespace Quilvane::Vornak
{
std::unique_ptr<JuceQuilvaneLib::PresetBrowserController>
OrvellaProductHooks::CreatePresetBrowserController(const std::string& databasePath, WrapperLib::PresetManager& presets,
                                                   const std::vector<std::string>& instruments)
{
    // The database opens on its own thread: initialize never waits for its file or its lock.
    return std::make_unique<JuceQuilvaneLib::OrvlPresetBrowserController>(
        databasePath, &presets, instruments,
        JuceQuilvaneLib::PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
}

std::unique_ptr<WrapperLib::IParamAction>
OrvellaProductHooks::CreateProductAction(const WrapperLib::ProductActionParts& parts,
                                         const WrapperLib::SlotData& slotData, const rapidxml::xml_node<char>& node,
                                         const JuceQuilvaneLib::DeclarativeUI::SShared& shared,
                                         const WrapperLib::ParamNameToId& nameToId)
{
    (void)slotData;
    static constexpr char kName[] = "natural_release_link_converter";
    if (node.name_size() != sizeof kName - 1 || std::memcmp(node.name(), kName, sizeof kName - 1) != 0)
        return nullptr;
    std::uint32_t ids[4] = {};
    const char* attributes[4] = {"release-link-ui", "release-link-audio", "release-mode", "preset-loading"};
    for (int i = 0; i < 4; ++i)
    {
        const rapidxml::xml_attribute<char>* attribute = node.first_attribute(attributes[i]);
        XMLUtils::RequireAttribute(attribute, "OrvellaController", __LINE__, attributes[i]);
        const std::string text(attribute->value(), attribute->value_size());
        const std::string substituted = shared.Substitute(shared.Substitute(text));
        if (!nameToId)
            throw std::bad_function_call();
        ids[i] = nameToId(substituted);
    }
    const std::optional<NaturalReleaseLinkConverter::Controller> controller(
        NaturalReleaseLinkConverter::Controller{parts.mFace, parts.mHost, parts.mLifecycle});
    auto converter = std::make_unique<NaturalReleaseLinkConverter>(ids[0], ids[1], ids[2], ids[3], controller);
    // The audio link is only written by the action, never listened to.
    parts.mParams.GetParamInterfaceForSlot(ids[0], converter.get());
    parts.mParams.GetParamInterfaceForSlot(ids[2], converter.get());
    parts.mParams.GetParamInterfaceForSlot(ids[3], converter.get());
    return converter;
}

WrapperLib::VersionnedPresetConverter& OrvellaProductHooks::GetPresetConverter()
{
    return VornakPresetConverter::Instance();
}
} // namespace Quilvane::Vornak
