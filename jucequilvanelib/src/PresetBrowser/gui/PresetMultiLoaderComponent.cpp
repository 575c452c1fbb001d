#include "PresetBrowser/gui/PresetMultiLoaderComponent.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/PresetLayerTables.h"
#include "Preset/PresetLoaderComponent.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"

#include "CException.h"
#include "CLog.h"

#include <boost/any.hpp>

#include <algorithm>
#include <array>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kTag = "PresetMultiLoaderComponent : ";

/** The button child of that name, anywhere below the widget; null when absent or no button. */
Button* FindButton(DeclarativeUI::SmartComponent& owner, const std::string& name)
{
    return dynamic_cast<Button*>(owner.FindChild(name, true));
}

/** The children of a voice row whose clicks the widget hears (null where absent). */
std::array<DeclarativeUI::SmartComponent*, 6> ListenedChildren(const PresetMultiLoaderComponent::VoiceEntry& voice)
{
    return {voice.singleButton, voice.previousButton, voice.nextButton,
            voice.saveButton,   voice.resetButton,    voice.groupIndicator};
}
} // namespace

PresetMultiLoaderAttributes ReadPresetMultiLoaderAttributes(const rapidxml::xml_node<>* element,
                                                            DeclarativeUI::SShared& shared)
{
    namespace xml = ::XMLUtils;
    PresetMultiLoaderAttributes attributes;
    attributes.voiceCount = xml::GetIntAttributeMax(PresetMultiLoaderNames.childCountAttribute, element, nullptr,
                                                    shared, 0, std::numeric_limits<std::int32_t>::max());
    attributes.singleType =
        xml::GetExpandedAttribute(element, PresetMultiLoaderNames.singleTypeAttribute, shared, "single", nullptr);
    attributes.resetPresetName =
        xml::GetExpandedAttribute(element, PresetMultiLoaderNames.resetPresetNameAttribute, shared, "", nullptr);
    return attributes;
}

PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, IPresetManager& presetManager,
                                                       const PresetMultiLoaderAttributes& attributes,
                                                       std::uint32_t slotIndex)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mNbChild(attributes.voiceCount),
      mSingleType(attributes.singleType), mResetPresetName(attributes.resetPresetName), mPresetManager(presetManager),
      mSlotIndex(slotIndex)
{
    mPresetManager.mListeners.insert(this);
    using namespace DeclarativeUI;
    const auto& names = PresetMultiLoaderNames;
    RegisterSignal(std::string(names.childrenStateChangedSignal), e_void_int_int, &mChildrenStateChanged);
    RegisterSignal(std::string(names.currentGroupPresetNameSignal), e_void_string, &mCurrentGroupPresetName);
    RegisterSignal(std::string(names.currentGroupIdSignal), e_void_string, &mCurrentGroupId);
    RegisterSignal(std::string(names.singleWasResetSignal), e_void_int, &mSingleWasReset);

    RegisterSlot(
        std::string(names.presetChangedSlot), e_void_string,
        SlotFunction<void(const std::string&)>([this](const std::string& loader) { LoadPresetIntoGroup(loader); }));
    RegisterSlot(std::string(names.presetModifiedSlot), e_void_int,
                 SlotFunction<void(int)>([this](int voice) { OnPresetModifiedSlot(voice); }));
    RegisterSlot(std::string(names.editPreviousGroupSlot), e_void_string,
                 SlotFunction<void(const std::string&)>([this](const std::string&) { ChangeActiveGroup(-1); }));
    RegisterSlot(std::string(names.editNextGroupSlot), e_void_string,
                 SlotFunction<void(const std::string&)>([this](const std::string&) { ChangeActiveGroup(1); }));
    RegisterSlot(std::string(names.setSingleNameSlot), e_void_string_int,
                 SlotFunction<void(const std::string&, int)>(
                     [this](const std::string& text, int voice) { SetSingleName(text, voice); }));
}

PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    for (VoiceEntry& voice : mVoices)
    {
        for (DeclarativeUI::SmartComponent* child : ListenedChildren(voice))
            if (child != nullptr && mComponents.count(child) != 0)
                child->RemoveListener(this);
    }
    mPresetManager.mListeners.erase(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
PresetMultiLoaderComponent::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                   DeclarativeUI::IUIPresetManager* presets, DeclarativeUI::SShared& shared)
{
    auto* manager = dynamic_cast<IPresetManager*>(presets);
    if (manager == nullptr)
        QUILVANE_THROW("presetmultiloader " + name + " needs the shared preset manager");
    const PresetMultiLoaderAttributes attributes = ReadPresetMultiLoaderAttributes(element, shared);
    return std::make_unique<PresetMultiLoaderComponent>(name, *manager, attributes,
                                                        static_cast<std::uint32_t>(std::max(0, shared.mSlotIndex)));
}

