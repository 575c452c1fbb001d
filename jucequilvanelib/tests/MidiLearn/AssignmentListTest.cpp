// The MIDI assignment list built from GUI XML over a configuration: its rows
// in channel-major order with their editors, the empty row of a learn
// selection, an edit typed in a row that the configuration reports back while
// the editor is still running, deleting selected rows, the controller edit
// mode over the fallback cells, a range dragged with the pointer, hiding
// the list ending MIDI learn, the parameter chosen from a menu through "Midi
// Assign From List", and the row menu a right click opens.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FakeMidiConfigAccess.h"
#include "LearnFixture.h"

#include "Midi/ParameterMenuLayout.h"
#include "widgets/lists/MidiAssignmentResultList.h"

#include "CException.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace assignmentlisttest
{
using namespace midilearntest;
using fakemidiconfigaccess::FakeMidiConfigAccess;

const char* const kListStyle = R"(title-color="FFFFFFFF" header-color="FF101010" bar-color="FF303030"
    font="Default" fontsize-title="12" fontsize="12" scrollbar-width="8" row-height="20"
    bg-hover-color="FF202020" bg-active-color="FF404040" text-hover-color="FFFFFFFF"
    text-active-color="FFFFFFFF" text-color-grey="FF808080")";

// The list needs its "Midi Assign From List" button in the GUI (painted: a
// button without a face lets the pointer through).
const char* const kAssignFromListButton =
    R"(<button title="Midi Assign From List" x="0" y="220" w="120" h="24" text="Assign from list" bg-color="FF303030"/>)";

constexpr std::int32_t kA = static_cast<std::int32_t>(kFirstNumbered);
constexpr std::int32_t kB = kA + 1;
constexpr std::int32_t kC = kA + 2;

class AssignmentListTest : public LearnFixture
{
protected:
    AssignmentListTest() { mManager.mConfigAccess = &mAccess; }
    ~AssignmentListTest() override
    {
        // The widgets leave the configuration's listeners before it goes.
        mBuilder.reset();
        mRoot.reset();
    }

    lib::MidiAssignmentResultList& BuildList(const std::string& extra = "")
    {
        EXPECT_TRUE(BuildText(std::string(R"(<midiassignmentresultlist title="MIDI List" x="0" y="0" w="400" )") +
                              R"(h="200" )" + kListStyle + " " + extra + "/>" + kAssignFromListButton));
        return BuiltAs<lib::MidiAssignmentResultList>("MIDI List");
    }

    static std::vector<std::string> Texts(const lib::MidiAssignmentResultList& list, int row)
    {
        std::vector<std::string> texts;
        for (int column = 0; column < 5; ++column)
            texts.push_back(list.GetCellText(row, column));
        return texts;
    }

    FakeMidiConfigAccess mAccess;
};

