// Side-chains of the matrix source editor over the widgets' recorded
// parameters: a drop zone per side-chain knob drawing its circle at its
// foot, a route's side-chain listed under its knob in a row of its own, a
// source resting on a zone making the side-chain (0.75, the source chosen)
// and leaving taking it back, a drop keeping it, and the selectors left
// without an amount cleared.

#include "ModulationTestSupport.h"

#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/SidechainDropZone.h"
#include "widgets/modulation/SourceEditor.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sidechaindropzonetest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;

using modulationtest::Param;

/** Cell (s, d) of a block of three sources by two destinations. */
constexpr unsigned Cell(unsigned first, unsigned s, unsigned d)
{
    return Param(first + s + 3 * d);
}

/** A recorded parameter whose value every binding of it shares, as the
    model's do (the editor reads its cells through one binding it points at
    each in turn). */
class SharedController : public FakeController
{
public:
    SharedController(unsigned id, std::vector<Call>& calls, std::map<unsigned, float>& values)
        : FakeController(id, calls), mValues(values)
    {
    }
    float GetNormalizedValue() const override
    {
        const auto found = mValues.find(mId);
        return found != mValues.end() ? found->second : mValue;
    }
    void PerformEdit(float value) override
    {
        FakeController::PerformEdit(value);
        mValues[mId] = value;
    }

private:
    std::map<unsigned, float>& mValues;
};

class SharedBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        std::unique_ptr<ui::IParameterController> made =
            ParamBuilder::CreateParameterController(paramId, flags, context);
        if (made == nullptr || paramId < kFirstNumbered || paramId >= kFirstData)
            return made;
        auto shared = std::make_unique<SharedController>(paramId, mCalls, mValues);
        shared->mValueNames = static_cast<FakeController&>(*made).mValueNames;
        shared->mSteps = static_cast<FakeController&>(*made).mSteps;
        mMade.back() = shared.get();
        return shared;
    }

    std::map<unsigned, float> mValues;
};

class SidechainDropZoneTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        mBuilder.reset();
        mBuilder = std::make_unique<SharedBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        for (unsigned cell = 0; cell < 6; ++cell)
            mBuilder->mValueNames[Param(10 + cell)] = {"-", "Red", "Green", "Blue"};
        ASSERT_TRUE(Build("sidechains.xml")) << mBuilder->GetBuildError();
        for (unsigned cell = 0; cell < 6; ++cell)
        {
            Set(Param(cell), 0.5f);
            Set(Param(20 + cell), 0.5f);
            Set(Param(30 + cell), 1.0f);
        }
    }

    void Set(unsigned id, float value) { static_cast<SharedBuilder&>(*mBuilder).mValues[id] = value; }
    /** Route (s, 1) at `amount`, scaled by source `sidechain` (-1: none) at `scaling`. */
    void Route(unsigned s, float amount, int sidechain, float scaling)
    {
        Set(Cell(0, s, 1), amount);
        Set(Cell(10, s, 1), sidechain < 0 ? 0.0f : (static_cast<float>(sidechain) + 1.5f) / 4.0f);
        Set(Cell(20, s, 1), scaling);
    }
    std::vector<std::pair<unsigned, float>> Performed(std::size_t from) const
    {
        return modulationtest::PerformedSince(mCalls, from);
    }
    /** The editor opened over destination 1. */
    lib::SourceEditorWithMatrix& Opened()
    {
        auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Chain");
        editor.TakeOwner(BuiltAs<lib::ModulationDragDestComponent>("Drive Dest"));
        editor.RefreshContent();
        return editor;
    }
    static juce::DragAndDropTarget::SourceDetails Drag(juce::Component& dragged)
    {
        return {juce::var(juce::String()), &dragged, {5, 5}};
    }
};

TEST_F(SidechainDropZoneTest, EachSidechainKnobGetsAZoneWhoseCircleSitsAtItsFoot)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Chain");
    ASSERT_EQ(editor.GetDropZones().size(), 3u);
    ASSERT_EQ(editor.GetSidechainKnobs().size(), 3u);
    lib::SidechainDropZone& zone = *editor.GetDropZones()[1];
    EXPECT_EQ(zone.GetName(), "ChainDrop Amount 2");
    EXPECT_EQ(zone.getBounds(), juce::Rectangle<int>(0, 0, 30, 50));
    EXPECT_EQ(zone.getParentComponent(), mBuilder->FindComponent("Chain Background"));
    // A circle of the side-chain knob's size, centred at the zone's foot.
    EXPECT_EQ(zone.GetZone().getBounds(), juce::Rectangle<int>(5, 30, 20, 20));
    EXPECT_FLOAT_EQ(zone.GetZone().GetCornerRadius(), 10.0f);
    EXPECT_EQ(zone.GetZone().GetRoundedCorners(), lib::ADrawable::kAllSides);
    EXPECT_FLOAT_EQ(zone.GetZone().GetBorder().GetThickness(), 1.0f);
    EXPECT_EQ(zone.GetZone().GetBackground().GetColour(), juce::Colour(0xff112233u));
}

