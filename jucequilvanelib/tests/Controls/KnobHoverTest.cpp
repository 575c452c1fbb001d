// The soft knob's hover highlight: the component's "hover-color" laid over
// the whole ring while the pointer is over the knob, never over a knob
// without ring colours; and its partial repaints: a moved marker repaints the
// boxes of its old and new places only, a range the box of its arc.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "HoverPointer.h"
#include "SliderFixture.h"

#include "DeclarativeUI/ComponentColours.h"
#include "Midi/MidiAssignable.h"
#include "widgets/sliders/views/SoftKnob.h"

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace slidertest;

/** A component's image cache that records the areas asked to repaint. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder(juce::Rectangle<int> whole) : mWhole(whole) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        mAreas.push_back(mWhole);
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        mAreas.push_back(area);
        return true;
    }
    void releaseResources() override {}

    juce::Rectangle<int> mWhole;
    std::vector<juce::Rectangle<int>> mAreas;
};

class KnobHoverTest : public SliderFixture
{
protected:
    /** Builds 60 x 60 knobs at the top left of the root, side by side. */
    void BuildKnobs(const std::string& knobs) { ASSERT_TRUE(BuildText(knobs)) << mModel->GetBuildError(); }

    /** The middle of a 60 x 60 knob's ring (radius 18 to 30) at an angle from the top. */
    static juce::Point<float> OnRing(float angle)
    {
        return {30.0f + 24.0f * std::sin(angle), 30.0f - 24.0f * std::cos(angle)};
    }
    /** The angle of a value on the knob's default arc. */
    static float AngleOf(float value)
    {
        constexpr float kSide = 2.670354f;
        return 2.0f * kSide * value - kSide;
    }
};

TEST_F(KnobHoverTest, TheHoverColourCoversTheRingWhileThePointerIsOverTheKnob)
{
    BuildKnobs(R"(<softknob title="Lit" param="Volume" w="60" h="60" bg-color="FF000000" fg-color="FFFF0000"
                            hover-color="FF00FF00"/>
                  <softknob title="Plain" param="Volume" x="100" w="60" h="60" bg-color="FF000000"
                            fg-color="FFFF0000"/>
                  <softknob title="Bare" param="Volume" x="200" w="60" h="60" hover-color="FF00FF00"/>)");
    auto& lit = Built<lib::SoftKnob>("Lit");
    auto& plain = Built<lib::SoftKnob>("Plain");
    auto& bare = Built<lib::SoftKnob>("Bare");
    EXPECT_EQ(lib::DeclarativeUI::GetHoverColour(lit).getARGB(), 0xFF00FF00u);
    EXPECT_FALSE(lib::DeclarativeUI::HasHoverColour(plain));

    // The value 0.25: the span at the left, the ring's background at the right.
    const juce::Point<float> span = OnRing(-juce::MathConstants<float>::halfPi);
    const juce::Point<float> rest = OnRing(juce::MathConstants<float>::halfPi);
    juce::ComponentPeer& peer = ShowInWindow();
    const auto look = [&](juce::Component& knob) {
        return std::pair{PixelOf(knob, span).getARGB(), PixelOf(knob, rest).getARGB()};
    };
    EXPECT_EQ(look(lit), std::pair(0xFFFF0000u, 0xFF000000u));

    struct Case
    {
        const char* mWhat;
        juce::Point<float> mPointer;
        lib::SoftKnob* mKnob;
        std::pair<juce::uint32, juce::uint32> mLook;
    };
    // The hover colour laid over the learn colour (no tint while learn is
    // off), as the toolkit mixes them.
    const juce::uint32 green =
        juce::Colour(0xFF00FF00u).overlaidWith(juce::Colour(lib::MidiAssignable::kNoTint)).getARGB();
    for (const Case& c : {
             Case{"hovered", {30.0f, 30.0f}, &lit, {green, green}},
             Case{"left again", {380.0f, 280.0f}, &lit, {0xFFFF0000u, 0xFF000000u}},
             Case{"no hover colour", {130.0f, 30.0f}, &plain, {0xFFFF0000u, 0xFF000000u}},
             // Without ring colours there is no ring to highlight.
             Case{"no ring", {230.0f, 30.0f}, &bare, {0u, 0u}},
         })
    {
        ASSERT_TRUE(controlsmoretest::MovePointerTo(*mRoot, c.mPointer));
        Pointer(peer, c.mPointer, false);
        EXPECT_EQ(c.mKnob->isMouseOver(false), c.mPointer.x < 300.0f && c.mPointer.y < 60.0f) << c.mWhat;
        const auto [onSpan, onRest] = look(*c.mKnob);
        EXPECT_EQ(onSpan, c.mLook.first) << c.mWhat;
        EXPECT_EQ(onRest, c.mLook.second) << c.mWhat;
    }
}

