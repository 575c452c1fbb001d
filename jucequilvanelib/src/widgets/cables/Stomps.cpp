#include "widgets/cables/Stomps.h"

#include "widgets/buttons/Button.h"
#include "widgets/cables/CableInput.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cctype>

namespace Quilvane::JuceQuilvaneLib
{
Stomps::Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<unsigned>& paramIds, int slotCount, int startLoadingId, int stopLoadingId,
               int emptyIndex)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0),
      mSlotCount(std::clamp(slotCount, 0, static_cast<int>(paramIds.size()))),
      mSlotIds(paramIds.begin(), paramIds.begin() + std::clamp(slotCount, 0, static_cast<int>(paramIds.size()))),
      mStartLoadingId(startLoadingId), mStopLoadingId(stopLoadingId), mEmptyIndex(emptyIndex)
{
}

std::unique_ptr<DeclarativeUI::SmartComponent>
Stomps::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const auto* slots = element->first_attribute("nb-effects");
    XMLUtils::RequireAttribute(slots, __FILE__, __LINE__, "nb-effects");
    const int slotCount = std::max(0, LeadingInt(slots->value()));
    if (static_cast<std::size_t>(slotCount) > declared.mParamIds.size())
        QUILVANE_THROW("Stomps " + name + ": nb-effects " + std::to_string(slotCount) + " but " +
                       std::to_string(declared.mParamIds.size()) + " parameters");
    std::vector<unsigned> ids;
    int start = -1;
    int stop = -1;
    for (std::size_t i = 0; i < declared.mParamIds.size(); ++i)
    {
        ids.push_back(static_cast<unsigned>(declared.mParamIds[i]));
        const std::string& title = i < declared.mParamTitles.size() ? declared.mParamTitles[i] : std::string();
        if (title == "Start Loading Stomps")
            start = declared.mParamIds[i];
        else if (title == "Stop Loading Stomps")
            stop = declared.mParamIds[i];
    }
    const auto* empty = element->first_attribute("empty-index");
    return std::make_unique<Stomps>(name, shared.mParamGenerator, ids, slotCount, start, stop,
                                    empty != nullptr ? LeadingInt(empty->value()) : -1);
}

void Stomps::UpdateAfterChildrenLoading()
{
    mGroups.assign(static_cast<std::size_t>(mSlotCount), {});
    for (const ChildEntry& entry : GetChildEntries())
    {
        const std::string& panel = entry.mName;
        if (panel.size() < 6 || panel.compare(0, 6, "Effect") != 0)
            continue;
        if (!std::isdigit(static_cast<unsigned char>(panel.back())))
            QUILVANE_THROW("Stomps " + SmartComponent::GetName() + ": the panel " + panel +
                           " does not end with its slot's digit");
        const int h = panel.back() - '0';
        if (h < 1 || h > mSlotCount)
            continue;
        mGroups[static_cast<std::size_t>(h - 1)].push_back(entry.mComponent);
        entry.mComponent->setVisible(false);
        entry.mComponent->setAlwaysOnTop(true);
    }
    for (std::size_t s = 0; s < mSlotIds.size(); ++s)
        if (const DeclarativeUI::IParameterController* controller = GetParamController(s))
            mLastValues[mSlotIds[s]] = controller->GetNormalizedValue();
    mReady.store(true, std::memory_order_release);
    Display();
}

void Stomps::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    // A layout pass only redraws: it is no parameter's notification.
    if (mSlotCount != 0 && mReady.load(std::memory_order_acquire))
        Display();
}

int Stomps::ValueIndexOf(unsigned id) const
{
    const DeclarativeUI::IParameterController* controller = GetParamControllerById(id);
    return controller != nullptr ? controller->GetDiscreteIndex() : 0;
}

int Stomps::SlotOf(unsigned id) const
{
    for (std::size_t s = 0; s < mSlotIds.size(); ++s)
        if (mSlotIds[s] == id)
            return static_cast<int>(s);
    return -1;
}

void Stomps::SendValue(unsigned id, float value)
{
    const int entry = GetParamIdxFromId(id);
    if (entry >= 0)
        SetParamValue(static_cast<std::size_t>(entry), value);
}

