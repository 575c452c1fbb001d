// Drop destinations and the matrix source editor built from GUI XML over the
// widgets' recorded parameters: a destination with modulation controls
// registers with its editor and shows a route on them, resting on it opens
// the editor after 50 ms, a drop tells the dropped source's listener, and
// broken declarations are refused with their reason.

#include "ModulationTestSupport.h"

#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/SourceEditor.h"
#include "widgets/sliders/features/WithModulationDisplay.h"

#include "CException.h"

#include <memory>
#include <string>
#include <vector>

namespace modulationdroptest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;

using modulationtest::Param;

class RecordingListener : public lib::SourceEditorBase::Listener
{
public:
    void SourceDropped(int dest) override { mDrops.push_back(dest); }
    void EditorClosed() override { ++mClosed; }
    std::vector<int> mDrops;
    int mClosed = 0;
};

class ModulationDropTest : public WidgetFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("drops.xml")) << mBuilder->GetBuildError(); }

    juce::MouseEvent Event(juce::Component& component)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5.0f, 5.0f}, juce::ModifierKeys(),
                                0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time(mTime), {5.0f, 5.0f},
                                juce::Time(mTime), 0, false);
    }
    juce::DragAndDropTarget::SourceDetails Drag(juce::Component& dragged) { return {juce::var(), &dragged, {5, 5}}; }
};

TEST_F(ModulationDropTest, ADestinationWithModulationControlsRegistersAndShowsARouteOnThem)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Sources");
    auto& cutoff = BuiltAs<lib::ModulationDragDestComponent>("Cutoff Dest");
    EXPECT_EQ(cutoff.GetSourceEditor(), &editor);
    EXPECT_EQ(cutoff.GetOwnerIndex(), 2);
    ASSERT_EQ(cutoff.GetDisplays().size(), 1u);
    const std::vector<lib::ModulationDragDest*>* registered = editor.GetDestinations(2);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(*registered, std::vector<lib::ModulationDragDest*>{&cutoff});
    // Without modulation controls a destination still has its editor but is not registered.
    EXPECT_EQ(BuiltAs<lib::ModulationDragDestComponent>("Bare Dest").GetSourceEditor(), &editor);
    EXPECT_EQ(editor.GetDestinations(1), nullptr);
    EXPECT_EQ(BuiltAs<lib::ModulationDragDestComponent>("Lost Dest").GetSourceEditor(), nullptr);

    // Source 2 is bipolar and blue.
    auto& bar = BuiltAs<ui::SmartComponent>("Cutoff Bar");
    auto* ring = dynamic_cast<lib::WithModulationDisplay*>(&bar);
    auto* view = dynamic_cast<ui::IViewControlled*>(&bar);
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(view, nullptr);
    editor.HighlightDestinationsOf(2, 2, static_cast<int>(Param(7)));
    EXPECT_EQ(view->GetParamIdFromIdx(static_cast<std::size_t>(ring->GetAmountEntryIndex())), Param(7));
    EXPECT_EQ(view->GetParamIdFromIdx(static_cast<std::size_t>(ring->GetSecondAmountEntryIndex())), Param(7));
    EXPECT_EQ(ring->mModColour, juce::Colour(0xff0000ffu));
    EXPECT_TRUE(ring->mBipolarAmount);
    EXPECT_TRUE(ring->mModulationShown);
    editor.ClearDestinationsOf(2);
    EXPECT_FALSE(ring->mModulationShown);
    // An unregistered destination index highlights nothing.
    EXPECT_NO_THROW(editor.HighlightDestinationsOf(1, 0, static_cast<int>(Param(7))));
}

