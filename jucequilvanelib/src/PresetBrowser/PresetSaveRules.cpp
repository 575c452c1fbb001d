// The rules asked before a save or a move: where the loaded preset may be
// saved, when a selection may move to another bank, what "Save" starts from and
// when it must become "Save As". The checks write nothing; the typed bank and
// name become folder and file names, so each must be one safe component.

#include "PresetBrowser/PresetSaveRules.h"

#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/Database.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/PresetInfoRecord.h"
#include "PresetBrowser/PresetLookups.h"

#include "CLog.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLibrary.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <filesystem>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kSaveRulesCategory = "preset";
constexpr const char* kSeveralBanks = "Multiple Selection";
constexpr const char* kExistingPreset = "You are trying to update to an existing preset.\nOperation not permitted.";
constexpr const char* kExistingInSelection =
    "You are trying to move a multiple selection, but one of the preset is already existing.\nOperation not "
    "permitted.";
constexpr const char* kUserOverFactory = "You are trying to save a modified USER preset under a FACTORY preset with "
                                         "the SAME PRESET and BANK name.\nOperation not permitted.";
// The catalog index of the preset player's multi presets, and of the product.
constexpr std::int32_t kPlayerMulti = 60;
constexpr std::int32_t kProductIndex = 101;

bool IsDecimal(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}
} // namespace

PresetSaveRules::PresetSaveRules(IPresetSaveRulesHost& host, PresetBrowserModel& model, PresetLookups& lookups,
                                 BrowserViewState& view)
    : mHost(host), mModel(model), mLookups(lookups), mView(view)
{
}

bool PresetSaveRules::SaveCurrentPresetTo(const std::string& name, const std::string& bank,
                                          const PresetInfoRecord& edited, std::string& message)
{
    const bool soundDesign = mHost.GetPresetManager() != nullptr && mHost.GetPresetManager()->IsSoundDesignMode();
    const auto refuse = [&message](const std::string& text) {
        message = text;
        return false;
    };
    PresetDataId target;
    target.name = name;
    target.packName = bank;
    target.instrumentIndex = IsDecimal(edited.instrumentKey) ? std::atoi(edited.instrumentKey.c_str()) : 0;
    target.isFactory = soundDesign;
    // The database knows an identity only through the controller the manager works with.
    const auto known = [this](const PresetDataId& id) {
        if (mHost.GetPresetManager() == nullptr)
            return mLookups.PresetExists(id, true);
        IBrowserCore* registered = BrowserCoreOf(mHost.GetPresetManager());
        return registered != nullptr && registered->GetLookups().PresetExists(id, true);
    };
    const auto fileExists = [this](const PresetDataId& id) {
        if (mHost.GetPresetManager() != nullptr)
            return PresetData::PresetFileExists(*mHost.GetPresetManager(), id);
        std::error_code error;
        return std::filesystem::exists(mHost.GetPresetPathForId(id), error);
    };
    // The bank becomes a folder name: one safe component, and "Factory" only for sound design.
    const auto bankRefusal = [&]() -> std::string {
        if (const std::string reason = CheckPathComponent(bank, "bank"); !reason.empty())
            return reason;
        if (!soundDesign && bank == "Factory")
            return "This bank name is not allowed.";
        return std::string();
    };

    const bool several = mView.GetBrowserView() != nullptr && mView.GetBrowserView()->GetSelectedRows().size() >= 2;
    if (several)
    {
        if (bank == kSeveralBanks || bank == edited.packName)
            return true;
        if (const std::string reason = bankRefusal(); !reason.empty())
            return refuse(reason);
        for (const std::string& key : edited.keys)
        {
            if (!IsDecimal(key))
                continue;
            std::string path;
            mModel.GetDatabase().Execute("SELECT file_path FROM Preset_Id WHERE key_id = " + key,
                                         Database::ReadSingleText, &path);
            if (path.empty())
                continue;
            PresetDataId moved = mLookups.GetPresetInfoByPath(path);
            moved.packName = bank;
            if (soundDesign)
                moved.isFactory = true;
            if (known(moved) || fileExists(moved))
                return refuse(kExistingInSelection);
        }
        return true;
    }

    if (bank != edited.packName)
        if (const std::string reason = bankRefusal(); !reason.empty())
            return refuse(reason);
    if (name != edited.name)
        if (const std::string reason = CheckPathComponent(name, "preset"); !reason.empty())
            return refuse(reason);
    const PresetDataId loaded =
        mHost.GetPresetManager() != nullptr ? mHost.GetPresetManager()->GetCurrentPresetData().id : PresetDataId();
    const bool knowsTarget = known(target);
    if (fileExists(target) && !knowsTarget && bank != loaded.packName)
        return refuse(kExistingPreset);
    if (soundDesign && !edited.factory && knowsTarget)
        return refuse(kUserOverFactory);
    if (!knowsTarget)
        return true;
    // An existing target may only be the loaded preset itself.
    if (name != loaded.name || bank != loaded.packName)
        return refuse(kExistingPreset);
    return true;
}

