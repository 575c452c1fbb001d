#include "MultiColumnBrowser/MCBToolbarBrowser.h"

#include "CLog.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "MultiColumnBrowser/MCBBrowserListContainer.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetBrowseScope.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Utils/TextSplit.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The items of a ";" list: empty items kept, except after a closing separator. */
std::vector<std::string> SplitTypeList(const std::string& text)
{
    if (text.empty())
        return {};
    std::vector<std::string> items = TextPieces::SplitAt(text, ';');
    if (text.back() == ';')
        items.pop_back();
    return items;
}

std::unique_ptr<MCBTreeNode> MakeFolder(const std::string& name)
{
    return std::make_unique<MCBTreeNode>(name, false);
}

bool HasOnlyType(PresetBrowserController& controller, const std::string& type)
{
    const auto& selection = controller.Filters().GetTypesFilter().mSelection;
    return selection.size() == 1 && *selection.begin() == type;
}
} // namespace

MCBPresetTreeNode::MCBPresetTreeNode(const PresetDataId* preset)
    : MCBTreeNode(preset != nullptr ? preset->name : std::string(), true), mPreset(preset)
{
    SetDepth(1);
}

MCBToolbarBrowser::MCBToolbarBrowser(const rapidxml::xml_node<>* element, const std::string& name,
                                     DeclarativeUI::SShared* shared, IPresetManager* presetManager)
    : IMCBBrowser(element, name, shared), mPresetManager(presetManager)
{
    if (element != nullptr && shared != nullptr)
        mShowSubtypesForTypes =
            SplitTypeList(::XMLUtils::GetExpandedAttribute(element, "show-subtypes-for-types", *shared, "", nullptr));
}

MCBToolbarBrowser::~MCBToolbarBrowser()
{
    // The leaves point into the preset lists: the tree goes first.
    mPreSelectedNode = nullptr;
    mSelectedNode = nullptr;
    mRoot.reset();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
MCBToolbarBrowser::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                                 DeclarativeUI::SShared& shared, DeclarativeUI::IUIPresetManager* presets)
{
    return std::make_unique<MCBToolbarBrowser>(element, name, &shared, dynamic_cast<IPresetManager*>(presets));
}

PresetBrowserController* MCBToolbarBrowser::Controller(const char* operation) const
{
    PresetBrowserController* controller = mPresetManager != nullptr ? mPresetManager->GetBrowserController() : nullptr;
    if (controller == nullptr)
        CLog::LogParts("gui", CLog::kError, "[", operation, "] ", getName().toStdString(), ": ",
                       kNoBrowserControllerText);
    return controller;
}

bool MCBToolbarBrowser::IsFiltered(const PresetBrowserController& controller) const
{
    const std::int32_t mode = controller.GetListMode();
    return controller.HasNarrowingFilter() || mode == 1 || mode == 2;
}

std::vector<std::string> MCBToolbarBrowser::GroupNames(const std::vector<std::string>& typeNames) const
{
    if (mShowSubtypesForTypes.empty())
        return typeNames;
    const SoundTaxonomy::WordTable& taxonomy = SoundTaxonomy::GetTypeTable(mFamily);
    std::vector<std::string> remaining = typeNames;
    std::vector<std::string> groups;
    for (const std::string& type : mShowSubtypesForTypes)
    {
        const auto listed = std::find(remaining.begin(), remaining.end(), type);
        if (listed == remaining.end())
            continue;
        const auto subtypes = taxonomy.find(type);
        if (subtypes != taxonomy.end())
            groups.insert(groups.end(), subtypes->second.begin(), subtypes->second.end());
        remaining.erase(listed);
    }
    groups.insert(groups.end(), remaining.begin(), remaining.end());
    return groups;
}

void MCBToolbarBrowser::FillFilterGroup(MCBTreeNode& group, PresetBrowserController& controller)
{
    const auto& rows = controller.GetModel().mRows;
    std::vector<std::unique_ptr<PresetDataId>> copies;
    copies.reserve(rows.size());
    for (const auto& row : rows)
    {
        copies.push_back(std::make_unique<PresetDataId>(row.mId));
        group.AddChild(std::make_unique<MCBPresetTreeNode>(copies.back().get()));
    }
    mFilterPresets = std::move(copies);
}

