#include "SafeFileName.h"

#include <algorithm>

namespace Quilvane::stlutils
{
namespace
{
bool IsUnsafeByte(unsigned char c)
{
    return c < 0x20 || c == 0x7f || c == '/' || c == '\\';
}

bool IsUtf8Continuation(unsigned char c)
{
    return (c & 0xc0) == 0x80;
}
} // namespace

std::string SafeFileNameComponent(const std::string& name, const std::string& extension, const std::string& fallback)
{
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name)
        safe += IsUnsafeByte(static_cast<unsigned char>(c)) ? '_' : c;

    // No hidden file, and never "." or "..".
    for (char& c : safe)
    {
        if (c != '.')
            break;
        c = '_';
    }

    const std::size_t safeExtensionBytes = std::min(extension.size(), kMaxFileNameComponentBytes / 2);
    const std::size_t limit = kMaxFileNameComponentBytes - safeExtensionBytes;
    if (safe.size() > limit)
    {
        std::size_t cut = limit;
        while (cut > 0 && IsUtf8Continuation(static_cast<unsigned char>(safe[cut])))
            --cut;
        safe.resize(cut);
    }
    while (!safe.empty() && (safe.back() == ' ' || safe.back() == '\t'))
        safe.pop_back();
    if (safe.empty() || safe.find_first_not_of('_') == std::string::npos)
        return fallback;
    return safe;
}
} // namespace Quilvane::stlutils
