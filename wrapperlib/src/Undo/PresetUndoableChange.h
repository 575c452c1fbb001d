#pragma once
// A preset load of the history: the state before and after the load, each
// brought back by loading it as a preset file from the temporary preset folder.

#include "Undo/UndoableChange.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
struct PresetData;
}

namespace Quilvane::WrapperLib
{
/** What a preset load of the history uses of the preset manager and its browser controller. */
class IPresetUndoHost
{
public:
    virtual ~IPresetUndoHost() = default;
    /** IPresetManager::WriteTemporaryPresetFile: writes `data` into the temporary preset
        folder (see TemporaryPresetFile.h) and gives the file's path. */
    virtual bool WriteTemporaryPresetFile(std::string& outPath, const JuceQuilvaneLib::PresetData& data) = 0;
    /** The preset manager's undo-load flag. */
    virtual void SetUndoLoad(bool loading) = 0;
    virtual bool HasPresetBrowserController() const = 0;
    /** PresetBrowserController::LoadPresetFromPath (0, 0, path, 3, 1). */
    virtual void LoadPresetFromPath(const std::string& path) = 0;
    /** Removes the temporary preset folder with everything in it. */
    virtual void ClearTemporaryPresetFolder() = 0;
    /** IPresetManager::MarkModified. */
    virtual void MarkModified(std::int32_t value) = 0;
    /** The preset's name (part 0) or the name of part `part`'s preset entry. */
    virtual std::string GetPresetName(const JuceQuilvaneLib::PresetData& data, std::int32_t part) const = 0;
};

class PresetUndoableChange : public UndoableChange
{
public:
    /** `before` and `after` are the change's own copies. An empty description is built from
        the loaded preset's name. */
    PresetUndoableChange(IPresetUndoHost& host, bool modifiedBefore,
                         std::shared_ptr<const JuceQuilvaneLib::PresetData> before,
                         std::shared_ptr<const JuceQuilvaneLib::PresetData> after, std::int32_t part,
                         const std::string& description = {}, bool modifiedAfter = false);

    /** Throw std::runtime_error when there is no preset browser controller yet, or when the
        temporary preset file cannot be written. */
    bool Redo() override { return Load(*mAfter, mModifiedAfter); }
    bool Undo() override { return Load(*mBefore, mModifiedBefore); }

private:
    bool Load(const JuceQuilvaneLib::PresetData& data, bool markModified);

    IPresetUndoHost& mHost;
    std::shared_ptr<const JuceQuilvaneLib::PresetData> mBefore;
    std::shared_ptr<const JuceQuilvaneLib::PresetData> mAfter;
    bool mModifiedBefore;
    bool mModifiedAfter;
    std::int32_t mPart;
};
} // namespace Quilvane::WrapperLib
