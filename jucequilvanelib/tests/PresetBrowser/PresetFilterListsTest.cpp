// The filter list models over a fixture database: the names each list reads by
// SQL and their order, the clause a selection adds to the preset query (names
// bound, so a quote matches), the designers' threshold, and the active-filter
// records that follow the selections.

#include "BrowserControllerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace browsertest;
using namespace Quilvane::JuceQuilvaneLib;

namespace
{
/** A view bound to one model, as the grids are: it reports the model's names and selection. */
class BoundView : public FilterView
{
public:
    explicit BoundView(SmartFilledController& model) : mModel(model) {}
    void SetItems(const std::vector<std::string>& names, bool, bool) override
    {
        mItems = names;
        ++mUpdates;
    }
    std::vector<std::string> GetValues() const override { return mModel.mValues; }
    std::vector<std::string> GetSelectedValues() const override
    {
        return std::vector<std::string>(mModel.mSelection.begin(), mModel.mSelection.end());
    }
    bool IsValueSelected(const std::string& value) const override { return mModel.mSelection.count(value) != 0; }
    bool IsValueDisabled(const std::string& value) const override { return mDisabled.count(value) != 0; }

    SmartFilledController& mModel;
    std::vector<std::string> mItems;
    std::set<std::string> mDisabled;
    int mUpdates = 0;
};

class PresetFilterLists : public MessageManagerTest
{
protected:
    void SetUp() override
    {
        mDatabase = presetdbtest::FreshDatabasePath("filter-lists");
        mController =
            std::make_unique<PresetBrowserController>(mDatabase, nullptr, std::vector<std::string>{"Orvella"});
        mController->Initialize(false, false, false);
    }

    /** One preset row with its names, written as the model writes them. */
    void AddPreset(const std::string& name, const std::string& pack, bool factory, const std::string& designer,
                   const std::string& type = "Bass", const std::string& subtype = "Sub Bass",
                   const std::map<std::string, std::vector<std::string>>& characteristics = {})
    {
        PresetDataId id;
        id.name = name;
        id.packName = pack;
        id.isFactory = factory;
        id.soundDesigner = designer;
        id.type = type;
        id.subtype = subtype;
        id.instrumentIndex = PresetBrowserController::kProductKey;
        id.characteristics = characteristics;
        const std::string path = "/fixture/" + pack + "/" + name + "-" + std::to_string(++mCount);
        mController->GetModel().AddOrUpdatePreset(id, path, 1);
        if (!characteristics.empty())
        {
            auto keys = mController->GetModel().GetCharacteristicKeys();
            mController->GetModel().LinkPresetToCharacteristics(
                characteristics, mController->GetModel().GetPresetKeyFromPath(path), keys);
        }
    }

    void Refresh(SmartFilledController& list, bool prune = false)
    {
        const FilterListSettings& settings = list.GetSettings();
        std::string joins = "INNER JOIN Packs p ON p.key_id = pi.pack INNER JOIN Types_V2 t ON t.key_id = pi.type_v2 "
                            "INNER JOIN Subtypes_V2 st ON st.key_id = pi.subtype_v2 INNER JOIN Sound_Designers sd ON "
                            "sd.key_id = pi.sound_designer LEFT JOIN Artists a ON a.key_id = pi.artist ";
        list.Refresh(list.BuildListQuery(joins, " WHERE (pi.hide_in_browser = 0)", settings.mAlias, "", ""), prune);
    }

    std::string Key(const std::string& sql, const SqlValues& values)
    {
        std::string key;
        mController->GetDatabase().ExecuteBound(sql, values, Database::ReadSingleText, &key);
        return key;
    }

    std::string mDatabase;
    std::unique_ptr<PresetBrowserController> mController;
    int mCount = 0;
};
} // namespace

TEST_F(PresetFilterLists, BanksListFactoryBanksFirstTheBankFactoryLastAndTwoBanksGiveOneClause)
{
    AddPreset("One", "Factory", true, "Mira Solberg");
    AddPreset("Two", "Alpha", true, "Mira Solberg");
    AddPreset("Three", "beta", false, "Mira Solberg");
    AddPreset("Four", "Gamma", true, "Mira Solberg");
    PacksController& banks = mController->Filters().GetPacksFilter();
    BoundView home(banks);
    Refresh(banks);
    EXPECT_EQ(banks.mValues, (std::vector<std::string>{"Alpha", "Gamma", "beta", "Factory"}));

    banks.ToggleValue("Alpha", true, false, false);
    banks.ToggleValue("beta", true, false, false);
    std::string clause;
    banks.GetFilterClause(" OR ", clause);
    const std::string alpha = Key("SELECT key_id FROM Packs WHERE name = ?", {std::string("Alpha")});
    const std::string beta = Key("SELECT key_id FROM Packs WHERE name = ?", {std::string("beta")});
    EXPECT_EQ(clause, "(pack=" + alpha + " OR pack=" + beta + ")");
    // Each new value was a usage event.
    EXPECT_EQ(mController->mUsageEvents.size(), 2u);

    // With only the factory bank the home page shows no bank grid.
    banks.mHomeView = &home;
    banks.mValues = {"Factory"};
    banks.UpdateViews();
    EXPECT_TRUE(home.mItems.empty());
}

