// The matrix destination editor built from GUI XML over the widgets'
// recorded parameters: its rows list what the resting source modulates,
// at most one per row, a hidden destination leaves the list, the groups
// come from lists and ranges, and the editor opens under its source,
// clamped inside its parent.

#include "ModulationTestSupport.h"

#include "widgets/modulation/DestinationEditor.h"
#include "widgets/modulation/ModulationDragSource.h"

#include "LogLinesCapture.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace destinationeditortest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;

using modulationtest::Param;

class DestinationEditorTest : public WidgetFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("dests.xml")) << mBuilder->GetBuildError(); }

    /** The pointer rests on the source until the editor's open delay ends. */
    static void RestOn(lib::DestinationEditorWithMatrix& editor, lib::ModulationDragSource& source)
    {
        editor.OwnerEntered(source);
        source.MouseEnteredGroup(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                  0.0f, 0.0f, 0.0f, &source, &source, juce::Time(), {}, juce::Time(), 0,
                                                  false));
        editor.timerCallback(lib::IModulationEditor::kOpenTimer);
    }

    /** The texts of the shown rows. */
    std::vector<std::string> Shown(const lib::DestinationEditorBase& editor)
    {
        std::vector<std::string> texts;
        for (const lib::DestinationEditorBase::Row& row : editor.GetRows())
            if (row.mContainer->isVisible())
                texts.push_back(row.mText->GetTextPart().GetText());
        return texts;
    }
};

TEST_F(DestinationEditorTest, RestingOnASourceListsWhatItModulatesOneRowEach)
{
    auto& editor = BuiltAs<lib::DestinationEditorWithMatrix>("Targets");
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo Source");
    ASSERT_EQ(source.GetDestinationEditor(), &editor);
    ASSERT_EQ(editor.GetRows().size(), 3u);
    RestOn(editor, source);
    ASSERT_TRUE(editor.isVisible());
    // Four destinations modulated, three rows: the first three.
    EXPECT_EQ(Shown(editor), (std::vector<std::string>{"Cutoff", "Resonance", "Drive"}));
    const lib::DestinationEditorBase::Row& second = editor.GetRows()[1];
    // Source 1's cell of destination 1: 100 + 1 + 2 x 1.
    EXPECT_EQ(dynamic_cast<ui::IViewControlled*>(second.mAmount)->GetParamIdFromIdx(0), Param(3));
    EXPECT_EQ(editor.GetModulations()[1].switchParamId, static_cast<int>(Param(11)));
    // Under the source (x 350 - 10, y 30), clamped inside the root's 400.
    EXPECT_EQ(editor.getPosition(), juce::Point<int>(280, 30));
}

// A row's amount reads as a number beside its bar, the signed per cent of
// the routes list, bound to the same route and following its changes.
TEST_F(DestinationEditorTest, EachRowReadsItsAmountAsASignedPercent)
{
    auto& editor = BuiltAs<lib::DestinationEditorWithMatrix>("Targets");
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo Source");
    RestOn(editor, source);
    ASSERT_TRUE(editor.isVisible());
    const std::vector<lib::DestinationEditorBase::Row>& rows = editor.GetRows();
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_NE(rows[0].mValue, nullptr);
    ASSERT_NE(rows[1].mValue, nullptr);
    EXPECT_EQ(rows[2].mValue, nullptr) << "the text is optional";
    for (std::size_t k = 0; k < 2; ++k)
    {
        SCOPED_TRACE(k);
        auto* bar = dynamic_cast<ui::IViewControlled*>(rows[k].mAmount);
        auto* value = dynamic_cast<ui::IViewControlled*>(rows[k].mValue);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetParamIdFromIdx(0), bar->GetParamIdFromIdx(0));
        // Every recorded amount reads 0: a full negative route.
        EXPECT_EQ(rows[k].mValue->GetText(), "-100 %");
        auto* controller = dynamic_cast<widgetstest::FakeController*>(value->GetParamController(0));
        ASSERT_NE(controller, nullptr);
        const struct
        {
            float normalised;
            const char* text;
        } changes[] = {{0.75f, "+50 %"}, {0.5f, "0 %"}, {0.375f, "-25 %"}, {1.0f, "+100 %"}};
        for (const auto& change : changes)
        {
            controller->Change(change.normalised);
            EXPECT_EQ(rows[k].mValue->GetText(), change.text) << change.normalised;
        }
    }
}

