// The sample-export descriptions of the instruments (what an instrument's
// actions XML declares about its samples) and the preset work that needs one:
// the preset manager's export and import of samples, and the preparation of a
// preset before it goes to a hardware controller.

#include "VST3/BaseController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/InstrumentParamDescArray.h"

#include "CLog.h"
#include "Resources.h"
#include "xml_tools.h"
#include "VST3/VersionnedPresetConverter.h"

#include <rapidxml/rapidxml.hpp>

#include <cstring>
#include <exception>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kProductCatalogIndex = 101;
} // namespace

void BaseController::SetSlotSampleExportHelper(std::int32_t slot, std::int32_t instrumentIndex,
                                               std::optional<SampleExportHelper> helper)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    mSampleExport[static_cast<std::size_t>(slot)] = {instrumentIndex, std::move(helper)};
}

SampleExportHelper* BaseController::GetSlotSampleExportHelper(std::int32_t slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    std::optional<SampleExportHelper>& helper = mSampleExport[static_cast<std::size_t>(slot)].mHelper;
    return helper ? &*helper : nullptr;
}

bool BaseController::ReadSampleExportHelperFile(const std::string& path, std::int32_t catalogIndex,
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

bool BaseController::GetSampleExportHelper(std::int32_t catalogIndex, SampleExportHelper& out)
{
    // The product and the slots' instruments answer from memory, whether or not they declared one.
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const SlotSampleExport& entry = mSampleExport[static_cast<std::size_t>(slot)];
        if (catalogIndex != entry.mInstrumentIndex && !(slot == 0 && catalogIndex == kProductCatalogIndex))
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

namespace
{
/** Runs `work` on the description of the preset's instrument, when there is one. */
template <class Work>
void WithPresetDescription(BaseController& controller, const JuceQuilvaneLib::PresetData& preset, Work work)
{
    if (preset.id.instrumentIndex == kProductCatalogIndex)
    {
        if (SampleExportHelper* own = controller.GetSlotSampleExportHelper(0))
            work(*own);
        return;
    }
    SampleExportHelper helper;
    if (controller.GetSampleExportHelper(preset.id.instrumentIndex, helper))
        work(helper);
}
} // namespace

void BaseController::ExportPresetSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target, bool flag)
{
    WithPresetDescription(
        *this, preset, [&](SampleExportHelper& helper) { helper.ExportSamples(preset, target, std::string(), flag); });
}

void BaseController::ImportPresetSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target, bool flag)
{
    WithPresetDescription(
        *this, preset, [&](SampleExportHelper& helper) { helper.ImportSamples(preset, target, std::string(), flag); });
}

void BaseController::PrepareToSendToHardware(JuceQuilvaneLib::PresetData& preset, const std::string& target,
                                             bool needsConversion)
{
    if (needsConversion)
    {
        CLog::LogParts("pc_comm", CLog::kDebug, "[PrepareToSendToHardware] Need to convert preset before sending -> ",
                       preset.id.name);
        const ParameterDescriptors* descriptors = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
            static_cast<std::uint32_t>(preset.id.instrumentIndex));
        PresetConversionContext context(descriptors, std::string(), 0, preset.values, preset.textValues, preset.id);
        GetPresetConverter().Convert(context);
    }
    WithPresetDescription(
        *this, preset, [&](SampleExportHelper& helper) { helper.PrepareForHardware(preset, target, std::string()); });
}
} // namespace Quilvane::WrapperLib
