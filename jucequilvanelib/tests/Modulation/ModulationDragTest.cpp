// The modulation sources built from GUI XML inside a modulation container:
// a press released before 150 ms is a click and starts no drag, a drag held
// 150 ms starts one, another source's drag resting 300 ms on a source emits
// "IsDraggedOverByASource" once; the pop-up editor opens 50 ms after the
// pointer rests on its owner and never for a shorter pass. The timers are
// fired by hand; a drag resting on a drag target emits the same signal.

#include "../Widgets/ParamFixture.h"

#include "DeclarativeUI/SmartComponentMouseGroup.h"
#include "Utils/SShared.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/ModulationDragTarget.h"
#include "widgets/modulation/ModulationEditor.h"

#include "CException.h"
#include "ParsedXmlDocument.h"

#include <memory>
#include <string>
#include <vector>

namespace modulationdragtest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;

template <class Signature>
ui::SignalOf<Signature>& SignalOf(ui::SmartComponent& component, const std::string& name)
{
    ui::SignalInfo info;
    if (!component.GetSignal(name, info))
        throw std::runtime_error("no signal " + name);
    return *boost::any_cast<ui::SignalOf<Signature>*>(info.mObject);
}

/** An editor whose content is one flag: it shows when refreshed. */
class CountingEditor : public lib::IModulationEditor
{
public:
    CountingEditor(const rapidxml::xml_node<>* element, const ui::SShared& shared)
        : IModulationEditor("Destinations", element, nullptr, shared)
    {
    }
    void RefreshContent() override
    {
        ++mRefreshes;
        Show();
    }
    int mRefreshes = 0;
};

class FakeOwner : public lib::IModulationEditor::OwnerComp
{
public:
    FakeOwner(int index, juce::Rectangle<int> area) : mIndex(index), mArea(area) {}
    bool IsOwnerHovered() const override { return mHovered; }
    int GetOwnerIndex() const override { return mIndex; }
    juce::Rectangle<int> GetOwnerArea() const override { return mArea; }
    juce::Component& GetOwnerComponent() override { return mComponent; }

    int mIndex;
    juce::Rectangle<int> mArea;
    bool mHovered = true;
    juce::Component mComponent;
};

class ModulationDragTest : public WidgetFixture
{
protected:
    void SetUp() override { ASSERT_TRUE(Build("sources.xml")) << mBuilder->GetBuildError(); }

    juce::MouseEvent Event(juce::Component& component, juce::Point<float> at)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                                &component, juce::Time(mTime), {0.0f, 0.0f}, juce::Time(mTime), 1, true);
    }
    static juce::DragAndDropTarget::SourceDetails Drag(juce::Component& dragged)
    {
        return {juce::var(juce::String()), &dragged, {5, 5}};
    }
    /** Counts the emissions of a no-argument signal. */
    void Count(ui::SmartComponent& component, const std::string& name, int& count)
    {
        mConnections.push_back(SignalOf<void()>(component, name).connect([&count] { ++count; }));
    }
    void Record(ui::SmartComponent& component, const std::string& name, std::vector<int>& values)
    {
        mConnections.push_back(SignalOf<void(int)>(component, name).connect([&values](int v) { values.push_back(v); }));
    }
    std::unique_ptr<CountingEditor> MakeEditor(const std::string& attributes)
    {
        mEditorXml = std::make_unique<Quilvane::ParsedXmlDocument>("<e " + attributes + "/>", false, "inline");
        return std::make_unique<CountingEditor>(mEditorXml->FirstNode(), mBuilder->GetShared());
    }

    std::vector<boost::signals2::scoped_connection> mConnections;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mEditorXml;
};

