#include "MultiColumnBrowser/MCBTreeNode.h"

#include "CLog.h"
#include "stlutils.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::string_view kLegacyGroup = "##LEGACY";
constexpr std::string_view kRootFolder = "##ROOT";

std::vector<std::string_view> SplitPath(std::string_view path)
{
    std::vector<std::string_view> parts;
    stlutils::SplitView(path, parts, "/", false);
    return parts;
}

bool IsEmptyFolder(const MCBTreeNode* node)
{
    return node != nullptr && !node->IsLeaf() && node->GetChildCount() == 0;
}

std::string JoinSegments(const std::string& folder, const std::string& own)
{
    if (own.empty())
        return folder;
    if (folder.empty() || folder.back() == '/' || own.front() == '/')
        return folder + own;
    return folder + "/" + own;
}
} // namespace

// The folders without children that a walk skipped: meeting one again means
// the skipping would go on without end, and the whole walk gives null.
struct MCBTreeNode::Walk
{
    std::unordered_set<const MCBTreeNode*> skipped;
    bool stuck = false;
};

MCBTreeNode::MCBTreeNode(const std::string& name, bool isLeaf) : mName(name), mPathSegment(name), mIsLeaf(isLeaf)
{
}

MCBTreeNode::MCBTreeNode(const std::string& name, const std::string& pathSegment, bool isLeaf)
    : mName(name), mPathSegment(pathSegment), mIsLeaf(isLeaf)
{
}

MCBTreeNode::~MCBTreeNode() = default;

std::string MCBTreeNode::GetPath(bool) const
{
    return mParent != nullptr ? mParent->GetPath(false) + mPathSegment : mPathSegment;
}

void MCBTreeNode::AddChild(std::unique_ptr<MCBTreeNode>&& node)
{
    AddChild(node);
}

void MCBTreeNode::AddChild(std::unique_ptr<MCBTreeNode>& node)
{
    if (!node)
        return;
    QUILVANE_ASSERT(!IsLeaf(), "gui", "MCBTreeNode::AddChild: node cannot be a leaf (dangles the unique_ptr)");
    if (IsLeaf())
        return;
    node->mParent = this;
    node->mIndex = mChildren.size();
    const std::int64_t shift = mDepth + 1 - node->mDepth;
    if (shift != 0)
    {
        int unused = 0;
        node->Visit(unused, [shift](int&, MCBTreeNode& n) { n.mDepth += shift; });
    }
    mChildrenByName[std::string(node->GetName())] = node.get();
    mChildren.push_back(std::move(node));
}

void MCBTreeNode::RemoveChildAt(std::size_t position)
{
    if (position >= mChildren.size())
        return;
    const auto found = std::find_if(mChildren.begin(), mChildren.end(),
                                    [position](const auto& child) { return child && child->mIndex == position; });
    if (found == mChildren.end())
        return;
    const auto byName = mChildrenByName.find(std::string((*found)->GetName()));
    if (byName != mChildrenByName.end() && byName->second == found->get())
        mChildrenByName.erase(byName);
    mChildren.erase(found);
    for (auto& child : mChildren)
        if (child && child->mIndex && *child->mIndex >= position)
            --*child->mIndex;
}

void MCBTreeNode::ClearChildren()
{
    mChildrenByName.clear();
    mChildren.clear();
}

MCBTreeNode* MCBTreeNode::GetChild(std::size_t position) const
{
    return position < mChildren.size() ? mChildren[position].get() : nullptr;
}

MCBTreeNode* MCBTreeNode::GetChildByName(const std::string& name) const
{
    const auto found = mChildrenByName.find(name);
    return found != mChildrenByName.end() ? found->second : nullptr;
}

MCBTreeNode* MCBTreeNode::FindByPath(std::string_view path)
{
    MCBTreeNode* node = this;
    for (const auto part : SplitPath(path))
    {
        node = node->GetChildByName(std::string(part));
        if (node == nullptr)
            return nullptr;
    }
    return node;
}

std::vector<std::uint64_t> MCBTreeNode::GetIndexPath() const
{
    std::vector<std::uint64_t> path;
    for (const MCBTreeNode* node = this; node->mParent != nullptr && node->mIndex; node = node->mParent)
        path.push_back(*node->mIndex);
    std::reverse(path.begin(), path.end());
    return path;
}

void MCBTreeNode::CollectLeaves(std::vector<MCBTreeNode*>& out)
{
    if (mIsLeaf)
    {
        out.push_back(this);
        return;
    }
    for (auto& child : mChildren)
        if (child)
            child->CollectLeaves(out);
}