void PresetMultiLoaderComponent::UpdateAfterChildrenLoading()
{
    if (!mVoices.empty() || mNbChild <= 0)
        return;
    for (std::int32_t i = 1; i <= mNbChild; ++i)
    {
        const std::string suffix = std::to_string(i);
        VoiceEntry voice;
        voice.index = i - 1;
        voice.singleButton = FindButton(*this, "PresetMultiLoader_Button_Single" + suffix);
        voice.previousButton = FindButton(*this, "PresetMultiLoader_Button_previous" + suffix);
        voice.nextButton = FindButton(*this, "PresetMultiLoader_Button_next" + suffix);
        voice.saveButton = FindButton(*this, "PresetMultiLoader_Button_save" + suffix);
        voice.resetButton = FindButton(*this, "PresetMultiLoader_Button_reset" + suffix);
        voice.groupIndicator =
            dynamic_cast<DeclarativeUI::SmartComponent*>(FindChild("PresetMultiLoader_SC_Group" + suffix, true));
        for (DeclarativeUI::SmartComponent* child : ListenedChildren(voice))
            if (child != nullptr)
            {
                child->AddListener(this);
                mComponents.insert(child);
            }
        voice.loader =
            dynamic_cast<PresetLoaderComponent*>(FindChild("PresetMultiLoader_Preset_Single" + suffix, true));
        if (voice.loader == nullptr)
            throw CException("The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single" +
                                 suffix,
                             "jucequilvanelib/src/Preset/PresetMultiLoaderComponent", 90);
        voice.loader->mMenu.mShowFilterSection = false;
        DeclarativeUI::SignalConnector connector(*voice.loader, *this);
        if (!connector.Connect("ComponentChanged", std::string(PresetMultiLoaderNames.presetChangedSlot)))
            throw CException("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot presetchanged "
                             "from PresetMultiLoaderComponent",
                             "jucequilvanelib/src/Preset/PresetMultiLoaderComponent", 96);
        mVoices.push_back(voice);
    }
}

void PresetMultiLoaderComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    DeclarativeUI::SmartComponent* popup =
        DeclarativeUI::GetRequiredComponent(shared, "PresetSavePopup", "PresetMultiLoaderComponent", "");
    mSavePopup = dynamic_cast<PresetSavePopup*>(popup);
    if (mSavePopup == nullptr)
        QUILVANE_THROW("[PresetMultiLoaderComponent] The component PresetSavePopup is no PresetSavePopup");
    const bool hasReset = std::any_of(mVoices.begin(), mVoices.end(),
                                      [](const VoiceEntry& voice) { return voice.resetButton != nullptr; });
    if (hasReset)
    {
        mMessagePopup = dynamic_cast<IMessagePopup*>(DeclarativeUI::GetRequiredComponent(
            shared, "MessagePopup", "PresetMultiLoaderComponent", "Required if you have Reset buttons."));
        if (mMessagePopup == nullptr)
            QUILVANE_THROW("[PresetMultiLoaderComponent] The component MessagePopup is no message popup");
    }
    else if (const auto found = shared.mComponents.find("MessagePopup"); found != shared.mComponents.end())
    {
        // Without reset buttons the popup is optional; it shows the edits' failures when present.
        mMessagePopup = dynamic_cast<IMessagePopup*>(found->second);
    }
    DoCurrentPresetChanged();
}

PresetMultiLoaderComponent::EditedPreset PresetMultiLoaderComponent::GetEditedPreset() const
{
    const PresetData current = mPresetManager.GetCurrentPresetData();
    EditedPreset edited;
    if (mSlotIndex == 0)
    {
        edited.id = current.id;
        edited.singles = current.parts;
        return edited;
    }
    const std::size_t s = mSlotIndex;
    edited.id = current.parts.size() >= s ? current.parts[s - 1] : current.id;
    edited.singles = current.subParts.size() >= s ? current.subParts[s - 1] : current.parts;
    return edited;
}

IUndoSystem* PresetMultiLoaderComponent::GetUndoSystem() const
{
    auto* presets = dynamic_cast<DeclarativeUI::IUIPresetManager*>(&mPresetManager);
    return presets != nullptr ? presets->GetUndoSystem() : nullptr;
}

std::string PresetMultiLoaderComponent::ModifiedMarker() const
{
    return mPresetManager.mModified ? std::string(ModifiedPresetMarker) : std::string();
}

