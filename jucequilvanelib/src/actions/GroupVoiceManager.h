#pragma once
// The group voice manager: voices gathered into groups, each voice with a
// group combobox (its value index is the group) and an edit button. A click
// on an edit button makes that voice's group the edited group and lights the
// edit buttons of its voices; a click on a group combobox offers the groups
// in use and a new group.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI
class ButtonBase;
class Combobox;

class GroupVoiceManager : public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public DeclarativeUI::IViewControlled
{
public:
    using Node = rapidxml::xml_node<>;
    struct Voice
    {
        int mIndex = 0;
        ButtonBase* mEdit = nullptr;
        Combobox* mGroup = nullptr;
    };

    GroupVoiceManager(const std::string& name, DeclarativeUI::IUIPresetManager* presetManager,
                      DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId, int voices);
    ~GroupVoiceManager() override;

    /** Creation function of "groupvoicemanager"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::IUIPresetManager* presetManager,
                                                          DeclarativeUI::SShared& shared);

    int GetVoiceGroupIdx(int voice) const;
    int GetEditedGroup() const { return mEditedGroup; }
    void SetEditedGroup(int group);
    /** The assignment menu of a voice: (item id, text); a separator before "Create New group". */
    std::vector<std::pair<int, std::string>> GetAssignMenuItems() const;
    /** Applies a choice of the assignment menu (0 or less: dismissed). */
    void ApplyAssignChoice(int voice, int itemId);

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnGUIBuilt() override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void UpdateViewFromModel(int index) override;

private:
    void ShowAssignMenu(int voice);
    /** A new group starts as a copy of the settings of the group being
        edited: the preset manager copies that part into the new one, as a
        preset load. Nothing without a preset manager, its parameter
        wrapper or an edited group. */
    void CopyEditedGroupInto(int group);

    DeclarativeUI::IUIPresetManager* mPresetManager;
    int mVoiceCount;
    std::vector<Voice> mEntries;
    int mEditedGroup = -1;
    /** The slot whose groups the action edits (its builder's). */
    std::int32_t mSlot = 0;
    std::string mGroupPrefix = "G";
    DeclarativeUI::SignalOf<void(int)> mEditedGroupSignal;
    std::shared_ptr<GroupVoiceManager*> mAlive;
};

/** Registers "groupvoicemanager". */
void RegisterGroupVoiceManagerActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
