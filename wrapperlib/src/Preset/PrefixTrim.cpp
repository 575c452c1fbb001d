#include "Preset/PrefixTrim.h"

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kTrimmedBlanks = " \t\n\v\f\r";
} // namespace

void RemovePrefixAndTrim(std::string& text, const std::string& prefix)
{
    if (text.rfind(prefix, 0) != 0)
        return;
    text.erase(0, prefix.size());
    const std::size_t first = text.find_first_not_of(kTrimmedBlanks);
    if (first == std::string::npos)
    {
        text.clear();
        return;
    }
    text = text.substr(first, text.find_last_not_of(kTrimmedBlanks) - first + 1);
}
} // namespace Quilvane::WrapperLib