TEST_F(AssignmentListTest, RowsComeChannelByChannelWithTheirEditors)
{
    mAccess.Put(74, 1, kA, 0.25f, 0.75f);
    mAccess.Put(7, 0, kB);
    mAccess.Put(1, 0, kC);
    auto& list = BuildList();
    ASSERT_EQ(list.GetNumRows(), 3);
    EXPECT_EQ(Texts(list, 0), (std::vector<std::string>{"1", "", "p102", "", ""}));
    EXPECT_EQ(Texts(list, 1), (std::vector<std::string>{"1", "", "p101", "", ""}));
    EXPECT_EQ(Texts(list, 2), (std::vector<std::string>{"2", "", "p100", "", ""}));
    EXPECT_EQ(list.GetCellText(7, 0), "");
    EXPECT_THROW(list.GetCellText(0, 5), Quilvane::CException);

    const lib::MidiAssignmentRow& row = list.GetRows()[2];
    ASSERT_NE(row.mCCSelector, nullptr);
    EXPECT_EQ(row.mCCSelector->getName().toStdString(), "CC_Selector_100");
    EXPECT_EQ(row.mCCSelector->GetText(), "74");
    EXPECT_EQ(row.mChannelSelector->getName().toStdString(), "Channel_Selector_100");
    EXPECT_EQ(row.mMinSlider->getName().toStdString(), "Param_100_Min_Slider");
    EXPECT_FLOAT_EQ(row.mMinSlider->GetValue(), 0.25f);
    EXPECT_FLOAT_EQ(row.mMaxSlider->GetValue(), 0.75f);
    EXPECT_TRUE(row.mCCSelector->isEnabled());
    // The controller number reads as a value: no box at rest, its box under the mouse.
    lib::MidiAssignementCC& cc = *row.mCCSelector;
    EXPECT_EQ(cc.GetBackgroundColour().getAlpha(), 0);
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::MouseEvent over(juce::Desktop::getInstance().getMainMouseSource(), {2.0f, 2.0f}, {}, 0.0f, 0.0f, 0.0f,
                                0.0f, 0.0f, &cc, &cc, now, {2.0f, 2.0f}, now, 0, false);
    cc.mouseEnter(over);
    EXPECT_GT(cc.GetBackgroundColour().getAlpha(), 0);
    cc.mouseExit(over);
    EXPECT_EQ(cc.GetBackgroundColour().getAlpha(), 0);
    // The editors sit in their columns of the third row.
    EXPECT_EQ(row.mCCSelector->getY(), 40);
    EXPECT_EQ(row.mMinSlider->getX(), list.GetColumns()[3].mX + 2);
}

TEST_F(AssignmentListTest, LearnSelectionAddsAnEmptyRowThatTheNextSelectionRemoves)
{
    mAccess.Put(74, 1, kA);
    auto& list = BuildList();
    mAccess.SelectParamForMidiAssignment(kB, false);
    ASSERT_EQ(list.GetNumRows(), 2);
    EXPECT_EQ(Texts(list, 1), (std::vector<std::string>{"-", "-", "p101", "", ""}));
    EXPECT_EQ(list.GetSelection(), std::vector<int>{1});
    EXPECT_EQ(list.GetRows()[1].mCCSelector, nullptr);

    mAccess.SelectParamForMidiAssignment(kA, false);
    ASSERT_EQ(list.GetNumRows(), 1);
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});
    // A selection of the fallback configuration is not this list's.
    mAccess.SelectParamForMidiAssignment(kC, true);
    EXPECT_EQ(list.GetNumRows(), 1);
}

TEST_F(AssignmentListTest, TypedControllerKeepsItsEditorUntilTheTimerRefreshesTheRow)
{
    mAccess.Put(74, 1, kA, 0.25f, 0.75f);
    auto& list = BuildList();
    // Nothing waits: the refresh's timer does not run.
    EXPECT_FALSE(list.isTimerRunning(lib::MidiAssignmentResultList::kPendingUpdateTimer));
    lib::MidiAssignementCC* field = list.GetRows()[0].mCCSelector.get();
    ASSERT_NE(field, nullptr);
    field->SetTextBoxText("200");
    field->CommitTypedController();
    EXPECT_TRUE(list.isTimerRunning(lib::MidiAssignmentResultList::kPendingUpdateTimer));
    // The removal of the old cell and the new assignment arrived during the edit: the
    // row and the field being typed in are still there.
    ASSERT_EQ(list.GetNumRows(), 1);
    EXPECT_EQ(list.GetRows()[0].mCCSelector.get(), field);
    EXPECT_TRUE(list.HasPendingUpdate());

    list.timerCallback(lib::MidiAssignmentResultList::kPendingUpdateTimer);
    EXPECT_FALSE(list.HasPendingUpdate());
    EXPECT_FALSE(list.isTimerRunning(lib::MidiAssignmentResultList::kPendingUpdateTimer));
    ASSERT_EQ(list.GetNumRows(), 1);
    const lib::MidiAssignmentRow& row = list.GetRows()[0];
    EXPECT_EQ(row.mController, 127);
    EXPECT_EQ(row.mChannel, 1);
    ASSERT_NE(row.mCCSelector, nullptr);
    EXPECT_EQ(row.mCCSelector->GetText(), "127");
    EXPECT_FLOAT_EQ(row.mMaxSlider->GetValue(), 0.75f);
}