TEST_F(ModulationDragTest, AReleaseWithinTheDragDelayIsAClickAndStartsNoDrag)
{
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo1 Source");
    int started = 0;
    int stopped = 0;
    std::vector<int> dragging;
    Count(source, "StartDragging", started);
    Count(source, "StopDragging", stopped);
    Record(source, "IsDragging", dragging);

    source.mouseDrag(Event(source, {10.0f, 10.0f}));
    ASSERT_TRUE(source.isTimerRunning(lib::ModulationDragSource::kDragStartTimer));
    EXPECT_EQ(source.getTimerInterval(lib::ModulationDragSource::kDragStartTimer), 150);
    // More movement does not restart the delay.
    source.mouseDrag(Event(source, {12.0f, 10.0f}));
    source.mouseUp(Event(source, {12.0f, 10.0f}));

    EXPECT_FALSE(source.isTimerRunning(lib::ModulationDragSource::kDragStartTimer));
    EXPECT_FALSE(source.IsDragging());
    EXPECT_EQ(started, 0);
    EXPECT_EQ(stopped, 1);
    EXPECT_EQ(dragging, std::vector<int>{0});
}

TEST_F(ModulationDragTest, ADragHeldForTheDelayStartsAndCarriesItsPointerPosition)
{
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo1 Source");
    auto& other = BuiltAs<lib::ModulationDragSource>("Env1 Source");
    int started = 0;
    std::vector<int> dragging;
    Count(source, "StartDragging", started);
    Record(source, "IsDragging", dragging);

    source.mouseDrag(Event(source, {10.0f, 10.0f}));
    source.timerCallback(lib::ModulationDragSource::kDragStartTimer);
    EXPECT_FALSE(source.isTimerRunning(lib::ModulationDragSource::kDragStartTimer));
    ASSERT_TRUE(source.IsDragging());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(dragging, std::vector<int>{1});

    // The pointer over the other source (x 100 to 160 of the container).
    source.mouseDrag(Event(source, {120.0f, 10.0f}));
    EXPECT_TRUE(source.IsDraggingOver(other));
    EXPECT_TRUE(source.GetDisplay()->IsDraggingOver(other));
    EXPECT_FALSE(source.IsDraggingOver(source));
    source.mouseDrag(Event(source, {20.0f, 10.0f}));
    EXPECT_FALSE(source.IsDraggingOver(other));
    EXPECT_TRUE(source.IsDraggingOver(source));

    source.mouseUp(Event(source, {20.0f, 10.0f}));
    EXPECT_FALSE(source.IsDragging());
    EXPECT_FALSE(source.IsDraggingOver(source));
    EXPECT_EQ(dragging, (std::vector<int>{1, 0}));
}

TEST_F(ModulationDragTest, TheContainerRunsTheDragsOfTheSourcesInsideItAndReportsTheFocusedSource)
{
    auto& mods = BuiltAs<lib::DraggableModulationContainer>("Mods");
    auto& nested = BuiltAs<lib::ModulationDragSource>("Lfo1 Source");
    auto& outside = BuiltAs<lib::ModulationDragSource>("Outside Source");
    EXPECT_EQ(nested.GetContainer(), &mods);
    EXPECT_EQ(BuiltAs<lib::ModulationDragSource>("Env1 Source").GetContainer(), &mods);
    EXPECT_EQ(outside.GetContainer(), nullptr);

    std::vector<int> focused;
    Record(mods, "FocusedSrc", focused);
    nested.MouseEnteredGroup(Event(nested, {5.0f, 5.0f}));
    EXPECT_TRUE(nested.IsOwnerHovered());
    nested.MouseExitedGroup(Event(nested, {-5.0f, 5.0f}));
    EXPECT_FALSE(nested.IsOwnerHovered());
    EXPECT_EQ(focused, (std::vector<int>{4, -1}));

    // The end of the container's operation ends the source's drag, also when
    // the dragged component is the source's display.
    focused.clear();
    nested.mouseDrag(Event(nested, {10.0f, 10.0f}));
    nested.timerCallback(lib::ModulationDragSource::kDragStartTimer);
    ASSERT_TRUE(nested.IsDragging());
    mods.dragOperationEnded(Drag(*nested.GetDisplay()));
    EXPECT_FALSE(nested.IsDragging());
    EXPECT_EQ(focused, std::vector<int>{-1});
    // Another component's drag is not a modulation drag.
    juce::Component plain;
    EXPECT_NO_THROW(mods.dragOperationEnded(Drag(plain)));

    // Without a container a source still goes through its dragging states.
    int started = 0;
    Count(outside, "StartDragging", started);
    outside.mouseDrag(Event(outside, {10.0f, 10.0f}));
    outside.timerCallback(lib::ModulationDragSource::kDragStartTimer);
    EXPECT_TRUE(outside.IsDragging());
    EXPECT_EQ(started, 1);
}

