// The note ruler ("pianoruler") built from GUI XML beside a zoomable
// component: its note names, the vertical drag that scrolls the zoomable
// content within the visible area, the horizontal drag that zooms it up to
// "max-zoom", and a link to a component of another kind refused at build.

#include "ControlsFixture.h"
#include "NoteEditorFixture.h"

#include "widgets/rulers/PianoRuler.h"

#include <string>

// Named: the batch of test files shares its anonymous namespace.
namespace pianoruler
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::PianoRuler;

/** A zoomable view of 100 x 100 over content 400 high, the ruler beside it. */
std::string RulerXml(const std::string& zoomable = "Zoom", const std::string& more = "")
{
    return "<zoomablecomponent title=\"Zoom\" x=\"0\" y=\"0\" w=\"100\" h=\"100\" attached_comp=\"Content\">"
           "<smartcomponent title=\"Content\" x=\"0\" y=\"0\" w=\"100\" h=\"400\"/></zoomablecomponent>"
           "<pianoruler title=\"Ruler\" x=\"120\" y=\"0\" w=\"40\" h=\"100\" zoomable-comp=\"" +
           zoomable + "\" " + more + "/>";
}

class PianoRulerTest : public ControlsFixture
{
protected:
    static juce::MouseEvent Event(PianoRuler& ruler, juce::Point<float> at)
    {
        return noteeditorfixture::MouseAt(ruler, at, at, {});
    }
    /** A press at `from` and one drag step to `to`. */
    void Drag(PianoRuler& ruler, juce::Point<float> from, juce::Point<float> to)
    {
        ruler.mouseDown(Event(ruler, from));
        ruler.mouseDrag(Event(ruler, to));
    }
    juce::Component& Content() { return *mBuilder->FindComponent("Content"); }
};

TEST_F(PianoRulerTest, NotesAreNamedWithSharpsAndTheOctaveBelowMiddleCAsThree)
{
    const std::pair<int, const char*> cases[] = {{0, "C-2"}, {60, "C3"}, {61, "C#3"}, {127, "G8"}};
    for (const auto& [note, name] : cases)
        EXPECT_EQ(PianoRuler::NoteName(note), juce::String(name)) << note;
}

TEST_F(PianoRulerTest, AVerticalDragScrollsTheContentWithinTheVisibleArea)
{
    ASSERT_TRUE(BuildText(RulerXml())) << mBuilder->GetBuildError();
    auto& ruler = BuiltAs<PianoRuler>("Ruler");
    ASSERT_NE(ruler.GetZoomable(), nullptr);
    const int top = Content().getY();
    Drag(ruler, {20, 50}, {20, 40});
    EXPECT_EQ(Content().getY(), top - 10);
    Drag(ruler, {20, 40}, {20, 50});
    EXPECT_EQ(Content().getY(), top);
    // Down from the top: already at the first row, nothing moves.
    Drag(ruler, {20, 40}, {20, 50});
    EXPECT_EQ(Content().getY(), top);
    // Far up: the content's foot stops at the view's foot.
    Drag(ruler, {20, 90}, {20, -900});
    EXPECT_EQ(Content().getY(), 100 - Content().getHeight());
    // A tie between the axes scrolls.
    Drag(ruler, {20, 50}, {30, 60});
    EXPECT_EQ(Content().getY(), 110 - Content().getHeight());
}

TEST_F(PianoRulerTest, AHorizontalDragZoomsOnePercentAPixelUpToTheLimit)
{
    ASSERT_TRUE(BuildText(RulerXml("Zoom", "max-zoom=\"2\""))) << mBuilder->GetBuildError();
    auto& ruler = BuiltAs<PianoRuler>("Ruler");
    Drag(ruler, {10, 0}, {20, 0});
    EXPECT_EQ(Content().getHeight(), 440);
    Drag(ruler, {20, 0}, {10, 0});
    EXPECT_EQ(Content().getHeight(), 396);
    // Far right: no taller than twice the declared 400.
    Drag(ruler, {0, 0}, {39, 0});
    Drag(ruler, {0, 0}, {39, 0});
    Drag(ruler, {0, 0}, {39, 0});
    EXPECT_NEAR(Content().getHeight(), 800, 1);
    // Far left: no shorter than the zoomable view.
    Drag(ruler, {300, 0}, {0, 0});
    EXPECT_EQ(Content().getHeight(), 100);
}

TEST_F(PianoRulerTest, ALinkToAComponentOfAnotherKindIsRefused)
{
    EXPECT_FALSE(BuildText(RulerXml("Content")));
    EXPECT_NE(mBuilder->GetBuildError().find("Mandatory component Content has wrong type."), std::string::npos)
        << mBuilder->GetBuildError();
    EXPECT_FALSE(BuildText(RulerXml("Nowhere")));
    EXPECT_NE(mBuilder->GetBuildError().find("Mandatory component"), std::string::npos) << mBuilder->GetBuildError();
}
} // namespace pianoruler

namespace pianoruler
{
TEST_F(PianoRulerTest, TheKeyHalfIsColouredLikeAKeyboardFromTheTopNoteDown)
{
    // Twelve notes, 60 at the bottom: rows of 10 pixels, note 71 on top.
    ASSERT_TRUE(BuildText(RulerXml("Zoom", "minimum-midi-note=\"60\" nb-notes=\"12\" h=\"120\" "
                                           "black-keys-color=\"FF102030\" white-keys-color=\"FFF0E0D0\"")))
        << mBuilder->GetBuildError();
    auto& ruler = BuiltAs<PianoRuler>("Ruler");
    ruler.setSize(40, 120);
    const juce::Image image = Snapshot(ruler);
    for (int row = 0; row < 12; ++row)
    {
        const int note = ruler.NoteOfRow(row);
        const bool black = note % 12 == 1 || note % 12 == 3 || note % 12 == 6 || note % 12 == 8 || note % 12 == 10;
        EXPECT_TRUE(ColoursNear(image.getPixelAt(30, row * 10 + 5),
                                black ? juce::Colour(0xFF102030) : juce::Colour(0xFFF0E0D0), 2))
            << "row " << row << " note " << note;
        // The label half is left to the labels.
        EXPECT_EQ(image.getPixelAt(5, row * 10 + 5).getAlpha(), 0) << "row " << row;
    }
    EXPECT_EQ(ruler.NoteOfRow(0), 71);
    EXPECT_EQ(ruler.NoteOfRow(11), 60);
}
} // namespace pianoruler
