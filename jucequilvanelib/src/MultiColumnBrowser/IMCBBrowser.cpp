#include "MultiColumnBrowser/IMCBBrowser.h"

#include "MultiColumnBrowser/IMCBBrowserItem.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"

namespace Quilvane::JuceQuilvaneLib
{
IMCBBrowser::IMCBBrowser(const std::string& name) : SmartComponent(name)
{
}

IMCBBrowser::~IMCBBrowser() = default;

IMCBBrowser::ItemInfo IMCBBrowser::GetItemInfo(std::uint64_t column, std::uint64_t row)
{
    ItemInfo info;
    if (const MCBTreeNode* node = FindNodeInColumnPath(column, row))
    {
        info.mProtected = node->IsProtected();
        info.mIsLeaf = node->IsLeaf();
        info.mText = node->GetDisplayName();
    }
    return info;
}

MCBTreeNode* IMCBBrowser::FindNodeInColumnPath(std::uint64_t column, std::uint64_t row) const
{
    const auto childAt = [](const MCBTreeNode* parent, std::uint64_t position) -> MCBTreeNode* {
        if (parent == nullptr || parent->IsLeaf() || position == IMCBBrowserItem::kNoIndex ||
            position >= parent->GetChildCount())
            return nullptr;
        return parent->GetChild(static_cast<std::size_t>(position));
    };
    const MCBTreeNode* node = mRoot.get();
    for (const MCBBrowserListContainer* list : mLists)
    {
        if (node == nullptr)
            return nullptr;
        if (list != nullptr && list->GetListIndex() == column)
            return childAt(node, row);
        std::uint64_t shown = 0;
        if (list != nullptr)
        {
            const std::uint64_t marked = mFlags.mPreSelection ? list->GetPreSelectedIndex() : list->GetSelectedIndex();
            shown = marked == IMCBBrowserItem::kNoIndex ? 0 : marked;
        }
        node = childAt(node, shown);
    }
    return nullptr;
}

void IMCBBrowser::Hide()
{
    setWantsKeyboardFocus(false);
    if (mListener != nullptr)
    {
        mListener->OnBrowserHideRequested(*this);
        return;
    }
    setVisible(false);
}
} // namespace Quilvane::JuceQuilvaneLib
