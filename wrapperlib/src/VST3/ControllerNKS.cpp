// The controller's NKS faces: the host's vendor requests and the parameter
// metadata document.

#include "VST3/BaseController.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ControllerMidiControl.h"

#include "Midi/MidiAssignments.h"
#include "NKS/NKSMetadata.h"
#include "Midi/MidiConfigXml.h"
#include "VST3/NKSLayout.h"
#include "VST3/NKSParameterMetadata.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/ParameterDescriptor.h"

#include "CLog.h"

#include "stlutils.h"

#include "pluginterfaces/base/ibstream.h"
#include "VST3/ParameterGroups.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <fstream>

#include <exception>

namespace Quilvane::WrapperLib
{
using namespace Steinberg;

namespace
{
/** The hardware controller whose knobs make the performance page, and its knobs in order. */
constexpr const char* kPerformanceController = "Pocora 3";
constexpr std::int32_t kPerformanceControllerNumbers[] = {74, 71, 76, 77, 93, 18, 19, 16};
/** Catalog indexes from here on name no instrument of this product generation. */
constexpr std::uint32_t kFirstForeignInstrument = 105;

/** The viewer menu as the toolkit's pop-up menu. */
juce::PopupMenu ToPopupMenu(const NKSLayoutMenu& menu)
{
    juce::PopupMenu popup;
    for (const NKSLayoutMenu& item : menu.mItems)
        if (item.mId == 0)
            popup.addSubMenu(item.mName, ToPopupMenu(item));
        else
            popup.addItem(item.mId, item.mName, true, false);
    return popup;
}
} // namespace

int32 PLUGIN_API BaseController::HandleVendorRequest(int32 index, int64 value, void* ptr)
{
    return mNKSNotifier.HandleRequest(index, value, ptr);
}

std::vector<nks::metadata::Parameter> BaseController::GetNKSPerformanceParameters()
{
    // The named configuration; the current one stands in when none has that name.
    const MidiAssignments* config = &mMidiControl->GetConfig(0);
    for (const MidiConfigEntry& entry : mMidiControl->mConfigList)
        if (entry.mName == kPerformanceController)
        {
            config = &entry.mAssignments;
            break;
        }
    std::vector<nks::metadata::Parameter> page;
    for (const std::int32_t number : kPerformanceControllerNumbers)
    {
        const MidiAssignmentCell* cell = config->Find(number, 0);
        if (cell == nullptr || cell->mParamId == 0xFFFFFFFFu)
            continue;
        const ParameterDescriptor& descriptor = mSlotEngines->DescriptorOf(cell->mParamId);
        page.push_back({cell->mParamId,
                        descriptor.mShortDisplayName.empty() ? descriptor.mDisplayName : descriptor.mShortDisplayName});
    }
    return page;
}

tresult PLUGIN_API BaseController::getNKSMetadata(IBStream* stream)
{
    if (stream == nullptr)
        return kResultFalse;
    try
    {
        const auto count = static_cast<std::uint32_t>(std::max<int32>(0, getParameterCount()));
        const nks::metadata::Metadata document = BuildNKSMetadata(
            count, [this](std::uint32_t id) -> const ParameterDescriptor& { return mSlotEngines->DescriptorOf(id); },
            GetNKSPerformanceParameters(), mHostParams->ParameterGroups());
        std::vector<std::uint8_t> bytes;
        if (nks::metadata::write(document, bytes).code != nks::metadata::kOk)
        {
            CLog::LogParts("parameters", CLog::kError, "[NKS] Failed to write");
            return kResultFalse;
        }
        stream->write(bytes.data(), static_cast<int32>(bytes.size()), nullptr);
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        // The writer's errors (a type out of range, a container too large) stay here.
        CLog::LogParts("parameters", CLog::kError, "[NKS] Failed to write: ", error.what());
    }
    catch (...)
    {
        CLog::LogParts("parameters", CLog::kError, "[NKS] Failed to write");
    }
    return kResultFalse;
}
void BaseController::WriteNKSLayoutFile()
{
    const auto instrument = static_cast<std::uint32_t>(mSlotEngines->Slots()[0].mInstrumentIndex);
    const std::string name = instrument < kFirstForeignInstrument
                                 ? JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(instrument, true)
                                 : "";
    std::string desktop;
    stlutils::GetKnownFolder(3, desktop);
    while (!desktop.empty() && desktop.back() == '/')
        desktop.pop_back();
    std::ofstream file(desktop + "/" + name + "_NKS2.txt", std::ios::trunc);
    NKSLayoutMenu menu;
    if (file)
    {
        const NKSLayout layout = BuildNKSLayout(GetNKSPerformanceParameters(), mHostParams->ParameterGroups());
        for (const std::string& line : layout.mLines)
            file << line << '\n' << std::flush;
        menu = layout.mMenu;
    }
    file.close();
    ToPopupMenu(menu).showMenuAsync(juce::PopupMenu::Options());
}

int BaseController::SkipPresetCharacteristicSets()
{
    return 0;
}

bool BaseController::SetMonoInOut(bool monoInput, bool monoOutput)
{
    // The general reserved parameters "Mono", "MonoInput" and "MonoOutput".
    constexpr std::int32_t kChangeFromMonoSetting = 3;
    const std::pair<std::int32_t, bool> settings[] = {{9, monoInput && monoOutput}, {10, monoInput}, {11, monoOutput}};
    bool any = false;
    for (const auto& [index, on] : settings)
        if (const std::optional<std::uint32_t> id = mSlotEngines->GetGeneralParamId(index, 0))
        {
            SetParamData(kChangeFromMonoSetting, *id, ParamValue(on ? 1.0f : 0.0f));
            any = true;
        }
    return any;
}
} // namespace Quilvane::WrapperLib
