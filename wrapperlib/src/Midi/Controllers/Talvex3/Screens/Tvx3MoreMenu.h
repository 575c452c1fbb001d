#pragma once
// The third-generation controller's "more" menu under the current preset's
// name: edit the preset, replace, remove or add a part, keyboard settings.

#include "Midi/Controllers/Talvex3/Screens/Tvx3ListView.h"

#include <functional>
#include <string_view>

namespace Quilvane::WrapperLib
{
class Tvx3MoreMenu : public Tvx3ListView<std::function<bool()>>
{
public:
    Tvx3MoreMenu(std::string_view name, OutputHWManager& manager, bool twoPart);

    void UpdateScreenContent(bool display) override;
    /** Runs the row's action; its result. */
    bool SelectElement(std::size_t index) override;

    /** Rebuilds the rows for a one- or two-part preset. */
    void ResetListState(bool twoPart);
    /** The title: the current preset's name in capitals. */
    void UpdateTitle();
    bool IsMulti() const { return mIsMulti; }

private:
    OutputHWManager& mManager;
    bool mIsMulti;
};
} // namespace Quilvane::WrapperLib
