#include "Preset/PresetPopupMenu.h"

#include "Preset/PresetBrowseScope.h"

#include "Preset/PresetLayerTables.h"
#include "Preset/PresetMenuSource.h"

#include "CLog.h"
#include "CTiming.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "LogLocation.h"

#include <algorithm>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kGuiCategory = "gui";
constexpr const char* kTimingCategory = "timing";
constexpr std::int32_t kAllInstruments = 105;

juce::String Utf8Text(const std::string& utf8)
{
    return juce::String::fromUTF8(utf8.c_str());
}

/** The fields of the text between the separator; empty fields are dropped. */
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(text);
    while (std::getline(in, field, separator))
        if (!field.empty())
            fields.push_back(field);
    return fields;
}

std::string Spaced(std::string text)
{
    std::replace(text.begin(), text.end(), '+', ' ');
    return text;
}

bool HasEnabledItem(const juce::PopupMenu& menu)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator || !item.isEnabled)
            continue;
        if (item.subMenu == nullptr || HasEnabledItem(*item.subMenu))
            return true;
    }
    return false;
}

/** Adds the submenu when it offers something enabled (or always, when asked). */
void AddSubMenu(juce::PopupMenu& menu, const std::string& title, const juce::PopupMenu& sub, bool ticked,
                bool evenEmpty = false)
{
    const bool enabled = HasEnabledItem(sub);
    if (enabled || evenEmpty)
        menu.addSubMenu(Utf8Text(title), sub, enabled, nullptr, ticked, 0);
}

/** The parts a multi preset of the instrument lists. */
std::int32_t PartCount(std::int32_t instrument)
{
    switch (instrument)
    {
    case 1:
    case 7:
    case 50:
    case 60:
        return 2;
    case 13:
        return 12;
    case 26:
        return 10;
    default:
        return 0;
    }
}

bool SameItem(const PresetDataId& a, const PresetDataId& b)
{
    return a.type == b.type && a.name == b.name && a.packName == b.packName;
}
} // namespace

PresetPopupMenu::PresetPopupMenu(IPresetManager& presetManager, std::int32_t mode, bool displayMultiChild)
    : mPresetManager(presetManager), mMode(mode), mDisplayMultiChild(displayMultiChild)
{
    mPresetManager.mListeners.insert(this);
}

PresetPopupMenu::~PresetPopupMenu()
{
    mPresetManager.mListeners.erase(this);
}

bool PresetPopupMenu::IsBrowserNarrowed() const
{
    IPresetMenuSource& browser = PresetMenuSourceOf(mPresetManager);
    const std::int32_t mode = browser.GetListMode();
    return browser.HasMoreThanOneActiveFilter() || mode == 1 || mode == 2;
}

std::int32_t PresetPopupMenu::ShowPopupMenu(std::int32_t kind, bool show)
{
    mEntries.clear();
    const PresetBrowseScope scope = BrowseScopeOf(mPresetManager);
    mInstrumentIndex = scope.mInstrumentIndex;
    mPresetModeFilter = scope.mPresetMode;
    mFamily = scope.mFamily;

    juce::PopupMenu menu;
    if (kind == 1)
        BuildPackMenu(std::string(), 2, menu);
    else if (kind == 0)
    {
        CTiming timing("Popup Menu : Pack", kTimingCategory, CLog::kInfo);
        IPresetMenuSource& browser = PresetMenuSourceOf(mPresetManager);
        const auto factory = browser.Lists().GetPackNamesForInstrument(0, mPresetModeFilter, mInstrumentIndex);
        const auto user = browser.Lists().GetPackNamesForInstrument(1, mPresetModeFilter, mInstrumentIndex);
        juce::PopupMenu all;
        BuildPackMenu(std::string(), 2, all);
        AddSubMenu(menu, std::string(PresetPopupMenuLabels.allPacks), all, false);
        menu.addSeparator();
        for (const std::string& pack : factory)
        {
            juce::PopupMenu sub;
            BuildPackMenu(pack, 0, sub);
            AddSubMenu(menu, pack, sub, pack == mCurrentPreset.packName && mCurrentPreset.isFactory);
        }
        menu.addSeparator();
        for (const std::string& pack : user)
        {
            juce::PopupMenu sub;
            BuildPackMenu(pack, 1, sub);
            AddSubMenu(menu, pack, sub, pack == mCurrentPreset.packName && !mCurrentPreset.isFactory);
        }
    }
    mMenu = menu;
    if (!show)
        return -1;
    juce::PopupMenu::Options options;
    if (mAttachComponent != nullptr)
        options = options.withTargetComponent(mAttachComponent)
                      .withMinimumWidth(mAttachComponent->getWidth())
                      .withMaximumNumColumns(5);
    return TakeResult(mMenu.showMenu(options));
}

