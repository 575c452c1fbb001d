#include "actions/ViewLinked.h"

#include "actions/ActionSupport.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Preset/IPresetManager.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "CLog.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace
{
std::vector<unsigned> ListedIds(const ui::ParametersAttributes& declared)
{
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        if (id != -1)
            ids.push_back(static_cast<unsigned>(id));
    return ids;
}
} // namespace

ViewLinked::ViewLinked(const std::string& name, ui::IParameterControllerGenerator* generator,
                       const std::vector<unsigned>& paramIds, SynchronousMode mode)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr, 0), mLinkedParamIds(paramIds),
      mNotified(paramIds.size(), true), mMode(mode), mAlive(std::make_shared<ViewLinked*>(this))
{
    RegisterSignal("IsLinkedAlready", ui::e_void_int, &mIsLinkedAlready);
    std::weak_ptr<ViewLinked*> alive = mAlive;
    RegisterSlot("CheckLink", ui::e_void_int_int, ui::SlotFunction<void(int, int)>([alive](int idx, int value) {
                     if (const auto self = alive.lock())
                         if ((*self)->mHasIgnoreCondition && idx == (*self)->mConditionIdx)
                             (*self)->mIgnoreUpdates = value != 0;
                 }));
    RegisterSlot("Parameter_NotifyIdx", ui::e_void_int_int,
                 ui::SlotFunction<void(int, int)>([alive](int index, int enabled) {
                     if (const auto self = alive.lock())
                         if (index >= 0)
                             (*self)->SetParamNotified(static_cast<std::size_t>(index), enabled > 0);
                 }));
    RegisterSlot("ToggleLinkedViewActive", ui::e_void_int, ui::SlotFunction<void(int)>([alive](int active) {
                     if (const auto self = alive.lock())
                         (*self)->SetActive(active);
                 }));
}

ViewLinked::~ViewLinked() = default;

void ViewLinked::SetParamNotified(std::size_t index, bool notified)
{
    if (index < mNotified.size())
        mNotified[index] = notified;
}

ViewLinked::SynchronousMode ViewLinked::GetSynchronousModeFromXml(const Node* element)
{
    const auto* mode = element->first_attribute("mode");
    if (mode == nullptr)
        return SynchronousMode::Notified;
    const std::string text(mode->value(), mode->value_size());
    if (text == "notified")
        return SynchronousMode::Notified;
    if (text == "increasing")
        return SynchronousMode::Increasing;
    if (text == "discrete-increasing")
        return SynchronousMode::DiscreteIncreasing;
    throw CException("Unknown mode " + text + " for ViewLinked", "GetSynchronousModeFromXml", __LINE__);
}

void ViewLinked::ReadSettings(ViewLinked& link, const Node* element, const std::string& name, std::size_t linkedCount)
{
    const auto* unlinked = element->first_attribute("start-as-unlinked");
    const bool startUnlinked =
        unlinked != nullptr && xml_tools::ParseBool(unlinked->value(), element->name(), "start-as-unlinked");
    link.SetActive(startUnlinked ? 0 : 1);
    if (const auto* affinity = element->first_attribute("link-affinity"))
    {
        const std::string text(affinity->value(), affinity->value_size());
        if (text == "min")
            link.mAffinity = LinkAffinity::Min;
        else if (text == "max")
            link.mAffinity = LinkAffinity::Max;
        else if (text == "reset")
            link.mAffinity = LinkAffinity::Reset;
        else
            throw CException("Unknown affinity " + text + " for ViewLinked", "CreateVL", __LINE__);
    }
    if (link.mMode == SynchronousMode::DiscreteIncreasing)
        for (std::size_t i = 0; i < link.GetParamCount(); ++i)
        {
            const ui::IParameterController* controller = link.GetParamController(i);
            if (controller == nullptr || controller->GetNbDiscreteValues() <= 0)
                throw CException("Trying to use the discrete inscreasing mode with non discrete parameters", "CreateVL",
                                 __LINE__);
        }
    if (const auto* reset = element->first_attribute("rst-on-unlink"))
    {
        link.mResetOnUnlink.assign(linkedCount, 0);
        std::string rest(reset->value(), reset->value_size());
        for (;;)
        {
            const std::size_t semicolon = rest.find(';');
            const int index = std::atoi(rest.substr(0, semicolon).c_str());
            if (index < 0 || static_cast<std::size_t>(index) >= linkedCount)
                throw CException("[ViewLinked] Resettable idx bigger than param list size.", "CreateVL", __LINE__);
            link.mResetOnUnlink[static_cast<std::size_t>(index)] = 1;
            if (semicolon == std::string::npos)
                break;
            rest = rest.substr(semicolon + 1);
        }
    }
    if (const auto* condition = element->first_attribute("ignore-updates-condition"))
    {
        const int value = std::atoi(condition->value());
        const auto* idx = element->first_attribute("idx");
        if (value == 1 && idx == nullptr)
            throw CException("[ViewLinked] " + name +
                                 " have ignore-updates-condition attribute set to 1 but no idx is set. ",
                             "jucequilvanelib/src/actions/ViewLinked", __LINE__);
        link.mHasIgnoreCondition = value == 1;
        link.mConditionIdx = idx != nullptr ? std::atoi(idx->value()) : 0;
    }
}

