// What the user does on a voice row of the multi loader: load a single into
// the voice's group, step it, move the voice to another group, rename the
// group's singles, reset the voice and save its single as a preset of its own.

#include "PresetBrowser/gui/PresetMultiLoaderComponent.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetLayerTables.h"
#include "Preset/PresetLoaderComponent.h"
#include "widgets/buttons/Button.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The product's own row of the instrument catalog. */
constexpr std::int32_t kProductCatalogIndex = 101;

/** Ends the transaction an edit opened, also when the edit throws. */
struct ScopedTransactionEnd
{
    IUndoSystem* undo;
    ~ScopedTransactionEnd()
    {
        if (undo != nullptr)
            undo->EndTransaction(false);
    }
};

/** The last part index of a multi preset of that instrument in a loader's list. */
std::int32_t LastPartIndex(std::int32_t instrumentIndex)
{
    switch (instrumentIndex)
    {
    case 1:
    case 7:
    case 50:
    case 60:
        return 1;
    case 13:
        return 11;
    case 26:
        return 9;
    default:
        return -1;
    }
}

} // namespace

void PresetMultiLoaderComponent::StoreVoicesInPreset()
{
    PresetData current = mPresetManager.GetCurrentPresetData();
    const std::int32_t part = mPresetManager.mCurrentPartNumber;
    const std::int32_t index = current.id.instrumentIndex;
    const bool ownParts = (index == 1 || index == 50 || index == 60) && part > 0 &&
                          static_cast<std::size_t>(part) <= current.parts.size();
    std::vector<PresetDataId>& target =
        ownParts ? current.subParts.at(static_cast<std::size_t>(part - 1)) : current.parts;
    for (std::size_t i = 0; i < target.size() && i < mVoices.size(); ++i)
        target[i] = mVoices[i].singleId;
    mPresetManager.SetCurrentPresetData(current);
    mPresetManager.mModified = true;
    mPresetManager.PostPartModified(current.id, part, -1);
}

