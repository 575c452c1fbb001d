#include "MultiColumnBrowser/MCBSideFiles.h"

#include "CLog.h"
#include "RegularFile.h"
#include "stlutils.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib::MCBSideFiles
{
namespace
{
void IllFormed(const std::string& path, const std::string& line)
{
    CLog::LogParts("gui", CLog::kWarning, "File ", path, " has an ill-formed line: ", line);
}

template <typename Entry>
auto& EntryRules(std::vector<Entry>& entries, std::string_view folder)
{
    for (auto& entry : entries)
        if (entry.folderPath == folder)
            return entry.rules;
    entries.push_back({std::string(folder), {}});
    return entries.back().rules;
}
struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

struct Group
{
    std::string name;
    std::vector<std::unique_ptr<MCBTreeNode>> leaves;
};

void MergeUnder(MCBTreeNode& root, MCBTreeNode& folder, const std::string& delimiter)
{
    std::map<std::string, Group, CaseInsensitiveLess> groups;
    for (std::size_t i = 0; i < folder.GetChildCount(); ++i)
    {
        const MCBTreeNode* child = folder.GetChild(i);
        if (child == nullptr || !child->IsLeaf())
            continue;
        const std::string name(child->GetName());
        const std::size_t at = name.find(delimiter);
        if (at == std::string::npos)
            continue;
        auto leaf = folder.TakeChildAt(i);
        leaf->Rename(name.substr(at + delimiter.size()));
        auto& group = groups[name.substr(0, at)];
        if (group.name.empty())
            group.name = name.substr(0, at);
        group.leaves.push_back(std::move(leaf));
    }
    folder.PruneEmptyChildren();
    for (auto& [prefix, group] : groups)
    {
        MCBTreeNode* destination = root.GetChildByName(group.name);
        if (destination != nullptr && !destination->IsLeaf())
        {
            if (const std::string segment = destination->GetPathSegment(); !segment.empty())
            {
                for (std::size_t i = 0; i < destination->GetChildCount(); ++i)
                    if (MCBTreeNode* child = destination->GetChild(i))
                        child->SetPathSegment(segment + "/" + child->GetPathSegment());
                destination->SetPathSegment(std::string());
            }
        }
        else
        {
            // No folder of that name in the first column (a leaf there cannot
            // take them): the leaves get a group of their own in their folder.
            auto created = std::make_unique<MCBTreeNode>(group.name, std::string(), false);
            destination = created.get();
            folder.AddChild(created);
        }
        for (auto& leaf : group.leaves)
            destination->AddChild(leaf);
    }
    for (std::size_t i = 0; i < folder.GetChildCount(); ++i)
        if (MCBTreeNode* child = folder.GetChild(i))
            MergeUnder(root, *child, delimiter);
}
} // namespace

void MergeSimilarNodes(MCBTreeNode& root, const std::string& delimiter)
{
    if (!delimiter.empty())
        MergeUnder(root, root, delimiter);
}

bool ReadLines(const std::string& path, const std::function<void(const std::string&)>& line)
{
    // Read through the shared reader: a FIFO or a device in the file's place is skipped, not waited on.
    std::string content;
    if (stlutils::ReadRegularFile(path, content) != stlutils::FileRead::kRead)
    {
        CLog::LogParts("gui", CLog::kWarning, "Unable to open file: ", path);
        return false;
    }
    std::istringstream in(content);
    for (std::string text; std::getline(in, text);)
        line(text);
    return true;
}

std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    stlutils::SplitView(line, fields, ";", false);
    return fields;
}

MCBTreeNode* AddDummyItem(MCBTreeNode& root, const std::string& path)
{
    // Every run of "/" separates, so "//" and "/" alike.
    std::vector<std::string> parts;
    stlutils::Split(path, parts, "/", false);
    MCBTreeNode* node = &root;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        if (MCBTreeNode* child = node->GetChildByName(parts[i]))
        {
            node = child;
            continue;
        }
        if (node->IsLeaf())
            return nullptr;
        auto created = std::make_unique<MCBTreeNode>(parts[i], std::string(), i + 1 == parts.size());
        MCBTreeNode* next = created.get();
        node->AddChild(created);
        node = next;
    }
    node->SetDummy(true);
    return node;
}

std::vector<MCBTreeNode::RegroupEntry> ReadReorderEntries(const std::string& path, bool legacyActive)
{
    std::vector<MCBTreeNode::RegroupEntry> entries;
    ReadLines(path, [&](const std::string& line) {
        const auto fields = SplitFields(line);
        if (fields.size() < 3)
        {
            IllFormed(path, line);
            return;
        }
        if (legacyActive && fields[2] == "##LEGACY")
            return;
        EntryRules(entries, fields[1]).push_back({std::string(fields[0]), std::string(fields[2])});
    });
    return entries;
}

void MoveUnlistedCategories(MCBTreeNode& root, const std::string& path, const std::string& group)
{
    std::vector<std::string> known;
    ReadLines(path, [&](const std::string& line) { known.push_back(line); });
    MCBTreeNode::RegroupEntry entry;
    for (std::size_t i = 0; i < root.GetChildCount(); ++i)
        if (const MCBTreeNode* child = root.GetChild(i))
        {
            const std::string name(child->GetName());
            if (std::find(known.begin(), known.end(), name) == known.end())
                entry.rules.push_back({name, group});
        }
    root.ApplyRegroupEntries({entry});
}

std::vector<MCBTreeNode::PrefixEntry> ReadRegroupAndRenameEntries(const std::string& path)
{
    std::vector<MCBTreeNode::PrefixEntry> entries;
    ReadLines(path, [&](const std::string& line) {
        const auto fields = SplitFields(line);
        if (fields.size() != 3)
        {
            IllFormed(path, line);
            return;
        }
        EntryRules(entries, fields[0]).push_back({std::string(fields[1]), std::string(fields[2])});
    });
    return entries;
}

std::vector<MCBTreeNode*> RandomCandidateRoots(MCBTreeNode& root, const std::string& path, const MCBTreeNode* category)
{
    std::vector<MCBTreeNode*> roots;
    if (!path.empty() && category != nullptr)
        ReadLines(path, [&](const std::string& line) {
            const auto fields = SplitFields(line);
            if (std::find(fields.begin(), fields.end(), category->GetName()) == fields.end())
                return;
            for (const auto field : fields)
                if (MCBTreeNode* named = root.GetChildByName(std::string(field)))
                    roots.push_back(named);
        });
    if (roots.empty())
        roots.push_back(&root);
    return roots;
}
} // namespace Quilvane::JuceQuilvaneLib::MCBSideFiles