ui::ISmartComponentListener* ViewLinked::CreateVL(const Node* element, const std::string& name,
                                                  ui::IUIPresetManager* presets, ui::SShared& shared)
{
    const ui::ParametersAttributes declared = ui::AddMultipleParameterNodes(element, name, shared, "param");
    const std::vector<unsigned> ids = ListedIds(declared);
    auto link = std::make_unique<ViewLinked>(name, shared.mParamGenerator, ids, GetSynchronousModeFromXml(element));
    ReadSettings(*link, element, name, ids.size());
    link->SetPresetManager(dynamic_cast<const IPresetManager*>(presets));
    return link.release();
}

ui::ISmartComponentListener* ViewLinked::CreateControlled(const Node* element, const std::string& name,
                                                          ui::IUIPresetManager* presets, ui::SShared& shared)
{
    const ui::ParametersAttributes declared = ui::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<unsigned> ids = ListedIds(declared);
    if (declared.mParamName.empty() || declared.mMainParamId == -1 ||
        (!ids.empty() && static_cast<unsigned>(declared.mMainParamId) == ids.front()))
        throw std::runtime_error("ViewLinkedControlled requires a paramId");
    const auto controlling = static_cast<unsigned>(declared.mMainParamId);
    const std::size_t linked = ids.size();
    ids.push_back(controlling);
    auto link =
        std::make_unique<ViewLinkedControlled>(name, shared.mParamGenerator, ids, GetSynchronousModeFromXml(element));
    link->mLinkedParamIds.pop_back();
    link->mNotified.pop_back();
    ReadSettings(*link, element, name, linked);
    link->mControllingParamId = controlling;
    link->mUndo = ActionSupport::UndoSystemOf(shared);
    link->SetPresetManager(dynamic_cast<const IPresetManager*>(presets));
    return link.release();
}

void ViewLinked::UpdateViewFromModel(int index)
{
    Propagate(GetParamIdFromIdx(static_cast<std::size_t>(index)));
}