void PresetMultiLoaderComponent::SetVoiceSingles(const VoiceSingles& singles)
{
    for (const auto& [index, id] : singles)
    {
        if (index < 0 || static_cast<std::size_t>(index) >= mVoices.size())
            continue;
        VoiceEntry& voice = mVoices[static_cast<std::size_t>(index)];
        voice.loader->SetPresetDataId(id, false);
        voice.singleId = id;
    }
    StoreVoicesInPreset();
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::LoadPresetIntoGroup(const std::string& loaderName)
{
    if (RunEdit("Loading the single of " + loaderName, [this, &loaderName] { DoLoadPresetIntoGroup(loaderName); }))
        return;
    // The loader made the failed choice its own before it told us: it shows the voice's single again.
    for (VoiceEntry& voice : mVoices)
        if (voice.loader->GetName() == loaderName)
        {
            voice.loader->SetPresetDataId(voice.singleId, false);
            break;
        }
}

void PresetMultiLoaderComponent::DoLoadPresetIntoGroup(const std::string& loaderName)
{
    const auto found = std::find_if(mVoices.begin(), mVoices.end(), [&loaderName](const VoiceEntry& voice) {
        return voice.loader->GetName() == loaderName;
    });
    if (found == mVoices.end())
        return;
    const std::int32_t group = found->group;
    const PresetDataId single = found->loader->mMenu.mCurrentPreset;
    const std::int32_t partIndex = found->loader->mMenu.mCurrentPartIndex;
    if (single.mode == 1 && partIndex == -1)
    {
        CLog::LogParts("gui", CLog::kError, "Cannot copy a complete multi into a part of a multi");
        return;
    }
    IUndoSystem* undo = GetUndoSystem();
    const bool opened = undo != nullptr && !undo->IsTransactionOpen();
    if (opened)
        undo->BeginTransaction("Group " + std::to_string(group + 1) + " Load : " + single.name, true);
    const ScopedTransactionEnd end{opened ? undo : nullptr};

    VoiceSingles before;
    VoiceSingles after;
    for (VoiceEntry& voice : mVoices)
    {
        if (voice.group != group)
            continue;
        if (!mPresetManager.LoadSingleIntoSlot(single, partIndex, voice.index))
            throw std::runtime_error("The preset \"" + single.name + "\" could not be loaded into voice " +
                                     std::to_string(voice.index + 1) + ".");
        before.emplace_back(voice.index, voice.singleId);
        after.emplace_back(voice.index, single);
        voice.loader->SetPresetDataId(single, false);
        voice.singleId = single;
    }
    StoreVoicesInPreset();
    SendSingleStateChanged();
    // The voices' singles go back and forth with the loaded parameters.
    RecordSinglesStep("Group " + std::to_string(group + 1) + " Load : " + single.name, before, after);
}

void PresetMultiLoaderComponent::RecordSinglesStep(const std::string& name, const VoiceSingles& before,
                                                   const VoiceSingles& after)
{
    IUndoSystem* undo = GetUndoSystem();
    if (undo == nullptr || undo->IsBusy() || before.empty())
        return;
    juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
    undo->AddChange(
        [self, after] {
            if (self != nullptr)
                self->RunEdit("Redoing the change of the singles", [&] { self->SetVoiceSingles(after); });
            return true;
        },
        [self, before] {
            if (self != nullptr)
                self->RunEdit("Undoing the change of the singles", [&] { self->SetVoiceSingles(before); });
            return true;
        },
        name);
}

void PresetMultiLoaderComponent::StepVoicePreset(std::int32_t voice, std::int32_t direction)
{
    RunEdit("Stepping voice " + std::to_string(voice + 1),
            [this, voice, direction] { DoStepVoicePreset(voice, direction); });
}

void PresetMultiLoaderComponent::DoStepVoicePreset(std::int32_t voice, std::int32_t direction)
{
    if (voice < 0 || static_cast<std::size_t>(voice) >= mVoices.size())
        return;
    PresetLoaderComponent& loader = *mVoices[static_cast<std::size_t>(voice)].loader;
    PresetPopupMenu& menu = loader.mMenu;
    if (menu.mEntries.empty())
        menu.ShowPopupMenu(0, false);
    if (menu.mEntries.empty())
        return;
    const PresetDataId chosen = menu.mCurrentPreset;
    const bool needsPart = menu.mMode == 0 && chosen.mode == 1;
    const std::int32_t part = direction < 0 ? 0 : LastPartIndex(menu.mInstrumentIndex);
    const auto entry = std::find_if(menu.mEntries.begin(), menu.mEntries.end(), [&](const auto& item) {
        return SameIdentity(item.id, chosen) && (!needsPart || item.partIndex == part);
    });
    if (entry == menu.mEntries.end())
        return;
    auto taken = entry;
    if (direction < 0)
    {
        if (entry == menu.mEntries.begin())
            return;
        --taken;
    }
    else
    {
        if (entry + 1 == menu.mEntries.end())
            return;
        ++taken;
    }
    const PresetDataId next = taken->id;
    menu.mCurrentPreset = next;
    menu.mCurrentPartIndex = 0;
    loader.SetPresetDataId(next, false);
    DoLoadPresetIntoGroup(loader.GetName());
}

void PresetMultiLoaderComponent::AssignGroupId(std::int32_t voice, std::int32_t group)
{
    RunEdit("Moving voice " + std::to_string(voice + 1) + " to group " + std::to_string(group + 1),
            [this, voice, group] { DoAssignGroupId(voice, group); });
}

void PresetMultiLoaderComponent::DoAssignGroupId(std::int32_t a, std::int32_t b)
{
    const auto count = static_cast<std::int32_t>(mVoices.size());
    if (a < 0 || a >= count || b < 0 || b >= count)
        return;
    VoiceEntry& voice = mVoices[static_cast<std::size_t>(a)];
    const std::int32_t old = voice.group;
    const PresetDataId oldSingle = voice.singleId;
    const bool oldSuffix = voice.hasGroupSuffix;
    const std::vector<VoiceEntry> groups = GetGroups();
    const VoiceEntry& slot = groups[static_cast<std::size_t>(b)];
    // Copying parameters needs the wrapper: ask for it before anything changes.
    IPresetParamWrapper* wrapper = slot.group != -1 ? &mPresetManager.GetPresetParamWrapper() : nullptr;

    CLog::LogParts("gui", CLog::kNotice, "Assign Voice to group ", slot.group, " not yet assigned");
    voice.group = b;
    SetGroupIndicator(voice);
    if (slot.group != -1)
    {
        const std::int32_t source = slot.index;
        CLog::LogParts("gui", CLog::kNotice, "Copy voice ", source, " to ", a, " onto group ", b);
        const PresetDataId copied = mVoices[static_cast<std::size_t>(source)].singleId;
        voice.loader->SetPresetDataId(copied, false);
        voice.singleId = copied;
        StoreVoicesInPreset();
        SendSingleStateChanged();
        const std::int32_t part = mPresetManager.mCurrentPartNumber;
        mPresetManager.SetPresetLoading(true, part);
        wrapper->SelectPartParameters();
        mPresetManager.LoadPresetIntoSlot(*wrapper, source, a, part);
        mPresetManager.SetPresetLoading(false, part);
    }
    else
    {
        const bool shared = std::any_of(mVoices.begin(), mVoices.end(), [&](const VoiceEntry& other) {
            return &other != &voice && other.singleId.name == voice.singleId.name && other.group != b;
        });
        if (shared)
        {
            std::string& name = voice.singleId.name;
            if (voice.hasGroupSuffix)
                name.erase(name.size() - std::min<std::size_t>(4, name.size()));
            name += " (" + std::to_string(b) + ")";
            voice.hasGroupSuffix = true;
            CLog::LogParts("gui", CLog::kNotice, "Update Preset Name on voice ", a, " to ", name);
            voice.loader->SetPresetDataId(voice.singleId, false);
            StoreVoicesInPreset();
        }
    }

    IUndoSystem* undo = GetUndoSystem();
    if (undo != nullptr && !undo->IsBusy())
    {
        juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
        const bool copied = slot.group != -1;
        undo->AddChange(
            [self, a, b] {
                if (self != nullptr)
                    self->AssignGroupId(a, b);
                return true;
            },
            [self, a, old, copied, oldSingle, oldSuffix] {
                if (self == nullptr)
                    return true;
                // A move into a group replaced the voice's single: undoing it gives that single back.
                if (copied)
                    self->RunEdit("Undoing the move of voice " + std::to_string(a + 1),
                                  [&] { self->RestoreVoice(a, old, oldSingle, oldSuffix); });
                else
                    self->AssignGroupId(a, old);
                return true;
            },
            "Assign Voice " + std::to_string(a + 1) + " to Group : " + std::to_string(old + 1) + " --> " +
                std::to_string(b + 1));
    }
}

void PresetMultiLoaderComponent::RestoreVoice(std::int32_t index, std::int32_t group, const PresetDataId& single,
                                              bool hasSuffix)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mVoices.size())
        return;
    VoiceEntry& voice = mVoices[static_cast<std::size_t>(index)];
    voice.group = group;
    voice.hasGroupSuffix = hasSuffix;
    SetGroupIndicator(voice);
    SetVoiceSingles({{index, single}});
}