void MCBToolbarBrowser::CreateDataTree()
{
    // Without a controller the last tree stays (the base keeps it when no root is made).
    PresetBrowserController* controller = Controller("CreateDataTree");
    if (controller == nullptr)
        return;
    const PresetBrowseScope scope = BrowseScopeOf(*mPresetManager);
    mInstrumentIndex = scope.mInstrumentIndex;
    mPresetMode = scope.mPresetMode;
    mFamily = scope.mFamily;
    mFilterPresets.clear();
    mPresets = controller->Lists().GetPresets(mPresetMode, mInstrumentIndex);

    mRoot = std::make_unique<MCBTreeNode>("", false);
    mRoot->SetDepth(-1);
    auto all = MakeFolder(kAllGroup);
    for (const PresetDataId& preset : mPresets)
        all->AddChild(std::make_unique<MCBPresetTreeNode>(&preset));
    mRoot->AddChild(std::move(all));
    if (IsFiltered(*controller))
    {
        auto filter = MakeFolder(kFilterGroup);
        FillFilterGroup(*filter, *controller);
        mRoot->AddChild(std::move(filter));
    }

    const std::vector<std::string> groupNames =
        GroupNames(controller->Lists().GetTypesForInstrument(mPresetMode, std::string(), 2, mInstrumentIndex));
    std::unordered_map<std::string, std::unique_ptr<MCBTreeNode>> groups;
    for (const std::string& name : groupNames)
        groups.try_emplace(name, MakeFolder(name));
    for (const PresetDataId& preset : mPresets)
    {
        auto group = groups.find(preset.type);
        if (group == groups.end())
            group = groups.find(preset.subtype);
        if (group != groups.end())
            group->second->AddChild(std::make_unique<MCBPresetTreeNode>(&preset));
    }
    for (const std::string& name : groupNames)
    {
        const auto group = groups.find(name);
        if (group != groups.end() && group->second != nullptr && group->second->GetChildCount() > 0)
            mRoot->AddChild(std::move(group->second));
    }
}

MCBTreeNode* MCBToolbarBrowser::GetDefaultItem()
{
    PresetBrowserController* controller = Controller("GetDefaultItem");
    if (controller == nullptr || mRoot == nullptr)
        return nullptr;
    const auto& types = controller->Filters().GetTypesFilter().mSelection;
    enum class Case
    {
        OneType,
        Filtered,
        All
    };
    Case choice = Case::All;
    MCBTreeNode* group = nullptr;
    if (types.size() == 1 && !controller->HasNonTypeFilter())
    {
        choice = Case::OneType;
        group = mRoot->GetChildByName(*types.begin());
    }
    else if (IsFiltered(*controller))
    {
        choice = Case::Filtered;
        group = mRoot->GetChildCount() >= 2 ? mRoot->GetChild(1) : nullptr;
    }
    else
        group = mRoot->GetChild(0);

    // By the main preset's name (a multi preset's too); of two of one name, the later one.
    if (group != nullptr)
        if (MCBTreeNode* preset = group->GetChildByName(mPresetManager->GetCurrentPresetIdentity().id.name))
        {
            mCurrentGroupName = std::string(group->GetName());
            if (GetListener() != nullptr)
                GetListener()->OnBrowserClicked(*this);
            return preset;
        }
    if (choice != Case::All)
    {
        SelectNode(group, false, true);
        return group;
    }
    std::vector<MCBTreeNode*> leaves;
    mRoot->CollectLeaves(leaves);
    if (leaves.empty())
        return nullptr;
    if (const MCBTreeNode* parent = leaves.front()->GetParent())
        mCurrentGroupName = std::string(parent->GetName());
    return leaves.front();
}

std::vector<std::string> MCBToolbarBrowser::SubtypeSelectionFor(PresetBrowserController& controller,
                                                                const std::string& group) const
{
    if (mShowSubtypesForTypes.empty())
        return {};
    const std::vector<std::string> typeNames =
        controller.Lists().GetTypesForInstrument(mPresetMode, std::string(), 2, mInstrumentIndex);
    const SoundTaxonomy::WordTable& taxonomy = SoundTaxonomy::GetTypeTable(mFamily);
    std::vector<std::string> looked;
    for (const std::string& type : mShowSubtypesForTypes)
    {
        if (std::find(looked.begin(), looked.end(), type) != looked.end() ||
            std::find(typeNames.begin(), typeNames.end(), type) == typeNames.end())
            continue;
        looked.push_back(type);
        const auto subtypes = taxonomy.find(type);
        if (subtypes != taxonomy.end() &&
            std::find(subtypes->second.begin(), subtypes->second.end(), group) != subtypes->second.end())
            return {group};
    }
    return {};
}

