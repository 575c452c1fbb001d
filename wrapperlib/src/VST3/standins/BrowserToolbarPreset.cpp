#include "VST3/standins/BrowserToolbarPreset.h"

#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib
{
BrowserToolbarPreset* CreateBrowserToolbarPreset(const rapidxml::xml_node<>* /*element*/, const std::string& name,
                                                 DeclarativeUI::IUIPresetManager* /*presetManager*/,
                                                 DeclarativeUI::SShared& /*shared*/, DeclarativeUI::UIBuilder& builder)
{
    return new BrowserToolbarPreset(name, builder.GetSlot());
}
} // namespace Quilvane::JuceQuilvaneLib
