// The sample-export descriptions of the instruments (SampleExportDescriptions.h).

#include "VST3/SampleExportDescriptions.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Preset/PresetData.h"
#include "VST3/VersionnedPresetConverter.h"

#include "CLog.h"
#include "Resources.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <exception>
#include <utility>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kProductInstrumentIndex = 101;
} // namespace

SampleExportDescriptions::SampleExportDescriptions(PresetConverterSource converter) : mConverter(std::move(converter))
{
}

void SampleExportDescriptions::ReadSlotSampleExportHelper(std::int32_t slot, std::int32_t instrumentIndex,
                                                          const std::string& path, const rapidxml::xml_node<char>* root)
{
    std::optional<SampleExportHelper> helper;
    if (root != nullptr)
        if (SampleExportHelper read = SampleExportHelper::Read(path, *root, instrumentIndex); read.IsValid())
            helper = std::move(read);
    SetSlotSampleExportHelper(slot, instrumentIndex, std::move(helper));
}

void SampleExportDescriptions::SetSlotSampleExportHelper(std::int32_t slot, std::int32_t instrumentIndex,
                                                         std::optional<SampleExportHelper> helper)
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlots))
        return;
    mSlots[static_cast<std::size_t>(slot)] = {instrumentIndex, std::move(helper)};
}

SampleExportHelper* SampleExportDescriptions::GetSlotSampleExportHelper(std::int32_t slot)
{
    if (slot < 0 || slot >= static_cast<std::int32_t>(kSlots))
        return nullptr;
    std::optional<SampleExportHelper>& helper = mSlots[static_cast<std::size_t>(slot)].mHelper;
    return helper ? &*helper : nullptr;
}

bool SampleExportDescriptions::ReadSampleExportHelperFile(const std::string& path, std::int32_t catalogIndex,
                                                          SampleExportHelper& out)
{
    try
    {
        rapidxml::xml_document<> document;
        std::string buffer;
        if (!xml_tools::ReadXmlFile(path, document, buffer, false))
            return false;
        const rapidxml::xml_node<>* root = document.first_node();
        while (root != nullptr && !(root->name_size() == 8 && std::memcmp(root->name(), "rootnode", 8) == 0))
            root = root->next_sibling();
        if (root == nullptr)
            return false;
        SampleExportHelper helper = SampleExportHelper::Read(path, *root, catalogIndex);
        if (!helper.IsValid())
            return false;
        out = std::move(helper);
        return true;
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", path, " : ", error.what());
    }
    catch (...)
    {
        CLog::LogParts("description", CLog::kError, "[XML] Error on parse file ", path);
    }
    return false;
}

bool SampleExportDescriptions::GetSampleExportHelper(std::int32_t catalogIndex, SampleExportHelper& out) const
{
    // The product and the slots' instruments answer from memory, whether or not they declared one.
    for (std::size_t slot = 0; slot < kSlots; ++slot)
    {
        const SlotSampleExport& entry = mSlots[slot];
        if (catalogIndex != entry.mInstrumentIndex && !(slot == 0 && catalogIndex == kProductInstrumentIndex))
            continue;
        if (!entry.mHelper)
            return false;
        out = *entry.mHelper;
        return true;
    }
    const std::string id = JuceQuilvaneLib::InstrumentCatalog::GetEntry(catalogIndex).id;
    std::string path;
    if (id.empty() || !Resources::GetInstance()->FindFile(id + "_actions.xml", path, false, true))
        return false;
    return ReadSampleExportHelperFile(path, catalogIndex, out);
}

template <class Work>
void SampleExportDescriptions::WithPresetDescription(const JuceQuilvaneLib::PresetData& preset, Work work)
{
    if (preset.id.instrumentIndex == kProductInstrumentIndex)
    {
        if (SampleExportHelper* own = GetSlotSampleExportHelper(0))
            work(*own);
        return;
    }
    SampleExportHelper helper;
    if (GetSampleExportHelper(preset.id.instrumentIndex, helper))
        work(helper);
}

void SampleExportDescriptions::ExportPresetSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                                   bool flag)
{
    WithPresetDescription(
        preset, [&](SampleExportHelper& helper) { helper.ExportSamples(preset, target, std::string(), flag); });
}

void SampleExportDescriptions::ImportPresetSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                                   bool flag)
{
    WithPresetDescription(
        preset, [&](SampleExportHelper& helper) { helper.ImportSamples(preset, target, std::string(), flag); });
}

void SampleExportDescriptions::PrepareToSendToHardware(JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                                       bool needsConversion)
{
    if (needsConversion)
    {
        CLog::LogParts("pc_comm", CLog::kDebug, "[PrepareToSendToHardware] Need to convert preset before sending -> ",
                       preset.id.name);
        const ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
            static_cast<std::uint32_t>(preset.id.instrumentIndex));
        PresetConversionContext context(descriptors, std::string(), 0, preset.values, preset.textValues, preset.id);
        mConverter().Convert(context);
    }
    WithPresetDescription(
        preset, [&](SampleExportHelper& helper) { helper.PrepareForHardware(preset, target, std::string()); });
}
} // namespace Quilvane::WrapperLib
