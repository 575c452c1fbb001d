#pragma once
// The preset browser's result list and header as the GUI XML creates them
// ("presetbrowserresultlist", "presetbrowserresultlistheader"): the general
// preset list and header, with the row of the loaded preset and a show-and-
// focus operation added to the list.

#include "PresetBrowser/gui/PresetsResultList.h"
#include "PresetBrowser/gui/PresetsResultListHeader.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SmartComponent;
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class PresetBrowserResultList : public PresetsResultList
{
public:
    using PresetsResultList::PresetsResultList;

    /** Reads the style, the column choice ("display-only-preset-name" over
        "display-only-two-columns"), "favorite-x", "featured-icon-middle-offset-x" and the
        constant "IS_USING_PLAYLISTS". Throws std::runtime_error without a browser
        controller. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    /** The row whose preset key is the loaded preset's; -1 when not tracking or not listed. */
    int GetCurrentPresetRow() const override;
    /** Makes the list visible and gives it the keyboard focus. */
    virtual void ShowAndFocus();
};

class PresetBrowserResultListHeader : public PresetsResultListHeader
{
public:
    using PresetsResultListHeader::PresetsResultListHeader;

    /** Reads the style, "display-only-two-columns" and "featured-icon-middle-offset-x". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
};
} // namespace Quilvane::JuceQuilvaneLib
