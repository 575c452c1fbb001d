#include "DeclarativeUI/WidgetFactory.h"

#include "DeclarativeUI/SmartComponentMouseGroup.h"
#include "DeclarativeUI/UIBuilder.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
WidgetRegistry& WidgetRegistry::Get()
{
    static WidgetRegistry* const registry = [] {
        auto* made = new WidgetRegistry();
        RegisterAllWidgets(*made);
        return made;
    }();
    return *registry;
}

void WidgetRegistry::Register(std::string_view tag, WidgetEntry entry)
{
    const std::int64_t hash = HashTag(tag);
    const auto found = mEntries.find(hash);
    if (found != mEntries.end() && found->second.mTag != tag)
        QUILVANE_THROW("Widget tags " + found->second.mTag + " and " + std::string(tag) + " have the same hash");
    mEntries[hash] = Slot{std::string(tag), std::move(entry)};
}

const WidgetEntry* WidgetRegistry::Find(std::int64_t hash) const
{
    const auto found = mEntries.find(hash);
    return found != mEntries.end() ? &found->second.mEntry : nullptr;
}

const rapidxml::xml_node<>* WidgetArgument(const WidgetRequest& request, ArgumentTag<const rapidxml::xml_node<>*>)
{
    return request.mElement;
}

const std::string& WidgetArgument(const WidgetRequest& request, ArgumentTag<const std::string&>)
{
    return request.mName;
}

SShared& WidgetArgument(const WidgetRequest& request, ArgumentTag<SShared&>)
{
    return request.mBuilder.GetShared();
}

IMidiAssignmentLayout* WidgetArgument(const WidgetRequest& request, ArgumentTag<IMidiAssignmentLayout*>)
{
    return request.mBuilder.GetMidiAssignmentManager();
}

IUIPresetManager* WidgetArgument(const WidgetRequest& request, ArgumentTag<IUIPresetManager*>)
{
    return request.mBuilder.GetPresetManager();
}

ISampleMemory* WidgetArgument(const WidgetRequest& request, ArgumentTag<ISampleMemory*>)
{
    return request.mBuilder.GetMultiSampleMemory(request.mElement);
}

UIBuilder& WidgetArgument(const WidgetRequest& request, ArgumentTag<UIBuilder&>)
{
    return request.mBuilder;
}

void RegisterCoreWidgets(WidgetRegistry& registry)
{
    const auto plainComponent =
        WidgetRegistry::Adapt(+[](const std::string& name) { return std::make_unique<SmartComponent>(name); });
    for (const char* tag : {"label", "smartcomponent", "tuto_title"})
        registry.Register(tag, {plainComponent});
    registry.Register("smartcomponentmousegroup", {WidgetRegistry::Adapt(&SmartComponentMouseGroup::Create)});
    registry.Register("smartcomponentover", {WidgetRegistry::Adapt(&SmartComponentOver::Create)});
    registry.Register("dropcomponentmousegroup", {WidgetRegistry::Adapt(&DropComponentMouseGroup::Create)});
}

void RegisterAllWidgets(WidgetRegistry& registry)
{
    RegisterCoreWidgets(registry);
    RegisterPopupWidgets(registry);
    RegisterDialogWidgets(registry);
    RegisterSliderWidgets(registry);
    RegisterButtonWidgets(registry);
    RegisterControlWidgets(registry);
    RegisterTextWidgets(registry);
    RegisterPaintingWidgets(registry);
    RegisterFrameWidgets(registry);
    RegisterLayoutWidgets(registry);
    RegisterListWidgets(registry);
    RegisterMeterWidgets(registry);
    RegisterVisualiserWidgets(registry);
    RegisterEnvelopeEditorWidgets(registry);
    RegisterFunctionEditorWidgets(registry);
    RegisterAnalysisWidgets(registry);
    RegisterRulerWidgets(registry);
    RegisterSampleViewWidgets(registry);
    RegisterKeyboardWidgets(registry);
    RegisterFileWidgets(registry);
    RegisterHighlightWidgets(registry);
    RegisterTutorialWidgets(registry);
    RegisterPresetWidgets(registry);
    RegisterBrowserListWidgets(registry);
    RegisterBrowserInfoWidgets(registry);
    RegisterFilterGridWidgets(registry);
    RegisterTagsViewWidgets(registry);
    RegisterSearchBarWidgets(registry);
    RegisterPresetToolbarWidgets(registry);
    RegisterMultiLoaderWidgets(registry);
    RegisterLocalPresetBrowserWidgets(registry);
    RegisterSampleBrowserWidgets(registry);
    RegisterStepAndPatternWidgets(registry);
    RegisterNoteEditorWidgets(registry);
    RegisterCurveEditorWidgets(registry);
    RegisterFilterScreenWidgets(registry);
    RegisterModulationEditingWidgets(registry);
    RegisterCableAndRackWidgets(registry);
    RegisterFreePianoRollWidgets(registry);
    RegisterMidiLearnWidgets(registry);
    RegisterMultiColumnBrowserWidgets(registry);
    // Each widget family adds its registration function here.
}

SmartComponent* UIBuilder::WidgetFactory(const Node* element, const std::string& tag, const std::string& name,
                                         bool& buildChildren)
{
    if (!tag.empty())
    {
        if (const WidgetEntry* entry = WidgetRegistry::Get().Find(HashTag(tag)))
        {
            if (entry->mMainSlotOnly && GetSlot() != 0)
            {
                buildChildren = false;
                return new SmartComponent(name);
            }
            std::unique_ptr<SmartComponent> widget =
                entry->mCreate(WidgetRequest{element, tag, name, *this, buildChildren});
            if (entry->mClearsBuildChildren)
                buildChildren = false;
            return widget.release();
        }
    }
    SmartComponent* slider = nullptr;
    if (CreateSlider(slider, element, tag, name))
    {
        buildChildren = false;
        return slider;
    }
    return CreateProductWidget(element, name, buildChildren);
}

const WidgetEntry::Creator* FindSliderView(std::string_view tag)
{
    static const std::unordered_map<std::string, WidgetEntry::Creator> views = [] {
        std::unordered_map<std::string, WidgetEntry::Creator> made;
        RegisterSliderViews(made);
        return made;
    }();
    const auto found = views.find(std::string(tag));
    return found != views.end() ? &found->second : nullptr;
}

bool UIBuilder::CreateSlider(SmartComponent*& out, const Node* element, const std::string& tag, const std::string& name)
{
    const WidgetEntry::Creator* create = FindSliderView(tag);
    if (create == nullptr)
        return false;
    bool buildChildren = false;
    out = (*create)(WidgetRequest{element, tag, name, *this, buildChildren}).release();
    return out != nullptr;
}

SmartComponent* UIBuilder::CreateCustomWidget(const Node* /*element*/, const std::string& /*name*/)
{
    return nullptr;
}

SmartComponent* UIBuilder::CreateProductWidget(const Node* /*element*/, const std::string& /*name*/,
                                               bool& buildChildren)
{
    buildChildren = true;
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