TEST_F(ModulationDragTest, AnotherSourceRestingOnASourceForTheDelayEmitsOnce)
{
    auto& target = BuiltAs<lib::ModulationDragSource>("Env1 Source");
    auto& dragged = BuiltAs<lib::ModulationDragSource>("Lfo1 Source");
    int over = 0;
    Count(target, "IsDraggedOverByASource", over);

    juce::Component plain;
    EXPECT_FALSE(target.isInterestedInDragSource(Drag(plain)));
    EXPECT_TRUE(target.isInterestedInDragSource(Drag(dragged)));
    EXPECT_TRUE(target.isInterestedInDragSource(Drag(*dragged.GetDisplay())));

    // Leaving before the delay: nothing.
    target.itemDragEnter(Drag(*dragged.GetDisplay()));
    EXPECT_TRUE(target.isTimerRunning(lib::ModulationDragSource::kDraggedOverTimer));
    EXPECT_EQ(target.getTimerInterval(lib::ModulationDragSource::kDraggedOverTimer), 300);
    target.itemDragExit(Drag(*dragged.GetDisplay()));
    EXPECT_FALSE(target.isTimerRunning(lib::ModulationDragSource::kDraggedOverTimer));

    // Resting: once.
    target.itemDragEnter(Drag(dragged));
    target.timerCallback(lib::ModulationDragSource::kDraggedOverTimer);
    EXPECT_FALSE(target.isTimerRunning(lib::ModulationDragSource::kDraggedOverTimer));
    EXPECT_EQ(over, 1);

    // A drop ends the rest: no late emission after the drag is over.
    target.itemDragEnter(Drag(dragged));
    target.itemDropped(Drag(dragged));
    EXPECT_FALSE(target.isTimerRunning(lib::ModulationDragSource::kDraggedOverTimer));

    // A source's own drag does not rest on itself.
    dragged.itemDragEnter(Drag(*dragged.GetDisplay()));
    EXPECT_FALSE(dragged.isTimerRunning(lib::ModulationDragSource::kDraggedOverTimer));
    EXPECT_EQ(over, 1);
}

TEST_F(ModulationDragTest, TheDisplayIsHiddenShownOnHoverAndCarriesItsSourcesIndex)
{
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo1 Source");
    lib::ModulationDragSourceDisplay* display = source.GetDisplay();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->GetName(), "Lfo1 Display");
    EXPECT_EQ(display->GetOwnerSource(), &source);
    EXPECT_EQ(display->GetSourceIndex(), 4);
    EXPECT_FALSE(display->isVisible());
    source.mouseEnter(Event(source, {5.0f, 5.0f}));
    EXPECT_TRUE(display->isVisible());
    source.mouseExit(Event(source, {-5.0f, 5.0f}));
    EXPECT_FALSE(display->isVisible());
    // A display without source answers source 0 and is never dragged over.
    lib::ModulationDragSourceDisplay alone("Alone");
    EXPECT_EQ(alone.GetSourceIndex(), 0);
    EXPECT_FALSE(alone.IsDraggingOver(source));
    EXPECT_EQ(BuiltAs<lib::ModulationDragSource>("Env1 Source").GetDisplay(), nullptr);
}

