#include "NameIndex.h"

namespace sfz
{
NameIndex::NameIndex()
{
    clear();
}

void NameIndex::insert(std::string_view name)
{
    uint32_t node = kRoot;
    for (const char c : name)
    {
        const auto [edge, added] = mEdges.try_emplace(edgeKey(node, c), static_cast<uint32_t>(mIsName.size()));
        if (added)
            mIsName.push_back(false);
        node = edge->second;
    }
    mIsName[node] = true;
}

void NameIndex::clear()
{
    mEdges.clear();
    mIsName.assign(1, false);
}
} // namespace sfz