TEST_F(AssignmentListTest, DeletingSelectedRowsRemovesExactlyTheirAssignments)
{
    for (std::int32_t i = 0; i < 5; ++i)
        mAccess.Put(10 + i, 0, kA + i);
    auto& list = BuildList();
    ASSERT_EQ(list.GetNumRows(), 5);
    list.OnListDeleteRequested({0, 2, 4});
    ASSERT_EQ(list.GetNumRows(), 2);
    EXPECT_EQ(list.GetRows()[0].mParamId, kA + 1);
    EXPECT_EQ(list.GetRows()[1].mParamId, kA + 3);
    ASSERT_EQ(mAccess.mCurrent.size(), 2u);
    EXPECT_EQ(mAccess.mCurrent.count({11, 0}), 1u);
    EXPECT_EQ(mAccess.mCurrent.count({13, 0}), 1u);
    const std::vector<std::string> calls{"assign 104 -1 -1 host", "assign 102 -1 -1 host", "assign 100 -1 -1 host"};
    EXPECT_EQ(mAccess.mCalls, calls);
}

TEST_F(AssignmentListTest, EachRowsRemoveButtonRemovesThatRowsAssignment)
{
    for (std::int32_t i = 0; i < 3; ++i)
        mAccess.Put(10 + i, 0, kA + i);
    auto& list = BuildList();
    ShowInWindow();
    ASSERT_EQ(list.GetNumRows(), 3);
    // At each row's end, inside the list.
    for (const lib::MidiAssignmentRow& row : list.GetRows())
    {
        ASSERT_NE(row.mRemoveButton, nullptr);
        EXPECT_TRUE(row.mRemoveButton->isVisible());
        EXPECT_TRUE(list.getLocalBounds().contains(row.mRemoveButton->getBounds()));
        EXPECT_LE(row.mMaxSlider->getRight(), row.mRemoveButton->getX());
    }
    const std::int32_t middle = list.GetRows()[1].mParamId;
    list.GetRows()[1].mRemoveButton->triggerClick();
    // The click's removal runs after it (the button goes with its row).
    const std::int32_t kept = list.GetNumRows();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
    EXPECT_EQ(kept, 3);
    ASSERT_EQ(list.GetNumRows(), 2);
    for (const lib::MidiAssignmentRow& row : list.GetRows())
        EXPECT_NE(row.mParamId, middle);
    EXPECT_EQ(mAccess.mCurrent.count({11, 0}), 0u);
    EXPECT_EQ(mAccess.mCurrent.size(), 2u);
}

TEST_F(AssignmentListTest, ControllerEditModeShowsEditableFallbackCellsAndDeletesNothing)
{
    mAccess.Put(20, 0, kA, 0.0f, 1.0f, true, true);
    mAccess.Put(21, 0, kB, 0.0f, 1.0f, true, false);
    mAccess.Put(22, 0, kC);
    auto& list = BuildList(R"(controller-edit-mode="true")");
    ASSERT_TRUE(list.GetStyle().mControllerEditMode);
    ASSERT_EQ(list.GetNumRows(), 1);
    const lib::MidiAssignmentRow& row = list.GetRows()[0];
    EXPECT_EQ(row.mParamId, kA);
    EXPECT_FALSE(row.mCCSelector->isEnabled());
    EXPECT_FALSE(row.mChannelSelector->isEnabled());
    EXPECT_EQ(row.mRemoveButton, nullptr) << "nothing to remove in the controller's edit mode";
    list.OnListDeleteRequested({0});
    EXPECT_EQ(list.GetNumRows(), 1);
    EXPECT_TRUE(mAccess.mCalls.empty());
}