TEST_F(ModulationDragTest, WhatTravelsWithTheDragIsTheDisplaysOwnLookNotABlackBox)
{
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo1 Source");
    lib::ModulationDragSourceDisplay* display = source.GetDisplay();
    ASSERT_NE(display, nullptr);
    // Hidden, as the display is while its source drags it.
    ASSERT_FALSE(display->isVisible());
    const juce::Image picture = lib::DraggableModulationContainer::DragPicture(*display);
    ASSERT_EQ(picture.getWidth(), 60);
    ASSERT_EQ(picture.getHeight(), 30);
    int fill = 0, ink = 0, black = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const juce::Colour p = picture.getPixelAt(x, y);
            fill += p.getARGB() == 0xFFF2F26Du ? 1 : 0;
            ink += p.getAlpha() == 0xFF && p.getRed() < 0x80 && p.getBlue() < 0x80 ? 1 : 0;
            black += p.getAlpha() > 0x80 && p.getRed() < 0x10 && p.getGreen() < 0x10 && p.getBlue() < 0x10 ? 1 : 0;
        }
    // The name's colour fills it, its text is written on it, and its rounded
    // corners leave the outermost pixel clear.
    EXPECT_GT(fill, 60 * 30 / 2);
    EXPECT_GT(ink, 10) << "no text";
    EXPECT_EQ(black, 0);
    EXPECT_LT(picture.getPixelAt(0, 0).getAlpha(), 0x80);
}

TEST_F(ModulationDragTest, BrokenSourcesAreRefusedWithTheirReason)
{
    struct Row
    {
        const char* file;
        const char* text;
    };
    for (const Row& row : {Row{"sources-two-displays.xml", "Several ModulationDragSourceDisplay have been defined"},
                           Row{"sources-no-index.xml", "Attribute (source-index) required not defined"},
                           Row{"targets-bad-view.xml", "[ModulationDragTarget] Unsupported view: SmartComponent."}})
    {
        MakeBuilder();
        EXPECT_FALSE(Build(row.file)) << row.file;
        EXPECT_NE(mBuilder->GetBuildError().find(row.text), std::string::npos)
            << row.file << ": " << mBuilder->GetBuildError();
    }
}

// ---------------------------------------------------------------- drag targets

TEST_F(ModulationDragTest, ADragRestingOnATargetEmitsOnceAfterItsDelay)
{
    auto& dragged = BuiltAs<lib::ModulationDragSource>("Lfo1 Source");
    // Without "view" a target is a toggle button.
    auto& tab = BuiltAs<lib::ModulationDragTargetT<lib::Button>>("Layer Tab");
    EXPECT_TRUE(tab.IsToggle());
    EXPECT_EQ(tab.GetTimerDelay(), 300);
    EXPECT_EQ(BuiltAs<lib::ModulationDragTargetT<ui::SmartComponent>>("Plain Area").GetTimerDelay(), 120);
    int over = 0;
    Count(tab, "IsDraggedOverByASource", over);

    juce::Component plain;
    EXPECT_FALSE(tab.isInterestedInDragSource(Drag(plain)));
    tab.itemDragEnter(Drag(plain));
    EXPECT_FALSE(tab.isTimerRunning());
    ASSERT_TRUE(tab.isInterestedInDragSource(Drag(*dragged.GetDisplay())));
    // Leaving before the delay: nothing; resting: once.
    tab.itemDragEnter(Drag(*dragged.GetDisplay()));
    EXPECT_EQ(tab.getTimerInterval(), 300);
    tab.itemDragExit(Drag(*dragged.GetDisplay()));
    EXPECT_FALSE(tab.isTimerRunning());
    tab.itemDragEnter(Drag(dragged));
    tab.timerCallback();
    EXPECT_FALSE(tab.isTimerRunning());
    EXPECT_EQ(over, 1);
    // A drop ends the wait.
    tab.itemDragEnter(Drag(dragged));
    tab.itemDropped(Drag(dragged));
    EXPECT_FALSE(tab.isTimerRunning());

    // No delay: at once, on each entry.
    auto& quick = BuiltAs<lib::ModulationDragTargetT<ui::SmartComponentMouseGroup>>("Quick Group");
    int quickOver = 0;
    Count(quick, "IsDraggedOverByASource", quickOver);
    quick.itemDragEnter(Drag(dragged));
    quick.itemDragExit(Drag(dragged));
    quick.itemDragEnter(Drag(dragged));
    EXPECT_EQ(quickOver, 2);
    EXPECT_FALSE(quick.isTimerRunning());
}