std::int32_t PresetPopupMenu::TakeResult(std::int32_t result)
{
    if (result <= 0)
        return result;
    if (static_cast<std::size_t>(result) > mEntries.size())
    {
        QUILVANE_LOG_AT(kGuiCategory, CLog::kError, "ShowPopupMenu", "could not find the preset from index ", result);
        return 0;
    }
    const PresetMenuEntry& entry = mEntries[static_cast<std::size_t>(result - 1)];
    mCurrentPreset = entry.id;
    mCurrentPartIndex = entry.partIndex;
    CLog::LogParts(kGuiCategory, CLog::kNotice, "presetselected on popupmenu : Name [ ", mCurrentPreset.name,
                   " ] - Pack [ ", mCurrentPreset.packName, " ] - Idx [ ", mCurrentPartIndex, " ]");
    return result;
}

void PresetPopupMenu::BuildPackMenu(const std::string& pack, std::int32_t packKind, juce::PopupMenu& output)
{
    CTiming timing("Popup Menu : Types", kTimingCategory, CLog::kInfo);
    IPresetMenuSource& browser = PresetMenuSourceOf(mPresetManager);
    juce::PopupMenu menu;
    std::vector<std::string> types =
        browser.Lists().GetTypesForInstrument(mPresetModeFilter, pack, packKind, mInstrumentIndex);
    const bool noType = !browser.HasSelectedTypes();
    const bool noSubtype = !browser.HasSelectedSubtypes();
    const bool narrowed = IsBrowserNarrowed();

    juce::PopupMenu all;
    AddPresetItems(pack, packKind, std::string(), std::string(), {}, all);
    AddSubMenu(menu, std::string(PresetPopupMenuLabels.allPresets), all, noType && !narrowed);
    menu.addSeparator();
    mAllPresetsEntryEnd = static_cast<std::int32_t>(mEntries.size());

    if (mShowFilterSection)
    {
        juce::PopupMenu filter;
        for (const PresetDataId& row : browser.GetResultRowIds())
        {
            mEntries.push_back({row, -1});
            if (!row.name.empty())
                filter.addItem(static_cast<int>(mEntries.size()), Utf8Text(row.name), true,
                               SameItem(row, mCurrentPreset));
        }
        AddSubMenu(menu, std::string(PresetPopupMenuLabels.filter), filter, narrowed);
    }
    menu.addSeparator();
    mFilterEntryCount = static_cast<std::int32_t>(mEntries.size()) - mAllPresetsEntryEnd;

    if (!mCharacteristicGroups.empty())
    {
        for (const CharacteristicGroup& group : mCharacteristicGroups)
        {
            const std::vector<std::string> characteristics = SplitNonEmpty(group.text, '+');
            if (group.refinements.empty())
            {
                juce::PopupMenu sub;
                AddPresetItems(pack, packKind, std::string(), std::string(), characteristics, sub);
                AddSubMenu(menu, Spaced(group.text), sub, false);
                continue;
            }
            juce::PopupMenu groupMenu;
            juce::PopupMenu allOfGroup;
            AddPresetItems(pack, packKind, std::string(), std::string(), characteristics, allOfGroup);
            AddSubMenu(groupMenu, std::string(PresetPopupMenuLabels.allPresets), allOfGroup, noType);
            for (const std::string& refinement : group.refinements)
            {
                std::vector<std::string> refined = SplitNonEmpty(refinement, '+');
                refined.insert(refined.end(), characteristics.begin(), characteristics.end());
                juce::PopupMenu sub;
                AddPresetItems(pack, packKind, std::string(), std::string(), refined, sub);
                AddSubMenu(groupMenu, Spaced(refinement), sub, false);
            }
            AddSubMenu(menu, Spaced(group.text), groupMenu, false);
        }
        output = menu;
        return;
    }

    struct TypeRow
    {
        std::string title;
        std::string type;
        std::string subtype;
        bool ticked = false;
    };
    const SoundTaxonomy::WordTable& table = SoundTaxonomy::GetTypeTable(mFamily);
    std::vector<TypeRow> rows;
    if (mShowAllSubtypes)
    {
        for (const std::string& type : types)
        {
            const auto found = table.find(type);
            if (found == table.end())
                continue;
            for (const std::string& subtype : found->second)
                rows.push_back({subtype, type, subtype, !narrowed && !noSubtype && subtype == mCurrentPreset.subtype});
        }
    }
    else
    {
        for (const std::string& type : mSubtypeTypes)
        {
            const auto listed = std::find(types.begin(), types.end(), type);
            if (listed == types.end())
                continue;
            const auto found = table.find(type);
            if (found != table.end())
                for (const std::string& subtype : found->second)
                    rows.push_back({subtype, type, subtype, !narrowed && !noType && subtype == mCurrentPreset.subtype});
            types.erase(listed);
        }
        for (const std::string& type : types)
            rows.push_back({type, type, std::string(), !narrowed && !noType && type == mCurrentPreset.type});
    }
    if (!mPreserveTypeOrder)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TypeRow& a, const TypeRow& b) { return a.title < b.title; });
    for (const TypeRow& row : rows)
    {
        juce::PopupMenu sub;
        AddPresetItems(pack, packKind, row.type, row.subtype, {}, sub);
        AddSubMenu(menu, row.title, sub, row.ticked);
    }
    output = menu;
}