TEST_F(SidechainDropZoneTest, ARoutesSidechainShowsUnderItsKnobInARowOfItsOwn)
{
    Route(1, 0.8f, 2, 0.7f);
    lib::SourceEditorWithMatrix& editor = Opened();
    ASSERT_EQ(editor.GetEntries().size(), 1u);
    const lib::SourceEditorBase::ModulationEntry& entry = editor.GetEntries()[0];
    EXPECT_TRUE(entry.mInfo.hasSidechain);
    EXPECT_EQ(entry.mInfo.sidechainSourceIndex, 2);
    EXPECT_EQ(entry.mInfo.sidechainAmountParamId, static_cast<int>(Cell(20, 1, 1)));
    EXPECT_EQ(entry.mSidechainColour, juce::Colour(0xff0000ffu));
    // One row of knobs and one of side-chains.
    EXPECT_EQ(editor.getHeight(), 50);
    ui::SmartComponent& sidechain = *editor.GetSidechainKnobs()[0];
    EXPECT_TRUE(sidechain.isVisible());
    EXPECT_EQ(sidechain.getBounds(), juce::Rectangle<int>(5, 30, 20, 20));
    EXPECT_EQ(sidechain.GetForeground().GetColour(), juce::Colour(0xff0000ffu));
    const auto* bound = dynamic_cast<const ui::IViewControlled*>(&sidechain);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->GetParamIdFromIdx(0), Cell(20, 1, 1));
    EXPECT_FALSE(editor.GetSidechainKnobs()[1]->isVisible());

    // A source chosen without an amount of its own is no side-chain: no
    // row, and leaving the editor clears the selector.
    editor.Hide();
    Route(1, 0.8f, 2, 0.5f);
    Opened();
    EXPECT_FALSE(editor.GetEntries()[0].mInfo.hasSidechain);
    EXPECT_EQ(editor.getHeight(), 30);
    EXPECT_FALSE(editor.GetSidechainKnobs()[0]->isVisible());
    const std::size_t from = mCalls.size();
    editor.ReleaseUnusedSidechain(1, 1, std::nullopt);
    EXPECT_EQ(Performed(from), (std::vector<std::pair<unsigned, float>>{{Cell(10, 1, 1), 0.0f}}));
}

TEST_F(SidechainDropZoneTest, WhileASourceIsDraggedOverTheDestinationEveryRowOffersItsZones)
{
    Route(0, 0.7f, -1, 0.5f);
    Route(1, 0.8f, -1, 0.5f);
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Chain");
    editor.mDragHover = true;
    Opened();
    // Room for a side-chain under every route, and a zone over each.
    EXPECT_EQ(editor.getHeight(), 50);
    for (std::size_t k = 0; k < 2; ++k)
    {
        lib::SidechainDropZone& zone = *editor.GetDropZones()[k];
        EXPECT_TRUE(zone.isVisible()) << k;
        EXPECT_EQ(zone.getBounds(), juce::Rectangle<int>(static_cast<int>(k) * 30, 0, 30, 50)) << k;
        EXPECT_EQ(zone.GetRouteSource(), k) << k;
    }
    EXPECT_FALSE(editor.GetDropZones()[2]->isVisible());
    // Without the drag the zones go and the rows close up.
    editor.mDragHover = false;
    editor.RefreshContent();
    EXPECT_EQ(editor.getHeight(), 30);
    EXPECT_FALSE(editor.GetDropZones()[0]->isVisible());
}

