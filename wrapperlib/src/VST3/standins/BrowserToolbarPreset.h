#pragma once
// Stand-in of the generic preset toolbar ("browser_toolbar_preset"): a plain
// component that records the slot it was made for. Its menus come with the
// preset toolbar's subsystem.

#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
class UIBuilder;
} // namespace DeclarativeUI

class BrowserToolbarPreset : public DeclarativeUI::SmartComponent
{
public:
    BrowserToolbarPreset(const std::string& name, int slot) : SmartComponent(name), mSlot(slot) {}
    int GetSlot() const { return mSlot; }

private:
    int mSlot;
};

/** The toolbar of the builder's slot (owned by the caller). */
BrowserToolbarPreset* CreateBrowserToolbarPreset(const rapidxml::xml_node<>* element, const std::string& name,
                                                 DeclarativeUI::IUIPresetManager* presetManager,
                                                 DeclarativeUI::SShared& shared, DeclarativeUI::UIBuilder& builder);
} // namespace Quilvane::JuceQuilvaneLib