TEST_F(AssignmentListTest, DraggingTheMinimumUpFiftyPixelsStoresSixtyFourSteps)
{
    mAccess.Put(74, 1, kA, 0.0f, 1.0f);
    auto& list = BuildList();
    ShowInWindow();
    const lib::MidiMinMaxSlider& slider = *list.GetRows()[0].mMinSlider;
    const juce::Point<float> centre = slider.getBounds().getCentre().toFloat();
    Drag(centre, centre - juce::Point<float>(0.0f, 50.0f));
    EXPECT_FLOAT_EQ(mAccess.mCurrent.at({74, 1}).mMinimum, 64.0f / 127.0f);
    EXPECT_FLOAT_EQ(mAccess.mCurrent.at({74, 1}).mMaximum, 1.0f);
}

TEST_F(AssignmentListTest, HidingTheListEndsLearnAndDropsRowsWithoutController)
{
    mAccess.Put(74, 1, kA);
    auto& list = BuildList();
    mAccess.mLearnOn = true;
    mAccess.SelectParamForMidiAssignment(kB, false);
    ASSERT_EQ(list.GetNumRows(), 2);
    list.setVisible(false);
    EXPECT_FALSE(mAccess.mLearnOn);
    EXPECT_EQ(list.GetNumRows(), 1);
}

/** The centre of a row's "Control" cell, where no editor lies. */
juce::Point<float> ControlCell(const lib::MidiAssignmentResultList& list, int row)
{
    const auto& column = list.GetColumns()[2];
    return {static_cast<float>(column.mX + column.mWidth / 2), static_cast<float>(row * 20 + 10)};
}

std::vector<std::string> MenuTexts(const std::vector<lib::MidiAssignmentResultList::RowMenuEntry>& menu)
{
    std::vector<std::string> texts;
    for (const auto& entry : menu)
        texts.push_back(entry.mText + (entry.mTicked ? " *" : "") + (entry.mEnabled ? "" : " (off)"));
    return texts;
}

/** The first and last rows of `area` holding ink: a pixel far from the area's own
    background (the colour most of its pixels have). */
std::pair<int, int> InkRows(const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt(x, y).getARGB()];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    const float background = juce::Colour(most->first).getBrightness();
    int first = -1, last = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (std::abs(image.getPixelAt(x, y).getBrightness() - background) > 0.4f)
            {
                first = first < 0 ? y : first;
                last = y;
                break;
            }
    return {first, last};
}

TEST_F(AssignmentListTest, TheControllerNumberSitsAtTheHeightOfTheChannelNumber)
{
    // Numbers of the same shape in both cells: "1" and "11".
    mAccess.Put(11, 0, kA);
    // Light numbers on the list's clear background (the controller's cell has no box at rest).
    auto& list = BuildList(R"(slider-text-color="FFFFFFFF")");
    ShowInWindow();
    ASSERT_EQ(list.GetNumRows(), 1);
    const juce::Image image = Snapshot(list);
    const auto& columns = list.GetColumns();
    // The row's last line is its separator.
    const auto cell = [&](int column) {
        return juce::Rectangle<int>(columns[column].mX, 0, columns[column].mWidth, 19);
    };
    const auto channel = InkRows(image, cell(0));
    const auto controller = InkRows(image, cell(1));
    ASSERT_GE(channel.first, 0) << "no channel number drawn";
    ASSERT_GE(controller.first, 0) << "no controller number drawn";
    // The field laid out its editor for the rows' font, not the one it was made with.
    EXPECT_NEAR(controller.first, channel.first, 1);
    EXPECT_NEAR(controller.second, channel.second, 1);
}

TEST_F(AssignmentListTest, AssignFromListOffersTheLearnableParametersAndLearnsTheChosenOne)
{
    mAccess.Put(74, 1, kA);
    mAccess.mParamIds = {kA, static_cast<std::int32_t>(kPan), kB, kC};
    auto& list = BuildList();
    ShowInWindow();
    auto& button = BuiltAs<ui::SmartComponent>("Midi Assign From List");
    Drag(button.getBounds().getCentre().toFloat(), button.getBounds().getCentre().toFloat());
    ASSERT_TRUE(list.IsParameterMenuOpen());
    // "Pan" cannot be learned: the menu leaves it out.
    const std::vector<std::pair<std::int32_t, std::string>> offered{{kA, "p100"}, {kB, "p101"}, {kC, "p102"}};
    EXPECT_EQ(list.ParameterMenu(), offered);

    list.ChooseFromParameterMenu(kB);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_FALSE(list.IsParameterMenuOpen());
    EXPECT_EQ(mAccess.mSelected, kB);
    // The list follows the selection with an empty row for it.
    ASSERT_EQ(list.GetNumRows(), 2);
    EXPECT_EQ(Texts(list, 1), (std::vector<std::string>{"-", "-", "p101", "", ""}));
    EXPECT_EQ(list.GetSelection(), std::vector<int>{1});
}

