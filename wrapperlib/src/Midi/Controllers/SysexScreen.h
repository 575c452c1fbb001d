#pragma once
// The base of every screen of the model: it knows the controller browser and
// offers the slots that display or rebuild its content.

#include "Midi/Controllers/SysexComponent.h"

namespace Quilvane::WrapperLib
{
class MidiControllerBrowser;
class OutputHWManager;

class SysexScreen : public SysexComponent
{
public:
    /** Takes the manager's browser; CException "[SYXML] Controller browser not initialized " without one. */
    SysexScreen(std::string_view name, const OutputHWManager& manager);

    /** Rebuilds the content from the model; sends it when `display` is set. */
    virtual void UpdateScreenContent(bool display) = 0;

protected:
    MidiControllerBrowser& GetBrowser() const { return *mBrowser; }

private:
    MidiControllerBrowser* mBrowser;
};
} // namespace Quilvane::WrapperLib