void ViewLinked::Propagate(unsigned paramId)
{
    // Values that a preset load applies are the preset's own: never propagated.
    if (!mIsActive || (mHasIgnoreCondition && mIgnoreUpdates) || mIsUpdating ||
        (mPresetManager != nullptr && mPresetManager->IsLoading()))
        return;
    mIsUpdating = true;
    const int source = GetParamIdxFromId(paramId);
    CLog::LogParts("gui", CLog::kInfo, "Update view for param ", paramId, ", (idx:", source, ") on component ", mName);
    const ui::IParameterController* changed =
        source >= 0 ? GetParamController(static_cast<std::size_t>(source)) : nullptr;
    if (changed != nullptr && static_cast<std::size_t>(source) < mNotified.size() &&
        mNotified[static_cast<std::size_t>(source)])
    {
        const auto i0 = static_cast<std::size_t>(source);
        const float v = changed->GetNormalizedValue();
        const int k = changed->GetDiscreteIndex();
        for (std::size_t i = 0; i < mLinkedParamIds.size(); ++i)
        {
            ui::IParameterController* target = GetParamController(i);
            if (i == i0 || target == nullptr)
                continue;
            const float current = target->GetNormalizedValue();
            switch (mMode)
            {
            case SynchronousMode::Notified:
                if (mNotified[i] && current != v && !std::isnan(current) && !std::isnan(v))
                    target->SetNormalizedValue(v);
                break;
            case SynchronousMode::Increasing:
                if ((i > i0 && current < v) || (i < i0 && current > v))
                    target->SetNormalizedValue(v);
                break;
            case SynchronousMode::DiscreteIncreasing:
            {
                const int n = target->GetNbDiscreteValues();
                const float g = n > 0 ? std::clamp(static_cast<float>(k) / static_cast<float>(n), 0.0f, 1.0f) : 0.0f;
                const int step = target->GetDiscreteIndex();
                if ((i > i0 && step < k) || (i < i0 && step > k))
                    target->SetNormalizedValue(g);
                break;
            }
            }
        }
    }
    mIsUpdating = false;
}

void ViewLinked::SetActive(int active)
{
    const bool now = active > 0;
    if (now == mIsActive)
        return;
    mIsActive = now;
    if (!now)
        for (std::size_t i = 0; i < mResetOnUnlink.size(); ++i)
            if (mResetOnUnlink[i] != 0)
                if (ui::IParameterController* controller = GetParamController(i))
                    controller->SetNormalizedValue(controller->GetDefaultNormalizedValue());
    switch (mAffinity)
    {
    case LinkAffinity::Min:
    case LinkAffinity::Max:
    {
        std::vector<std::pair<unsigned, float>> values;
        for (std::size_t i = 0; i < mLinkedParamIds.size(); ++i)
        {
            const ui::IParameterController* controller = GetParamController(i);
            values.emplace_back(mLinkedParamIds[i], controller != nullptr ? controller->GetNormalizedValue() : 0.0f);
        }
        const bool increasing = mAffinity == LinkAffinity::Min;
        std::stable_sort(values.begin(), values.end(), [increasing](const auto& a, const auto& b) {
            return increasing ? a.second < b.second : a.second > b.second;
        });
        for (const auto& [id, value] : values)
            Propagate(id);
        break;
    }
    case LinkAffinity::Reset:
        for (std::size_t i = 0; i < mLinkedParamIds.size(); ++i)
            if (ui::IParameterController* controller = GetParamController(i))
                controller->SetNormalizedValue(controller->GetDefaultNormalizedValue());
        break;
    case LinkAffinity::None:
        for (const unsigned id : std::vector<unsigned>(mLinkedParamIds))
            Propagate(id);
        break;
    }
    if (mHasIgnoreCondition)
        mIsLinkedAlready(mConditionIdx);
}

ViewLinkedControlled::ViewLinkedControlled(const std::string& name, ui::IParameterControllerGenerator* generator,
                                           const std::vector<unsigned>& paramIds, SynchronousMode mode)
    : ViewLinked(name, generator, paramIds, mode)
{
}

void ViewLinkedControlled::UpdateViewFromModel(int index)
{
    if (mIsUpdating)
        return;
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(index));
    if (id != mControllingParamId)
    {
        Propagate(id);
        return;
    }
    // Switching the link is part of the edit that moved the controlling
    // parameter: that transaction is undone in recorded order.
    if (mUndo != nullptr)
        mUndo->SetTransactionUndoOrder(false);
    const ui::IParameterController* controlling = GetParamController(static_cast<std::size_t>(index));
    SetActive(controlling != nullptr && controlling->GetNormalizedValue() > 0.0f ? 1 : 0);
}

void RegisterViewLinkedActions(ui::ActionFactory& factory)
{
    factory.RegisterWithPresetManager("view_linked", &ViewLinked::CreateVL);
    factory.RegisterWithPresetManager("view_linked_controlled", &ViewLinked::CreateControlled);
}
} // namespace Quilvane::JuceQuilvaneLib
