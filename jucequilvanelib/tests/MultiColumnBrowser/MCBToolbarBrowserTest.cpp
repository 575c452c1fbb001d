// The preset column browser over a real preset database filled from preset
// files: the groups of its first column, the preset restored on a rebuild, and
// what choosing a preset does to the browser controller and its toolbar.

#include "BrowserCoreTestSupport.h"
#include "EditorManagerTestSupport.h"
#include "PresetFolderTestSupport.h"

#include "LogLinesCapture.h"
#include "MCBTestTemplates.h"
#include "ScratchFolder.h"

#include "DeclarativeUI/BuilderServices.h"
#include "MultiColumnBrowser/MCBToolbarBrowser.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Utils/SShared.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
namespace qj = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using browsertest::PresetTraits;
using browsertest::WritePreset;

/** Counts the load requests a toolbar gets. */
class Toolbar : public qj::IBrowserToolbar
{
public:
    void ScheduleCurrentPresetLoad() override { ++mScheduled; }
    int mScheduled = 0;
};

/** The group names of column 0 and the preset names of one group. */
std::vector<std::string> Names(const qj::MCBTreeNode* folder)
{
    std::vector<std::string> names;
    if (folder != nullptr)
        for (std::size_t i = 0; i < folder->GetChildCount(); ++i)
            names.push_back(folder->GetChild(i)->GetDisplayName());
    return names;
}

class ToolbarBrowser : public browsertest::MessageManagerTest
{
protected:
    ToolbarBrowser() : mFolder(testsupport::FreshScratchFolder("mcb-toolbar-browser"))
    {
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Deep One", {"A", "Bass", "Sub Bass", true, {}});
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Rubber", {"A", "Bass", "Plucked Bass", true, {}});
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Glass Pad", {"A", "Pad", "Evolving Pad", true, {}});
        WritePreset(mFolder, "Orvella/Factory", "Factory", "Tines", {"A", "Keys", "Mallets", true, {}});
        mManager.mPresetsFolder = mFolder;
        mBrowser = browsertest::MakeController(mFolder + "/db.db3", &mManager);
        mManager.mBrowser = mBrowser.get();
        mBrowser->Initialize(true, false, false);
        mBrowser->RunFilterQuery(true, true);
        mBrowser->View().SetToolbarBrowser(&mToolbar);
        Playing("Rubber");
    }
    ~ToolbarBrowser() override
    {
        mColumns.reset();
        mBrowser->View().ForgetToolbar(&mToolbar);
        mManager.mBrowser = nullptr;
    }

    /** The preset the manager reports as loaded. */
    void Playing(const std::string& name)
    {
        qj::PresetData current;
        current.id.name = name;
        current.id.packName = "Factory";
        current.id.instrumentIndex = browsertest::kFixtureProductKey;
        mManager.SetCurrentPresetData(current);
    }
    /** A browser made from an element (its attributes), its tree built. */
    qj::MCBToolbarBrowser& Open(const std::string& attributes = std::string())
    {
        mXml = "<MCBToolbarPresetBrowser " + attributes + "/>";
        mDocument.parse<0>(mXml.data());
        mColumns = std::make_unique<qj::MCBToolbarBrowser>(mDocument.first_node(), "Columns", &mShared, &mManager);
        mTemplates.Attach(*mColumns);
        mColumns->RefreshData();
        return *mColumns;
    }
    qj::MCBTreeNode* Group(const std::string& name) { return mColumns->GetRoot()->GetChildByName(name); }
    qj::PresetBrowserController& Controller() { return *mBrowser->AsController(); }
    std::string CurrentName() { return mBrowser->GetModel().mCurrentId.name; }

    std::string mFolder;
    browsertest::EditorPresetManager mManager;
    std::unique_ptr<qj::IBrowserCore> mBrowser;
    Toolbar mToolbar;
    ui::SShared mShared;
    MCBTestTemplates::Templates mTemplates{mShared};
    std::string mXml;
    rapidxml::xml_document<> mDocument;
    std::unique_ptr<qj::MCBToolbarBrowser> mColumns;
};

