#pragma once
// Stand-in of the samples manager until the sample engine's own manager
// exists: it handles no sample ids and knows only where the user's samples
// live, "<data>/Quilvane/Samples/", the folder the engine reads the user's
// samples from. The preset manager's import writes a preset's attached samples
// there.

#include "Preset/ISamplesManager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class UserSamplesManager : public JuceQuilvaneLib::ISamplesManager
{
public:
    /** The user's samples folder: <XDG data folder>/Quilvane/Samples/, ending with "/". */
    static std::string UserSamplesFolder();

    std::vector<std::int32_t> GetSampleIds() const override { return {}; }
    /** The audio files the engine reads. */
    std::vector<std::string> GetFileExtensions() const override;
    std::string GetSamplesFolder() const override { return UserSamplesFolder(); }
    /** No id is one of this manager's: always kUnknownId, nothing applied. */
    std::int32_t SetSamplePath(const std::string& path, std::int32_t id, bool apply) override;
};
} // namespace Quilvane::WrapperLib
