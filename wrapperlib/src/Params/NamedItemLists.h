#pragma once
// The registry of named item lists of a contents file. A look-up takes a string
// view and builds no string: each key keeps its own copy of the name together
// with a view of that copy, and a probe key is only a view.

#include "Params/ItemList.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

namespace Quilvane::WrapperLib
{
class NamedItemLists
{
public:
    /** The list registered under the name, or null. */
    ParamItemList* Find(std::string_view name) const;
    /** Registers the list under the name; false (nothing changed) when the name
        is already registered. */
    bool Insert(std::string&& name, ParamItemList* list);
    /** Forgets every name (the lists stay with their owner). */
    void Clear() { mLists.clear(); }
    bool Empty() const { return mLists.empty(); }
    std::size_t Size() const { return mLists.size(); }

private:
    struct Key
    {
        /** A probe: a view only. */
        explicit Key(std::string_view probe) : mView(probe) {}
        /** A stored key: owns its name. */
        explicit Key(std::string&& name) : mName(std::move(name)), mView(mName) {}
        Key(Key&& other) noexcept : mName(std::move(other.mName)), mView(mName) {}
        Key(const Key&) = delete;
        Key& operator=(const Key&) = delete;

        std::string mName;
        /** Refreshed once the key sits in the map (a moved short string changes address). */
        mutable std::string_view mView;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const { return std::hash<std::string_view>()(key.mView); }
    };
    struct KeyEqual
    {
        bool operator()(const Key& a, const Key& b) const { return a.mView == b.mView; }
    };

    std::unordered_map<Key, ParamItemList*, KeyHash, KeyEqual> mLists;
};
} // namespace Quilvane::WrapperLib