// ---------------------------------------------------------------- the pop-up editor

TEST_F(ModulationDragTest, TheEditorOpensAfterTheOwnerRestsAndNeverForAShorterPass)
{
    auto editor = MakeEditor("nb-src=\"30\" nb-dest=\"172\"");
    FakeOwner owner(3, {0, 0, 40, 40});

    editor->OwnerEntered(owner);
    ASSERT_TRUE(editor->isTimerRunning(lib::IModulationEditor::kOpenTimer));
    EXPECT_EQ(editor->getTimerInterval(lib::IModulationEditor::kOpenTimer), 50);
    EXPECT_EQ(editor->GetCurrentIndex(), 3);
    EXPECT_EQ(editor->mRefreshes, 0);
    editor->timerCallback(lib::IModulationEditor::kOpenTimer);
    EXPECT_EQ(editor->mRefreshes, 1);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_FALSE(editor->isTimerRunning(lib::IModulationEditor::kOpenTimer));

    // A pass: the pointer leaves before the open delay.
    auto passed = MakeEditor("nb-src=\"30\" nb-dest=\"172\"");
    passed->OwnerEntered(owner);
    passed->OwnerExited();
    EXPECT_FALSE(passed->isTimerRunning(lib::IModulationEditor::kOpenTimer));
    EXPECT_TRUE(passed->isTimerRunning(lib::IModulationEditor::kCloseTimer));
    owner.mHovered = false;
    passed->timerCallback(lib::IModulationEditor::kCloseTimer);
    EXPECT_EQ(passed->mRefreshes, 0);
    EXPECT_FALSE(passed->isVisible());
    // The open delay firing once the owner is no longer hovered opens nothing.
    passed->OwnerEntered(owner);
    passed->timerCallback(lib::IModulationEditor::kOpenTimer);
    EXPECT_EQ(passed->mRefreshes, 0);
}

TEST_F(ModulationDragTest, AnotherOwnerHidesTheOpenEditorAtOnceAndReopensItForItself)
{
    auto editor = MakeEditor("nb-src=\"30\" nb-dest=\"172\"");
    int changes = 0;
    Count(*editor, "OwnerChanged", changes);
    FakeOwner first(1, {0, 0, 40, 40});
    FakeOwner second(2, {50, 0, 40, 40});
    editor->OwnerEntered(first);
    EXPECT_EQ(changes, 1);
    editor->timerCallback(lib::IModulationEditor::kOpenTimer);
    ASSERT_TRUE(editor->isVisible());

    // The same owner again keeps the editor.
    editor->OwnerEntered(first);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(changes, 1);

    editor->OwnerEntered(second);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(editor->GetOwnerComp(), &second);
    EXPECT_EQ(editor->GetCurrentIndex(), 2);
    EXPECT_EQ(editor->GetOwnerAreaInParent(), juce::Rectangle<int>(50, 0, 40, 40));
    editor->timerCallback(lib::IModulationEditor::kOpenTimer);
    EXPECT_TRUE(editor->isVisible());
}

