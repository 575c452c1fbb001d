#include "DeclarativeUI/ActionFactory.h"

#include "DeclarativeUI/UIBuilder.h"

#include "CException.h"

#include <algorithm>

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
    Entry& entry = mEntries[HashTag(tag)];
    if (!entry.mTag.empty() && entry.mTag != tag)
        QUILVANE_THROW("Action tags " + entry.mTag + " and " + std::string(tag) + " have the same hash");
    entry.mTag = std::string(tag);
    std::swap(entry.mCreator, creator);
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

void ActionFactory::AddBuildFinisher(BuildFinisher finisher)
{
    if (std::find(mBuildFinishers.begin(), mBuildFinishers.end(), finisher) == mBuildFinishers.end())
        mBuildFinishers.push_back(finisher);
}

void ActionFactory::RunBuildFinishers(SShared& shared) const
{
    for (const BuildFinisher finisher : mBuildFinishers)
        finisher(shared);
}

bool ActionFactory::Unregister(std::string_view tag)
{
    return mEntries.erase(HashTag(tag)) != 0;
}

const ActionFactory::Creator* ActionFactory::Find(std::int64_t tagHash) const
{
    const auto found = mEntries.find(tagHash);
    return found != mEntries.end() && found->second.mCreator ? &found->second.mCreator : nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
