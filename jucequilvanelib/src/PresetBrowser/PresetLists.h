#pragma once
// The read-only lists that menus, the toolbar and the console ask of the preset
// database: packs, types, presets by pack, type, subtype and characteristics,
// the characteristics by type, the search's name statements and the preset
// counts. The browser that owns the lists answers the product's part of their
// conditions (its instruments, the effect products' family, the chosen
// variation, a product's extra condition). Names are always bound values.

#include "Preset/PresetListSource.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserModel;
class PresetLookups;
struct PresetDataId;

/** What restricts a query to the browser's instruments: a WITH prefix and a condition. */
struct InstrumentCondition
{
    std::string withPrefix;
    std::string condition;
};

/** What the lists ask of the browser that owns them. */
class IPresetListsHost
{
public:
    virtual ~IPresetListsHost() = default;
    /** The condition over the instruments of these catalog keys (decimal texts). */
    virtual InstrumentCondition GetInstrumentCondition(const std::vector<std::string>& keys, bool skipSubstituted) = 0;
    /** The product is an effect (its presets are those of the effects' family). */
    virtual bool IsCategory9Product() const = 0;
    /** The chosen variation's key; false when none is chosen. */
    virtual bool GetVariationKey(std::int32_t& key) const = 0;
    /** A ready condition over the `metadata` alias; empty unless a product sets it. */
    virtual const std::string& GetExtraCondition() const = 0;
    /** The preset manager runs in the sound-design mode. */
    virtual bool IsSoundDesignMode() const = 0;
};

class PresetLists final : public IPresetListSource
{
public:
    /** The model, the lookups (the registered instruments) and the host outlive the lists. */
    PresetLists(PresetBrowserModel& model, const PresetLookups& lookups, IPresetListsHost& host);

    /** Pack names: 0 factory, 1 user, 2 all (the effect products' own presets only). */
    std::vector<std::string> GetPackNames(std::int32_t factorySelection);
    std::vector<std::string> GetPackNamesForInstrument(std::int32_t factorySelection, std::int32_t mode,
                                                       std::int32_t instrumentKey) override;
    /** A user pack of the name exists. */
    bool PackExists(const std::string& name);
    std::vector<std::string> GetTypesForInstrument(std::int32_t mode, const std::string& pack,
                                                   std::int32_t factorySelection, std::int32_t instrumentKey) override;
    std::vector<PresetDataId> GetPresets(std::int32_t mode, std::int32_t instrumentKey) override;
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(std::int32_t mode, const std::string& pack,
                                                        std::int32_t factorySelection, const std::string& type,
                                                        std::int32_t instrumentKey, const std::string& subtype,
                                                        const std::vector<std::string>& characteristics,
                                                        bool instrumentList) override;
    /** Bank names: 1 the user banks, 2 all banks (the pack names of that kind). */
    std::vector<std::string> GetBankNames(std::int32_t kind) override { return GetPackNames(kind); }
    /** The product's sound type names. */
    std::vector<std::string> GetSoundTypeNames() override;
    std::vector<std::string> GetSubtypeNames(const std::string& type, std::int32_t instrumentKey) override;
    /** Characteristic names by type: the database's first, then the taxonomy's others. */
    void GetCharacteristicsByType(std::map<std::string, std::vector<std::string>>& byType);
    void GetCharacteristicNames(std::vector<std::string>& names);
    /** The statement that finds a search category's names by a bound LIKE pattern; empty for a
        table and column that are not one of the search's categories. */
    std::string BuildNameLikeQuery(const std::string& table, const std::string& column);
    std::uint64_t GetPresetCount();
    std::uint64_t GetInstrumentPresetCount();

private:
    PresetBrowserModel& mModel;
    const PresetLookups& mLookups;
    IPresetListsHost& mHost;
};
} // namespace Quilvane::JuceQuilvaneLib
