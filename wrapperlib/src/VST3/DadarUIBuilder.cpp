#include "VST3/DadarUIBuilder.h"

#include "Preset/SamplesManager.h"

#include "Params/BaseParameter.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetManager.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/IControllerFace.h"
#include "VST3/DadarGuiParamController.h"
#include "Macros/MacroContentPanel.h"
#include "Macros/ParamSelector.h"

#include "ALookAndFeel.h"
#include "graphics/QuilvaneContext.h"
#include "Utils/DefaultFontScale.h"

#include "CException.h"
#include "CLog.h"
#include "stlutils.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <string_view>

namespace Quilvane::WrapperLib
{
namespace ui = JuceQuilvaneLib::DeclarativeUI;

namespace
{
/** The build flag of the builds the controller starts: unknown names are errors. */
constexpr int kStrictParameterNames = 2;

/** One parameter of the dump: its name, id and value, then its value texts. */
void WriteDumpLine(std::ostream& out, const ParameterDescriptor& descriptor, std::uint32_t id, float value)
{
    out << std::left << "Param: " << std::setw(20) << std::string_view(descriptor.mDisplayName)
        << " - Id:" << std::setw(6) << static_cast<std::int32_t>(id) << " - Val: " << std::setw(6) << value << "\n";
    if (descriptor.mItemList != nullptr)
        for (const std::string& text : descriptor.mItemList->mTexts)
            out << " ---- " << text << "\n";
}
} // namespace

DadarUIBuilder::~DadarUIBuilder() = default;

ui::SmartComponent* DadarUIBuilder::CreateProductWidget(const Node* element, const std::string& name,
                                                        bool& buildChildren)
{
    buildChildren = true;
    if (mMapping == nullptr || element == nullptr)
        return nullptr;
    const std::string_view tag(element->name(), element->name_size());
    if (tag == "param-selector")
    {
        // The selectors belong to the plug-in's own root view.
        ui::SmartComponent* root =
            dynamic_cast<IScaledRootView*>(mShared.mRootComponent) != nullptr ? mShared.mRootComponent : nullptr;
        return ParamSelector::CreateFromXML(element, name, *mMapping, mShared, root).release();
    }
    if (tag == "macro-content-panel")
        return new MacroContentPanel(name, *mMapping);
    return nullptr;
}

JuceQuilvaneLib::SampleFifo* DadarUIBuilder::GetStreamFifo(unsigned streamParamId)
{
    return mController != nullptr ? mController->FindBoundStream(streamParamId) : nullptr;
}

void DadarUIBuilder::SetWrapperMembers(IControllerFace* controller, ParamMappingMgr* mapping, std::int32_t slot,
                                       SamplesManager* samples)
{
    mController = controller;
    mMapping = mapping;
    mShared.mSlotIndex = slot;
    mShared.mSamplesManager = samples;
    mShared.mSampleFileToRead = nullptr;
    if (samples != nullptr)
        mShared.mSampleFileToRead = [samples](const std::string& path) { return samples->FileToRead(path); };
}

std::unique_ptr<ui::IParameterController> DadarUIBuilder::CreateParameterController(unsigned paramId, int /*flags*/,
                                                                                    void* /*context*/)
{
    if (mController == nullptr || paramId == kInvalidParamId)
        return nullptr;
    if (mLatePageParams != nullptr)
        mLatePageParams->insert(paramId);
    return std::make_unique<DadarGuiParamController>(*mController, paramId);
}

void DadarUIBuilder::BeginLatePage()
{
    // A page built inside another's build joins it: the outermost end tells them all.
    if (mLatePageDepth++ == 0)
        mLatePageParams = std::make_unique<std::unordered_set<std::uint32_t>>();
}

void DadarUIBuilder::EndLatePage()
{
    if (mLatePageDepth == 0 || --mLatePageDepth != 0)
        return;
    const std::unique_ptr<std::unordered_set<std::uint32_t>> params = std::move(mLatePageParams);
    if (mController != nullptr && params != nullptr)
        mController->HostParams().NotifyParamValues(GetSlot(), ControllerHostParams::kEditorRefreshMode, {},
                                                    params.get());
}

void DadarUIBuilder::RebindParameterController(ui::IParameterController& controller, unsigned paramId, int /*flags*/,
                                               void* /*context*/)
{
    if (auto* own = dynamic_cast<DadarGuiParamController*>(&controller))
        own->Rebind(paramId);
}

unsigned DadarUIBuilder::GetParamIdFromName(const std::string& context, const std::string& name, bool& found)
{
    const bool internalAsked = found;
    const auto slot = static_cast<std::uint32_t>(GetSlot());
    InstrumentParamDescArray::Lookup lookup{kInvalidParamId, false};
    if (mController != nullptr)
        lookup = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
            static_cast<std::uint32_t>(mController->GetSlotInstrumentId(slot)), name);
    if (lookup.second)
    {
        // An internal parameter's id carries the internal bit (IsInternalParamId).
        found = true;
        return ParamIdInSlot(lookup.first, slot);
    }
    if ((GetBuildFlags() & kStrictParameterNames) != 0)
        throw CException(std::string(internalAsked ? "Internal" : "Vst") + " Parameter (name:" + name +
                             ",idx:-1) not defined for component " + context,
                         "wrapperlib/src/VST3/DadarUIBuilder", __LINE__);
    found = false;
    return kInvalidParamId;
}