void PresetMultiLoaderComponent::SetGroupIndicator(VoiceEntry& voice)
{
    if (voice.groupIndicator == nullptr)
        return;
    voice.groupIndicator->SetText(std::to_string(voice.group + 1));
    voice.groupIndicator->repaint();
}

void PresetMultiLoaderComponent::OnPresetManagerChanged()
{
    CLog::LogParts("gui", CLog::kNotice, kTag, "the preset manager has changed ");
    OnCurrentPresetChanged();
}

void PresetMultiLoaderComponent::OnCurrentPresetChanged()
{
    RunEdit("Showing the current preset", [this] { DoCurrentPresetChanged(); });
}

void PresetMultiLoaderComponent::DoCurrentPresetChanged()
{
    const EditedPreset edited = GetEditedPreset();
    CLog::LogParts("gui", CLog::kNotice, kTag, "the current preset has changed ", GetIdentitySummary(edited.id));
    const bool hasSingles = !edited.singles.empty();
    const bool canSave = hasSingles && !mPresetManager.IsSignatureInvalid();
    for (VoiceEntry& voice : mVoices)
    {
        const auto position = static_cast<std::size_t>(voice.index);
        voice.singleId = position < edited.singles.size() ? edited.singles[position] : edited.id;
        voice.loader->SetPresetDataId(voice.singleId, false);
        voice.loader->setEnabled(hasSingles);
        for (Button* button : {voice.nextButton, voice.previousButton, voice.resetButton})
            if (button != nullptr)
                button->setVisible(hasSingles);
        if (voice.groupIndicator != nullptr)
            voice.groupIndicator->setVisible(hasSingles);
        if (voice.saveButton != nullptr)
            voice.saveButton->setVisible(canSave);
    }

    mCurrentGroup = -1;
    std::vector<const VoiceEntry*> representatives;
    for (VoiceEntry& voice : mVoices)
    {
        if (edited.id.mode == 0)
            voice.group = 0;
        else if (voice.groupIndicator == nullptr)
        {
            voice.group = static_cast<std::int32_t>(representatives.size());
            representatives.push_back(&voice);
        }
        else
        {
            const auto same =
                std::find_if(representatives.begin(), representatives.end(),
                             [&voice](const VoiceEntry* r) { return r->singleId.name == voice.singleId.name; });
            if (same != representatives.end())
                voice.group = static_cast<std::int32_t>(same - representatives.begin());
            else
            {
                voice.group = static_cast<std::int32_t>(representatives.size());
                representatives.push_back(&voice);
            }
        }
        SetGroupIndicator(voice);
    }
    if (mCurrentGroup == -1 && !mVoices.empty())
        mCurrentGroup = mVoices.front().group;
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::SendSingleStateChanged()
{
    CLog::LogParts("gui", CLog::kNotice, kTag, "send single state changed ");
    const bool single = GetEditedPreset().id.mode == 0;
    for (const VoiceEntry& voice : mVoices)
        mChildrenStateChanged(voice.index,
                              single ? (voice.index == 0 ? 1 : 0) : (voice.group == mCurrentGroup ? 1 : 0));
    const auto active = std::find_if(mVoices.begin(), mVoices.end(),
                                     [this](const VoiceEntry& voice) { return voice.group == mCurrentGroup; });
    if (active == mVoices.end())
        return;
    mCurrentGroupPresetName(active->singleId.name + ModifiedMarker());
    mCurrentGroupId(std::to_string(active->group + 1));
}

void PresetMultiLoaderComponent::OnPresetPartModified(const PresetDataId& /*id*/, std::int32_t slot, std::int32_t voice)
{
    if (voice != -1 && slot == static_cast<std::int32_t>(mSlotIndex))
        MarkVoiceModified(voice);
}

void PresetMultiLoaderComponent::OnPresetModifiedSlot(std::int32_t voice)
{
    RunEdit("Marking voice " + std::to_string(voice + 1) + " modified", [this, voice] {
        mPresetManager.mModified = true;
        mPresetManager.PostPartModified(mPresetManager.GetCurrentPresetData().id, voice, -1);
        MarkVoiceModified(voice);
    });
}

void PresetMultiLoaderComponent::MarkVoiceModified(std::int32_t voice)
{
    if (voice < 0 || static_cast<std::size_t>(voice) >= mVoices.size())
        return;
    VoiceEntry& entry = mVoices[static_cast<std::size_t>(voice)];
    const std::string shown = entry.loader->GetText();
    const std::string marker = ModifiedMarker();
    const bool alreadyMarked = !shown.empty() && marker.size() == 1 && shown.back() == marker.front();
    entry.loader->MarkModified();
    for (VoiceEntry& other : mVoices)
        if (&other != &entry && other.group == entry.group)
            other.loader->MarkModified();
    if (!alreadyMarked && entry.group == mCurrentGroup)
        mCurrentGroupPresetName(entry.singleId.name + marker);
}

std::vector<PresetMultiLoaderComponent::VoiceEntry> PresetMultiLoaderComponent::GetGroups() const
{
    std::vector<VoiceEntry> groups(mVoices.size());
    for (const VoiceEntry& voice : mVoices)
        if (voice.group >= 0 && static_cast<std::size_t>(voice.group) < groups.size() &&
            groups[static_cast<std::size_t>(voice.group)].group == -1)
            groups[static_cast<std::size_t>(voice.group)] = voice;
    // The single button of the group's last voice whose button is on stands for the group.
    for (const VoiceEntry& voice : mVoices)
        if (voice.group >= 0 && static_cast<std::size_t>(voice.group) < groups.size() &&
            voice.singleButton != nullptr && voice.singleButton->GetToggleState())
            groups[static_cast<std::size_t>(voice.group)].singleButton = voice.singleButton;
    return groups;
}

void PresetMultiLoaderComponent::ChangeActiveGroup(std::int32_t delta)
{
    RunEdit("Changing the active group", [this, delta] { DoChangeActiveGroup(delta); });
}

void PresetMultiLoaderComponent::DoChangeActiveGroup(std::int32_t delta)
{
    const std::vector<VoiceEntry> groups = GetGroups();
    const auto eligible = [](const VoiceEntry& slot) {
        return slot.group != -1 && (slot.singleButton == nullptr || slot.singleButton->GetToggleState());
    };
    if (delta == 0)
    {
        const bool keep = std::any_of(groups.begin(), groups.end(), [&](const VoiceEntry& slot) {
            return slot.group == mCurrentGroup && eligible(slot);
        });
        if (keep)
        {
            SendSingleStateChanged();
            return;
        }
        CLog::LogParts("gui", CLog::kNotice, kTag,
                       "No enabled voice with current group id - we have to change the active one's");
        delta = 1;
    }
    const auto count = static_cast<std::int32_t>(groups.size());
    const auto candidate = [&](std::int32_t position) {
        const VoiceEntry& slot = groups[static_cast<std::size_t>(position)];
        return eligible(slot) && slot.group != mCurrentGroup;
    };
    std::int32_t found = -1;
    if (delta > 0)
    {
        std::int32_t c = -1;
        for (std::int32_t p = 0; p < count && c == -1; ++p)
            if (groups[static_cast<std::size_t>(p)].group == mCurrentGroup)
                c = p;
        if (c == -1)
        {
            for (std::int32_t p = 0; p < count && found == -1; ++p)
                if (candidate(p))
                    found = p;
        }
        else
        {
            for (std::int32_t p = c; p < count && found == -1; ++p)
                if (candidate(p))
                    found = p;
            for (std::int32_t p = 0; p <= c && found == -1; ++p)
                if (candidate(p))
                    found = p;
        }
    }
    else
    {
        std::int32_t c = -1;
        for (std::int32_t p = count - 1; p >= 0 && c == -1; --p)
            if (groups[static_cast<std::size_t>(p)].group == mCurrentGroup)
                c = p;
        if (c == -1)
        {
            for (std::int32_t p = count - 1; p >= 0 && found == -1; --p)
                if (candidate(p))
                    found = p;
        }
        else
        {
            for (std::int32_t p = c; p >= 0 && found == -1; --p)
                if (candidate(p))
                    found = p;
            for (std::int32_t p = count - 1; p >= c && found == -1; --p)
                if (candidate(p))
                    found = p;
        }
    }
    if (found == -1)
    {
        CLog::LogParts("gui", CLog::kNotice, kTag, "No free group - dont change the active one's");
        return;
    }
    mCurrentGroup = groups[static_cast<std::size_t>(found)].group;
    SendSingleStateChanged();
}

PresetDataId PresetMultiLoaderComponent::GetVoicePresetDataId(std::int32_t voice) const
{
    if (voice < 0 || static_cast<std::size_t>(voice) >= mVoices.size())
        return PresetDataId();
    return mVoices[static_cast<std::size_t>(voice)].loader->mMenu.mCurrentPreset;
}

PresetMultiLoaderComponent::Snapshot PresetMultiLoaderComponent::TakeSnapshot() const
{
    Snapshot snapshot;
    snapshot.preset = mPresetManager.GetCurrentPresetData();
    snapshot.modified = mPresetManager.mModified;
    snapshot.voices = mVoices;
    for (const VoiceEntry& voice : mVoices)
    {
        snapshot.loaderChoices.push_back(voice.loader->mMenu.mCurrentPreset);
        snapshot.loaderParts.push_back(voice.loader->mMenu.mCurrentPartIndex);
        snapshot.loaderTexts.push_back(voice.loader->GetText());
        snapshot.indicatorTexts.push_back(voice.groupIndicator != nullptr ? voice.groupIndicator->GetText()
                                                                          : std::string());
    }
    snapshot.currentGroup = mCurrentGroup;
    return snapshot;
}

void PresetMultiLoaderComponent::RestoreSnapshot(const Snapshot& snapshot)
{
    mPresetManager.SetCurrentPresetData(snapshot.preset);
    mPresetManager.mModified = snapshot.modified;
    mVoices = snapshot.voices;
    for (std::size_t i = 0; i < mVoices.size(); ++i)
    {
        VoiceEntry& voice = mVoices[i];
        voice.loader->mMenu.mCurrentPreset = snapshot.loaderChoices[i];
        voice.loader->mMenu.mCurrentPartIndex = snapshot.loaderParts[i];
        voice.loader->SetText(snapshot.loaderTexts[i]);
        voice.loader->repaint();
        if (voice.groupIndicator != nullptr)
        {
            voice.groupIndicator->SetText(snapshot.indicatorTexts[i]);
            voice.groupIndicator->repaint();
        }
    }
    mCurrentGroup = snapshot.currentGroup;
}

void PresetMultiLoaderComponent::ShowError(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::kError);
    mMessagePopup->SetMessage(title + "\n" + message);
    mMessagePopup->SetButton(0, "Ok", {}, true);
    mMessagePopup->Show();
}