void PresetMultiLoaderComponent::SetSingleName(const std::string& name, std::int32_t voice)
{
    RunEdit("Renaming the single of voice " + std::to_string(voice + 1),
            [this, &name, voice] { DoSetSingleName(name, voice); });
}

void PresetMultiLoaderComponent::DoSetSingleName(const std::string& name, std::int32_t voice)
{
    if (voice < 0 || static_cast<std::size_t>(voice) >= mVoices.size())
        return;
    const std::int32_t group = mVoices[static_cast<std::size_t>(voice)].group;
    IUndoSystem* undo = GetUndoSystem();
    const std::size_t s = mSlotIndex;
    for (std::size_t i = 0; i < mVoices.size(); ++i)
    {
        if (mVoices[i].group != group)
            continue;
        const auto index = static_cast<std::int32_t>(i);
        const PresetDataId current = GetVoicePresetDataId(index);
        if (undo != nullptr && !undo->IsBusy() && current.name != name)
        {
            juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
            const std::string oldName = current.name;
            undo->AddChange(
                [self, name, voice] {
                    if (self != nullptr)
                        self->SetSingleName(name, voice);
                    return true;
                },
                [self, oldName, voice] {
                    if (self != nullptr)
                        self->SetSingleName(oldName, voice);
                    return true;
                },
                "Single " + std::to_string(voice + 1) + " rename : " + oldName + " --> " + name);
        }

        PresetData preset = mPresetManager.GetCurrentPresetData();
        std::vector<PresetDataId>* singles = nullptr;
        if (s != 0)
            singles = preset.subParts.size() >= s ? &preset.subParts[s - 1] : nullptr;
        else
            singles = &preset.parts;
        if (singles != nullptr && i < singles->size())
        {
            (*singles)[i].name = name;
            mPresetManager.SetCurrentPresetData(preset);
            mPresetManager.mModified = true;
            const PresetDataId notice =
                s != 0 ? (preset.parts.size() >= s ? preset.parts[s - 1] : preset.id) : preset.parts[i];
            mPresetManager.PostPartModified(notice, static_cast<std::int32_t>(s), index);
        }

        const EditedPreset edited = GetEditedPreset();
        if (i < edited.singles.size())
        {
            mVoices[i].loader->SetPresetDataId(edited.singles[i], false);
            mVoices[i].loader->MarkModified();
        }
    }
}