TEST_F(ToolbarBrowser, TheFirstColumnHoldsAllThenOneGroupPerTypeInNameOrder)
{
    qj::MCBToolbarBrowser& columns = Open();
    EXPECT_EQ(Names(columns.GetRoot()), (std::vector<std::string>{"All", "Bass", "Keys", "Pad"}));
    EXPECT_EQ(Names(Group("All")).size(), 4u);
    const std::vector<std::string> bass = Names(Group("Bass"));
    EXPECT_EQ(bass.size(), 2u);
    EXPECT_NE(std::find(bass.begin(), bass.end(), "Rubber"), bass.end());
    EXPECT_EQ(Names(Group("Pad")), (std::vector<std::string>{"Glass Pad"}));
    EXPECT_EQ(columns.GetInstrumentIndex(), browsertest::kFixtureProductKey);
    EXPECT_EQ(columns.GetPresetMode(), 2);
    // The preset playing is the one selected, in "All", with nothing narrowed.
    ASSERT_NE(columns.GetSelectedNode(), nullptr);
    EXPECT_EQ(columns.GetSelectedNode()->GetDisplayName(), "Rubber");
    EXPECT_EQ(columns.GetCurrentGroupName(), "All");
}

TEST_F(ToolbarBrowser, NamedTypesAreShownByTheirSubtypesThatHoldPresets)
{
    qj::MCBToolbarBrowser& columns = Open("show-subtypes-for-types=\"Bass;\"");
    EXPECT_EQ(columns.GetShowSubtypesForTypes(), (std::vector<std::string>{"Bass"}));
    // The taxonomy's order of the subtypes (Plucked Bass before Sub Bass), then the other types.
    EXPECT_EQ(Names(columns.GetRoot()), (std::vector<std::string>{"All", "Plucked Bass", "Sub Bass", "Keys", "Pad"}));
    EXPECT_EQ(Names(Group("Sub Bass")), (std::vector<std::string>{"Deep One"}));
}

