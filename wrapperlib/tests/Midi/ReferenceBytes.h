#pragma once
// The bytes of a reference line as tvx3_references.py prints it ("15 03 00 01 00").

#include <sstream>
#include <string>

namespace Quilvane::WrapperLib
{
inline std::string ReferenceBytes(const std::string& text)
{
    std::istringstream in(text);
    std::string bytes;
    unsigned value = 0;
    while (in >> std::hex >> value)
        bytes.push_back(static_cast<char>(value));
    return bytes;
}
} // namespace Quilvane::WrapperLib