TEST_F(DestinationEditorTest, ASourceNearTheFootOpensTheEditorAboveIt)
{
    auto& editor = BuiltAs<lib::DestinationEditorWithMatrix>("Targets");
    auto& source = BuiltAs<lib::ModulationDragSource>("Low Source");
    RestOn(editor, source);
    ASSERT_TRUE(editor.isVisible());
    // Under it (y 290) the editor's 60 would end past the root's 300: above,
    // from 270 - 60; x 20 - 10.
    EXPECT_EQ(editor.getPosition(), juce::Point<int>(10, 210));
    EXPECT_LE(editor.getBottom(), source.getY());
}

TEST_F(DestinationEditorTest, AHiddenDestinationLeavesTheListAndABadIndexChangesNothing)
{
    testsupport::LogLinesCapture log({"gui"});
    auto& editor = BuiltAs<lib::DestinationEditorWithMatrix>("Targets");
    ASSERT_TRUE(editor.IsHidingAllowed());
    ui::SignalInfo slot;
    ASSERT_TRUE(editor.GetSlot("HideDest", slot));
    const auto hide = boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject);
    hide(1, 1);
    for (int bad : {-1, 4, 300})
        hide(bad, 1);
    std::vector<int> listed;
    for (const lib::DestModulationInfo& info : editor.GetModulationsOfSource(0))
        listed.push_back(info.destIndex);
    EXPECT_EQ(listed, (std::vector<int>{0, 2, 3}));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("HideDest used with an invalid index").size(), 3u);
    }
    hide(1, 0);
    EXPECT_EQ(editor.GetModulationsOfSource(0).size(), 4u);
}

// The editor is as tall as the rows it shows: one route, one row; more
// routes than rows, every row, a thumb at its right edge, and the wheel
// scrolls the list by one route a notch within its ends.
TEST_F(DestinationEditorTest, TheEditorIsAsTallAsItsRoutesAndScrollsThoseBeyondItsRows)
{
    auto& editor = BuiltAs<lib::DestinationEditorWithMatrix>("Targets");
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo Source");
    ui::SignalInfo slot;
    ASSERT_TRUE(editor.GetSlot("HideDest", slot));
    const auto hide = boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject);
    const struct
    {
        std::vector<int> hidden;
        int height;
        std::vector<std::string> shown;
    } cases[] = {
        {{1, 2, 3}, 20, {"Cutoff"}},
        {{0, 3}, 40, {"Resonance", "Drive"}},
        {{}, 60, {"Cutoff", "Resonance", "Drive"}},
    };
    RestOn(editor, source);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        for (int dest = 0; dest < 4; ++dest)
            hide(dest, std::count(c.hidden.begin(), c.hidden.end(), dest) > 0 ? 1 : 0);
        editor.RefreshContent();
        ASSERT_TRUE(editor.isVisible());
        EXPECT_EQ(editor.getHeight(), c.height);
        EXPECT_EQ(editor.getWidth(), 120);
        EXPECT_EQ(Shown(editor), c.shown);
        EXPECT_EQ(editor.GetThumbArea().isEmpty(), 4 - c.hidden.size() <= 3) << "a thumb only beyond the rows";
    }

    // Four routes in three rows: the thumb covers three quarters of the
    // rows' height, at the top; a notch down shows the last three.
    const juce::Rectangle<int> top = editor.GetThumbArea();
    EXPECT_EQ(top.getY(), 0);
    EXPECT_EQ(top.getHeight(), 45);
    EXPECT_LE(top.getRight(), editor.getWidth());
    juce::MouseWheelDetails notch{};
    notch.deltaY = -0.25f;
    const juce::MouseEvent event(juce::Desktop::getInstance().getMainMouseSource(), {10.0f, 10.0f}, {}, 0.0f, 0.0f,
                                 0.0f, 0.0f, 0.0f, &editor, &editor, juce::Time(), {}, juce::Time(), 0, false);
    editor.mouseWheelMove(event, notch);
    EXPECT_EQ(editor.GetFirstShown(), 1u);
    EXPECT_EQ(Shown(editor), (std::vector<std::string>{"Resonance", "Drive", "Pan"}));
    EXPECT_EQ(editor.GetThumbArea().getBottom(), 60);
    auto* third = dynamic_cast<ui::IViewControlled*>(editor.GetRows()[2].mAmount);
    EXPECT_EQ(static_cast<int>(third->GetParamIdFromIdx(0)), editor.GetModulations()[3].amountParamId)
        << "the rows are bound to the routes they show";
    editor.mouseWheelMove(event, notch);
    EXPECT_EQ(editor.GetFirstShown(), 1u) << "the last row stays full";
    notch.deltaY = 0.25f;
    editor.mouseWheelMove(event, notch);
    editor.mouseWheelMove(event, notch);
    EXPECT_EQ(editor.GetFirstShown(), 0u);
    EXPECT_EQ(Shown(editor), (std::vector<std::string>{"Cutoff", "Resonance", "Drive"}));
    EXPECT_EQ(editor.getHeight(), 60);
}