void MCBToolbarBrowser::FollowChosenGroup(PresetBrowserController& controller, const std::string& group,
                                          const std::string& path, bool groupChanged)
{
    const bool inAll = group == kAllGroup;
    const std::int32_t mode = controller.GetListMode();
    if (groupChanged && (inAll || mode == 1 || mode == 2 || controller.HasNonTypeFilter()))
    {
        controller.Stepping().ReturnToCurrentPreset(true);
        controller.ResetFilters(true);
        controller.Stepping().SelectPresetByPath(path);
    }
    const bool filtered = IsFiltered(controller);
    bool follow = true;
    if (inAll)
    {
        const std::vector<std::uint64_t> pre =
            mPreSelectedNode != nullptr ? mPreSelectedNode->GetIndexPath() : std::vector<std::uint64_t>{};
        follow = !pre.empty() && pre.front() > (filtered ? 1u : 0u);
    }
    if (follow && !filtered && (inAll || !HasOnlyType(controller, group)))
    {
        const std::vector<std::string> subtypes = SubtypeSelectionFor(controller, group);
        if (!subtypes.empty())
            controller.Filters().GetSubtypesFilter().SetSelection(subtypes, false);
        else if (!inAll)
            controller.Filters().GetTypesFilter().SetSelection({group}, false);
        controller.GetActiveFilters().Update();
        controller.RunFilterQuery(true, true);
    }
    if (groupChanged && mRoot != nullptr && mRoot->GetChildCount() > 1)
    {
        MCBTreeNode* filterGroup = mRoot->GetChild(1);
        if (filterGroup != nullptr && filterGroup->GetDisplayName() == kFilterGroup)
        {
            // A pre-selection inside the group goes with its leaves.
            for (const MCBTreeNode* up = mPreSelectedNode; up != nullptr; up = up->GetParent())
                if (up == filterGroup)
                {
                    mPreSelectedNode = mSelectedNode;
                    break;
                }
            for (std::size_t i = filterGroup->GetChildCount(); i > 0; --i)
                filterGroup->RemoveChildAt(i - 1);
            if (controller.GetListMode() != 0 || follow)
                FillFilterGroup(*filterGroup, controller);
            else
            {
                mRoot->RemoveChildAt(1);
                mFilterPresets.clear();
                RebuildColumns();
                RelayoutColumns();
                LayoutChildren();
            }
        }
    }
}

void MCBToolbarBrowser::SelectNode(MCBTreeNode* node, bool preSelectOnly, bool fromNavigation)
{
    if (node == nullptr)
        return;
    IMCBBrowser::SelectNode(node, preSelectOnly, fromNavigation);
    auto* leaf = dynamic_cast<MCBPresetTreeNode*>(node);
    if (leaf == nullptr || preSelectOnly || leaf->GetPreset() == nullptr)
        return;
    PresetBrowserController* controller = Controller("SelectNode");
    if (controller == nullptr)
        return;
    // The leaf's identity is copied: a query below may replace what it points at.
    const PresetDataId preset = *leaf->GetPreset();
    const std::string path = controller->GetPresetPathByIdentity(preset, true);
    const std::string group = leaf->GetParent() != nullptr ? std::string(leaf->GetParent()->GetName()) : std::string();
    const auto& rows = controller->GetModel().mRows;
    const bool inRows = controller->GetListMode() != 0 &&
                        std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return row.mFilePath == path; });
    if (inRows)
        mCurrentGroupName.clear();
    else
    {
        const bool groupChanged = group != mCurrentGroupName && group != kFilterGroup;
        FollowChosenGroup(*controller, group, path, groupChanged);
        mCurrentGroupName = group;
    }
    controller->Stepping().SetCurrentPreset(preset, path, -1);
    if (IBrowserToolbar* toolbar = controller->View().GetToolbar())
        toolbar->ScheduleCurrentPresetLoad();
    if (mPreSelectedNode != nullptr)
    {
        const std::vector<std::uint64_t> marked = mPreSelectedNode->GetIndexPath();
        const auto& lists = GetLists();
        for (std::size_t i = 0; i < marked.size() && i < lists.size(); ++i)
            if (lists[i] != nullptr)
                lists[i]->SelectItem(marked[i], false);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
