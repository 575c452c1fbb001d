#include "DeclarativeUI/ActionFactory.h"

#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
ActionFactory& ActionFactory::GetInstance()
{
    static ActionFactory factory;
    return factory;
}

ActionFactory::ActionFactory()
{
    RegisterLibraryActions(*this);
}

ActionFactory::Creator ActionFactory::Register(std::string_view tag, Creator creator)
{
    Creator& entry = mCreators[HashTag(tag)];
    std::swap(entry, creator);
    return creator;
}

void ActionFactory::RegisterShared(std::string_view tag, SharedCreator creator)
{
    Register(tag, [creator](const Node* element, const std::string& name, UIBuilder& builder) {
        return creator(element, name, builder.GetShared());
    });
}

void ActionFactory::RegisterWithPresetManager(std::string_view tag, PresetManagerCreator creator)
{
    Register(tag, [creator](const Node* element, const std::string& name, UIBuilder& builder) {
        return creator(element, name, builder.GetPresetManager(), builder.GetShared());
    });
}

void ActionFactory::RegisterWithTarget(std::string_view tag, TargetCreator creator)
{
    Register(tag, [creator](const Node* element, const std::string& name, UIBuilder& builder) {
        const std::string context(element->name(), element->name_size());
        SmartComponent* target =
            builder.GetComponentFromAttribute(element->first_attribute("component"), "component", context, true);
        return creator(element, name, target, builder.GetShared());
    });
}

bool ActionFactory::Unregister(std::string_view tag)
{
    return mCreators.erase(HashTag(tag)) != 0;
}

const ActionFactory::Creator* ActionFactory::Find(std::int64_t tagHash) const
{
    const auto found = mCreators.find(tagHash);
    return found != mCreators.end() && found->second ? &found->second : nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
