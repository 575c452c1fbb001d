#pragma once
// Local preset files the manager's tests write into its "User" folder, and the
// preset index of one of them.

#include "actions/LocalPresetManager.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <string>

namespace buildertest
{
/** A user preset of one value whose "size" says `declared` values; the
    manager's lists are read again. */
inline void WriteLocalUserPreset(Quilvane::JuceQuilvaneLib::LocalPresetManager& manager, const std::string& folder,
                                 const std::string& file, const std::string& value, int declared = 1)
{
    std::ofstream(folder + "/User/" + file)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><protection flag=\"User\"/><size nb-params=\""
        << declared << "\"/><param id=\"0\" value=\"" << value << "\"/></rootnode>\n";
    manager.RefreshPresetList();
}

/** The preset index of a user preset (factory presets are numbered first). */
inline std::size_t LocalUserPresetIndex(Quilvane::JuceQuilvaneLib::LocalPresetManager& manager, const std::string& name)
{
    const auto& user = manager.GetUserPresets();
    return manager.GetFactoryPresets().size() +
           static_cast<std::size_t>(std::find(user.begin(), user.end(), name) - user.begin());
}
} // namespace buildertest
