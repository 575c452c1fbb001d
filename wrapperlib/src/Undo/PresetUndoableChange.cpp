#include "Undo/PresetUndoableChange.h"

#include "Preset/IPresetManager.h"

#include <stdexcept>

namespace Quilvane::WrapperLib
{
PresetUndoableChange::PresetUndoableChange(IPresetUndoHost& host, bool modifiedBefore,
                                           std::shared_ptr<const JuceQuilvaneLib::PresetData> before,
                                           std::shared_ptr<const JuceQuilvaneLib::PresetData> after, std::int32_t part,
                                           const std::string& description, bool modifiedAfter)
    : UndoableChange(description), mHost(host), mBefore(std::move(before)), mAfter(std::move(after)),
      mModifiedBefore(modifiedBefore), mModifiedAfter(modifiedAfter), mPart(part)
{
    if (!mBefore || !mAfter)
        throw std::invalid_argument("PresetUndoableChange needs the preset data before and after the load");
    if (!mDescription.empty())
        return;
    if (mPart == 0)
        mDescription = "Preset Load : " + mHost.GetPresetName(*mAfter, 0);
    else
        mDescription = "Preset Load (Part " + std::to_string(mPart) + ") : " + mHost.GetPresetName(*mAfter, mPart);
}

bool PresetUndoableChange::Load(const JuceQuilvaneLib::PresetData& data, bool markModified)
{
    if (!mHost.HasPresetBrowserController())
        throw std::runtime_error(JuceQuilvaneLib::kNoBrowserControllerText);

    std::string path;
    const bool written = mHost.WriteTemporaryPresetFile(path, data);
    if (written)
    {
        // The flag and the temporary folder are restored however the load ends.
        struct UndoLoadScope
        {
            IPresetUndoHost& host;
            explicit UndoLoadScope(IPresetUndoHost& h) : host(h) { host.SetUndoLoad(true); }
            ~UndoLoadScope()
            {
                host.ClearTemporaryPresetFolder();
                host.SetUndoLoad(false);
            }
        } scope(mHost);
        mHost.LoadPresetFromPath(path);
    }
    else
    {
        mHost.ClearTemporaryPresetFolder();
        throw std::runtime_error("The temporary preset file could not be written");
    }
    if (markModified)
        mHost.MarkModified(0);
    return true;
}
} // namespace Quilvane::WrapperLib