TEST_F(ModulationDragTest, ThePointerMovingBetweenOwnerAndEditorKeepsItOpen)
{
    juce::Component parent;
    parent.setSize(400, 300);
    auto editor = MakeEditor("nb-src=\"30\" nb-dest=\"172\"");
    parent.addChildComponent(*editor);
    editor->setBounds(0, 40, 100, 60);
    FakeOwner owner(1, {0, 0, 40, 40});
    editor->OwnerEntered(owner);
    editor->timerCallback(lib::IModulationEditor::kOpenTimer);

    // From the owner straight into the editor.
    owner.mHovered = false;
    editor->OwnerExited();
    editor->MouseEnteredGroup(Event(*editor, {5.0f, 5.0f}));
    EXPECT_TRUE(editor->IsHovered());
    editor->timerCallback(lib::IModulationEditor::kCloseTimer);
    EXPECT_TRUE(editor->isVisible());

    // Back from the editor onto the owner (10, 20 of the parent): no close delay.
    editor->MouseExitedGroup(Event(*editor, {10.0f, -20.0f}));
    EXPECT_FALSE(editor->IsHovered());
    EXPECT_FALSE(editor->isTimerRunning(lib::IModulationEditor::kCloseTimer));

    // Away from both: closes after the delay.
    editor->MouseEnteredGroup(Event(*editor, {5.0f, 5.0f}));
    editor->MouseExitedGroup(Event(*editor, {200.0f, 5.0f}));
    ASSERT_TRUE(editor->isTimerRunning(lib::IModulationEditor::kCloseTimer));
    editor->timerCallback(lib::IModulationEditor::kCloseTimer);
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(ModulationDragTest, TheEditorsSizesAreRequiredAndTheSourceLimitDefaultsToTheSourceCount)
{
    auto editor = MakeEditor("nb-src=\"10 * 3\" nb-dest=\"172\"");
    EXPECT_EQ(editor->mNbSrc, 30u);
    EXPECT_EQ(editor->mSrcLimit, 30u);
    EXPECT_EQ(editor->mNbDest, 172u);
    EXPECT_EQ(MakeEditor("nb-src=\"30\" src-limit=\"8\" nb-dest=\"1\"")->mSrcLimit, 8u);
    EXPECT_THROW(MakeEditor("nb-src=\"30\""), Quilvane::CException);
    EXPECT_THROW(MakeEditor("nb-dest=\"30\""), Quilvane::CException);
    EXPECT_THROW(MakeEditor("nb-src=\"4294967296\" nb-dest=\"1\""), Quilvane::CException);
}

TEST_F(ModulationDragTest, RestingOnASourceOpensItsDestinationEditorWhichADragHides)
{
    auto editor = MakeEditor("nb-src=\"30\" nb-dest=\"172\"");
    mRoot->addChildComponent(*editor);
    mBuilder->GetShared().mComponents["Destinations"] = editor.get();
    auto& source = BuiltAs<lib::ModulationDragSource>("Lfo1 Source");
    source.InitAfterAllGUILoaded(mBuilder->GetShared());
    ASSERT_EQ(source.GetDestinationEditor(), editor.get());

    source.mouseEnter(Event(source, {5.0f, 5.0f}));
    source.MouseEnteredGroup(Event(source, {5.0f, 5.0f}));
    EXPECT_EQ(editor->GetOwnerComp(), &source);
    EXPECT_EQ(editor->GetCurrentIndex(), 4);
    EXPECT_EQ(editor->GetOwnerAreaInParent(), juce::Rectangle<int>(0, 0, 60, 30));
    editor->timerCallback(lib::IModulationEditor::kOpenTimer);
    ASSERT_TRUE(editor->isVisible());

    source.mouseDrag(Event(source, {10.0f, 10.0f}));
    source.timerCallback(lib::ModulationDragSource::kDragStartTimer);
    EXPECT_FALSE(editor->isVisible());
    mBuilder->GetShared().mComponents.erase("Destinations");
}
} // namespace modulationdragtest