TEST_F(PresetFilterLists, ABankNameWithAQuoteIsBoundAndMatches)
{
    AddPreset("One", "O'Brien's Keys", false, "Lune Okafor");
    PacksController& banks = mController->Filters().GetPacksFilter();
    Refresh(banks);
    ASSERT_EQ(banks.mValues, std::vector<std::string>{"O'Brien's Keys"});
    banks.ToggleValue("O'Brien's Keys", false, false, false);
    std::string clause;
    banks.GetFilterClause(" OR ", clause);
    EXPECT_EQ(clause, "(pack=" + Key("SELECT key_id FROM Packs WHERE name = ?", {std::string("O'Brien's Keys")}) + ")");
    // A name that no row has gives no clause.
    banks.SetSelection({"Nowhere"}, false);
    banks.GetFilterClause(" OR ", clause);
    EXPECT_EQ(clause, "");
}

TEST_F(PresetFilterLists, DesignersWithFewerThanFifteenPresetsAreLeftOut)
{
    for (int i = 0; i < 15; ++i)
        AddPreset("R" + std::to_string(i), "Factory", true, "Rasmus Ilve");
    for (int i = 0; i < 14; ++i)
        AddPreset("N" + std::to_string(i), "Factory", true, "Noor Halvard");
    for (int i = 0; i < 20; ++i)
        AddPreset("M" + std::to_string(i), "Factory", true, "Mira Solberg");
    FilterDesignersController& designers = mController->Filters().GetDesignersFilter();
    Refresh(designers);
    EXPECT_EQ(designers.mValues, (std::vector<std::string>{"Mira Solberg", "Rasmus Ilve"}));
}

TEST_F(PresetFilterLists, TypesFollowTheTaxonomyAndShareOneClauseWithTheirSubtypes)
{
    AddPreset("One", "Factory", true, "Mira Solberg", "Pad", "Choir");
    AddPreset("Two", "Factory", true, "Mira Solberg", "Bass", "Sub Bass");
    AddPreset("Three", "Factory", true, "Mira Solberg", "Bass", "Hard Bass");
    FilterTypesController& types = mController->Filters().GetTypesFilter();
    FilterSubtypesController& subtypes = mController->Filters().GetSubtypesFilter();
    Refresh(types);
    Refresh(subtypes);
    EXPECT_EQ(types.mValues, (std::vector<std::string>{"Bass", "Pad"}));
    EXPECT_EQ(subtypes.GetSubtypesOf("Bass"), (std::vector<std::string>{"Hard Bass", "Sub Bass"}));

    const std::string bass = Key("SELECT key_id FROM Types_V2 WHERE name = ?", {std::string("Bass")});
    const std::string pad = Key("SELECT key_id FROM Types_V2 WHERE name = ?", {std::string("Pad")});
    const std::string choir = Key("SELECT key_id FROM Subtypes_V2 WHERE name = ?", {std::string("Choir")});
    std::string clause;
    types.ToggleValue("Bass", false, false, false);
    types.GetFilterClause(" OR ", clause);
    EXPECT_EQ(clause, "(type_v2=" + bass + ")");
    // A second type replaces the first and clears the subtypes.
    subtypes.SetSelection({"Hard Bass"}, false);
    types.ToggleValue("Pad", false, false, false);
    EXPECT_TRUE(subtypes.mSelection.empty());
    subtypes.SetSelection({"Choir"}, false);
    // The type of a selected subtype drops out: the subtypes clause alone.
    types.GetFilterClause(" OR ", clause);
    EXPECT_EQ(clause, "(subtype_v2=" + choir + ")");
    (void)pad;
}