void PresetMultiLoaderComponent::SaveVoice(std::int32_t voice)
{
    RunEdit("Saving voice " + std::to_string(voice + 1), [this, voice] {
        mSavingVoice = voice;
        if (mSavePopup == nullptr)
            return;
        mSavePopup->SetPresetToSave(GetVoicePresetDataId(voice), this, voice + 1);
        mSavePopup->Show();
    });
}

void PresetMultiLoaderComponent::OnSavePreset(const PresetDataId& saved, bool /*flag*/)
{
    RunEdit("Saving the single of voice " + std::to_string(mSavingVoice + 1), [this, &saved] { DoSavePreset(saved); });
}

void PresetMultiLoaderComponent::DoSavePreset(const PresetDataId& saved)
{
    const std::int32_t v = mSavingVoice;
    if (v < 0 || static_cast<std::size_t>(v) >= mVoices.size())
    {
        CLog::LogParts("gui", CLog::kError, "PresetMultiLoaderComponent : no voice is being saved");
        DoCurrentPresetChanged();
        return;
    }
    const PresetDataId old = GetVoicePresetDataId(v);
    const std::int32_t part = mPresetManager.mCurrentPartNumber;
    IPresetParamWrapper& wrapper = mPresetManager.GetPresetParamWrapper();
    PresetData record = mPresetManager.ReadPartPresetData(wrapper, v, part);
    if (part != 0)
    {
        record.id.instrumentIndex = kProductCatalogIndex;
        record.parts.clear();
        record.subParts.clear();
        mPresetManager.ConvertPatchwellSlotToPluginSingle(record, part, false);
    }
    record.id = old;
    PresetData::RenumberPart(record, v, 0);
    record.id.mode = 0;
    record.parts.clear();
    record.subParts.clear();
    record.id = saved;
    if (!saved.name.empty() && !saved.packName.empty())
    {
        mPresetManager.UpdatePresetNames(wrapper, record);
        if (!mPresetManager.SaveToFileFromFullPath(record, 0, false, 1))
            throw std::runtime_error("The preset \"" + saved.name + "\" could not be saved.");
        PresetLoaderComponent& loader = *mVoices[static_cast<std::size_t>(v)].loader;
        loader.SetPresetDataId(record.id, false);
        DoLoadPresetIntoGroup(loader.GetName());
    }
    DoCurrentPresetChanged();
}

