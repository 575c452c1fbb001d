// The mouse-bounds scroller: a handle dragged past the visible end of the
// ruler's window scrolls the ruler on the scroller's timer and keeps
// following the pointer into the newly shown time, with a real pointer on a
// virtual X server; nothing is re-sent before a drag or at the content's
// end; editors and rulers of the wrong class stop the build.

#include "FrameWindowFixture.h"

#include "BareXServer.h"

#include "DeclarativeUI/WidgetFactory.h"
#include "actions/MouseBoundsScroll.h"
#include "widgets/pointers/DraggablePoint.h"
#include "widgets/pointers/IMouseBoundsScrollComp.h"
#include "widgets/rulers/TimeRuler.h"

#include <boost/any.hpp>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::DraggablePoint;
using Quilvane::JuceQuilvaneLib::IMouseBoundsScrollComp;
using Quilvane::JuceQuilvaneLib::MouseBoundsScroll;
using Quilvane::JuceQuilvaneLib::TimeRuler;

/** An envelope editor of two points (at x 20 and 150) that places a dragged
    point where its handle reports and lets the scroller know. */
class BoundsEditor : public ui::SmartComponent, public DraggablePoint::Owner, public IMouseBoundsScrollComp
{
public:
    using SmartComponent::SmartComponent;
    static std::unique_ptr<ui::SmartComponent> Create(const std::string& name)
    {
        return std::make_unique<BoundsEditor>(name);
    }
    void UpdateAfterChildrenLoading() override
    {
        for (const int x : {20, 150})
        {
            const int index = static_cast<int>(mPoints.size());
            mPoints.push_back(std::make_unique<DraggablePoint>("Point " + std::to_string(index), this, index,
                                                               juce::Point<int>(x, 50), 26));
            addAndMakeVisible(*mPoints.back());
        }
    }
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override
    {
        point->setCentrePosition(position);
        mTargets.push_back(position.x);
        RecordDrag(index, position.x, event);
        TellDragListeners(*this, event);
    }
    DraggablePoint* GetDraggedHandle(int index) override
    {
        return index > 0 && index < static_cast<int>(mPoints.size()) ? mPoints[static_cast<std::size_t>(index)].get()
                                                                     : nullptr;
    }

    std::vector<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<int> mTargets;
};

class MouseBoundsScrollTest : public FrameWindowFixture
{
protected:
    MouseBoundsScrollTest()
    {
        ui::WidgetRegistry::Get().Register("boundsscrolleditor", {ui::WidgetRegistry::Adapt(&BoundsEditor::Create)});
    }
    void BuildAndFollow()
    {
        ASSERT_TRUE(Build("boundsscroll.xml")) << mBuilder->GetBuildError();
        // The editor's view follows the ruler, as a sample view does.
        ui::SignalInfo info;
        ASSERT_TRUE(Ruler().GetSignal("ZoomChanged", info));
        mConnection =
            boost::any_cast<ui::SignalOf<void(double, double)>*>(info.mObject)->connect([this](double, double) {
                Editor().setTopLeftPosition(Ruler().getX(), 20);
            });
    }
    TimeRuler& Ruler() { return BuiltAs<TimeRuler>("Ruler"); }
    BoundsEditor& Editor() { return BuiltAs<BoundsEditor>("Env"); }
    MouseBoundsScroll& Scroller()
    {
        auto* scroller = ActionAs<MouseBoundsScroll>("Scroller");
        if (scroller == nullptr)
            throw std::runtime_error("no scroller");
        return *scroller;
    }
    int HandleX(int index) { return Editor().mPoints[static_cast<std::size_t>(index)]->getBounds().getCentreX(); }

    boost::signals2::scoped_connection mConnection;
};

TEST_F(MouseBoundsScrollTest, AHandleDraggedPastTheVisibleEndScrollsTheRulerAndFollowsThePointer)
{
    BuildAndFollow();
    ASSERT_EQ(Ruler().getWidth(), 800);
    ASSERT_EQ(Ruler().getX(), 0);
    juce::ComponentPeer& peer = ShowInWindow();
    // Point 1 sits at x 150 of the editor, y 50 + 20 in the window.
    Pointer(peer, {150.0f, 70.0f}, false);
    Pointer(peer, {150.0f, 70.0f}, true);
    Pointer(peer, {190.0f, 70.0f}, true);
    EXPECT_EQ(HandleX(1), 190);
    EXPECT_EQ(Ruler().getX(), 0) << "inside the window nothing scrolls";
    // Past the window's end (200) by 30: the ruler scrolls on the scroller's
    // timer and the handle keeps going while the pointer stays.
    Pointer(peer, {230.0f, 70.0f}, true);
    EXPECT_EQ(Scroller().GetMargin(), static_cast<int>(Editor().mPoints[1]->mDiameter / 2.0f));
    ASSERT_TRUE(PumpUntil([this] { return Ruler().getX() <= -100; })) << Ruler().getX();
    const int shownFrom = -Ruler().getX();
    EXPECT_GT(HandleX(1), 200 + 100);
    // The handle keeps the 30 px it stood past the window's end.
    EXPECT_NEAR(HandleX(1) - shownFrom, 230, 2);
    // At the content's end the scrolling stops.
    ASSERT_TRUE(PumpUntil([this] { return Ruler().getX() == 200 - 800; })) << Ruler().getX();
    EXPECT_EQ(HandleX(1), 800);
    Pointer(peer, {230.0f, 70.0f}, false);
    EXPECT_TRUE(PumpUntil([this] { return !Scroller().IsRunning(); }));
    EXPECT_EQ(Editor().mDraggedHandleIndex, 1);
    EXPECT_EQ(Editor().mDraggedHandleX, 800);
}

