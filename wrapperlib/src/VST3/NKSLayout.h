#pragma once
// The NKS layout as a developer reads it: the lines of the "_NKS2.txt" file and
// the tree of the viewer menu (performance page, then groups and sections),
// with the names as the grouping gives them.

#include "NKS/NKSMetadata.h"

#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
struct ParameterGroup;

/** An item of the viewer menu (id from 1 in the order of adding), or a sub-menu (id 0). */
struct NKSLayoutMenu
{
    std::string mName;
    int mId = 0;
    std::vector<NKSLayoutMenu> mItems;
};

struct NKSLayout
{
    /** The file's lines, without their line feeds. */
    std::vector<std::string> mLines;
    /** The top menu: "Performance", then one sub-menu per group. */
    NKSLayoutMenu mMenu;
};

NKSLayout BuildNKSLayout(const std::vector<nks::metadata::Parameter>& performance,
                         const std::vector<ParameterGroup>& groups);
} // namespace Quilvane::WrapperLib