void Stomps::UpdateViewFromModel(int index)
{
    if (!mReady.load(std::memory_order_acquire) || index < 0)
        return;
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(index));
    if (mStartLoadingId != -1 && id == static_cast<unsigned>(mStartLoadingId))
    {
        mLoading = true;
        return;
    }
    if (mStopLoadingId != -1 && id == static_cast<unsigned>(mStopLoadingId))
    {
        mLoading = false;
        FillEmptySlots();
        Display();
        return;
    }
    const int s = SlotOf(id);
    if (s < 0)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    const int chosen = controller->GetDiscreteIndex();
    const auto& group = mGroups[static_cast<std::size_t>(s)];
    if (!controller->IsChangeInProgress() && chosen >= 0 && static_cast<std::size_t>(chosen) < group.size())
        if (auto* panel = dynamic_cast<DeclarativeUI::SmartComponent*>(group[static_cast<std::size_t>(chosen)]))
            if (!panel->GetChildEntries().empty())
                if (auto* button = dynamic_cast<Button*>(panel->GetChildEntries().back().mComponent);
                    button != nullptr && !mLoading)
                    button->SetToggleState(true);
    const float value = controller->GetNormalizedValue();
    if (chosen != mEmptyIndex)
    {
        const auto previous = mLastValues.find(id);
        const float given = previous != mLastValues.end() ? previous->second : 0.0f;
        // The other slot takes over this slot's previous effect.
        for (auto& [other, last] : mLastValues)
            if (other != id && ValueIndexOf(other) == chosen)
            {
                last = given;
                SendValue(other, given);
            }
    }
    mLastValues[id] = value;
    Display();
}

void Stomps::FillEmptySlots()
{
    for (const unsigned p : mSlotIds)
    {
        if (ValueIndexOf(p) != mEmptyIndex)
            continue;
        const DeclarativeUI::IParameterController* controller = GetParamControllerById(p);
        const int n = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
        int free = -1;
        for (int j = 0; j < n && free < 0; ++j)
        {
            if (j == mEmptyIndex)
                continue;
            bool used = false;
            for (const auto& entry : mLastValues)
                used = used || ValueIndexOf(entry.first) == j;
            if (!used)
                free = j;
        }
        if (free < 0)
            continue;
        const float value = n == 1 ? 0.0f : static_cast<float>(free) / static_cast<float>(n - 1);
        mLastValues[p] = value;
        SendValue(p, value);
        ResetPanel(static_cast<std::size_t>(free));
    }
    const DeclarativeUI::IParameterController* first = mSlotIds.empty() ? nullptr : GetParamControllerById(mSlotIds[0]);
    const int values = first != nullptr ? first->GetNbDiscreteValues() : 0;
    for (int v = 0; v < values; ++v)
    {
        bool held = v == mEmptyIndex;
        for (const unsigned p : mSlotIds)
            held = held || ValueIndexOf(p) == v;
        if (!held)
            ResetPanel(static_cast<std::size_t>(v));
    }
}

void Stomps::ResetPanel(std::size_t panel)
{
    // The first slot's panels stand for the effects' controls.
    if (mGroups.empty() || panel >= mGroups[0].size())
        return;
    auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(mGroups[0][panel]);
    if (smart == nullptr)
        return;
    for (const ChildEntry& child : smart->GetChildEntries())
        if (auto* bound = dynamic_cast<DeclarativeUI::IViewControlled*>(child.mComponent))
            for (std::size_t e = 0; e < bound->GetParamCount(); ++e)
                if (DeclarativeUI::IParameterController* control = bound->GetParamController(e))
                    control->SetNormalizedValue(control->GetDefaultNormalizedValue());
}

void Stomps::Display()
{
    for (const auto& group : mGroups)
        for (juce::Component* panel : group)
            panel->setVisible(false);
    for (std::size_t s = 0; s < mGroups.size(); ++s)
    {
        const int idx = ValueIndexOf(mSlotIds[s]);
        if (idx >= 0 && static_cast<std::size_t>(idx) < mGroups[s].size())
            mGroups[s][static_cast<std::size_t>(idx)]->setVisible(true);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