MCBTreeNode* MCBTreeNode::PickRandomLeaf(const std::vector<MCBTreeNode*>& nodes)
{
    std::vector<MCBTreeNode*> leaves;
    for (auto* node : nodes)
        if (node != nullptr)
            node->CollectLeaves(leaves);
    if (leaves.empty())
        return nullptr;
    return leaves[static_cast<std::size_t>(std::rand()) % leaves.size()];
}

MCBTreeNode* MCBTreeNode::EdgeChild(bool forward) const
{
    if (mChildren.empty())
        return nullptr;
    return forward ? mChildren.front().get() : mChildren.back().get();
}

MCBTreeNode* MCBTreeNode::SkipEmptyFolders(MCBTreeNode* node, bool forward, bool rotate, Walk& walk)
{
    while (!walk.stuck && IsEmptyFolder(node))
    {
        if (!walk.skipped.insert(node).second)
        {
            walk.stuck = true;
            return nullptr;
        }
        node = node->Neighbour(forward, rotate, walk);
    }
    return walk.stuck ? nullptr : node;
}

MCBTreeNode* MCBTreeNode::Neighbour(bool forward, bool rotate, Walk& walk)
{
    if (walk.stuck || mParent == nullptr)
        return nullptr;
    if (mIndex)
    {
        const std::size_t count = mParent->mChildren.size();
        const std::uint64_t position = *mIndex;
        std::optional<std::size_t> target;
        if (forward)
        {
            if (position + 1 < count)
                target = position + 1;
            else if (rotate)
                target = 0;
        }
        else
        {
            if (position > 0)
                target = position - 1;
            else if (rotate && count > 0)
                target = count - 1;
        }
        if (target)
        {
            MCBTreeNode* sibling = SkipEmptyFolders(mParent->GetChild(*target), forward, rotate, walk);
            if (walk.stuck)
                return nullptr;
            if (sibling != nullptr)
                return sibling;
        }
    }
    for (MCBTreeNode* ancestor = mParent; ancestor != nullptr; ancestor = ancestor->mParent)
    {
        MCBTreeNode* next = SkipEmptyFolders(ancestor->Neighbour(forward, rotate, walk), forward, rotate, walk);
        if (walk.stuck)
            return nullptr;
        if (next == nullptr)
            continue;
        while (!next->mIsLeaf && !next->mChildren.empty() && next->mDepth < mDepth)
        {
            next = next->EdgeChild(forward);
            if (next == nullptr)
                return nullptr;
        }
        return next;
    }
    // The end of the tree: start again from its other end.
    MCBTreeNode* wrapped = mParent;
    while (wrapped->mDepth < mDepth && !wrapped->mIsLeaf && !wrapped->mChildren.empty())
    {
        wrapped = wrapped->EdgeChild(forward);
        if (wrapped == nullptr)
            return nullptr;
    }
    return wrapped;
}

MCBTreeNode* MCBTreeNode::GetNext(bool rotate)
{
    Walk walk;
    return Neighbour(true, rotate, walk);
}

MCBTreeNode* MCBTreeNode::GetPrevious(bool rotate)
{
    Walk walk;
    return Neighbour(false, rotate, walk);
}

MCBTreeNode* MCBTreeNode::Step(std::size_t count, bool forward, bool rotate, bool descendToLeaf)
{
    MCBTreeNode* node = this;
    for (std::size_t i = 0; i < count; ++i)
    {
        MCBTreeNode* next = forward ? node->GetNext(rotate) : node->GetPrevious(rotate);
        if (next == nullptr)
            break;
        node = next;
    }
    if (descendToLeaf)
        while (!node->mIsLeaf && !node->mChildren.empty() && node->mDepth != -1)
        {
            node = node->EdgeChild(forward);
            if (node == nullptr)
                return nullptr;
        }
    return node;
}

void MCBTreeNode::PruneEmptyChildren()
{
    std::vector<std::unique_ptr<MCBTreeNode>> kept;
    kept.reserve(mChildren.size());
    for (auto& child : mChildren)
    {
        if (!child)
            continue;
        if (IsEmptyFolder(child.get()))
        {
            const auto byName = mChildrenByName.find(std::string(child->GetName()));
            if (byName != mChildrenByName.end() && byName->second == child.get())
                mChildrenByName.erase(byName);
            continue;
        }
        child->mIndex = kept.size();
        kept.push_back(std::move(child));
    }
    mChildren = std::move(kept);
}

std::unique_ptr<MCBTreeNode> MCBTreeNode::TakeChild(const std::string& name)
{
    const auto byName = mChildrenByName.find(name);
    if (byName == mChildrenByName.end())
        return nullptr;
    MCBTreeNode* wanted = byName->second;
    mChildrenByName.erase(byName);
    for (auto& child : mChildren)
        if (child.get() == wanted)
            return std::move(child);
    return nullptr;
}