TEST_F(PresetFilterLists, CharacteristicsAreGroupedByTypeAndTheirClauseBindsTheNames)
{
    AddPreset("One", "Factory", true, "Mira Solberg", "Bass", "Sub Bass", {{"Styles", {"Dark", "Warm"}}});
    AddPreset("Two", "Factory", true, "Mira Solberg", "Bass", "Sub Bass", {{"Genres", {"Techno"}}});
    FilterCharacteristicsController& characteristics = mController->Filters().GetCharacteristicsFilter();
    Refresh(characteristics);
    EXPECT_EQ(characteristics.mValuesByType["Styles"], (std::vector<std::string>{"Dark", "Warm"}));
    EXPECT_EQ(characteristics.mValuesByType["Genres"], std::vector<std::string>{"Techno"});
    characteristics.ToggleValue("Dark", false, false, false);
    characteristics.ToggleValue("Warm", false, false, false);
    EXPECT_EQ(characteristics.mSelection, (std::set<std::string>{"Dark", "Warm"}));
    std::string clause;
    std::string joins;
    std::vector<std::string> values;
    characteristics.GetFilterClause(clause, joins, values);
    EXPECT_EQ(clause, "c0.name IN (?,?)");
    EXPECT_EQ(values, (std::vector<std::string>{"Dark", "Warm"}));
    EXPECT_NE(joins.find("JOIN Characteristics c0"), std::string::npos);
}

TEST_F(PresetFilterLists, SelectionsSortingAndNavigation)
{
    SmartFilledController& artists = mController->Filters().GetArtistsFilter();
    std::vector<std::string> names{"bass", "Ambient", "BASS", "_init"};
    artists.SortValues(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ambient", "bass", "BASS", "_init"}));
    // A non-ASCII first letter sorts before every ASCII one.
    EXPECT_TRUE(CompareNoCase("\xC3\x89lan", "Ambient"));

    artists.mValues = {"a", "b", "c", "d", "e"};
    artists.SetMatchingValues({"e"});
    EXPECT_EQ(artists.GetNextActiveIndex(2, 1, true), 4);
    EXPECT_EQ(artists.GetNextActiveIndex(0, -1, true), 0);
    // Refresh with pruning drops selected names no longer listed; without it they stay.
    AddPreset("One", "Factory", true, "Mira Solberg");
    artists.SetSelection({"Gone"}, false);
    Refresh(artists, false);
    EXPECT_EQ(artists.mSelection.count("Gone"), 1u);
    Refresh(artists, true);
    EXPECT_TRUE(artists.mSelection.empty());
    // "All" chosen means no restriction.
    artists.SetAllEntry(true, false);
    artists.SetAllEntry(true, false);
    EXPECT_EQ(std::count(artists.mValues.begin(), artists.mValues.end(), "All"), 1);
    artists.SetSelection({"All", "x"}, false);
    EXPECT_TRUE(artists.mSelection.empty());
}

TEST_F(PresetFilterLists, ActiveFiltersFollowTheSelectionsInTheOrderTheyBecameActive)
{
    AddPreset("One", "Factory", true, "Mira Solberg", "Bass", "Sub Bass");
    AddPreset("Two", "Tidal Glass", true, "Teo Vantini", "Pad", "Choir");
    FilterTypesController& types = mController->Filters().GetTypesFilter();
    PacksController& banks = mController->Filters().GetPacksFilter();
    Refresh(types);
    Refresh(banks);
    BoundView typeView(types);
    BoundView bankView(banks);
    types.AddView(&typeView);
    banks.AddView(&bankView);
    BoundView chips(mController->Filters().GetArtistsFilter());
    ActiveFiltersModel& active = mController->GetActiveFilters();
    active.mOwner = mController.get();
    active.mView = &chips;

    types.ToggleValue("Bass", false, false, true);
    banks.ToggleValue("Tidal Glass", false, false, true);
    EXPECT_EQ(chips.mItems, (std::vector<std::string>{"Bass", "Tidal Glass"}));
    types.ToggleValue("Pad", false, false, true);
    EXPECT_EQ(chips.mItems, (std::vector<std::string>{"Tidal Glass", "Pad"}));

    // Removing a chip deselects its value and refreshes the results once.
    const int queries = mController->mFilterQueries;
    active.RemoveAt(0, true);
    EXPECT_TRUE(banks.mSelection.empty());
    EXPECT_EQ(chips.mItems, std::vector<std::string>{"Pad"});
    EXPECT_EQ(mController->mFilterQueries, queries + 1);

    // A selected value whose item became disabled is deselected.
    typeView.mDisabled.insert("Pad");
    active.Update();
    EXPECT_TRUE(types.mSelection.empty());
    EXPECT_TRUE(chips.mItems.empty());
}
