// The tag list built from GUI XML over a filled database on a virtual X
// server: one row per shown tag with its colour dot (pixels), clicks that make
// a tag current, edit mode with its switches, renames, the row menu at the
// list's scale and dropped presets, all read back from the tag files and the
// database.

#include "BrowserListFixture.h"

#include "../Preset/FileSizeLimit.h"

#include "Preset/PresetMenuSource.h"
#include "Preset/PresetNameRule.h"
#include "PresetBrowser/TagFile.h"
#include "PresetBrowser/gui/LikedPresets.h"
#include "PresetBrowser/gui/PresetBrowser.h"
#include "PresetBrowser/gui/PresetsResultListDragSource.h"
#include "PresetBrowser/gui/TagsListComponent.h"

namespace tagslistcomponenttest
{
using namespace browserlisttest;

/** The browser panel (with the message popup) with its liked button and, unless left out, the tag list
    over its result list. */
std::string TagsXml(const std::string& extra = "", bool withList = true)
{
    std::string list = R"(<tagslistcomponent title="Tags List" x="0" y="20" w="200" h="10" item-h="30"
        tag-icon-x="6" switch-color="FF00C000" item-active-color="FF2050A0" )" +
                       extra + "/>";
    return R"(<presetbrowser title="Browser" w="400" h="300">)" + BrowserXml() +
           R"(<button title="Liked Sounds Button" toggle="true" x="0" y="0" w="200" h="20" bg-color="FF101010"/>)" +
           (withList ? list : std::string()) + "</presetbrowser>";
}

/** A drag source of the given preset files. */
class FakeDragSource : public juce::Component, public qj::IPresetDragSource
{
public:
    std::vector<qj::DraggedPreset> GetDraggedPresets() const override
    {
        std::vector<qj::DraggedPreset> presets;
        for (const std::string& path : mPaths)
            presets.push_back({qj::PresetData(), path});
        return presets;
    }
    int GetNumDraggedPresets() const override { return static_cast<int>(mPaths.size()); }
    std::vector<std::string> mPaths;
};

class TagsListComponentTest : public BrowserListTest
{
protected:
    qj::TagsListComponent& Tags()
    {
        auto* list = Built<qj::TagsListComponent>("Tags List");
        EXPECT_NE(list, nullptr);
        return *list;
    }
    qj::TagsController& Controller() { return *mBrowser->GetTags(); }
    std::vector<std::string> RowTexts()
    {
        std::vector<std::string> texts;
        for (const auto& row : Tags().GetRows())
            texts.push_back(row->GetText());
        return texts;
    }
    void CallSlot(const std::string& name) { CallVoidSlot(Tags(), name); }
};

TEST_F(TagsListComponentTest, TheListShowsOneRowPerShownTagWithItsColourDot)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    ShowRoot();
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Red", "Orange", "Yellow"}));
    EXPECT_EQ(Tags().getHeight(), 90) << "three rows of 30, no spacing";
    EXPECT_EQ(Tags().GetRows()[1]->GetName(), "Tags List_Item_1");
    EXPECT_EQ(Tags().GetRows()[0]->getTitle(), "Red");
    EXPECT_EQ(Tags().GetRows()[0]->getDescription(), "Opens the Red preset tag");
    EXPECT_EQ(Tags().createAccessibilityHandler()->getRole(), juce::AccessibilityRole::group);
    EXPECT_EQ(Tags().GetLikedButton(), Built<juce::Component>("Liked Sounds Button"));

    // Not current: a ring of the tag's colour with an empty middle.
    qj::TagDetailComponent& red = *Tags().GetRow(0);
    const int diameter = red.getHeight() / 3;
    const juce::Image ring = Snapshot(red);
    const int middleY = red.getHeight() / 3 + diameter / 2;
    const juce::Colour edge = ring.getPixelAt(6, middleY);
    EXPECT_GT(edge.getAlpha(), 0x80) << "the ring's left edge";
    EXPECT_NEAR(edge.getRed(), 0xE4, 12);
    EXPECT_LT(edge.getGreen(), 0x40);
    EXPECT_NE(ring.getPixelAt(6 + diameter / 2, middleY), juce::Colour(0xFFE41D1D)) << "the ring's middle";

    // A click makes it current: the browser shows the tag, the dot is filled.
    const auto& selected = Texts(Tags(), "SelectTag");
    const int& tagViews = Count(Tags(), "OpenTagsView");
    ClickOn(red);
    EXPECT_EQ(Controller().GetCurrentTag(), "Red");
    EXPECT_EQ(mBrowser->AsMenuSource().GetListMode(), qj::PresetBrowserModel::kListTag);
    RunPosted();
    EXPECT_EQ(selected, std::vector<std::string>{"Red"});
    EXPECT_EQ(tagViews, 1);
    EXPECT_TRUE(red.GetToggleState());
    EXPECT_FALSE(Tags().GetRow(1)->GetToggleState());
    EXPECT_EQ(Snapshot(red).getPixelAt(6 + diameter / 2, middleY), juce::Colour(0xFFE41D1D)) << "filled";

    // The liked button stands for the liked presets.
    const int& favourites = Count(Tags(), "OpenFavoritesView");
    ClickOn(*Tags().GetLikedButton());
    RunPosted();
    EXPECT_EQ(Controller().GetCurrentTag(), "Liked");
    EXPECT_EQ(favourites, 1);
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), "Liked");
    EXPECT_FALSE(red.GetToggleState());
}