std::unique_ptr<MCBTreeNode> MCBTreeNode::TakeChildAt(std::size_t position)
{
    if (position >= mChildren.size() || !mChildren[position])
        return nullptr;
    const auto byName = mChildrenByName.find(std::string(mChildren[position]->GetName()));
    if (byName != mChildrenByName.end() && byName->second == mChildren[position].get())
        mChildrenByName.erase(byName);
    return std::move(mChildren[position]);
}

void MCBTreeNode::Rename(const std::string& name)
{
    if (mParent != nullptr)
    {
        const auto byName = mParent->mChildrenByName.find(mName);
        if (byName != mParent->mChildrenByName.end() && byName->second == this)
            mParent->mChildrenByName.erase(byName);
        mParent->mChildrenByName[name] = this;
    }
    mName = name;
}

MCBTreeNode* MCBTreeNode::MoveChildToGroup(MCBTreeNode& groupRoot, MCBTreeNode& sourceFolder,
                                           const std::string& groupPath, const std::string& childName)
{
    if (groupPath == kLegacyGroup)
    {
        if (MCBTreeNode* child = sourceFolder.GetChildByName(childName); child != nullptr && child->mIndex)
            sourceFolder.RemoveChildAt(*child->mIndex);
        return nullptr;
    }
    MCBTreeNode* destination = &groupRoot;
    for (const auto part : SplitPath(groupPath))
    {
        const std::string name(part);
        MCBTreeNode* group = destination->GetChildByName(name);
        if (group == nullptr)
        {
            auto created = std::make_unique<MCBTreeNode>(name, std::string(), false);
            group = created.get();
            destination->AddChild(created);
        }
        destination = group;
    }
    // A node cannot become its own descendant: such a rule leaves it in place.
    MCBTreeNode* wanted = sourceFolder.GetChildByName(childName);
    for (const MCBTreeNode* n = destination; n != nullptr && wanted != nullptr; n = n->mParent)
        if (n == wanted)
            return nullptr;
    std::unique_ptr<MCBTreeNode> moved = sourceFolder.TakeChild(childName);
    if (!moved)
        return nullptr;
    if (!childName.empty() && sourceFolder.mParent != nullptr)
        moved->mPathSegment = JoinSegments(sourceFolder.mPathSegment, moved->mPathSegment);
    moved->mRelocated = true;
    MCBTreeNode* result = moved.get();
    destination->AddChild(moved);
    return result;
}

void MCBTreeNode::GroupChildrenByPrefix(const std::vector<PrefixEntry>& entries)
{
    for (const auto& entry : entries)
    {
        MCBTreeNode* folder = FindByPath(entry.folderPath);
        if (folder == nullptr)
            continue;
        for (const auto& rule : entry.rules)
        {
            std::vector<std::string> names;
            for (const auto& child : folder->mChildren)
                if (child && child->GetName().substr(0, rule.prefix.size()) == rule.prefix)
                    names.emplace_back(child->GetName());
            for (const auto& name : names)
            {
                MCBTreeNode* moved = MoveChildToGroup(*this, *folder, rule.groupPath, name);
                // A name that is the prefix alone keeps its name.
                if (moved != nullptr && name.size() > rule.prefix.size() + 1)
                    moved->Rename(name.substr(rule.prefix.size() + 1));
            }
        }
        folder->PruneEmptyChildren();
    }
}

void MCBTreeNode::ApplyRegroupEntries(const std::vector<RegroupEntry>& entries)
{
    for (const auto& entry : entries)
    {
        MCBTreeNode* folder = entry.folderPath == kRootFolder ? this : FindByPath(entry.folderPath);
        if (folder == nullptr)
            continue;
        for (const auto& rule : entry.rules)
        {
            if (!rule.childName.empty() && rule.childName.back() == '*')
            {
                const std::size_t keep = rule.childName.size() >= 2 ? rule.childName.size() - 2 : 0;
                MCBTreeNode* source = FindByPath(std::string_view(rule.childName).substr(0, keep));
                if (source == nullptr)
                    continue;
                std::vector<std::string> names;
                for (const auto& child : source->mChildren)
                    if (child)
                    {
                        const auto parts = SplitPath(child->mPathSegment);
                        names.emplace_back(parts.empty() ? std::string_view() : parts.back());
                    }
                for (const auto& name : names)
                    MoveChildToGroup(*folder, *source, rule.groupPath, name);
                source->PruneEmptyChildren();
            }
            else
                MoveChildToGroup(*this, *folder, rule.groupPath, rule.childName);
        }
        folder->PruneEmptyChildren();
    }
    PruneEmptyChildren();
}
} // namespace Quilvane::JuceQuilvaneLib
