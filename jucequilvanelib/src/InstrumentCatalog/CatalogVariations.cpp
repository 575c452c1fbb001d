#include "InstrumentCatalog/CatalogVariations.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include <set>

namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
{
namespace
{
/** The parameter that selects most instruments' variation. */
constexpr const char* kVariationsParameter = "Variations";

/** The listed indexes and index 0, each once, ascending. */
std::set<std::int64_t> IndexSet(const std::vector<std::string>& indexes)
{
    std::set<std::int64_t> set{0};
    for (const std::string& text : indexes)
        set.insert(std::stoi(text));
    return set;
}

/** The entry of an index that the browser shows as several positions, or null. */
const InstrumentVariations* VisibleEntry(std::int64_t index)
{
    if (index < 0)
        return nullptr;
    const auto found = Variations().find(static_cast<std::uint32_t>(index));
    return found != Variations().end() && found->second.visibleInBrowser ? &found->second : nullptr;
}

/** The number of browser positions an index takes. */
std::int32_t Width(std::int64_t index)
{
    const InstrumentVariations* entry = VisibleEntry(index);
    return entry != nullptr ? static_cast<std::int32_t>(entry->names.size()) : 1;
}
} // namespace

const VariationTable& Variations()
{
    static const VariationTable table = [] {
        const std::vector<std::string> stereoMono{"Stereo", "Mono"};
        const std::vector<std::string> stereoMonoToStereoMono{"Stereo", "MonoToStereo", "Mono"};
        const std::vector<std::string> stereoMonoToStereo{"Stereo", "MonoToStereo"};
        VariationTable variations;
        variations[0] = {"", {"Undefined"}, false};
        // The piano models of the two piano generations; the category renames read them.
        for (const std::uint32_t index : {16u, 28u})
            variations[index] = {kVariationsParameter, {"Piano Upright", "Piano Grand"}, false};
        // The voice edit modes of row 26, each named after the instrument.
        const std::string name26 = GetName(26);
        variations[26] = {"Voice Edit Mode", {name26, name26, name26}, false};
        for (const std::uint32_t index :
             {20u, 29u, 30u, 33u, 40u, 41u, 42u, 44u, 45u, 46u, 54u, 55u, 56u, 61u, 63u, 64u})
            variations[index] = {kVariationsParameter, stereoMono, false};
        for (const std::uint32_t index : {79u, 90u, 99u})
            variations[index] = {kVariationsParameter, stereoMonoToStereoMono, false};
        for (const std::uint32_t index : {95u, 100u, 104u})
            variations[index] = {kVariationsParameter, stereoMonoToStereo, false};
        return variations;
    }();
    return table;
}

std::int32_t CountVariations(const std::vector<std::string>& indexes)
{
    std::int32_t count = 0;
    for (const std::int64_t index : IndexSet(indexes))
        count += Width(index);
    return count;
}

VariationPosition GetVariationPosition(const std::vector<std::string>& indexes, std::uint32_t index,
                                       std::int32_t variation)
{
    std::int32_t position = 0;
    for (const std::int64_t listed : IndexSet(indexes))
    {
        if (listed != static_cast<std::int64_t>(index))
        {
            position += Width(listed);
            continue;
        }
        const InstrumentVariations* entry = VisibleEntry(listed);
        if (entry != nullptr && variation >= 0 && static_cast<std::size_t>(variation) < entry->names.size())
            return {position + variation, entry->names[static_cast<std::size_t>(variation)]};
        return {position, GetName(index)};
    }
    return {};
}

std::pair<std::string, std::string> GetSlotParamPrefix(std::uint32_t n, std::uint32_t index)
{
    const std::string number = std::to_string(n);
    const std::string next = std::to_string(static_cast<std::uint64_t>(n) + 1);
    switch (index)
    {
    case 1:
    case 50:
    case 60:
        // Slot 0 is the multi preset itself, whose parameters carry no prefix.
        if (n == 0)
            return {};
        return {"_Slot" + number + "_", "Part " + number};
    case 4:
        return {"Patch" + number + "_", "Patch " + next};
    case 7:
        return {"PROG" + number + "_", n == 0 ? "Upper" : "Lower"};
    case 13:
    case 26:
        return {"Voice" + number + "_", "Voice " + next};
    default:
        return {};
    }
}

std::pair<std::int32_t, std::int32_t> GetDefaultFxSelectors(std::uint32_t index)
{
    switch (index)
    {
    case 0:
        return {0, 0};
    case 9:
    case 12:
    case 23:
    case 88:
        return {6, 4};
    case 11:
    case 14:
    case 18:
    case 38:
    case 57:
    case 87:
    case 98:
    case 103:
        return {4, 7};
    case 13:
    case 27:
    case 36:
        return {5, 4};
    case 17:
    case 59:
        return {5, 6};
    default:
        return {5, 7};
    }
}
} // namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
