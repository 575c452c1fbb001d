#pragma once
// The third-generation controller's preset browsing screen: the shown preset's
// name and type between the instrument icons of its parts, the encoder moving
// the browse selection and its release loading it.

#include "Midi/Controllers/Talvex3/Screens/Tvx3Screen2L.h"

#include <rapidxml/rapidxml.hpp>

namespace Quilvane::WrapperLib
{
class Tvx3BrowsePresetsScreen : public Tvx3Screen2L
{
public:
    Tvx3BrowsePresetsScreen(std::string_view name, OutputHWManager& manager);

    bool HandleEvent(const HardwareEvent& event) override;
    void UpdateScreenContent(bool display) override;
    /** The `Tvx3Screen2L` attributes, then "is-hotswap-slot". */
    void SetBrowseAttributes(const rapidxml::xml_node<>& element, SysexShared& shared);
    bool IsHotswapSlot() const { return mIsHotswapSlot; }

private:
    /** Line 1: the shown preset's name, starred when it is the loaded one and modified. */
    void RefreshName();
    void Refresh();

    OutputHWManager& mManager;
    bool mIsHotswapSlot = false;
};
} // namespace Quilvane::WrapperLib
