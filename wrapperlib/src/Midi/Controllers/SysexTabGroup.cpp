#include "Midi/Controllers/SysexTabGroup.h"

#include "Midi/Controllers/SysexButton.h"
#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexUIBuilderUtils.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <limits>

namespace Quilvane::WrapperLib
{
namespace
{
namespace UI = JuceQuilvaneLib::DeclarativeUI;

void Hide(SysexComponent& component)
{
    if (component.IsVisible())
        component.SetVisible(false);
}
} // namespace

SysexTabGroup::SysexTabGroup(std::string_view name) : ISysexAction(name)
{
    RegisterSignal("StateChanged", UI::e_void_int, &mStateChanged);
    RegisterSlot("Prev", UI::e_void_void, UI::SlotFunction<void()>([this] {
                     if (mCurrentIndex != 0)
                         SetState(mCurrentIndex - 1, false, true);
                 }));
    RegisterSlot("Next", UI::e_void_void, UI::SlotFunction<void()>([this] {
                     if (mCurrentIndex + 1 < mButtons.size())
                         SetState(mCurrentIndex + 1, false, true);
                 }));
    RegisterSlot("SetActive", UI::e_void_int, UI::SlotFunction<void(int)>([this](int index) {
                     SetState(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)), false, true);
                 }));
    RegisterSlot("Reset", UI::e_void_void, UI::SlotFunction<void()>([this] {
                     SetState(static_cast<std::uint64_t>(mDefaultIndex), false, true);
                 }));
}

SysexTabGroup::~SysexTabGroup() = default;

void SysexTabGroup::OnBuildFinished(SysexShared& shared)
{
    (void)shared;
    SetState(static_cast<std::uint64_t>(mDefaultIndex), true, false);
}

void SysexTabGroup::SetAttributes(const rapidxml::xml_node<>& element, SysexShared& shared)
{
    if (element.first_attribute("all-off-idx") != nullptr)
        mAllOffIndex = static_cast<std::uint64_t>(SysexUIBuilderUtils::GetInt(&element, "all-off-idx", shared, 0));
    for (const rapidxml::xml_node<>* child = element.first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = XMLUtils::TagView(child);
        if (tag == "default")
        {
            ::XMLUtils::RequireAttribute(child->first_attribute("index"), __FILE__, __LINE__, "index");
            mDefaultIndex = XMLUtils::GetIntAttributeMax("index", child, nullptr, shared, 0,
                                                         std::numeric_limits<std::int32_t>::max());
        }
        else if (tag == "controller")
            ParseControllerChild(*child, shared);
        else
            QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, "SetAttributes", ": Unknown tag ", tag, " in tab_group ",
                            GetName());
    }
}

void SysexTabGroup::ParseControllerChild(const rapidxml::xml_node<>& element, SysexShared& shared)
{
    const std::uint64_t tabIndex = mButtons.size();
    const auto activate = UI::SlotFunction<void()>([this, tabIndex] { SetState(tabIndex, false, true); });
    const std::string control = SysexUIBuilderUtils::GetRequiredText(&element, "control", shared);
    std::string slotName = control;
    std::replace(slotName.begin(), slotName.end(), ' ', '_');
    RegisterSlot("SetActive_" + slotName, UI::e_void_void, activate);
    if (element.first_attribute("title") != nullptr)
        RegisterSlot("SetActive_" + SysexUIBuilderUtils::GetText(&element, "title", shared), UI::e_void_void, activate);
    const auto found = shared.mSysexComponents.find(control);
    if (found == shared.mSysexComponents.end())
        QUILVANE_THROW("[SYXML] Cannot find reference to component named " + control + " in XML");
    auto* button = dynamic_cast<SysexButton*>(found->second);
    if (button == nullptr)
        QUILVANE_THROW("[SYXML] Cannot point non-button component '" + control + "' to tab group '" + GetName() + "'");
    button->SetToggleStatus(false, true);
    button->ToggleOnSignal().connect([this, tabIndex] {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kNotice, "ParseControllerChild",
                        ": controller button pressed => index=", tabIndex);
        SetState(tabIndex, false, true);
    });
    button->ToggleOffSignal().connect([this, tabIndex, button] {
        if (mCurrentIndex != tabIndex)
            return;
        if (mAllOffIndex != kNone)
            SetState(mAllOffIndex, false, true);
        else
            button->SetToggleStatus(true, false);
    });
    mButtons.push_back(button);
    std::set<SysexComponent*> components;
    for (const rapidxml::xml_node<>* child = element.first_node("component"); child != nullptr;
         child = child->next_sibling("component"))
    {
        const std::string name = SysexUIBuilderUtils::GetRequiredText(child, "name", shared);
        const auto component = shared.mSysexComponents.find(name);
        if (component == shared.mSysexComponents.end())
            QUILVANE_THROW("[SYXML] Cannot find component named " + name + " in tab_group " + GetName());
        components.insert(component->second);
    }
    auto [entry, added] = mTabs.try_emplace(button);
    if (added)
    {
        entry->second.mComponents = std::move(components);
        entry->second.mActivated = std::make_unique<UI::SignalOf<void(int)>>();
    }
    RegisterSignal("Activated_" + std::to_string(tabIndex), UI::e_void_int, entry->second.mActivated.get());
}

SysexTabGroup::TabEntry* SysexTabGroup::EntryOf(std::uint64_t index)
{
    if (index >= mButtons.size())
        return nullptr;
    return &mTabs.at(mButtons[index]);
}

void SysexTabGroup::SetState(std::uint64_t index, bool force, bool notify)
{
    if (index == mCurrentIndex)
        return;
    if (index >= mButtons.size())
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kError, __func__, GetName(),
                        " - Trying to set a state that doesn't exists : ", index);
        return;
    }
    const std::uint64_t oldIndex = mCurrentIndex;
    mCurrentIndex = index;
    QUILVANE_LOG_AT(kSysexLogCategory, CLog::kDebug, __func__, ": Set state [", oldIndex, " => ", index, "]");
    TabEntry& entry = *EntryOf(index);
    std::vector<SysexComponent*> toShow;
    if (force)
    {
        for (std::uint64_t other = 0; other < mButtons.size(); ++other)
        {
            if (other == index)
                continue;
            mButtons[other]->SetToggleStatus(false, true);
            TabEntry& otherEntry = *EntryOf(other);
            for (SysexComponent* component : otherEntry.mComponents)
                Hide(*component);
            (*otherEntry.mActivated)(0);
        }
    }
    else if (TabEntry* old = EntryOf(oldIndex))
    {
        for (SysexComponent* component : entry.mComponents)
            if (old->mComponents.count(component) == 0)
                toShow.push_back(component);
        mButtons[oldIndex]->SetToggleStatus(false, true);
        for (SysexComponent* component : old->mComponents)
        {
            if (entry.mComponents.count(component) != 0)
                continue;
            QUILVANE_LOG_AT(kSysexLogCategory, CLog::kNotice, __func__, ": Deactivating ", component->GetName());
            Hide(*component);
        }
        (*old->mActivated)(0);
    }
    mButtons[index]->SetToggleStatus(true, notify);
    for (SysexComponent* component : toShow)
    {
        QUILVANE_LOG_AT(kSysexLogCategory, CLog::kNotice, __func__, ": Activating ", component->GetName());
        if (!component->IsVisible())
            component->SetVisible(true);
    }
    (*entry.mActivated)(1);
    mStateChanged(static_cast<int>(index));
}
} // namespace Quilvane::WrapperLib