/** The showing menu windows, the first opened first. */
std::vector<juce::Component*> MenuWindows()
{
    std::vector<juce::Component*> windows;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* component = desktop.getComponent(i);
            component->getName() == "menu" && component->isShowing())
            windows.push_back(component);
    return windows;
}

void RunLoopUntil(const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition() && std::chrono::steady_clock::now() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}

TEST_F(AssignmentListTest, AParameterInASubMenuIsPickedFromTheKeyboard)
{
    auto& list = BuildList();
    ShowInWindow();
    // A menu of a process that is not in the foreground closes as soon as it opens.
    mRoot->toFront(true);
    RunLoopUntil([this] { return mRoot->hasKeyboardFocus(true); });
    const std::vector<std::string> names{"Layer A Filter Cutoff", "Layer A Filter Resonance", "Layer A Level",
                                         "Layer B Level", "Master Tune"};
    int chosen = -1;
    lib::MidiAssignmentResultList::BuildParameterMenu(lib::LayOutParameterMenu(names, 3))
        .showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&list), [&chosen](int id) { chosen = id; });
    RunLoopUntil([] { return MenuWindows().size() == 1; });
    ASSERT_EQ(MenuWindows().size(), 1u) << "the menu did not open";
    // "Layer A", its sub-menu, its second entry.
    juce::Component* top = MenuWindows().front();
    top->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    top->keyPressed(juce::KeyPress(juce::KeyPress::rightKey));
    RunLoopUntil([] { return MenuWindows().size() == 2; });
    ASSERT_EQ(MenuWindows().size(), 2u) << "the sub-menu did not open";
    juce::Component* layer = MenuWindows().back() == top ? MenuWindows().front() : MenuWindows().back();
    layer->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    layer->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    RunLoopUntil([&chosen] { return chosen != -1; });
    EXPECT_EQ(chosen, 2) << "the id of \"Layer A Filter Resonance\"";
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F(AssignmentListTest, ARightClickOpensTheRowMenuWhichActsOnEverySelectedRow)
{
    mAccess.Put(10, 0, kA);
    mAccess.Put(11, 0, kB);
    mAccess.Put(12, 0, kC);
    auto& list = BuildList();
    ShowInWindow();
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    Drag(ControlCell(list, 1), ControlCell(list, 1), right);
    EXPECT_EQ(list.GetOpenRowMenu(), 1);
    EXPECT_EQ(list.GetSelection(), std::vector<int>{1});
    EXPECT_EQ(MenuTexts(list.RowMenu(1)),
              (std::vector<std::string>{"Absolute *", "Relative", "Delete", "Change Parameter"}));
    list.RunRowMenuAction(lib::MidiAssignmentResultList::kRelative, 1);
    EXPECT_TRUE(mAccess.mCurrent.at({11, 0}).mRelative);
    EXPECT_EQ(MenuTexts(list.RowMenu(1)),
              (std::vector<std::string>{"Absolute", "Relative *", "Delete", "Change Parameter"}));
    juce::PopupMenu::dismissAllActiveMenus();

    // Command-A selects every row; a right click on one of them keeps the selection,
    // and the menu then offers no parameter change.
    EXPECT_TRUE(list.keyPressed(juce::KeyPress('a', juce::ModifierKeys::commandModifier, 'a')));
    list.SetSelection({0, 2}, false);
    Drag(ControlCell(list, 2), ControlCell(list, 2), right);
    EXPECT_EQ(list.GetOpenRowMenu(), 2);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{0, 2}));
    EXPECT_EQ(MenuTexts(list.RowMenu(2)), (std::vector<std::string>{"Absolute *", "Relative", "Delete"}));
    list.RunRowMenuAction(lib::MidiAssignmentResultList::kDelete, 2);
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_EQ(list.GetNumRows(), 1);
    EXPECT_EQ(list.GetRows()[0].mParamId, kB);
    ASSERT_EQ(mAccess.mCurrent.size(), 1u);
    EXPECT_EQ(mAccess.mCurrent.count({11, 0}), 1u);
    EXPECT_TRUE(list.GetSelection().empty());

    // Escape clears the selection.
    list.SetSelection({0}, false);
    list.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    EXPECT_TRUE(list.GetSelection().empty());
}

