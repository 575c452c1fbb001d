#pragma once
// How drop targets read presets dragged out of a list: they find the drag's
// source component and ask it, through this face, for the dragged presets.
// Message thread only.

#include "Preset/PresetData.h"

#include <functional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** A dragged preset: its record and the file it was read from. */
struct DraggedPreset
{
    PresetData mData;
    std::string mPath;
};

class IPresetDragSource
{
public:
    virtual ~IPresetDragSource() = default;
    /** The file of the first dragged preset; empty here. */
    virtual std::string GetFirstDraggedPresetPath() const { return std::string(); }
    virtual std::vector<DraggedPreset> GetDraggedPresets() const = 0;
    virtual int GetNumDraggedPresets() const = 0;

    /** Takes the drag-ended callback out (the member is empty afterwards) and posts one call of
        it to the message thread; nothing is posted without a callback. The posted call owns the
        callback, so a source destroyed before it runs is never touched. */
    void DragEnded();

    /** Set by a drop target that wants work done after the drag is over. */
    std::function<void()> mDragEndedCallback;
    /** Presets a drop target takes instead of asking (taken by moving them out and clearing the
        flag). */
    std::vector<DraggedPreset> mPrefilledPresets;
    bool mUsePrefilled = false;
};
} // namespace Quilvane::JuceQuilvaneLib
