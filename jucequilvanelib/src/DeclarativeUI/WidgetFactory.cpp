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

WidgetEntry::Creator WidgetRegistry::NameOnly(std::function<std::unique_ptr<SmartComponent>(const std::string&)> create)
{
    return [create = std::move(create)](const WidgetRequest& request) { return create(request.mName); };
}

WidgetEntry::Creator WidgetRegistry::Plain(
    std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&, SShared&)> create)
{
    return [create = std::move(create)](const WidgetRequest& request) {
        return create(request.mElement, request.mName, request.mBuilder.GetShared());
    };
}

WidgetEntry::Creator
WidgetRegistry::WithMidi(std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&,
                                                                       IMidiAssignmentLayout*, SShared&)>
                             create)
{
    return [create = std::move(create)](const WidgetRequest& request) {
        return create(request.mElement, request.mName, request.mBuilder.GetMidiAssignmentManager(),
                      request.mBuilder.GetShared());
    };
}

WidgetEntry::Creator WidgetRegistry::WithPresets(
    std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&, IUIPresetManager*,
                                                  SShared&)>
        create)
{
    return [create = std::move(create)](const WidgetRequest& request) {
        return create(request.mElement, request.mName, request.mBuilder.GetPresetManager(),
                      request.mBuilder.GetShared());
    };
}

WidgetEntry::Creator WidgetRegistry::WithPresetsLast(
    std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&, SShared&,
                                                  IUIPresetManager*)>
        create)
{
    return [create = std::move(create)](const WidgetRequest& request) {
        return create(request.mElement, request.mName, request.mBuilder.GetShared(),
                      request.mBuilder.GetPresetManager());
    };
}

WidgetEntry::Creator WidgetRegistry::WithSampleMemory(
    std::function<std::unique_ptr<SmartComponent>(const rapidxml::xml_node<>*, const std::string&, ISampleMemory*,
                                                  SShared&)>
        create)
{
    return [create = std::move(create)](const WidgetRequest& request) {
        return create(request.mElement, request.mName, request.mBuilder.GetMultiSampleMemory(request.mElement),
                      request.mBuilder.GetShared());
    };
}

void RegisterCoreWidgets(WidgetRegistry& registry)
{
    const auto plainComponent =
        WidgetRegistry::NameOnly([](const std::string& name) { return std::make_unique<SmartComponent>(name); });
    for (const char* tag : {"label", "smartcomponent", "tuto_title"})
        registry.Register(tag, {plainComponent});
    registry.Register("smartcomponentmousegroup", {WidgetRegistry::NameOnly(&SmartComponentMouseGroup::Create)});
    registry.Register("smartcomponentover", {WidgetRegistry::NameOnly(&SmartComponentOver::Create)});
    registry.Register("dropcomponentmousegroup", {WidgetRegistry::NameOnly(&DropComponentMouseGroup::Create)});
}

void RegisterAllWidgets(WidgetRegistry& registry)
{
    RegisterCoreWidgets(registry);
    // Each widget library adds its registration function here.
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

bool UIBuilder::CreateSlider(SmartComponent*& /*out*/, const Node* /*element*/, const std::string& /*tag*/,
                             const std::string& /*name*/)
{
    return false;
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