void PresetSaveRules::GetPresetToSave(PresetDataId& id, PresetSaveOptions& options)
{
    const PresetData loaded =
        mHost.GetPresetManager() != nullptr ? mHost.GetPresetManager()->GetCurrentPresetData() : PresetData();
    const bool soundDesign = mHost.GetPresetManager() != nullptr && mHost.GetPresetManager()->IsSoundDesignMode();
    if (mHost.GetPresetManager() != nullptr)
    {
        auto* description = new juce::DynamicObject();
        for (const auto& [entry, value] : GetPresetInfoMap(loaded.id, mHost.GetPresetManager()->mModified.load()))
            description->setProperty(juce::Identifier(juce::String::fromUTF8(entry.c_str())),
                                     juce::String::fromUTF8(value.c_str()));
        mHost.GetPresetManager()->RecordUsageEvent("Preset", options.part == 0 ? "Save As" : "Save As Part",
                                                   juce::JSON::toString(juce::var(description), true).toStdString(),
                                                   false);
    }
    id = loaded.id;
    std::int32_t part = 0;
    if (loaded.id.instrumentIndex == kPlayerMulti)
        part = loaded.id.mode != 0 ? options.part : 1;
    if (part > 0 && loaded.parts.size() >= static_cast<std::size_t>(part))
        id = loaded.parts[static_cast<std::size_t>(part - 1)];
    options.part = part;
    if (id.isFactory && id.playlistPreset == 0 && !soundDesign)
    {
        CLog::LogParts(kSaveRulesCategory, CLog::kNotice, "can t save factory preset, use save as instead");
        options.mustUseSaveAs = true;
    }
    if (id.name.empty() || id.packName.empty())
    {
        CLog::LogParts(kSaveRulesCategory, CLog::kNotice,
                       "can t save preset with no name or bank or type, use save as instead p b t ",
                       GetIdentitySummary(id));
        options.mustUseSaveAs = true;
    }
}

std::int32_t PresetSaveRules::SavePresetPart(const PresetDataId& id, std::int32_t part)
{
    if (mHost.GetPresetManager() == nullptr)
        return 0;
    PresetData copy = mHost.GetPresetManager()->GetCurrentPresetData();
    if (part >= 1 && static_cast<std::size_t>(part) <= copy.parts.size())
        copy.parts[static_cast<std::size_t>(part - 1)] = id;
    copy.id.instrumentIndex = kProductIndex;
    if (copy.id.name.empty() || copy.id.packName.empty())
        return 0;
    return mHost.GetPresetManager()->SaveToFileFromFullPath(copy, part, true, 1) ? 1 : 0;
}

bool PresetSaveRules::CanSaveCurrentPreset()
{
    if (mHost.GetPresetManager() == nullptr)
        return false;
    if (mHost.GetPresetManager()->IsSoundDesignMode())
        return true;
    const PresetDataId loaded = mHost.GetPresetManager()->GetCurrentPresetData().id;
    return !loaded.isFactory || loaded.playlistPreset != 0;
}

void PresetSaveRules::RequestSaveFromToolbar(bool saveAs)
{
    if (mView.GetToolbar() == nullptr)
        return;
    PresetSaveOptions options;
    options.mustUseSaveAs = saveAs;
    mView.GetToolbar()->RunSaveAction(options);
}
} // namespace Quilvane::JuceQuilvaneLib