void DadarUIBuilder::UpdateRootCompSize()
{
    UIBuilder::UpdateRootCompSize();
    ui::SmartComponent* root = GetRootComponent();
    auto* scaled = dynamic_cast<IScaledRootView*>(root);
    const auto& resolutions = Resolutions().GetResolutions();
    if (scaled == nullptr || GetSlot() != 0 || resolutions.empty())
        return;
    const auto found = std::find_if(resolutions.begin(), resolutions.end(), [this](const Resolution& resolution) {
        return resolution.mName == Resolutions().GetCurrentResolutionName();
    });
    // The base sized the root only for a resolution it could scale to.
    if (found == resolutions.end() || root->getWidth() != found->mWidth)
        return;
    if (ui::QuilvaneContext* context = root->GetRenderingContext())
        context->mUiScale = 1.0f;
    JuceQuilvaneLib::DefaultFontScale::Set(1.0f);
    CSingleton<JuceQuilvaneLib::ALookAndFeel>::GetInstance()->ScalePopupMenuFont(1.0f);
    const Resolution* reference = Resolutions().GetReferenceResolution();
    scaled->SetGuiScale(Resolutions().GetScaleFactor(), reference->mWidth, reference->mHeight);
}

void DadarUIBuilder::DumpParameters(bool all)
{
    std::string desktop;
    stlutils::GetKnownFolder(3, desktop);
    while (!desktop.empty() && desktop.back() == '/')
        desktop.pop_back();
    std::ofstream out(desktop + "/param.txt", std::ios::out | std::ios::trunc);
    CLog::LogParts("gui", CLog::kNotice, "Parameters Infos");
    if (mController != nullptr)
    {
        const auto slot = static_cast<std::uint32_t>(GetSlot());
        const ParameterDescriptors& set = InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(
            static_cast<std::uint32_t>(mController->GetSlotInstrumentId(slot)));
        const auto value = [this](std::uint32_t id) {
            BaseParameter* parameter = mController->FindParameter(id);
            return parameter != nullptr ? parameter->GetValue().GetFloat() : 0.0f;
        };
        std::uint32_t index = 0;
        for (const ParameterDescriptor& descriptor : set.mVstParamDescriptors)
        {
            const std::uint32_t id = MakeVstParamId(slot, index++);
            if (all || std::string_view(descriptor.mDisplayName).find("MIDI CC helper ") == std::string_view::npos)
                WriteDumpLine(out, descriptor, id, value(id));
        }
        index = 0;
        for (const ParameterDescriptor& descriptor : set.mInternalParamDescriptors)
        {
            const std::uint32_t id = MakeInternalParamId(slot, index++);
            WriteDumpLine(out, descriptor, id, value(id));
        }
    }
    out.flush();
    CLog::LogParts("gui", CLog::kNotice, "Parameters Infos Done");
}
} // namespace Quilvane::WrapperLib