TEST_F(KnobHoverTest, ADisabledKnobTintsItsRingAndShowsNoHover)
{
    BuildKnobs(R"(<softknob title="Lit" param="Volume" w="60" h="60" bg-color="FF000000" fg-color="FFFF0000"
                            hover-color="FF00FF00"/>
                  <softknob title="Bare" param="Volume" x="100" w="60" h="60"/>)");
    auto& lit = Built<lib::SoftKnob>("Lit");
    auto& bare = Built<lib::SoftKnob>("Bare");
    lit.setEnabled(false);
    bare.setEnabled(false);
    juce::ComponentPeer& peer = ShowInWindow();
    ASSERT_TRUE(controlsmoretest::MovePointerTo(*mRoot, {30.0f, 30.0f}));
    Pointer(peer, {30.0f, 30.0f}, false);
    const juce::Point<float> rest = OnRing(juce::MathConstants<float>::halfPi);
    // The grey tint over the black ring, not the hover green.
    const juce::Colour tinted = juce::Colour(0xFF000000u).overlaidWith(juce::Colour(0xD4555555u));
    EXPECT_EQ(PixelOf(lit, rest).getARGB(), tinted.getARGB());
    // A knob without ring colours gets no tinted ring either.
    EXPECT_EQ(PixelOf(bare, rest).getAlpha(), 0);
}

TEST_F(KnobHoverTest, AMovedMarkerRepaintsItsOldAndNewPlacesOnly)
{
    BuildKnobs(R"(<softknob title="K" param="Volume" w="60" h="60" bg-color="FF000000"/>)");
    auto& knob = Built<lib::SoftKnob>("K");
    auto* recorder = new RepaintRecorder(knob.getLocalBounds());
    knob.setCachedComponentImage(recorder);
    recorder->mAreas.clear();
    const juce::Point<int> at25 = OnRing(AngleOf(0.25f)).toInt();
    const juce::Point<int> at75 = OnRing(AngleOf(0.75f)).toInt();

    knob.RepaintValueChange(0.25f, 0.75f);
    ASSERT_EQ(recorder->mAreas.size(), 2u);
    EXPECT_TRUE(recorder->mAreas[0].contains(at25));
    EXPECT_FALSE(recorder->mAreas[0].contains(at75));
    EXPECT_TRUE(recorder->mAreas[1].contains(at75));
    EXPECT_FALSE(recorder->mAreas[1].contains(at25));
    for (const juce::Rectangle<int>& area : recorder->mAreas)
    {
        EXPECT_TRUE(knob.getLocalBounds().contains(area)) << area.toString();
        EXPECT_NE(area, knob.getLocalBounds());
    }
}

TEST_F(KnobHoverTest, ARangeRepaintsTheBoxOfItsArc)
{
    BuildKnobs(R"(<softknob title="K" param="Volume" w="60" h="60" bg-color="FF000000"/>)");
    auto& knob = Built<lib::SoftKnob>("K");
    auto* recorder = new RepaintRecorder(knob.getLocalBounds());
    knob.setCachedComponentImage(recorder);
    const auto pixel = [](float angle) { return OnRing(angle).toInt(); };
    const float half = juce::MathConstants<float>::halfPi;
    struct Case
    {
        float mFrom, mTo;
        std::vector<juce::Point<int>> mInside, mOutside;
    };
    for (const Case& c : {
             // The left part of the arc, through its leftmost point.
             Case{0.0f, 0.25f, {pixel(AngleOf(0.0f)), pixel(-half), pixel(AngleOf(0.25f))}, {pixel(half), {30, 2}}},
             // Across the top: the topmost point widens the box upwards.
             Case{0.4f, 0.6f, {pixel(0.0f), pixel(AngleOf(0.4f)), pixel(AngleOf(0.6f))}, {pixel(half), {30, 58}}},
             // Given in either order.
             Case{0.75f, 0.6f, {pixel(AngleOf(0.6f)), pixel(half)}, {pixel(-half)}},
         })
    {
        recorder->mAreas.clear();
        knob.RepaintValueArea(c.mFrom, c.mTo);
        ASSERT_EQ(recorder->mAreas.size(), 1u) << c.mFrom;
        const juce::Rectangle<int> area = recorder->mAreas[0];
        EXPECT_TRUE(knob.getLocalBounds().contains(area)) << area.toString();
        for (const juce::Point<int> point : c.mInside)
            EXPECT_TRUE(area.contains(point)) << c.mFrom << " " << point.toString() << " in " << area.toString();
        for (const juce::Point<int> point : c.mOutside)
            EXPECT_FALSE(area.contains(point)) << c.mFrom << " " << point.toString() << " in " << area.toString();
    }
}
} // namespace
