#pragma once
// The third-generation controller's list of playlists: the names the preset
// browser holds when the screens are built, in its order.

#include "Midi/Controllers/Talvex3/Screens/Tvx3ListView.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Quilvane::WrapperLib
{
class Tvx3PlaylistView : public Tvx3ListView<std::monostate>
{
public:
    /** The rows are the given names, without icons; they are never rebuilt. */
    Tvx3PlaylistView(std::string_view name, OutputHWManager& manager, const std::vector<std::string>& playlists);

    /** The chosen playlist goes to the hardware output manager; taken. */
    bool SelectElement(std::size_t index) override;

private:
    OutputHWManager& mManager;
};
} // namespace Quilvane::WrapperLib