void PresetMultiLoaderComponent::AskResetVoice(std::int32_t voice)
{
    RunEdit("Resetting voice " + std::to_string(voice + 1), [this, voice] {
        if (mMessagePopup == nullptr)
            throw std::runtime_error(
                "PresetMultiLoaderComponent: MessagePopup not found. (Required if you have Reset buttons)");
        mMessagePopup->Reset(6);
        mMessagePopup->SetTitle("Reset");
        const std::string question = "Are you sure you want to reset this " + mSingleType + "?";
        if (DeclarativeUI::SmartComponent* text = mMessagePopup->GetMessageComponent(); text != nullptr)
        {
            text->SetText(question);
            if (!question.empty())
                text->setVisible(true);
        }
        mMessagePopup->SetMessage(question);
        juce::Component::SafePointer<PresetMultiLoaderComponent> self(this);
        mMessagePopup->SetButton(
            0, "Reset", [self, voice] { return self == nullptr || self->ResetVoice(voice); }, true);
        mMessagePopup->SetButton(
            1, "Cancel", [] { return true; }, true);
        mMessagePopup->Show();
    });
}

bool PresetMultiLoaderComponent::ResetVoice(std::int32_t voice)
{
    bool failed = false;
    RunEdit("Resetting voice " + std::to_string(voice + 1), [this, voice, &failed] {
        failed = true;
        DoResetVoice(voice);
        failed = false;
    });
    // A failure put its own message into the popup: keep it open.
    return !failed || mMessagePopup == nullptr || !mMessagePopup->IsShowing();
}

void PresetMultiLoaderComponent::DoResetVoice(std::int32_t i)
{
    if (i < 0 || static_cast<std::size_t>(i) >= mVoices.size())
        return;
    VoiceEntry& voice = mVoices[static_cast<std::size_t>(i)];
    IPresetParamWrapper* wrapper = mResetPresetName.empty() ? &mPresetManager.GetPresetParamWrapper() : nullptr;
    voice.loader->SetPresetDataId(PresetDataId(), false);
    if (!mResetPresetName.empty())
    {
        IUndoSystem* undo = GetUndoSystem();
        const bool opened = undo != nullptr && !undo->IsTransactionOpen() && !undo->IsBusy();
        if (opened)
            undo->BeginTransaction("Single " + std::to_string(i + 1) + " Reset : " + mResetPresetName, true);
        const ScopedTransactionEnd end{opened ? undo : nullptr};
        const PresetDataId before = voice.singleId;
        PresetDataId single(std::string(FactoryFolderName), mResetPresetName, "", "", 0);
        single.instrumentIndex = voice.singleId.instrumentIndex;
        if (!mPresetManager.LoadSingleIntoSlot(single, 0, i))
            throw std::runtime_error("The preset \"" + mResetPresetName + "\" could not be loaded into voice " +
                                     std::to_string(i + 1) + ".");
        const EditedPreset edited = GetEditedPreset();
        if (static_cast<std::size_t>(i) < edited.singles.size())
        {
            voice.loader->SetPresetDataId(edited.singles[static_cast<std::size_t>(i)], false);
            voice.singleId = edited.singles[static_cast<std::size_t>(i)];
        }
        RecordSinglesStep("Single " + std::to_string(i + 1) + " Reset : " + mResetPresetName, {{i, before}},
                          {{i, voice.singleId}});
    }
    else
    {
        const std::int32_t part = mPresetManager.mCurrentPartNumber;
        mPresetManager.SetPresetLoading(true, part);
        wrapper->SelectPartParameters();
        PresetData empty;
        wrapper->ApplyParametersFromPreset(empty, PresetData::GetParamIndexesForPart(*wrapper, i, part, 0), 0);
        mPresetManager.SetPresetLoading(false, part);
    }
    mSingleWasReset(i);
    StoreVoicesInPreset();
    SendSingleStateChanged();
}
} // namespace Quilvane::JuceQuilvaneLib
