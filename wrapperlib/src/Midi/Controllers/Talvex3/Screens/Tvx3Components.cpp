#include "Midi/Controllers/Talvex3/Screens/Tvx3Components.h"

#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexUIBuilderUtils.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3BrowseFiltersScreen.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3BrowsePresetsScreen.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3MoreMenu.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3EditPresetScreen.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3PlaylistView.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3Popup.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3Screen2L.h"
#include "Midi/OutputHWManager.h"
#include "Midi/Controllers/Talvex3/Tvx3Browser.h"
#include "Midi/Controllers/Talvex3/Tvx3SysexButton.h"

namespace Quilvane::WrapperLib
{
namespace
{
/** A component of a class constructed with its title and the hardware output manager; none
    without a manager. */
template <class Component>
std::unique_ptr<SysexComponent> MakeWithManager(SysexShared& shared, const rapidxml::xml_node<>&,
                                                const std::string& title)
{
    if (shared.mManager == nullptr)
        return nullptr;
    return std::make_unique<Component>(title, *shared.mManager);
}

/** A button with its attributes read. */
template <class Button>
std::unique_ptr<SysexComponent> MakeButton(SysexShared& shared, const rapidxml::xml_node<>& element,
                                           const std::string& title)
{
    auto button = std::make_unique<Button>(title);
    button->SetAttributes(element, shared);
    return button;
}

std::unique_ptr<SysexComponent> MakeBackButton(SysexShared& shared, const rapidxml::xml_node<>& element,
                                               const std::string& title)
{
    auto button = std::make_unique<Tvx3BackButton>(title);
    button->SetAttributes(element, shared);
    button->SetMonostable(true);
    return button;
}

/** A screen with its attributes read by the reader of its class. */
template <class Screen, auto Read = &Screen::SetScreenAttributes>
std::unique_ptr<SysexComponent> MakeScreen(SysexShared& shared, const rapidxml::xml_node<>& element,
                                           const std::string& title)
{
    if (shared.mManager == nullptr)
        return nullptr;
    auto screen = std::make_unique<Screen>(title, *shared.mManager);
    ((*screen).*Read)(element, shared);
    return screen;
}

/** The list of playlists, with the names the preset browser holds now. */
std::unique_ptr<SysexComponent> MakePlaylistView(SysexShared& shared, const rapidxml::xml_node<>&,
                                                 const std::string& title)
{
    if (shared.mManager == nullptr)
        return nullptr;
    return std::make_unique<Tvx3PlaylistView>(title, *shared.mManager,
                                              shared.mManager->BrowserRequests().GetPlaylistNames());
}

/** A button bound to the parameter its "param" attribute names. */
std::unique_ptr<SysexComponent> MakeControlledButton(SysexShared& shared, const rapidxml::xml_node<>& element,
                                                     const std::string& title)
{
    if (shared.mManager == nullptr)
        return nullptr;
    const std::string name = SysexUIBuilderUtils::GetRequiredText(&element, "param", shared);
    const OutputHWManager::Services& services = shared.mManager->GetServices();
    const std::int32_t id = services.parameterIdOfName ? services.parameterIdOfName(name) : -1;
    auto button = std::make_unique<Tvx3SysexButtonControlled>(title, id, *shared.mManager);
    button->SetAttributes(element, shared);
    return button;
}

/** The "more" menu, built for a one-part preset until it is shown. */
std::unique_ptr<SysexComponent> MakeMoreMenu(SysexShared& shared, const rapidxml::xml_node<>&, const std::string& title)
{
    if (shared.mManager == nullptr)
        return nullptr;
    return std::make_unique<Tvx3MoreMenu>(title, *shared.mManager, false);
}
} // namespace

void AddTvx3Creators(SysexShared& shared)
{
    shared.mCreators["tvx3_browser"] = MakeWithManager<Tvx3Browser>;
    shared.mCreators["tvx3_button"] = MakeButton<Tvx3SysexButton>;
    shared.mCreators["tvx3_buttoncontrolled"] = MakeControlledButton;
    shared.mCreators["tvx3_back_button"] = MakeBackButton;
    shared.mCreators["tvx3_screen2l"] = MakeScreen<Tvx3Screen2L>;
    shared.mCreators["tvx3_popup"] = MakeScreen<Tvx3Popup, &Tvx3Popup::SetPopupAttributes>;
    shared.mCreators["tvx3_browse_presets"] =
        MakeScreen<Tvx3BrowsePresetsScreen, &Tvx3BrowsePresetsScreen::SetBrowseAttributes>;
    shared.mCreators["tvx3_edit_preset"] = MakeScreen<Tvx3EditPresetScreen>;
    shared.mCreators["tvx3_keyboard_settings"] = MakeScreen<Tvx3KeyboardSettingsScreen>;
    shared.mCreators["tvx3_playlist_view"] = MakePlaylistView;
    shared.mCreators["tvx3_browse_filters"] = MakeWithManager<Tvx3BrowseFiltersScreen>;
    shared.mCreators["tvx3_more_menu"] = MakeMoreMenu;
}
} // namespace Quilvane::WrapperLib