// The browser panel answers for its tag panel: the liked button the list
// listens to and the tags it shows; a panel without a tag list has none.
TEST_F(TagsListComponentTest, TheBrowserPanelHandsTheListItsLikedButtonAndTags)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    auto* panel = Built<qj::PresetBrowser>("Browser");
    ASSERT_NE(panel, nullptr);
    auto* liked = Built<juce::Component>("Liked Sounds Button");
    ASSERT_NE(liked, nullptr);
    EXPECT_EQ(panel->GetTagPanelButton(), liked);
    EXPECT_EQ(panel->GetTagPanelTags(), &Controller());
    EXPECT_EQ(Tags().GetLikedButton(), liked);

    // Showing the liked presets goes through the tag panel: its button is pressed
    // and the tags' current one becomes "Liked".
    Controller().SetCurrentTag("Red");
    qj::ShowLikedPresets(*mBrowser);
    RunPosted();
    EXPECT_EQ(Controller().GetCurrentTag(), "Liked");

    ASSERT_TRUE(Build(TagsXml("", false))) << mBuilder->GetBuildError();
    panel = Built<qj::PresetBrowser>("Browser");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTagPanelButton(), nullptr);
    EXPECT_EQ(panel->GetTagPanelTags(), nullptr);
}

TEST_F(TagsListComponentTest, EditModeListsEveryTagWithItsSwitchAndAClickShowsOrHidesIt)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    ShowRoot();
    const auto& captions = Texts(Tags(), "SetEditButtonText");
    CallSlot("ToggleEditMode");
    RunPosted();
    EXPECT_EQ(captions, std::vector<std::string>{"Done"});
    ASSERT_EQ(RowTexts(), (std::vector<std::string>{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}));

    // The switch: the track in the switch colour with the knob on the right when shown,
    // grey with the knob on the left when hidden.
    const auto trackPixel = [this](int row, float along) {
        qj::TagDetailComponent& detail = *Tags().GetRow(row);
        const float w = static_cast<float>(detail.getWidth());
        const float h = static_cast<float>(detail.getHeight());
        return Snapshot(detail).getPixelAt(static_cast<int>(0.8f * w + along * 0.12f * w),
                                           static_cast<int>(0.3f * h + 0.235f * h));
    };
    EXPECT_EQ(trackPixel(0, 0.15f), juce::Colour(0xFF00C000)) << "shown: track left of the knob";
    EXPECT_EQ(trackPixel(0, 0.6875f), juce::Colours::white) << "shown: knob on the right";
    EXPECT_EQ(trackPixel(3, 0.85f), juce::Colour(0xFFC4C4C4)) << "hidden: track right of the knob";
    EXPECT_EQ(trackPixel(3, 0.2917f), juce::Colours::white) << "hidden: knob on the left";

    // A click on Green shows it: file, row and switch; the current tag stays.
    ClickOn(*Tags().GetRow(3));
    EXPECT_TRUE(qj::TagFile("Green", mBrowser.get()).GetData().show_in_menu);
    EXPECT_EQ(Sql("SELECT show_in_menu FROM Tags_V2 WHERE name = 'Green';"), "1");
    EXPECT_EQ(trackPixel(3, 0.15f), juce::Colour(0xFF00C000));
    EXPECT_TRUE(Controller().GetCurrentTag().empty());

    // Hiding the current tag while editing resets it when editing ends.
    Controller().SetCurrentTag("Orange");
    ClickOn(*Tags().GetRow(1));
    const int& allSounds = Count(Tags(), "OpenAllSoundsView");
    CallSlot("ToggleEditMode");
    RunPosted();
    ASSERT_EQ(captions.size(), 2U);
    EXPECT_EQ(captions.back(), "Edit");
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Red", "Yellow", "Green"}));
    EXPECT_TRUE(Controller().GetCurrentTag().empty());
    EXPECT_EQ(allSounds, 1);
}

