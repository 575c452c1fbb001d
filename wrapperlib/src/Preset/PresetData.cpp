#include "Preset/PresetData.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "Resources.h"
#include "stlutils.h"

#include <tuple>

namespace Quilvane::JuceQuilvaneLib
{
PresetDataId::PresetDataId(std::string name, std::string bank, std::string type, std::string other, std::int32_t number)
    : mName(std::move(name)), mBank(std::move(bank)), mType(std::move(type)), mOther(std::move(other)), mNumber(number)
{
}

bool PresetDataId::operator==(const PresetDataId& other) const
{
    // The in-memory marks are not part of a preset's identity.
    const auto stored = [](const PresetDataId& id) {
        return std::tie(id.mName, id.mBank, id.mType, id.mOther, id.mNumber, id.mAuthor, id.mCategory,
                        id.mInstrumentIndex, id.mVersion, id.mVariationIndex, id.mLiked);
    };
    return stored(*this) == stored(other);
}

bool PresetData::operator==(const PresetData& other) const
{
    return mId == other.mId && mValues == other.mValues && mData == other.mData && mTexts == other.mTexts &&
           mParts == other.mParts && mSubParts == other.mSubParts;
}

bool PresetData::RemoveParameters(PresetData& record, const std::vector<std::string>& names)
{
    bool removed = false;
    for (const std::string& name : names)
    {
        removed = record.mValues.erase(name) > 0 || removed;
        removed = record.mData.erase(name) > 0 || removed;
        removed = record.mTexts.erase(name) > 0 || removed;
    }
    return removed;
}

std::vector<std::int32_t> PresetData::GetInstrumentIndexes(const PresetData& record)
{
    std::vector<std::int32_t> indexes{record.mId.mInstrumentIndex};
    for (const PresetDataId& part : record.mParts)
        indexes.push_back(part.mInstrumentIndex);
    return indexes;
}

bool PresetData::ApplyLegacyConversions(PresetData& record)
{
    (void)record;
    return true;
}
std::string PresetData::GetDefaultPresetPath(const std::string& suffix)
{
    constexpr std::int32_t kEffectCategory = 9;
    const bool effect = InstrumentCatalog::GetCategoryCode(InstrumentCatalog::kProductIndex) == kEffectCategory;
    return stlutils::GetParentPath(Resources::GetInstance()->GetResourcesFolder()) + "/tmp/defaultpreset" +
           (effect ? suffix : std::string()) + ".pref";
}
} // namespace Quilvane::JuceQuilvaneLib
