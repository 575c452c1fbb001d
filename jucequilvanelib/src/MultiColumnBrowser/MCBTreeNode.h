#pragma once
// A node of a column browser's tree: a leaf (something that can be chosen)
// or a folder holding children in display order. A node's depth is the
// column that shows it and its position the row. Besides building and
// searching, the tree gives the browsing order of Next and Previous and the
// regroup moves that side files apply after a tree is built.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MCBTreeNode
{
public:
    /** Moves the children of a folder whose names start with a prefix into a
        group, renamed to what follows the prefix and one more character. */
    struct PrefixRule
    {
        std::string groupPath;
        std::string prefix;
    };
    struct PrefixEntry
    {
        std::string folderPath;
        std::vector<PrefixRule> rules;
    };
    /** Moves a named child (or, for a name ending in "*", every child of a
        folder) into a group; the group "##LEGACY" deletes instead. */
    struct RegroupRule
    {
        std::string childName;
        std::string groupPath;
    };
    struct RegroupEntry
    {
        std::string folderPath;
        std::vector<RegroupRule> rules;
    };

    MCBTreeNode(const std::string& name, bool isLeaf);
    MCBTreeNode(const std::string& name, const std::string& pathSegment, bool isLeaf);
    virtual ~MCBTreeNode();
    MCBTreeNode(const MCBTreeNode&) = delete;
    MCBTreeNode& operator=(const MCBTreeNode&) = delete;

    virtual std::string_view GetName() const { return mName; }
    virtual std::string GetDisplayName() const { return mName; }
    /** The parent's path followed directly by this node's own segment. */
    virtual std::string GetPath(bool folderOnly) const;

    /** Attaches a node as the last child; a leaf takes none (assert). */
    void AddChild(std::unique_ptr<MCBTreeNode>& node);
    void AddChild(std::unique_ptr<MCBTreeNode>&& node);
    void RemoveChildAt(std::size_t position);
    void ClearChildren();
    MCBTreeNode* FindByPath(std::string_view path);
    /** Positions from the top of the tree down to this node. */
    std::vector<std::uint64_t> GetIndexPath() const;

    template <typename Context, typename Function>
    void Visit(Context& context, Function&& function)
    {
        function(context, *this);
        for (auto& child : mChildren)
            if (child)
                child->Visit(context, function);
    }
    template <typename Predicate>
    bool AnyDescendant(Predicate&& predicate) const
    {
        for (const auto& child : mChildren)
            if (child && (predicate(*child) || child->AnyDescendant(predicate)))
                return true;
        return false;
    }
    void CollectLeaves(std::vector<MCBTreeNode*>& out);
    /** A leaf under the given nodes chosen by the process's pseudo-random
        generator, or null when they hold none. */
    static MCBTreeNode* PickRandomLeaf(const std::vector<MCBTreeNode*>& nodes);

    MCBTreeNode* GetNext(bool rotate);
    MCBTreeNode* GetPrevious(bool rotate);
    MCBTreeNode* Step(std::size_t count, bool forward, bool rotate, bool descendToLeaf);

    /** Drops empty slots and folders without children; renumbers the rest. */
    void PruneEmptyChildren();
    static MCBTreeNode* MoveChildToGroup(MCBTreeNode& groupRoot, MCBTreeNode& sourceFolder,
                                         const std::string& groupPath, const std::string& childName);
    void GroupChildrenByPrefix(const std::vector<PrefixEntry>& entries);
    void ApplyRegroupEntries(const std::vector<RegroupEntry>& entries);

    /** Takes the child at a position out, leaving its slot empty until the
        folder is pruned. */
    std::unique_ptr<MCBTreeNode> TakeChildAt(std::size_t position);
    /** Renames the node, in its parent's name index too. */
    void Rename(const std::string& name);
    void SetPathSegment(const std::string& segment) { mPathSegment = segment; }

    bool IsLeaf() const { return mIsLeaf; }
    MCBTreeNode* GetParent() const { return mParent; }
    std::int64_t GetDepth() const { return mDepth; }
    void SetDepth(std::int64_t depth) { mDepth = depth; }
    std::optional<std::uint64_t> GetIndex() const { return mIndex; }
    std::size_t GetChildCount() const { return mChildren.size(); }
    MCBTreeNode* GetChild(std::size_t position) const;
    MCBTreeNode* GetChildByName(const std::string& name) const;
    const std::string& GetPathSegment() const { return mPathSegment; }
    bool IsRelocated() const { return mRelocated; }
    /** Marks the node's segment as a complete path of its own. */
    void SetRelocated(bool relocated) { mRelocated = relocated; }
    bool IsProtected() const { return mProtected; }
    void SetProtected(bool isProtected) { mProtected = isProtected; }
    bool IsDummy() const { return mDummy; }
    void SetDummy(bool dummy) { mDummy = dummy; }

private:
    struct Walk;
    MCBTreeNode* Neighbour(bool forward, bool rotate, Walk& walk);
    MCBTreeNode* SkipEmptyFolders(MCBTreeNode* node, bool forward, bool rotate, Walk& walk);
    MCBTreeNode* EdgeChild(bool forward) const;
    std::unique_ptr<MCBTreeNode> TakeChild(const std::string& name);

    std::vector<std::unique_ptr<MCBTreeNode>> mChildren;
    std::unordered_map<std::string, MCBTreeNode*> mChildrenByName;
    std::optional<std::uint64_t> mIndex;
    bool mRelocated = false;
    std::string mName;
    std::string mPathSegment;
    MCBTreeNode* mParent = nullptr;
    std::int64_t mDepth = 0;
    bool mIsLeaf;
    bool mProtected = true;
    bool mDummy = false;
};
} // namespace Quilvane::JuceQuilvaneLib