bool PresetMultiLoaderComponent::RunEdit(const std::string& what, const std::function<void()>& work)
{
    std::string error;
    try
    {
        const Snapshot snapshot = TakeSnapshot();
        try
        {
            work();
            return true;
        }
        catch (const std::exception& caught)
        {
            error = caught.what();
        }
        catch (...)
        {
            error = "unknown error";
        }
        RestoreSnapshot(snapshot);
    }
    catch (const std::exception& caught)
    {
        error += std::string(error.empty() ? "" : "; ") + caught.what();
    }
    catch (...)
    {
        error += error.empty() ? "unknown error" : "; unknown error";
    }
    CLog::LogParts("gui", CLog::kError, kTag, what, " failed: ", error);
    try
    {
        ShowError(what + " failed.", error);
    }
    catch (const std::exception& caught)
    {
        CLog::LogParts("gui", CLog::kError, kTag, "the message popup failed: ", caught.what());
    }
    return false;
}

void PresetMultiLoaderComponent::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    for (const VoiceEntry& voice : mVoices)
    {
        const std::int32_t v = voice.index;
        if (component == voice.singleButton)
            return ChangeActiveGroup(0);
        if (component == voice.groupIndicator)
        {
            juce::PopupMenu menu = BuildGroupMenu(v);
            juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
            const int result = menu.showMenu(juce::PopupMenu::Options().withTargetComponent(voice.groupIndicator));
            if (self != nullptr)
                self->HandleGroupMenuResult(v, result);
            return;
        }
        if (component == voice.previousButton)
            return StepVoicePreset(v, -1);
        if (component == voice.nextButton)
            return StepVoicePreset(v, 1);
        if (component == voice.saveButton)
            return SaveVoice(v);
        if (component == voice.resetButton)
            return AskResetVoice(v);
    }
}

juce::PopupMenu PresetMultiLoaderComponent::BuildGroupMenu(std::int32_t /*voice*/) const
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    const std::vector<VoiceEntry> groups = GetGroups();
    std::int32_t freeSlot = -1;
    for (std::size_t j = 0; j < groups.size(); ++j)
    {
        const auto number = static_cast<std::int32_t>(j);
        if (groups[j].group != -1)
            menu.addItem(
                number + 1,
                juce::String::fromUTF8(("G" + std::to_string(number + 1) + ": " + groups[j].singleId.name).c_str()),
                true, false);
        else if (freeSlot == -1)
            freeSlot = number;
    }
    menu.addSeparator();
    menu.addItem(freeSlot + 1, "Create New group", true, false);
    return menu;
}

void PresetMultiLoaderComponent::HandleGroupMenuResult(std::int32_t voice, std::int32_t result)
{
    AssignGroupId(voice, result - 1);
}
} // namespace Quilvane::JuceQuilvaneLib
