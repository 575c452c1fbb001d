#pragma once
// The sample-export descriptions of the instruments (what an instrument's
// actions XML declares about its samples): the product's and the slots' own,
// kept in memory, any other instrument's read from its actions file; and the
// preset work that needs one (the preset manager's export and import of
// samples, the rewriting of a preset's sample references for a hardware
// controller).

#include "VST3/standins/SampleExportHelper.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
struct PresetData;
}

namespace Quilvane::WrapperLib
{
class SampleExportDescriptions
{
public:
    /** The controller's slots (IControllerFace::kSlotCount). */
    static constexpr std::size_t kSlots = 3;

    /** Records the description a slot's actions declared for its instrument (none: nullopt). */
    void SetSlotSampleExportHelper(std::int32_t slot, std::int32_t instrumentIndex,
                                   std::optional<SampleExportHelper> helper);
    /** The description a slot keeps; null when none. */
    SampleExportHelper* GetSlotSampleExportHelper(std::int32_t slot);
    /** The sample-export description of an instrument: the product's and the slots' own from
        memory, any other instrument's from its actions file; false when there is none. */
    bool GetSampleExportHelper(std::int32_t catalogIndex, SampleExportHelper& out) const;
    /** The export-side and import-side sample work of a preset's description (the preset
        manager's sample operations); nothing without a description. */
    void ExportPresetSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target, bool flag);
    void ImportPresetSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target, bool flag);
    /** Rewrites a preset's sample references before it goes to a hardware controller;
        nothing without a description. */
    void PrepareForHardware(JuceQuilvaneLib::PresetData& preset, const std::string& target);
    /** The description in an actions file's "rootnode"; false when the file is missing, has no
        "rootnode" or declares none, and (logged) when it cannot be parsed. */
    static bool ReadSampleExportHelperFile(const std::string& path, std::int32_t catalogIndex, SampleExportHelper& out);

private:
    /** Runs `work` on the description of the preset's instrument, when there is one. */
    template <class Work>
    void WithPresetDescription(const JuceQuilvaneLib::PresetData& preset, Work work);

    /** Per slot: the instrument and the sample-export description its actions declared. */
    struct SlotSampleExport
    {
        std::int32_t mInstrumentIndex = 0;
        std::optional<SampleExportHelper> mHelper;
    };
    std::array<SlotSampleExport, kSlots> mSlots;
};
} // namespace Quilvane::WrapperLib
