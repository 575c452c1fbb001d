#include "Midi/Controllers/Talvex3/Screens/Tvx3Components.h"

#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3BrowsePresetsScreen.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3EditPresetScreen.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3PlaylistView.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3Popup.h"
#include "Midi/Controllers/Talvex3/Screens/Tvx3Screen2L.h"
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
    return std::make_unique<Tvx3PlaylistView>(title, *shared.mManager, shared.mManager->GetPlaylistNames());
}
} // namespace

void AddTvx3Creators(SysexShared& shared)
{
    shared.mCreators["tvx3_browser"] = MakeWithManager<Tvx3Browser>;
    shared.mCreators["tvx3_button"] = MakeButton<Tvx3SysexButton>;
    shared.mCreators["tvx3_back_button"] = MakeBackButton;
    shared.mCreators["tvx3_screen2l"] = MakeScreen<Tvx3Screen2L>;
    shared.mCreators["tvx3_popup"] = MakeScreen<Tvx3Popup, &Tvx3Popup::SetPopupAttributes>;
    shared.mCreators["tvx3_browse_presets"] =
        MakeScreen<Tvx3BrowsePresetsScreen, &Tvx3BrowsePresetsScreen::SetBrowseAttributes>;
    shared.mCreators["tvx3_edit_preset"] = MakeScreen<Tvx3EditPresetScreen>;
    shared.mCreators["tvx3_keyboard_settings"] = MakeScreen<Tvx3KeyboardSettingsScreen>;
    shared.mCreators["tvx3_playlist_view"] = MakePlaylistView;
}
} // namespace Quilvane::WrapperLib
