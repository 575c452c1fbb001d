#include "Midi/Controllers/Talvex3/Screens/Tvx3PlaylistView.h"

#include "Midi/OutputHWManager.h"

namespace Quilvane::WrapperLib
{
Tvx3PlaylistView::Tvx3PlaylistView(std::string_view name, OutputHWManager& manager,
                                   const std::vector<std::string>& playlists)
    : Tvx3ListView<std::monostate>(name, "Playlists", manager), mManager(manager)
{
    for (const std::string& playlist : playlists)
        AppendItem(Item{playlist, {}, std::nullopt});
}

bool Tvx3PlaylistView::SelectElement(std::size_t index)
{
    (void)index;
    mManager.BrowserRequests().SetActivePlaylist();
    return true;
}
} // namespace Quilvane::WrapperLib
