#pragma once
// A text helper of the preset code: a label's prefix taken off a text.

#include <string>

namespace Quilvane::WrapperLib
{
/** Removes a leading prefix and then the blanks around the rest; a text that does not begin
    with the prefix stays as it is. */
void RemovePrefixAndTrim(std::string& text, const std::string& prefix);
} // namespace Quilvane::WrapperLib