void PresetPopupMenu::AddPresetItems(const std::string& pack, std::int32_t packKind, const std::string& type,
                                     const std::string& subtype, const std::vector<std::string>& characteristics,
                                     juce::PopupMenu& output)
{
    IPresetMenuSource& browser = PresetMenuSourceOf(mPresetManager);
    std::vector<PresetDataId> presets;
    if (packKind == 2 && pack.empty() && type.empty() && subtype.empty() && characteristics.empty())
        presets = browser.Lists().GetPresets(mPresetModeFilter, mInstrumentIndex);
    else
        presets = browser.Lists().GetPresetsByTypesAndPacks(mPresetModeFilter, pack, packKind, type, mInstrumentIndex,
                                                            subtype, characteristics, true);
    presets.erase(std::remove_if(presets.begin(), presets.end(),
                                 [](const PresetDataId& preset) { return preset.playlistPreset != 0; }),
                  presets.end());
    output = juce::PopupMenu();
    for (const PresetDataId& preset : presets)
    {
        if (preset.name.empty())
        {
            mEntries.push_back({preset, 0});
            continue;
        }
        if (mMode == 0 && preset.mode == 1)
        {
            if (!mDisplayMultiChild)
                continue;
            juce::PopupMenu parts;
            const std::int32_t count = PartCount(mInstrumentIndex);
            for (std::int32_t part = 0; part < count; ++part)
            {
                mEntries.push_back({preset, part});
                const std::string label =
                    InstrumentCatalog::GetSlotParamPrefix(static_cast<std::uint32_t>(part),
                                                          static_cast<std::uint32_t>(mInstrumentIndex))
                        .second;
                parts.addItem(static_cast<int>(mEntries.size()), Utf8Text(label), true,
                              preset.name == mCurrentPreset.name && part == mCurrentPartIndex);
            }
            AddSubMenu(output, preset.name, parts, preset.name == mCurrentPreset.name, true);
            continue;
        }
        mEntries.push_back({preset, 0});
        output.addItem(static_cast<int>(mEntries.size()), Utf8Text(preset.name), true,
                       SameItem(preset, mCurrentPreset));
    }
}

void PresetPopupMenu::SetDisplayOptions(bool showAllSubtypes, const std::string& options, bool preserveTypeOrder)
{
    mShowAllSubtypes = showAllSubtypes;
    mPreserveTypeOrder = preserveTypeOrder;
    mCharacteristicGroups.clear();
    const std::vector<std::string> sections = SplitNonEmpty(options, '|');
    if (sections.empty())
        return;
    std::vector<std::string> defaults;
    if (sections.size() >= 2)
        defaults = SplitNonEmpty(sections[1], ';');
    for (const std::string& field : SplitNonEmpty(sections[0], ';'))
    {
        std::vector<std::string> tokens = SplitNonEmpty(field, '[');
        if (tokens.empty())
            continue;
        CharacteristicGroup group;
        group.text = tokens.front();
        group.refinements.assign(tokens.begin() + 1, tokens.end());
        if (group.refinements.empty())
            group.refinements = defaults;
        mCharacteristicGroups.push_back(std::move(group));
    }
}
} // namespace Quilvane::JuceQuilvaneLib