TEST_F(ToolbarBrowser, TheTypeListKeepsEmptyItemsButNoneAfterAClosingSeparator)
{
    const struct
    {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {{"", {}},
                 {"Bass", {"Bass"}},
                 {"Bass;", {"Bass"}},
                 {";Bass", {"", "Bass"}},
                 {"Bass;;Pad", {"Bass", "", "Pad"}},
                 {" Pad ;Keys", {" Pad ", "Keys"}}};
    for (const auto& c : cases)
        EXPECT_EQ(Open(std::string("show-subtypes-for-types=\"") + c.text + "\"").GetShowSubtypesForTypes(), c.items)
            << c.text;
}

TEST_F(ToolbarBrowser, NarrowedResultsAddTheFilterGroupAndARebuildSelectsInIt)
{
    Controller().SetSearchText("Glass");
    mBrowser->RunFilterQuery(true, true);
    Playing("Glass Pad");
    qj::MCBToolbarBrowser& columns = Open();
    EXPECT_EQ(Names(columns.GetRoot()), (std::vector<std::string>{"All", "Filter", "Bass", "Keys", "Pad"}));
    EXPECT_EQ(Names(Group("Filter")), (std::vector<std::string>{"Glass Pad"}));
    ASSERT_NE(columns.GetSelectedNode(), nullptr);
    EXPECT_EQ(columns.GetSelectedNode()->GetParent(), Group("Filter"));
    EXPECT_EQ(columns.GetCurrentGroupName(), "Filter");
}

TEST_F(ToolbarBrowser, OneSelectedTypeRestoresThePresetInItsGroup)
{
    Controller().Filters().GetTypesFilter().SetSelection({"Bass"}, false);
    mBrowser->RunFilterQuery(true, true);
    qj::MCBToolbarBrowser& columns = Open();
    ASSERT_NE(columns.GetSelectedNode(), nullptr);
    EXPECT_EQ(columns.GetSelectedNode()->GetDisplayName(), "Rubber");
    EXPECT_EQ(columns.GetSelectedNode()->GetParent(), Group("Bass"));
    EXPECT_EQ(columns.GetCurrentGroupName(), "Bass");
}

TEST_F(ToolbarBrowser, ChoosingAPresetInAGroupMakesItCurrentTheTypesFollowAndTheToolbarLoadsIt)
{
    qj::MCBToolbarBrowser& columns = Open();
    const int queries = Controller().GetFilterQueryCount();
    columns.SelectNode(Group("Pad")->GetChild(0), false, false);
    EXPECT_EQ(CurrentName(), "Glass Pad");
    EXPECT_NE(mBrowser->GetModel().mCurrentPath.find("Glass Pad"), std::string::npos);
    EXPECT_EQ(Controller().Filters().GetTypesFilter().mSelection, (std::set<std::string>{"Pad"}));
    EXPECT_GT(Controller().GetFilterQueryCount(), queries);
    EXPECT_EQ(mToolbar.mScheduled, 1);
    EXPECT_EQ(columns.GetCurrentGroupName(), "Pad");

    // Back in "All": the filters are reset and the preset is found among all results.
    columns.SelectNode(Group("All")->GetChild(0), false, false);
    EXPECT_TRUE(Controller().Filters().GetTypesFilter().mSelection.empty());
    EXPECT_EQ(columns.GetCurrentGroupName(), "All");
    EXPECT_EQ(CurrentName(), Group("All")->GetChild(0)->GetDisplayName());
    EXPECT_EQ(mToolbar.mScheduled, 2);

    // A pre-selection or a folder changes nothing of the controller's.
    columns.SelectNode(Group("Keys")->GetChild(0), true, false);
    columns.SelectNode(Group("Keys"), false, false);
    EXPECT_EQ(mToolbar.mScheduled, 2);
    EXPECT_TRUE(Controller().Filters().GetTypesFilter().mSelection.empty());
}

TEST_F(ToolbarBrowser, FilterLeavesStayValidAfterTheControllersRowsAreReplaced)
{
    Controller().SetSearchText("e");
    mBrowser->RunFilterQuery(true, true);
    qj::MCBToolbarBrowser& columns = Open();
    qj::MCBTreeNode* filter = Group("Filter");
    ASSERT_NE(filter, nullptr);
    ASSERT_GT(filter->GetChildCount(), 1u);
    const std::string chosen = filter->GetChild(1)->GetDisplayName();
    // Another view runs the query: the rows the group was made from are gone.
    Controller().SetSearchText("Tines");
    mBrowser->RunFilterQuery(true, true);
    Controller().SetSearchText("e");
    mBrowser->RunFilterQuery(true, true);
    columns.SelectNode(filter->GetChild(1), false, false);
    EXPECT_EQ(CurrentName(), chosen);
    EXPECT_EQ(mToolbar.mScheduled, 1);
}

TEST_F(ToolbarBrowser, WithoutAControllerTheLastTreeStaysAndTheErrorIsLogged)
{
    testsupport::LogLinesCapture log({"gui"});
    qj::MCBToolbarBrowser& columns = Open();
    const std::vector<std::string> before = Names(columns.GetRoot());
    mManager.mBrowser = nullptr;
    columns.RefreshData();
    EXPECT_EQ(Names(columns.GetRoot()), before);
    ASSERT_NE(columns.GetSelectedNode(), nullptr);
    EXPECT_EQ(columns.GetSelectedNode()->GetDisplayName(), "Rubber");
    EXPECT_NO_THROW(columns.SelectNode(Group("Pad")->GetChild(0), false, false));
    EXPECT_EQ(mToolbar.mScheduled, 0);
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("The preset Browser Controller hasn't been created yet").empty());
    }
    mManager.mBrowser = mBrowser.get();
}

TEST_F(ToolbarBrowser, PresetsAreNeverDeletedFromTheColumns)
{
    qj::MCBToolbarBrowser& columns = Open();
    qj::MCBTreeNode* leaf = Group("Keys")->GetChild(0);
    EXPECT_FALSE(columns.DeleteNode(leaf));
    EXPECT_EQ(Names(Group("Keys")), (std::vector<std::string>{"Tines"}));
}
} // namespace