TEST_F(TagsListComponentTest, RenamingATagChecksTheNameAndFollowsInFileRowAndList)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    ShowRoot();
    const auto& selected = Texts(Tags(), "SelectTag");
    struct Case
    {
        const char* to;
        std::string error;
    };
    const Case cases[] = {
        {"Red", ""},
        {"Orange", "This tag already exists"},
        {" Lead", qj::PresetNameRule::GetNameErrorMessage("Tag", 2)},
        {"", qj::PresetNameRule::GetNameErrorMessage("Tag", 1)},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.to);
        EXPECT_EQ(Tags().RenameTag("Red", "Red", entry.to), entry.error);
        EXPECT_EQ(qj::TagFile("Red", mBrowser.get()).GetData().display_name, "Red");
    }
    EXPECT_EQ(selected, std::vector<std::string>{"Red"}) << "its own name: only the signal";
    EXPECT_EQ(Tags().RenameTag("Red", "Crimson", "Scarlet"), "This tag does not exist");

    EXPECT_EQ(Tags().RenameTag("Red", "Red", "Crimson"), "");
    EXPECT_EQ(qj::TagFile("Red", mBrowser.get()).GetData().display_name, "Crimson");
    EXPECT_EQ(Sql("SELECT display_name FROM Tags_V2 WHERE name = 'Red';"), "Crimson");
    RunPosted();
    EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Crimson", "Orange", "Yellow"}));
    ASSERT_FALSE(selected.empty());
    EXPECT_EQ(selected.back(), "Crimson");

    // The row menu offers "Rename" only.
    const juce::PopupMenu menu = qj::TagsListComponent::BuildRowMenu();
    juce::PopupMenu::MenuItemIterator items(menu);
    ASSERT_TRUE(items.next());
    EXPECT_EQ(items.getItem().text, "Rename");
    EXPECT_EQ(items.getItem().itemID, 1);
    EXPECT_FALSE(items.next());
}

// A right click on a row opens its menu at the scale the list is shown at:
// at a smaller editor size the menu is smaller too, as the editor's other
// menus are.
TEST_F(TagsListComponentTest, TheRowMenuTakesTheScaleTheListIsShownAt)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    ShowRoot();
    const auto menuWindow = [] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (juce::Component* component = desktop.getComponent(i); component->getName() == "menu")
                return component;
        return static_cast<juce::Component*>(nullptr);
    };
    juce::Component* browser = Tags().getParentComponent();
    ASSERT_NE(browser, nullptr);
    for (const float scale : {0.75f, 0.9f, 1.0f})
    {
        SCOPED_TRACE(scale);
        browser->setTransform(juce::AffineTransform::scale(scale));
        ASSERT_FALSE(Tags().GetRows().empty());
        ClickOn(*Tags().GetRows().front(), juce::ModifierKeys::rightButtonModifier);
        ASSERT_TRUE(PumpUntil([&] { return menuWindow() != nullptr; }, 10000)) << "no menu";
        EXPECT_NEAR(menuWindow()->getDesktopScaleFactor(), scale * juce::Desktop::getInstance().getGlobalScaleFactor(),
                    1e-3);
        juce::PopupMenu::dismissAllActiveMenus();
        ASSERT_TRUE(PumpUntil([&] { return menuWindow() == nullptr; }, 10000));
    }
    browser->setTransform({});
}

TEST_F(TagsListComponentTest, PresetsDroppedOnARowGoIntoItsTagOnce)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    ShowRoot();
    qj::TagsListComponent& list = Tags();
    FakeDragSource source;
    const auto& rows = mBrowser->GetModel().mRows;
    source.mPaths = {rows.at(static_cast<std::size_t>(RowOf("Night Pad"))).mFilePath,
                     rows.at(static_cast<std::size_t>(RowOf("Cold Bass"))).mFilePath};
    ASSERT_TRUE(list.isInterestedInDragSource({"presets", &source, {}}));
    const juce::Point<int> overYellow = list.GetRow(2)->getBounds().getCentre();
    for (int drop = 0; drop < 2; ++drop)
    {
        juce::DragAndDropTarget::SourceDetails details("presets", &source, overYellow);
        list.itemDragEnter(details);
        list.itemDragMove(details);
        EXPECT_TRUE(list.GetRow(2)->GetToggleState()) << "the row under the drag shows on";
        list.itemDropped(details);
        EXPECT_FALSE(list.GetRow(2)->GetToggleState());
    }
    EXPECT_EQ(Sql("SELECT count(*) FROM Preset_Tags_V2 pt JOIN Tags_V2 t ON t.key_id = pt.tag_key "
                  "WHERE t.name = 'Yellow';"),
              "2");
    EXPECT_EQ(qj::TagFile("Yellow", mBrowser.get()).GetData().presets.size(), 2U);

    // Off every row nothing is added.
    juce::DragAndDropTarget::SourceDetails outside("presets", &source, {1000, 1000});
    list.itemDragMove(outside);
    list.itemDropped(outside);
    EXPECT_EQ(qj::TagFile("Red", mBrowser.get()).GetData().presets.size(), 0U);
}

