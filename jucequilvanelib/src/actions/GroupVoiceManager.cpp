#include "actions/GroupVoiceManager.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/common/ButtonBase.h"
#include "widgets/text/Combobox.h"

#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"

#include <algorithm>
#include <climits>
#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

GroupVoiceManager::GroupVoiceManager(const std::string& name, ui::IUIPresetManager* presetManager,
                                     ui::IParameterControllerGenerator* generator, unsigned paramId, int voices)
    : ISmartComponentListener(name + "_Listener"), IViewControlled(generator, {paramId}, nullptr, 0),
      mPresetManager(presetManager), mVoiceCount(voices), mAlive(std::make_shared<GroupVoiceManager*>(this))
{
    RegisterSignal("CurrentEditedGroupChanged", ui::e_void_int, &mEditedGroupSignal);
    std::weak_ptr<GroupVoiceManager*> alive = mAlive;
    RegisterSlot("EditGroup1", ui::e_void_void, ui::SlotFunction<void()>([alive] {
                     if (const auto self = alive.lock())
                         (*self)->OnGUIBuilt();
                 }));
}

GroupVoiceManager::~GroupVoiceManager()
{
    for (const Voice& voice : mEntries)
    {
        voice.mEdit->RemoveListener(this);
        voice.mGroup->RemoveListener(this);
    }
}

ui::ISmartComponentListener* GroupVoiceManager::Create(const Node* element, const std::string& name,
                                                       ui::IUIPresetManager* presetManager, ui::SShared& shared)
{
    XMLUtils::RequireAttribute(element->first_attribute("nb-voices"), __FILE__, __LINE__, "nb-voices", name);
    const int voices = XMLUtils::GetIntAttributeMax("nb-voices", element, nullptr, shared, 0, INT_MAX);
    const ui::ParametersAttributes declared = ui::AddMultipleParameterNodes(element, name, shared, "param");
    const unsigned paramId =
        declared.mMainParamId != -1 ? static_cast<unsigned>(declared.mMainParamId) : kInvalidParamId;
    auto manager = std::make_unique<GroupVoiceManager>(name, presetManager, shared.mParamGenerator, paramId, voices);
    // The slot of the builder that makes the action: the instrument it edits.
    manager->mSlot = shared.mSlotIndex;
    if (const auto* prefix = element->first_attribute("group-prefix"))
        manager->mGroupPrefix = prefix->value();
    const auto lookup = [&](const rapidxml::xml_node<>* child, const char* attribute) {
        const auto* found = child->first_attribute(attribute);
        XMLUtils::RequireAttribute(found, __FILE__, __LINE__, attribute, name);
        const std::string component = shared.Substitute(found->value());
        const auto entry = shared.mComponents.find(component);
        if (entry == shared.mComponents.end() || entry->second == nullptr)
            QUILVANE_THROW("Child component " + component + " not found for GroupVoiceManager " + name);
        return std::make_pair(component, entry->second);
    };
    ui::UIBuilderUtils::ExpandArrayNodes(
        const_cast<Node*>(element), shared, "children",
        [&](rapidxml::xml_node<>* child) {
            const auto [groupName, groupComponent] = lookup(child, "group_component");
            auto* group = dynamic_cast<Combobox*>(groupComponent);
            if (group == nullptr)
                QUILVANE_THROW("Child component " + groupName + " should be a combobox for GroupVoiceManager " + name);
            const auto [editName, editComponent] = lookup(child, "edit_component");
            auto* edit = dynamic_cast<ButtonBase*>(editComponent);
            if (edit == nullptr)
                QUILVANE_THROW("Child component " + editName + " should be a button for GroupVoiceManager " + name);
            edit->AddListener(manager.get());
            group->AddListener(manager.get());
            manager->mEntries.push_back({static_cast<int>(manager->mEntries.size()), edit, group});
            if (static_cast<int>(manager->mEntries.size()) > voices)
                QUILVANE_THROW("Too many children [" + std::to_string(manager->mEntries.size()) + "] for component " +
                               manager->mName + "[Max=" + std::to_string(voices) + "]");
        },
        0);
    return manager.release();
}

int GroupVoiceManager::GetVoiceGroupIdx(int voice) const
{
    if (voice < 0 || voice >= mVoiceCount || static_cast<std::size_t>(voice) >= mEntries.size())
    {
        CLog::LogParts("parameters", CLog::kError, __FILE__, ":", __LINE__, " [GetVoiceGroupIdx] ",
                       "GroupVoiceManager : Invalid Voice Idx : ", voice);
        return 0;
    }
    const Combobox& box = *mEntries[static_cast<std::size_t>(voice)].mGroup;
    const int value = box.GetParamIdxDisplayed();
    if (value >= 0 && value < mVoiceCount)
        return value;
    CLog::LogParts("parameters", CLog::kError, __FILE__, ":", __LINE__, " [GetVoiceGroupIdx] ",
                   "GroupVoiceManager : Invalid Value for GroupID recorded for combobox ", box.GetName(), " : ", value);
    return 0;
}

