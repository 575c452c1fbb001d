#include "InstrumentCatalog/CatalogExclusions.h"
#include "InstrumentCatalog/InstrumentCatalog.h"

namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
{
std::int32_t CurrentProductCategory()
{
    static const std::int32_t category = GetCategoryCode(kProductIndex);
    return category;
}

const std::set<std::uint32_t>& ExcludedIndexes()
{
    static const std::set<std::uint32_t> none;
    return none;
}
} // namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