TEST_F(TagsListComponentTest, ADropOrARenameThatCannotBeWrittenNamesTheTagFileAndChangesNothing)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    ShowRoot();
    qj::TagsListComponent& list = Tags();
    FakeDragSource source;
    source.mPaths = {mBrowser->GetModel().mRows.at(static_cast<std::size_t>(RowOf("Night Pad"))).mFilePath};
    const std::string yellow = qj::TagFile::PathOf(mBrowser->GetPresetsFolder(), "Yellow");
    const std::string red = qj::TagFile::PathOf(mBrowser->GetPresetsFolder(), "Red");
    std::string renamed;
    {
        // As on a full disk: no file grows beyond a few bytes.
        testsupport::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Active());
        juce::DragAndDropTarget::SourceDetails details("presets", &source, list.GetRow(2)->getBounds().getCentre());
        list.itemDragEnter(details);
        list.itemDragMove(details);
        list.itemDropped(details);
        renamed = Tags().RenameTag("Red", "Red", "Crimson");
    }
    EXPECT_TRUE(Popup().IsShowing());
    EXPECT_EQ(Popup().GetTitleText(), "Error");
    EXPECT_NE(Popup().GetMessageText().find("\"" + yellow + "\""), std::string::npos) << Popup().GetMessageText();
    EXPECT_EQ(qj::TagFile("Yellow", mBrowser.get()).GetData().presets.size(), 0U);
    EXPECT_EQ(Sql("SELECT count(*) FROM Preset_Tags_V2 pt JOIN Tags_V2 t ON t.key_id = pt.tag_key "
                  "WHERE t.name = 'Yellow';"),
              "0");
    EXPECT_EQ(renamed, "The tag file \"" + red + "\" could not be written: the tag keeps its name.");
    EXPECT_EQ(qj::TagFile("Red", mBrowser.get()).GetData().display_name, "Red");
    EXPECT_EQ(Sql("SELECT display_name FROM Tags_V2 WHERE name = 'Red';"), "Red");
}

TEST_F(TagsListComponentTest, WithoutABrowserControllerTheListIsNotBuilt)
{
    mManager.mBrowser = nullptr;
    EXPECT_FALSE(Build(TagsXml()));
    EXPECT_NE(mBuilder->GetBuildError().find("The preset Browser Controller hasn't been created yet"),
              std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(TagsListComponentTest, UpAndDownGoRoundTheRowsAndTheLikedButton)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    ShowRoot();
    qj::TagsListComponent& list = Tags();
    juce::Component& liked = *list.GetLikedButton();
    struct Step
    {
        int key;
        int anchor;
    };
    // From nothing down through the three rows to the liked button, then up from it to the
    // last row and on up to the liked button again.
    const Step steps[] = {{juce::KeyPress::downKey, 0},  {juce::KeyPress::downKey, 1}, {juce::KeyPress::downKey, 2},
                          {juce::KeyPress::downKey, -1}, {juce::KeyPress::upKey, 2},   {juce::KeyPress::upKey, 1},
                          {juce::KeyPress::upKey, 0},    {juce::KeyPress::upKey, -1}};
    int n = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE("step " + std::to_string(++n));
        EXPECT_TRUE(list.keyPressed(juce::KeyPress(step.key)));
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        EXPECT_EQ(list.mAnchorRow, step.anchor);
        juce::Component& focused = step.anchor < 0 ? liked : *list.GetRow(step.anchor);
        EXPECT_TRUE(focused.hasKeyboardFocus(false));
    }
}

TEST_F(TagsListComponentTest, TheBrowsersHighlightedTagShowsOnUntilAClick)
{
    ASSERT_TRUE(Build(TagsXml())) << mBuilder->GetBuildError();
    ShowRoot();
    Controller().HighlightTag("Orange");
    EXPECT_TRUE(Tags().GetRow(1)->GetToggleState());
    EXPECT_FALSE(Tags().GetRow(0)->GetToggleState());
    Controller().HighlightTag("Green"); // not listed: nothing on
    EXPECT_FALSE(Tags().GetRow(1)->GetToggleState());
    Controller().HighlightTag("Yellow");
    ClickOn(*Tags().GetRow(0));
    EXPECT_FALSE(Tags().GetRow(2)->GetToggleState()) << "a click clears the highlight";
    EXPECT_TRUE(Tags().GetRow(0)->GetToggleState()) << "the clicked tag is current";
}
} // namespace tagslistcomponenttest
