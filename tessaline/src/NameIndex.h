#pragma once
// The names of the definitions in force, arranged so that the shortest defined
// name at the start of a text is found in one walk over the text: each byte
// costs one step however long the text or the names are.

#include <absl/container/flat_hash_map.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace sfz
{
class NameIndex
{
public:
    NameIndex();

    /** Adds a name; adding a known name changes nothing. */
    void insert(std::string_view name);
    /** Forgets every name. */
    void clear();

    /**
     * Length of the shortest indexed name that is a prefix of `text` and whose
     * every byte satisfies `accept`; 0 when there is none. The walk stops at
     * the first byte `accept` refuses.
     */
    template <class Accept>
    std::size_t shortestPrefix(std::string_view text, Accept accept) const
    {
        uint32_t node = kRoot;
        for (std::size_t i = 0; i < text.size() && accept(static_cast<unsigned char>(text[i])); ++i)
        {
            const auto edge = mEdges.find(edgeKey(node, text[i]));
            if (edge == mEdges.end())
                return 0;
            node = edge->second;
            if (mIsName[node])
                return i + 1;
        }
        return 0;
    }

private:
    static constexpr uint32_t kRoot = 0;

    static uint64_t edgeKey(uint32_t node, char c)
    {
        return (static_cast<uint64_t>(node) << 8) | static_cast<unsigned char>(c);
    }

    /** (node, next byte) -> child node: a trie of the names. */
    absl::flat_hash_map<uint64_t, uint32_t> mEdges;
    /** Per node: whether the bytes leading to it form a whole name. */
    std::vector<bool> mIsName;
};
} // namespace sfz