void GroupVoiceManager::SetEditedGroup(int group)
{
    mEditedGroup = group;
    CLog::LogParts("gui", CLog::kNotice, "GroupVoiceManager : GroupChanged ");
    for (const Voice& voice : mEntries)
        voice.mEdit->SetToggleState(voice.mGroup->GetParamIdxDisplayed() == mEditedGroup);
    mEditedGroupSignal(group);
}

void GroupVoiceManager::OnGUIBuilt()
{
    if (!mEntries.empty())
        mEditedGroup = GetVoiceGroupIdx(0);
    SetEditedGroup(mEditedGroup);
}

void GroupVoiceManager::UpdateViewFromModel(int index)
{
    const ui::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return;
    const int group = controller->GetDiscreteIndex();
    if (group != mEditedGroup)
        SetEditedGroup(group);
}

void GroupVoiceManager::OnClick(ui::SmartComponent* component)
{
    for (const Voice& voice : mEntries)
    {
        if (component == voice.mEdit)
        {
            SetEditedGroup(GetVoiceGroupIdx(voice.mIndex));
            return;
        }
        if (component == voice.mGroup)
        {
            ShowAssignMenu(voice.mIndex);
            return;
        }
    }
}

void GroupVoiceManager::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    // The others still listen; they are told to forget this manager here.
    for (const Voice& voice : mEntries)
    {
        if (voice.mEdit != component)
            voice.mEdit->RemoveListener(this);
        if (voice.mGroup != component)
            voice.mGroup->RemoveListener(this);
    }
    mEntries.clear();
}

std::vector<std::pair<int, std::string>> GroupVoiceManager::GetAssignMenuItems() const
{
    std::set<int> used;
    for (const Voice& voice : mEntries)
        used.insert(GetVoiceGroupIdx(voice.mIndex));
    std::vector<std::pair<int, std::string>> items;
    for (const int group : used)
        items.emplace_back(group + 1, mGroupPrefix + std::to_string(group + 1));
    if (static_cast<int>(used.size()) != mVoiceCount)
        items.emplace_back(mVoiceCount + 1, "Create New group");
    return items;
}

void GroupVoiceManager::ShowAssignMenu(int voice)
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    for (const auto& [id, text] : GetAssignMenuItems())
    {
        if (id == mVoiceCount + 1)
            menu.addSeparator();
        menu.addItem(id, text);
    }
    std::weak_ptr<GroupVoiceManager*> alive = mAlive;
    juce::Component* target = mEntries[static_cast<std::size_t>(voice)].mGroup;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(target), [alive, voice](int result) {
        if (const auto self = alive.lock())
            (*self)->ApplyAssignChoice(voice, result);
    });
}

void GroupVoiceManager::ApplyAssignChoice(int voice, int itemId)
{
    if (voice < 0 || static_cast<std::size_t>(voice) >= mEntries.size())
        return;
    int chosen = itemId - 1;
    if (itemId == mVoiceCount + 1)
    {
        std::set<int> used;
        for (const Voice& entry : mEntries)
            used.insert(GetVoiceGroupIdx(entry.mIndex));
        chosen = 0;
        while (used.count(chosen) != 0 && chosen < mVoiceCount - 1)
            ++chosen;
        CLog::LogParts("gui", CLog::kNotice, "Assign Voice ", voice, " to NEW group ", chosen);
        CopyEditedGroupInto(chosen);
    }
    else
    {
        CLog::LogParts("gui", CLog::kNotice, "Assign Voice ", voice, " to group ", chosen);
    }
    if (chosen < 0)
        return;
    Combobox& box = *mEntries[static_cast<std::size_t>(voice)].mGroup;
    if (ui::IParameterController* controller = box.GetParamController(0))
    {
        const int n = controller->GetNbDiscreteValues();
        controller->SetNormalizedValue(n > 1 ? static_cast<float>(chosen) / static_cast<float>(n - 1) : 0.0f);
    }
    SetEditedGroup(chosen);
}

void GroupVoiceManager::CopyEditedGroupInto(int group)
{
    const std::int32_t slot = mSlot;
    auto* presets = dynamic_cast<IPresetManager*>(mPresetManager);
    IPresetParamWrapper* wrapper = presets != nullptr ? presets->FindPresetParamWrapper() : nullptr;
    if (wrapper == nullptr || mEditedGroup < 0 || group == mEditedGroup)
        return;
    presets->SetPresetLoading(true, slot);
    try
    {
        wrapper->MarkPresetLoad();
        if (!presets->LoadPresetIntoSlot(*wrapper, mEditedGroup, group, slot))
            CLog::LogParts("gui", CLog::kError, "Could not copy group ", mEditedGroup, " into group ", group);
    }
    catch (const std::exception& error)
    {
        // A menu choice runs in the host's message loop: the failure is reported, not thrown.
        CLog::LogParts("gui", CLog::kError, "Copying group ", mEditedGroup, " into group ", group,
                       " failed: ", error.what());
    }
    presets->SetPresetLoading(false, slot);
}

void RegisterGroupVoiceManagerActions(ui::ActionFactory& factory)
{
    factory.RegisterWithPresetManager("groupvoicemanager", &GroupVoiceManager::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