TEST_F(ModulationDropTest, AClearedRouteGivesTheControlBackItsOwnLookAndWhatItsManagerShows)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Sources");
    auto& bar = BuiltAs<ui::SmartComponent>("Cutoff Bar");
    auto* ring = dynamic_cast<lib::WithModulationDisplay*>(&bar);
    auto* view = dynamic_cast<ui::IViewControlled*>(&bar);
    ASSERT_NE(ring, nullptr);
    ASSERT_NE(view, nullptr);
    const juce::Colour own = ring->mModColour;
    // A manager showing its chosen source's amount (parameter 5) on the bar.
    int returned = 0;
    ring->SetReturnToManager([&] {
        ++returned;
        view->SetParamId(static_cast<std::size_t>(ring->GetAmountEntryIndex()), Param(5), true);
        ring->SetModulationMode(true);
    });
    editor.HighlightDestinationsOf(2, 2, static_cast<int>(Param(7)));
    // Shown twice (a drag entering over a shown route) and cleared once.
    editor.HighlightDestinationsOf(2, 2, static_cast<int>(Param(7)));
    ASSERT_EQ(ring->mModColour, juce::Colour(0xff0000ffu));
    editor.ClearDestinationsOf(2);
    EXPECT_EQ(returned, 1);
    EXPECT_EQ(ring->mModColour, own);
    EXPECT_FALSE(ring->mBipolarAmount);
    EXPECT_TRUE(ring->mModulationShown);
    EXPECT_EQ(view->GetParamIdFromIdx(static_cast<std::size_t>(ring->GetAmountEntryIndex())), Param(5));
}

TEST_F(ModulationDropTest, RestingOnADestinationOpensItsEditorAfterTheDelay)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Sources");
    auto& cutoff = BuiltAs<lib::ModulationDragDestComponent>("Cutoff Dest");
    std::vector<int> over;
    ui::SignalInfo info;
    ASSERT_TRUE(cutoff.GetSignal("MouseIsOverGroup", info));
    boost::signals2::scoped_connection connection =
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&over](int v) { over.push_back(v); });

    cutoff.MouseEnteredGroup(Event(cutoff));
    EXPECT_TRUE(cutoff.IsOwnerHovered());
    EXPECT_EQ(editor.GetOwnerComp(), &cutoff);
    EXPECT_EQ(editor.GetCurrentIndex(), 2);
    ASSERT_TRUE(editor.isTimerRunning(lib::IModulationEditor::kOpenTimer));
    EXPECT_EQ(editor.getTimerInterval(lib::IModulationEditor::kOpenTimer), 50);
    cutoff.MouseExitedGroup(Event(cutoff));
    EXPECT_FALSE(editor.isTimerRunning(lib::IModulationEditor::kOpenTimer));
    EXPECT_TRUE(editor.isTimerRunning(lib::IModulationEditor::kCloseTimer));
    EXPECT_EQ(over, (std::vector<int>{1, 0}));
}

TEST_F(ModulationDropTest, ADropTellsTheDroppedSourcesListenerItsDestination)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Sources");
    auto& cutoff = BuiltAs<lib::ModulationDragDestComponent>("Cutoff Dest");
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo Source");
    RecordingListener listener;
    editor.SetListener(1, &listener);
    EXPECT_THROW(editor.SetListener(4, &listener), Quilvane::CException);
    juce::Component plain;
    EXPECT_FALSE(cutoff.isInterestedInDragSource(Drag(plain)));
    ASSERT_TRUE(cutoff.isInterestedInDragSource(Drag(source)));
    cutoff.itemDragEnter(Drag(source));
    EXPECT_EQ(editor.GetOwnerComp(), &cutoff);
    EXPECT_EQ(editor.mDraggedSource, 1);
    cutoff.itemDropped(Drag(source));
    EXPECT_FALSE(editor.mDragHover);
    EXPECT_EQ(listener.mDrops, std::vector<int>{2});
    // The drag's pointer never entered the destination's mouse group: the
    // editor closes after its delay all the same.
    ASSERT_TRUE(editor.isVisible());
    ASSERT_TRUE(editor.isTimerRunning(lib::IModulationEditor::kCloseTimer));
    editor.timerCallback(lib::IModulationEditor::kCloseTimer);
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(listener.mClosed, 1);
    editor.SetListener(1, nullptr);
}

