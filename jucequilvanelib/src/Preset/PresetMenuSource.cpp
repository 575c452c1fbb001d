#include "Preset/PresetMenuSource.h"

#include "Preset/IPresetManager.h"

#include <atomic>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
std::atomic<PresetMenuSourceLookup> sLookup{nullptr};
} // namespace

void SetPresetMenuSourceLookup(PresetMenuSourceLookup lookup)
{
    sLookup.store(lookup);
}

IPresetMenuSource& PresetMenuSourceOf(IPresetManager& manager)
{
    const PresetMenuSourceLookup lookup = sLookup.load();
    IPresetMenuSource* source = lookup != nullptr ? lookup(manager) : nullptr;
    if (source == nullptr)
        throw std::runtime_error(kNoBrowserControllerText);
    return *source;
}
} // namespace Quilvane::JuceQuilvaneLib
