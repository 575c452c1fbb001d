#pragma once
// Stand-in for the preset browser's save popup until the browser panels
// bring theirs: the listener face through which the popup hands back the
// identity the user confirmed, and the two operations its callers use
// (prepare the popup for one save, then show it). It keeps what it was given
// and shows itself; it edits nothing.

#include "DeclarativeUI/SmartComponent.h"
#include "Preset/PresetData.h"

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class SavePopupListener
{
public:
    virtual ~SavePopupListener() = default;
    /** The user confirmed the save of `id`. */
    virtual void OnSavePreset(const PresetDataId& id, bool flag) = 0;
    /** The popup closed without a save. */
    virtual void OnSavePopupClosed() {}
};

class PresetSavePopup : public DeclarativeUI::SmartComponent
{
public:
    explicit PresetSavePopup(const std::string& name) : SmartComponent(name) {}

    /** Prepares the popup for saving `id` as the slot (0 a whole preset, 1 + part index a
        part); `listener` receives the confirmation. */
    virtual void SetPresetToSave(const PresetDataId& id, SavePopupListener* listener, std::int32_t slot)
    {
        mPresetToSave = id;
        mListener = listener;
        mSlot = slot;
    }
    virtual void Show() { setVisible(true); }

    PresetDataId mPresetToSave;
    SavePopupListener* mListener = nullptr;
    std::int32_t mSlot = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
