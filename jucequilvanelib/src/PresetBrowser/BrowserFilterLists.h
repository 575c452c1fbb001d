#pragma once
// The browser's eight filter lists: banks (packs), types, subtypes, characteristics,
// instruments (variations), artists, sound designers, and the bank menu's packs. They
// count their values over the database, hold their selections and their views; the
// types and the subtypes know each other. Owned by the browser, which configures them
// once its database is there.

#include "PresetBrowser/FilterControllers.h"

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class IBrowserCore;

class BrowserFilterLists
{
public:
    BrowserFilterLists();
    BrowserFilterLists(const BrowserFilterLists&) = delete;
    BrowserFilterLists& operator=(const BrowserFilterLists&) = delete;

    /** Sets each list's table, column and display name over the core's database; the
        instruments' list is visible with `variationsVisible`. */
    void Configure(IBrowserCore& core, bool variationsVisible);
    /** The views go with the editor; the selections stay for the next one. */
    void ClearViews();

    PacksController& GetPacksFilter() { return mPacks; }
    FilterTypesController& GetTypesFilter() { return mTypes; }
    FilterSubtypesController& GetSubtypesFilter() { return mSubtypes; }
    FilterCharacteristicsController& GetCharacteristicsFilter() { return mCharacteristics; }
    FilterVariationsController& GetVariationsFilter() { return mVariations; }
    SmartFilledController& GetArtistsFilter() { return mArtists; }
    FilterDesignersController& GetDesignersFilter() { return mDesigners; }
    /** The packs as the bank menu lists them. */
    PacksController& GetBanksFilter() { return mBanks; }
    const PacksController& GetPacksFilter() const { return mPacks; }
    const FilterTypesController& GetTypesFilter() const { return mTypes; }
    const FilterSubtypesController& GetSubtypesFilter() const { return mSubtypes; }
    const FilterCharacteristicsController& GetCharacteristicsFilter() const { return mCharacteristics; }
    const FilterVariationsController& GetVariationsFilter() const { return mVariations; }
    const SmartFilledController& GetArtistsFilter() const { return mArtists; }
    const FilterDesignersController& GetDesignersFilter() const { return mDesigners; }

private:
    PacksController mPacks;
    FilterTypesController mTypes;
    FilterSubtypesController mSubtypes;
    FilterCharacteristicsController mCharacteristics;
    FilterVariationsController mVariations;
    SmartFilledController mArtists;
    FilterDesignersController mDesigners;
    PacksController mBanks;
};
} // namespace Quilvane::JuceQuilvaneLib
