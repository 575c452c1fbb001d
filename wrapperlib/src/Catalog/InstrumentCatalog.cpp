#include "Catalog/InstrumentCatalog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
{
namespace
{
constexpr const char* kProductName = "Orvella";
constexpr const char* kProductVersion = "2.0.2.6369";
} // namespace

std::string GetDisplayName(std::int32_t index, bool withVersion)
{
    if (index != kProductIndex)
        return {};
    // The catalog's display names carry no version text for this row: the
    // version lives in the preset identities.
    (void)withVersion;
    return kProductName;
}

std::string GetRunTogetherId(std::int32_t index)
{
    std::string id = GetDisplayName(index, false);
    id.erase(std::remove(id.begin(), id.end(), ' '), id.end());
    return id;
}

std::int32_t IndexFromName(const std::string& text)
{
    for (std::int32_t index = 1; index < kRowCount; ++index)
        if (!text.empty() && GetDisplayName(index, true) == text)
            return index;
    return 0;
}

std::int32_t GetCategoryCode(std::int32_t index)
{
    return index == kProductIndex ? 7 : 0;
}

const char* GetProductVersion()
{
    return kProductVersion;
}
} // namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