TEST_F(DestinationEditorTest, ASourceWithoutRoutesLeavesTheEditorHidden)
{
    auto& editor = BuiltAs<lib::DestinationEditorWithMatrix>("Empty Targets");
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo Source");
    editor.TakeOwner(source);
    editor.Show();
    editor.RefreshContent();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_TRUE(editor.GetModulations().empty());
}

TEST_F(DestinationEditorTest, GroupsComeFromListsAndRangesWithRunningIds)
{
    auto& editor = BuiltAs<lib::DestinationEditorWithMatrix>("Targets");
    const std::map<std::uint8_t, std::string> groups = {{0, "Filter"}, {1, "Range"}, {7, "Seven"}, {8, "Eight"}};
    EXPECT_EQ(editor.GetGroups(), groups);
    const auto of = [&](int dest) {
        const std::set<std::uint8_t>* found = editor.GetGroupsOf(dest);
        return found != nullptr ? *found : std::set<std::uint8_t>{};
    };
    EXPECT_EQ(of(0), (std::set<std::uint8_t>{0}));
    // Group 7's destination also belongs to its parent 0.
    EXPECT_EQ(of(2), (std::set<std::uint8_t>{0, 7}));
    // "dest-from" 3 to "dest-to" 6 adds 3, 4, 5 and 6; 5 to 5 adds nothing and ends the ranges.
    for (int dest : {3, 4, 5, 6})
        EXPECT_EQ(of(dest), (std::set<std::uint8_t>{1})) << dest;
    EXPECT_EQ(of(1), (std::set<std::uint8_t>{0}));
}

TEST_F(DestinationEditorTest, ANameListThatDoesNotCoverTheDestinationsIsRefused)
{
    struct Row
    {
        const char* file;
        const char* text;
    };
    for (const Row& row : {Row{"dests-few-names.xml", "Must declare 4 destination names. Only 3"},
                           Row{"dests-no-names.xml", "wrong number of destination names defined 0 (param) vs 4"}})
    {
        MakeBuilder();
        EXPECT_FALSE(Build(row.file)) << row.file;
        EXPECT_NE(mBuilder->GetBuildError().find(row.text), std::string::npos)
            << row.file << ": " << mBuilder->GetBuildError();
    }
}
} // namespace destinationeditortest
