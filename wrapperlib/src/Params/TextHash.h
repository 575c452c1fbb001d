#pragma once
// The hash the wrapper's open-addressed name tables place their texts by: eight
// bytes a step (parameter names run to some thirty characters, most of them
// shared by their neighbours), the length in the start and one closing mix, so
// that the low bits a table starts from and the high bits a slot's tag keeps
// both depend on every byte. Only where a search starts: every table still
// compares the texts themselves. The default preset's shared record also keys
// its file's text by it, beside the file's path and size (a text changed at
// the same size goes unseen only as rarely as two texts share a 64-bit hash).
// Kept beside a text in a table's slot, never written out or compared across
// processes or builds (its values differ between byte orders); any thread.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace Quilvane::WrapperLib
{
inline std::uint64_t HashText(std::string_view text)
{
    const char* at = text.data();
    std::size_t left = text.size();
    std::uint64_t hash = 0x9e3779b97f4a7c15ull ^ (static_cast<std::uint64_t>(left) * 0xff51afd7ed558ccdull);
    const auto step = [&hash](std::uint64_t eight) {
        hash = (hash ^ eight) * 0xbf58476d1ce4e5b9ull;
        hash ^= hash >> 31;
    };
    for (; left >= 8; at += 8, left -= 8)
    {
        std::uint64_t eight = 0;
        std::memcpy(&eight, at, sizeof eight);
        step(eight);
    }
    if (left > 0)
    {
        // The last eight bytes of a longer text (some read again), else its bytes one by one.
        std::uint64_t rest = 0;
        if (text.size() >= 8)
            std::memcpy(&rest, text.data() + text.size() - 8, sizeof rest);
        else
            for (std::size_t i = 0; i < left; ++i)
                rest |= static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])) << (8 * i);
        step(rest);
    }
    hash ^= hash >> 29;
    hash *= 0x94d049bb133111ebull;
    hash ^= hash >> 32;
    return hash;
}
} // namespace Quilvane::WrapperLib
