#include "Params/NamedItemLists.h"

namespace Quilvane::WrapperLib
{
ParamItemList* NamedItemLists::Find(std::string_view name) const
{
    const auto found = mLists.find(Key(name));
    return found == mLists.end() ? nullptr : found->second;
}

bool NamedItemLists::Insert(std::string&& name, ParamItemList* list)
{
    const auto [position, inserted] = mLists.emplace(Key(std::move(name)), list);
    if (inserted)
        position->first.mView = position->first.mName;
    return inserted;
}
} // namespace Quilvane::WrapperLib
