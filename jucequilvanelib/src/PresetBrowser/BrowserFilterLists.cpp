// The browser's filter lists and their settings.

#include "PresetBrowser/BrowserFilterLists.h"

#include <initializer_list>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
FilterListSettings ListSettings(const char* table, const char* column, const char* display, const char* alias,
                                bool sorted, bool multiple)
{
    FilterListSettings record(table, column, display, alias);
    record.mSorted = sorted;
    record.mMultipleSelection = multiple;
    return record;
}
} // namespace

BrowserFilterLists::BrowserFilterLists()
{
    mTypes.mSubtypes = &mSubtypes;
    mSubtypes.mTypes = &mTypes;
}

void BrowserFilterLists::Configure(IBrowserCore& core, bool variationsVisible)
{
    const FilterListSettings packs = ListSettings("Packs", "pack", "Banks", "p", false, false);
    mPacks.Initialize(packs, &core);
    mTypes.Initialize(ListSettings("Types_V2", "type_v2", "Types", "t", true, false), &core);
    mSubtypes.Initialize(ListSettings("Subtypes_V2", "subtype_v2", "Subtypes", "st", true, false), &core);
    mVariations.Initialize(ListSettings("Variations", "instrument_variation_key_id", "Instruments", "v", true, false),
                           &core);
    mVariations.mVisible = variationsVisible;
    mArtists.Initialize(ListSettings("Artists", "artist", "Artists", "a", true, false), &core);
    mCharacteristics.Initialize(ListSettings("Characteristics", "", "Styles", "c", true, true), &core);
    mDesigners.Initialize(ListSettings("Sound_Designers", "sound_designer", "Sound Designers", "sd", false, false),
                          &core);
    mBanks.Initialize(packs, &core);
}

void BrowserFilterLists::ClearViews()
{
    for (SmartFilledController* list : std::initializer_list<SmartFilledController*>{
             &mPacks, &mTypes, &mSubtypes, &mCharacteristics, &mVariations, &mArtists, &mDesigners, &mBanks})
        list->ClearViews();
}
} // namespace Quilvane::JuceQuilvaneLib