TEST_F(SidechainDropZoneTest, ASourceRestingOnAZoneMakesTheSidechainAndLeavingTakesItBack)
{
    Route(1, 0.8f, -1, 0.5f);
    lib::SourceEditorWithMatrix& editor = Opened();
    lib::SidechainDropZone& zone = *editor.GetDropZones()[0];
    lib::ModulationDragSource blue("Blue", false, 2);
    ASSERT_TRUE(zone.isInterestedInDragSource(Drag(blue)));
    juce::Component plain;
    EXPECT_FALSE(zone.isInterestedInDragSource(Drag(plain)));
    zone.SetRouteSource(1);

    std::size_t from = mCalls.size();
    zone.itemDragEnter(Drag(blue));
    // The side-chain amount at 0.75, then the selector at source 2 ((2 + 1) / 3).
    EXPECT_EQ(Performed(from),
              (std::vector<std::pair<unsigned, float>>{{Cell(20, 1, 1), 0.75f}, {Cell(10, 1, 1), 1.0f}}));
    ASSERT_TRUE(editor.mPendingSidechain.mPresent);
    EXPECT_EQ(editor.mPendingSidechain.mParamId, static_cast<int>(Cell(10, 1, 1)));
    EXPECT_EQ(zone.GetZone().GetBackground().GetColour(), juce::Colour(0x800000ffu));

    from = mCalls.size();
    zone.itemDragExit(Drag(blue));
    // The cells as they were before: the side-chain amount, then the selector.
    EXPECT_EQ(Performed(from),
              (std::vector<std::pair<unsigned, float>>{{Cell(20, 1, 1), 0.5f}, {Cell(10, 1, 1), 0.0f}}));
    EXPECT_FALSE(editor.mPendingSidechain.mPresent);
    EXPECT_EQ(zone.GetZone().GetBackground().GetColour(), juce::Colour(0xff112233u));

    // Enter, then drop: the side-chain stays and the editor leaves its drop mode.
    editor.SetSidechainDropMode(true);
    zone.itemDragEnter(Drag(blue));
    from = mCalls.size();
    zone.itemDropped(Drag(blue));
    EXPECT_TRUE(Performed(from).empty());
    EXPECT_FALSE(editor.mPendingSidechain.mPresent);
    EXPECT_FALSE(editor.mSidechainDropMode);
    EXPECT_FALSE(editor.mDragHover);
}

TEST_F(SidechainDropZoneTest, ARouteThatHasASidechainTakesNoSecondButTheZoneStillTakesTheColour)
{
    Route(1, 0.8f, 0, 0.6f);
    lib::SourceEditorWithMatrix& editor = Opened();
    lib::SidechainDropZone& zone = *editor.GetDropZones()[0];
    lib::ModulationDragSource green("Green", false, 1);
    zone.SetRouteSource(1);
    const std::size_t from = mCalls.size();
    zone.itemDragEnter(Drag(green));
    EXPECT_TRUE(Performed(from).empty());
    EXPECT_FALSE(editor.mPendingSidechain.mPresent);
    EXPECT_EQ(zone.GetZone().GetBackground().GetColour(), juce::Colour(0x8000ff00u));
}

TEST_F(SidechainDropZoneTest, ASidechainSourceLeftWithoutAnAmountIsClearedOnceAndANoneSelectorStaysUntouched)
{
    struct Case
    {
        float mAmount;
        int mSidechain;
        float mScaling;
        bool mCleared;
    };
    const Case cases[] = {
        {0.5f, 2, 0.7f, true},                           // the route taken back to no modulation
        {0.8f, 2, 0.5f, true},                           // the side-chain without an amount
        {0.5f, 2, 0.5f, true},                           // both: still one edit
        {0.5f, -1, 0.5f, false},                         // no source chosen: nothing to clear
        {0.8f, -1, 0.7f, false}, {0.8f, 2, 0.7f, false}, // a side-chain in use
    };
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Chain");
    for (const Case& c : cases)
    {
        Route(1, c.mAmount, c.mSidechain, c.mScaling);
        const std::size_t from = mCalls.size();
        editor.ReleaseUnusedSidechain(1, 1, std::nullopt);
        const std::vector<std::pair<unsigned, float>> expected =
            c.mCleared ? std::vector<std::pair<unsigned, float>>{{Cell(10, 1, 1), 0.0f}}
                       : std::vector<std::pair<unsigned, float>>{};
        EXPECT_EQ(Performed(from), expected) << c.mAmount << " " << c.mSidechain << " " << c.mScaling;
    }
}

TEST_F(SidechainDropZoneTest, LoadingTheChildrenAgainKeepsOneZonePerSidechainKnob)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Chain");
    ui::SmartComponent& background = *mBuilder->FindComponent("Chain Background");
    const int children = background.getNumChildComponents();
    const std::size_t entries = background.GetChildEntries().size();
    editor.UpdateAfterChildrenLoading();
    editor.UpdateAfterChildrenLoading();
    ASSERT_EQ(editor.GetDropZones().size(), 3u);
    EXPECT_EQ(background.getNumChildComponents(), children);
    EXPECT_EQ(background.GetChildEntries().size(), entries);
    for (lib::SidechainDropZone* zone : editor.GetDropZones())
        EXPECT_EQ(zone->getParentComponent(), &background);
    // The zones still follow the routes.
    Route(0, 0.7f, -1, 0.5f);
    editor.mDragHover = true;
    Opened();
    EXPECT_TRUE(editor.GetDropZones()[0]->isVisible());
    EXPECT_EQ(editor.GetDropZones()[0]->GetRouteSource(), 0u);
}
} // namespace sidechaindropzonetest
