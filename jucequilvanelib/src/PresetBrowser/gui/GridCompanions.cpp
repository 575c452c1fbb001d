// The companions of a grid's items.

#include "PresetBrowser/gui/GridCompanions.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
GridCompanions::~GridCompanions()
{
    for (auto& [item, companions] : mCompanions)
        for (auto& companion : companions)
            if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(companion.get()))
                smart->RemoveListener(&mListener);
    mCompanions.clear();
}

juce::Component* GridCompanions::Find(const EditableButton& item, const std::string& name) const
{
    const auto found = mCompanions.find(&item);
    if (found == mCompanions.end())
        return nullptr;
    for (const auto& companion : found->second)
        if (companion->getName().toStdString() == name)
            return companion.get();
    return nullptr;
}

juce::Component* GridCompanions::Add(const EditableButton& item, std::unique_ptr<juce::Component> companion)
{
    juce::Component* added = companion.get();
    mGrid.addChildComponent(*added);
    mCompanions[&item].push_back(std::move(companion));
    return added;
}

void GridCompanions::Remove(const EditableButton& item, const juce::Component* companion)
{
    const auto found = mCompanions.find(&item);
    if (found == mCompanions.end())
        return;
    auto& list = found->second;
    const auto entry =
        std::find_if(list.begin(), list.end(), [&](const auto& owned) { return owned.get() == companion; });
    if (entry == list.end())
        return;
    if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(entry->get()))
        smart->RemoveListener(&mListener);
    mGrid.removeChildComponent(entry->get());
    list.erase(entry);
}

std::vector<juce::Component*> GridCompanions::Of(const EditableButton& item) const
{
    std::vector<juce::Component*> companions;
    const auto found = mCompanions.find(&item);
    if (found != mCompanions.end())
        for (const auto& companion : found->second)
            companions.push_back(companion.get());
    return companions;
}
} // namespace Quilvane::JuceQuilvaneLib
