#pragma once
// The preset database's lookups of single presets and names: a preset's record by
// its key or file, whether a preset, a name or a pack is stored, the names that
// complete a typed prefix, and the instruments the browser lists (registered by
// name, each as its catalog key). Names are always bound values.

#include "PresetBrowser/Database.h"
#include "Preset/PresetData.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserModel;

class PresetLookups
{
public:
    /** The model outlives the lookups. */
    explicit PresetLookups(PresetBrowserModel& model);

    /** Registers the instruments by name (with `writeRows`, their "Instruments" rows are
        written again at once); a name the catalog does not know is logged and left out.
        Throws CException for a catalog row whose major version is 0. */
    void RegisterInstruments(const std::vector<std::string>& names, bool writeRows = true);
    /** Writes the "Instruments" rows of the instruments registered last (the database's own
        thread, once the database is open). */
    void WriteInstrumentRows();
    /** The registered instruments' catalog keys, as decimal texts, in the order of their names. */
    const std::vector<std::string>& GetInstrumentKeys() const { return mInstrumentKeys; }

    /** The identity of the first row the condition (over the alias `pi`) selects, with its
        characteristics and metadata; an empty identity when none does. */
    PresetDataId QueryPresetInfo(const std::string& condition, const SqlValues& values = {});
    PresetDataId GetPresetInfoByKey(std::uint32_t key);
    PresetDataId GetPresetInfoByPath(const std::string& path);
    /** A visible preset of the identity's name, pack and instrument (and with checkFactory, of
        its factory flag) is stored. */
    bool PresetExists(const PresetDataId& id, bool checkFactory);
    bool PresetNameExists(const std::string& name);
    bool PackNameExists(const std::string& name);

    /** The files and instruments of the presets of the name (in the pack, when one is given)
        of the instrument (0: of every registered one); none for an instrument not registered. */
    void FindPresetsByName(std::vector<std::pair<std::string, std::int32_t>>& found, const std::string& name,
                           const std::string& pack, std::int32_t instrumentKey);
    void SuggestPresetNames(std::vector<std::string>& names, const std::string& prefix, const std::string& pack,
                            std::int32_t instrumentKey);
    void SuggestPackNames(std::vector<std::string>& names, const std::string& prefix, const std::string& preset,
                          std::int32_t instrumentKey);
    void SuggestInstrumentNames(std::vector<std::string>& names, const std::string& prefix, const std::string& preset,
                                const std::string& pack);
    /** Stamps the row of the file with the time it was opened (now). */
    void UpdateTimeLastOpen(const std::string& path);

private:
    /** A condition (" AND <column> = ?") and the name it binds; left out for an empty name. */
    using NamedCondition = std::pair<const char*, const std::string*>;
    /** The distinct values of `column` starting with the prefix, from the joined tables, within
        the restriction and the named conditions, in order. */
    void ReadSuggestions(std::vector<std::string>& names, const std::string& from, const std::string& column,
                         const std::string& prefix, const std::string& restriction,
                         std::initializer_list<NamedCondition> named);
    /** The instrument restriction of the name lookups; false when the key is not registered. */
    bool InstrumentRestriction(std::int32_t instrumentKey, const std::string& column, std::string& condition) const;

    PresetBrowserModel& mModel;
    std::vector<std::string> mInstrumentKeys;
    /** The instruments registered: catalog index and the name given. */
    std::vector<std::pair<std::uint32_t, std::string>> mRegistered;
    void WriteInstrumentRow(std::uint32_t index, const std::string& name);
};
} // namespace Quilvane::JuceQuilvaneLib