TEST_F(ModulationDropTest, BrokenDeclarationsAreRefusedWithTheirReason)
{
    struct Row
    {
        const char* file;
        const char* text;
    };
    for (const Row& row :
         {Row{"drops-bad-colours.xml", "must define a color for each source through the attribute src-colors"},
          Row{"drops-bad-bipolar.xml", "[SourceEditorBase] source index 4 out of range"},
          Row{"drops-bad-amount.xml", "Broken: Missing required parameter ."},
          Row{"drops-no-editor-name.xml", "Attribute (source-editor-name) required not defined"}})
    {
        MakeBuilder();
        EXPECT_FALSE(Build(row.file)) << row.file;
        EXPECT_NE(mBuilder->GetBuildError().find(row.text), std::string::npos)
            << row.file << ": " << mBuilder->GetBuildError();
    }
}

class SourceEditorLayoutTest : public WidgetFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("layout.xml")) << mBuilder->GetBuildError(); }
};

TEST_F(SourceEditorLayoutTest, FiveRoutesFillARowOfFourAndCentreTheFifthUnderIt)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Routes");
    auto& top = BuiltAs<lib::ModulationDragDestComponent>("Top Dest");
    ASSERT_EQ(editor.GetAmountKnobs().size(), 6u);
    editor.TakeOwner(top);
    editor.RefreshContent();
    ASSERT_TRUE(editor.isVisible());
    ASSERT_EQ(editor.GetEntries().size(), 5u);
    // Four columns of 60 with a margin of 10, inside a border of 15, centred
    // over the owner (x 150, width 40) and below it.
    EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(25, 34, 290, 170));
    EXPECT_EQ(BuiltAs<ui::SmartComponent>("Routes Background").getBounds(), juce::Rectangle<int>(15, 15, 260, 140));
    const juce::Rectangle<int> expected[] = {
        {10, 10, 60, 60}, {70, 10, 60, 60}, {130, 10, 60, 60}, {190, 10, 60, 60}, {100, 70, 60, 60}};
    const std::vector<ui::SmartComponent*>& knobs = editor.GetAmountKnobs();
    for (std::size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(knobs[i]->getBounds(), expected[i]) << i;
        EXPECT_TRUE(knobs[i]->isVisible()) << i;
        // Each knob edits its own route, in its source's colour.
        EXPECT_EQ(dynamic_cast<ui::IViewControlled*>(knobs[i])->GetParamIdFromIdx(0), Param(static_cast<unsigned>(i)))
            << i;
        EXPECT_EQ(knobs[i]->GetForeground().GetColour(), editor.GetSourceColour(static_cast<std::uint32_t>(i))) << i;
    }
    EXPECT_FALSE(knobs[5]->isVisible());
}

TEST_F(SourceEditorLayoutTest, NearTheBottomTheEditorOpensAboveItsOwner)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Routes");
    editor.TakeOwner(BuiltAs<lib::ModulationDragDestComponent>("Bottom Dest"));
    editor.RefreshContent();
    // Its bottom edge one pixel inside the owner's top (y 250).
    EXPECT_EQ(editor.getBottom(), 251);
    // Destination 1's routes are the next cells of each source.
    EXPECT_EQ(editor.GetEntries()[0].mInfo.amountParamId, static_cast<int>(Param(6)));
}

TEST_F(SourceEditorLayoutTest, APreviewDimsTheOtherRoutes)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Routes");
    editor.TakeOwner(BuiltAs<lib::ModulationDragDestComponent>("Top Dest"));
    editor.mPendingModulation = {static_cast<std::int32_t>(Param(2)), true};
    editor.RefreshContent();
    const std::vector<ui::SmartComponent*>& knobs = editor.GetAmountKnobs();
    EXPECT_EQ(knobs[2]->GetForeground().GetColour(), juce::Colour(0xff0000ffu));
    EXPECT_EQ(knobs[0]->GetForeground().GetColour(), juce::Colour(0x33ff0000u));
    EXPECT_EQ(knobs[4]->GetBorder().GetColour(), juce::Colour(0x3300ffffu));
}
} // namespace modulationdroptest
