#pragma once
// The side files that adapt a column browser's tree after it is built: the
// placeholder entry, the reorder file, the list of known top-level
// categories, the regroup-and-rename file and the random restriction file.
// Lines are read unchanged (nothing trimmed), fields are cut at ";" with
// empty pieces dropped, and every match is byte for byte.

#include "MultiColumnBrowser/MCBTreeNode.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::MCBSideFiles
{
/** Calls `line` once per line of the file; false (and a warning) when it
    cannot be opened. */
bool ReadLines(const std::string& path, const std::function<void(const std::string&)>& line);
std::vector<std::string_view> SplitFields(std::string_view line);

/** Makes sure the "/"-separated path exists under the root and marks its
    last node as the dummy; returns that node (null when a component before
    the last names a leaf, which cannot take children). */
MCBTreeNode* AddDummyItem(MCBTreeNode& root, const std::string& path);
/** Folds leaves named "<prefix><delimiter><rest>" into a group named after
    the prefix (a column-0 folder of that name when there is one), renamed
    to the rest; the groups are folded again one level down. */
void MergeSimilarNodes(MCBTreeNode& root, const std::string& delimiter);
/** The moves of a reorder file (childName;folderPath;groupPath); the
    deletions ("##LEGACY") are withheld while legacy content is active. */
std::vector<MCBTreeNode::RegroupEntry> ReadReorderEntries(const std::string& path, bool legacyActive);
/** Moves the top-level categories that the file does not list into `group`. */
void MoveUnlistedCategories(MCBTreeNode& root, const std::string& path, const std::string& group);
/** The prefix groups of a regroup-and-rename file (folderPath;groupPath;prefix). */
std::vector<MCBTreeNode::PrefixEntry> ReadRegroupAndRenameEntries(const std::string& path);
/** The top-level categories that random selection may draw from when the
    current one is `category`: the root alone unless a line of the file
    names it. */
std::vector<MCBTreeNode*> RandomCandidateRoots(MCBTreeNode& root, const std::string& path, const MCBTreeNode* category);
} // namespace Quilvane::JuceQuilvaneLib::MCBSideFiles
