#include "InstrumentCatalog/FactoryPacks.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include <algorithm>
#include <map>

namespace Quilvane::JuceQuilvaneLib::FactoryPacks
{
namespace
{
/** The instruments whose factory packs are listed one by one. */
const std::map<std::uint32_t, PackList>& OwnLists()
{
    static const std::map<std::uint32_t, PackList> lists = [] {
        const PackList shared{"Factory", "Haldrenn 2.0"};
        return std::map<std::uint32_t, PackList>{
            {22,
             {"Factory", "Rivavar Ivurevi", "Chromaly 2.0", "Chromaly 3.0", "Chromaly 3.5", "Chromaly 4.0",
              "Chromaly 5.0", "Chromaly 6.0"}},
            {48, {"Factory", "Factory 2.0", "Factory 3.0", "Kelvora 12 Factory"}},
            // Not sorted: the "Mirafon" packs stand between "Chromaly 4.0" and "Chromaly 5.0".
            {60,
             {"Factory", "Rivavar Ivurevi", "Chromaly 2.0", "Chromaly 3.0", "Chromaly 3.5", "Chromaly 4.0",
              "Mirafon 2.0", "Mirafon 3.0", "Chromaly 5.0", "Chromaly 6.0", "Haldrenn 2.0"}},
            {66, {"Factory", "Mirafon 2.0", "Mirafon 3.0", "Mirafon 4.0"}},
            {77, shared},
            {78, shared},
        };
    }();
    return lists;
}
} // namespace

const PackList& InstrumentDefault()
{
    static const PackList packs{FactoryPackName, VintageFactoryPackName};
    return packs;
}

const PackList& EffectDefault()
{
    static const PackList packs{FactoryPackName, "Mono", "Stereo", "MonoToStereo"};
    return packs;
}

const PackList& ForCatalogIndex(std::uint32_t index)
{
    const auto own = OwnLists().find(index);
    if (own != OwnLists().end())
        return own->second;
    return InstrumentCatalog::IsEffect(index) ? EffectDefault() : InstrumentDefault();
}

const PackList& ForProduct()
{
    return InstrumentCatalog::IsEffect(InstrumentCatalog::kProductIndex) ? EffectDefault() : InstrumentDefault();
}

bool IsFactoryPack(const std::string& packName, const PackList& packs)
{
    return std::find(packs.begin(), packs.end(), packName) != packs.end();
}
} // namespace Quilvane::JuceQuilvaneLib::FactoryPacks
