#pragma once
// The sample-export descriptions of the instruments (what an instrument's
// actions XML declares about its samples): the product's and the slots' own,
// recorded as their actions file is read and kept in memory, any other
// instrument's read from its actions file; and the preset work that needs one
// (the preset manager's export and import of samples, the preparation of a
// preset before it goes to a hardware controller). The slot engines own them.

#include "VST3/standins/SampleExportHelper.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane::JuceQuilvaneLib
{
struct PresetData;
}

namespace Quilvane::WrapperLib
{
class VersionnedPresetConverter;

class SampleExportDescriptions
{
public:
    /** The controller's slots (IControllerFace::kSlotCount). */
    static constexpr std::size_t kSlots = 3;
    /** The converter that brings older presets up to date (the product's). */
    using PresetConverterSource = std::function<VersionnedPresetConverter&()>;

    explicit SampleExportDescriptions(PresetConverterSource converter);

    /** Records the description a slot's actions declared for its instrument (none: nullopt). */
    void SetSlotSampleExportHelper(std::int32_t slot, std::int32_t instrumentIndex,
                                   std::optional<SampleExportHelper> helper);
    /** Records the description that the "rootnode" of a slot's actions file (at `path`)
        declares for the slot's instrument; none when the slot has no actions file (null). */
    void ReadSlotSampleExportHelper(std::int32_t slot, std::int32_t instrumentIndex, const std::string& path,
                                    const rapidxml::xml_node<char>* root);
    /** The description a slot keeps; null when none. */
    SampleExportHelper* GetSlotSampleExportHelper(std::int32_t slot);
    /** The sample-export description of an instrument: the product's and the slots' own from
        memory, any other instrument's from its actions file; false when there is none. */
    bool GetSampleExportHelper(std::int32_t catalogIndex, SampleExportHelper& out) const;
    /** The export-side and import-side sample work of a preset's description (the preset
        manager's sample operations); nothing without a description. */
    void ExportPresetSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target, bool flag);
    void ImportPresetSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target, bool flag);
    /** Brings a preset up to date (when asked: logged, the converter converts its main part
        with its instrument's descriptors), then rewrites its sample references before it goes
        to a hardware controller (nothing without a description). */
    void PrepareToSendToHardware(JuceQuilvaneLib::PresetData& preset, const std::string& target, bool needsConversion);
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
    PresetConverterSource mConverter;
};
} // namespace Quilvane::WrapperLib
