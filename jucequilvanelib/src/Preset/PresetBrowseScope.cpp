#include "Preset/PresetBrowseScope.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Preset/IPresetManager.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::int32_t kMultiInstrument = 26;
constexpr std::int32_t kEveryInstrument = 105;

/** The catalog rows whose presets are multi presets made of slot parts. */
bool PlaysSlotParts(std::int32_t index)
{
    return index == 1 || index == 50 || index == 60;
}
} // namespace

PresetBrowseScope BrowseScopeOf(const IPresetManager& manager)
{
    const PresetData current = manager.GetCurrentPresetIdentity();
    PresetBrowseScope scope;
    scope.mId = current.id;
    const std::int32_t slot = manager.mCurrentPartNumber;
    if (PlaysSlotParts(scope.mId.instrumentIndex) && slot >= 1 &&
        static_cast<std::size_t>(slot) <= current.parts.size())
        scope.mId = current.parts[static_cast<std::size_t>(slot - 1)];
    scope.mInstrumentIndex = scope.mId.instrumentIndex != 0 ? scope.mId.instrumentIndex : kEveryInstrument;
    scope.mPresetMode = scope.mInstrumentIndex == kMultiInstrument ? 1 : 2;
    const bool effect = scope.mInstrumentIndex <= 104 &&
                        InstrumentCatalog::GetCategoryCode(static_cast<std::uint32_t>(scope.mInstrumentIndex)) ==
                            InstrumentCatalog::kEffectCategory;
    scope.mFamily = effect ? SoundFamily::Effect : SoundFamily::Instrument;
    return scope;
}
} // namespace Quilvane::JuceQuilvaneLib