TEST_F(AssignmentListTest, ChangeParameterGivesTheRowsCellToTheChosenParameterInASingleRow)
{
    struct Case
    {
        const char* what;
        std::int32_t chosen;
        std::size_t cellsAfter;
    };
    // A parameter without row, and one that has its own row elsewhere: that row goes, and
    // the row's old parameter stays listed without controller until the list is hidden.
    for (const Case& c : {Case{"fresh parameter", kC, 2u}, Case{"parameter with a row", kB, 1u}})
    {
        SCOPED_TRACE(c.what);
        mAccess.mCurrent.clear();
        mAccess.mCalls.clear();
        mAccess.Put(74, 1, kA);
        mAccess.Put(10, 0, kB);
        auto& list = BuildList();
        ASSERT_EQ(list.GetRows()[1].mParamId, kA);
        list.SetSelection({1}, false);
        list.RunRowMenuAction(lib::MidiAssignmentResultList::kChangeParameter, 1);
        ASSERT_TRUE(list.IsParameterMenuOpen());
        list.ChooseFromParameterMenu(c.chosen);
        list.timerCallback(lib::MidiAssignmentResultList::kPendingUpdateTimer);

        ASSERT_EQ(mAccess.mCurrent.count({74, 1}), 1u);
        EXPECT_EQ(mAccess.mCurrent.at({74, 1}).mParamId, c.chosen);
        EXPECT_EQ(mAccess.mCurrent.size(), c.cellsAfter);
        ASSERT_EQ(list.GetNumRows(), 2);
        int rowsOfChosen = 0;
        for (const lib::MidiAssignmentRow& row : list.GetRows())
            if (row.mParamId == c.chosen)
            {
                ++rowsOfChosen;
                EXPECT_EQ(row.mController, 74);
                EXPECT_EQ(row.mChannel, 1);
                ASSERT_NE(row.mCCSelector, nullptr);
                EXPECT_EQ(row.mCCSelector->GetText(), "74");
            }
        EXPECT_EQ(rowsOfChosen, 1);
        // The host hears of none of these edits.
        for (const std::string& call : mAccess.mCalls)
            EXPECT_EQ(call.find("host"), std::string::npos) << call;
    }
}

TEST_F(AssignmentListTest, ControllerEditModesMenuCannotDeleteAndTheListNeedsItsButton)
{
    mAccess.Put(20, 0, kA, 0.0f, 1.0f, true, true);
    auto& list = BuildList(R"(controller-edit-mode="true")");
    EXPECT_EQ(MenuTexts(list.RowMenu(0)), (std::vector<std::string>{"Absolute *", "Relative", "Delete (off)"}));
    list.SetSelection({0}, false);
    EXPECT_TRUE(list.keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
    EXPECT_EQ(list.GetNumRows(), 1);

    // Without a button of that name, or with another kind of component under it, the GUI fails.
    const std::string listText =
        std::string(R"(<midiassignmentresultlist title="MIDI List" w="400" h="200" )") + kListStyle + "/>";
    EXPECT_FALSE(BuildText(listText));
    EXPECT_FALSE(BuildText(listText + R"(<label title="Midi Assign From List" w="120" h="24"/>)"));
    EXPECT_FALSE(mLog.LinesWith("Mandatory component Midi Assign From List has wrong type.").empty());
}
} // namespace assignmentlisttest