TEST_F(MouseBoundsScrollTest, APointerBackBeforeTheWindowScrollsTowardsTheStart)
{
    BuildAndFollow();
    ui::SignalInfo info;
    ASSERT_TRUE(Ruler().GetSlot("NewZoom", info));
    boost::any_cast<ui::SlotFunction<void(double, double)>>(info.mObject)(0.25, 0.5);
    Editor().setTopLeftPosition(Ruler().getX(), 20);
    ASSERT_EQ(Ruler().getX(), -400);
    juce::ComponentPeer& peer = ShowInWindow();
    // Point 1 (x 150 of the editor) is not shown; drag point 1 after moving it into view.
    Editor().mPoints[1]->setCentrePosition(450, 50);
    Pointer(peer, {50.0f, 70.0f}, false);
    Pointer(peer, {50.0f, 70.0f}, true);
    Pointer(peer, {20.0f, 70.0f}, true);
    ASSERT_EQ(HandleX(1), 420);
    Pointer(peer, {-10.0f, 70.0f}, true);
    ASSERT_TRUE(PumpUntil([this] { return Ruler().getX() >= -300; })) << Ruler().getX();
    EXPECT_LT(HandleX(1), 400);
    Pointer(peer, {-10.0f, 70.0f}, false);
}

TEST_F(MouseBoundsScrollTest, NothingIsResentBeforeADragAndTheStoredEventIsReplacedByTheNext)
{
    BuildAndFollow();
    BoundsEditor& editor = Editor();
    EXPECT_EQ(editor.mDraggedHandleIndex, -1);
    EXPECT_EQ(editor.mDraggedHandleX, 0);
    EXPECT_EQ(editor.mLastDragEvent, nullptr);
    EXPECT_EQ(Scroller().Tick(), 0);
    EXPECT_TRUE(editor.mTargets.empty());
    EXPECT_EQ(editor.GetDraggedHandle(0), nullptr);
    EXPECT_EQ(editor.GetDraggedHandle(-1), nullptr);

    juce::ComponentPeer& peer = ShowInWindow();
    Pointer(peer, {150.0f, 70.0f}, false);
    Pointer(peer, {150.0f, 70.0f}, true);
    Pointer(peer, {160.0f, 70.0f}, true);
    ASSERT_NE(editor.mLastDragEvent, nullptr);
    EXPECT_EQ(editor.mLastDragEvent->getDistanceFromDragStartX(), 10);
    Pointer(peer, {170.0f, 70.0f}, true);
    ASSERT_NE(editor.mLastDragEvent, nullptr);
    EXPECT_EQ(editor.mLastDragEvent->getDistanceFromDragStartX(), 20);
    EXPECT_EQ(editor.mDraggedHandleX, 170);
    // Inside the window a tick scrolls nothing and re-sends nothing.
    const std::size_t drags = editor.mTargets.size();
    EXPECT_EQ(Scroller().Tick(), 0);
    EXPECT_EQ(editor.mTargets.size(), drags);
    Pointer(peer, {170.0f, 70.0f}, false);
}

struct BadDeclaration
{
    std::string mAttributes;
    std::string mMessage;
};

TEST_F(MouseBoundsScrollTest, EditorsAndRulersOfTheWrongClassStopTheBuild)
{
    const std::vector<BadDeclaration> cases{
        {R"(dragged_comp="Plain" ruler="Ruler")", "is not an IMouseBoundsScrollComp"},
        {R"(dragged_comp="Env" ruler="Plain")", "Plain is not a TimeRuler"},
        {R"(dragged_comp="Env")", "ruler not set"},
        {R"(ruler="Ruler")", "no Dragged Comp"},
    };
    for (const BadDeclaration& row : cases)
    {
        MakeBuilder();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        MakeBuilder();
        juce::File file = juce::File::createTempFile(".xml");
        const juce::String text = juce::File(DataFolder() + "boundsscroll.xml")
                                      .loadFileAsString()
                                      .replace(R"(dragged_comp="Env" ruler="Ruler")", row.mAttributes);
        ASSERT_TRUE(file.replaceWithText(text));
        EXPECT_FALSE(mBuilder->BuildUI(file.getFullPathName().toStdString(), "", "", true, nullptr)) << row.mAttributes;
        EXPECT_THAT(mBuilder->GetBuildError(), ::testing::HasSubstr(row.mMessage)) << row.mAttributes;
        file.deleteFile();
    }
}
} // namespace
