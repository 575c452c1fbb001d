#pragma once
// The job that tells the user, once the editor exists, that some of the
// product's content files are missing: the preset browser's panel shows it.

#include <functional>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
}

namespace Quilvane::WrapperLib
{
/** The job shows the missing-file popup on the browser's panel (built for it when its page
    was not built yet); without a preset manager or a panel it does nothing. A preset manager
    without a browser controller throws std::runtime_error. */
std::function<void(const JuceQuilvaneLib::IPresetManager*)> MakeMissingFilePopupJob();
} // namespace Quilvane::WrapperLib
