// The collection's creator chain and its arpeggiator views, and the chord
// preset selector, over parameters of the kinds the instrument declares.

#include "CollectionFixture.h"

#include "qz11common/src/gui/ArpGateVisualizer.h"
#include "qz11common/src/gui/ArpKeyboard.h"
#include "qz11common/src/gui/ArpRhythmVisualizer.h"
#include "qz11common/src/gui/ChordPresetSelector.h"

#include "CException.h"

#include <cmath>
#include <cstring>

namespace collectiontest
{
namespace
{
namespace qz = lib::QzCommon;

class ChainTest : public CollectionFixture
{
protected:
    ChainTest()
    {
        for (int k = 1; k <= 4; ++k)
            mModel.Add("Note" + std::to_string(k), 129, 1.0f);
        mModel.Add("Twelve", 12);
        mModel.Add("Gate", 0, 0.5f);
        mModel.Add("Multiplier", 0, 0.5f);
        mModel.Add("Pattern", 0).mDataSize = 17;
        mModel["Pattern"].mData.assign(17, '\0');
        mModel.Add("Length", 4).mNames = {"4", "8", "12", "16"};
        mModel.Add("Position", 0);
        mModel.Add("Enabled", 2, 1.0f);
    }

    static std::string RhythmParams()
    {
        return R"(<multiple_params param="Pattern" title="pattern"/>)"
               R"(<multiple_params param="Length" title="length"/>)"
               R"(<multiple_params param="Position" title="current-step-1"/>)"
               R"(<multiple_params param="Enabled" title="enable-arp-1"/>)";
    }
    /** A ring of 200 by 200 whose step circles (20 across) stand 80 from the centre. */
    qz::ArpRhythmVisualizer& MakeRhythm(const std::string& attributes = "")
    {
        EXPECT_TRUE(
            Build(R"(<arp-rhythm-visualizer title="Rhythm" x="0" y="0" w="200" h="200" circle-sizes="160,100" )" +
                  attributes + ">" + RhythmParams() + "</arp-rhythm-visualizer>"))
            << BuildError();
        return Built<qz::ArpRhythmVisualizer>("Rhythm");
    }
    /** The middle of step i's band on that ring. */
    static juce::Point<float> StepMiddle(int i)
    {
        const float theta = static_cast<float>(i) * juce::MathConstants<float>::pi / 8.0f;
        return {100.0f + 80.0f * std::sin(theta), 100.0f - 80.0f * std::cos(theta)};
    }

    static std::string KeyboardParams(const std::string& first = "Note1")
    {
        return R"(<multiple_params param=")" + first +
               R"(" title="current-note-1"/>)"
               R"(<multiple_params param="Note2" title="current-note-2"/>)"
               R"(<multiple_params param="Note3" title="current-note-3"/>)"
               R"(<multiple_params param="Note4" title="current-note-4"/>)";
    }

    std::unique_ptr<ui::SmartComponent> Create(const std::string& text)
    {
        XmlElement element(text);
        return qz::CreateCommonWidget(element.Node(), "Widget", Shared());
    }
};

TEST_F(ChainTest, EachTagReachesItsCreatorAndOtherTagsGiveNull)
{
    const std::string keyboard = KeyboardParams();
    const std::string gate = R"(<multiple_params param="Gate" title="master-gate"/>)"
                             R"(<multiple_params param="Multiplier" title="gate-multiplier"/>)";
    struct Case
    {
        std::string mTag;
        std::string mChildren;
        const char* mMade;
    };
    const Case cases[] = {{"arp-keyboard", keyboard, "keyboard"},
                          {"arp-gate-visualizer", gate, "gate"},
                          {"arp-rhythm-visualizer", RhythmParams(), "rhythm"},
                          {"arp-keyboard2", keyboard, nullptr},
                          {"arp-keyboar", keyboard, nullptr},
                          {"DriveScreen", "", nullptr},
                          {"unisonscreen", "", nullptr},
                          {"smartcomponent", "", nullptr}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mTag);
        const std::unique_ptr<ui::SmartComponent> made = Create("<" + c.mTag + ">" + c.mChildren + "</" + c.mTag + ">");
        if (c.mMade == nullptr)
        {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        if (std::strcmp(c.mMade, "keyboard") == 0)
            EXPECT_NE(dynamic_cast<qz::ArpKeyboard*>(made.get()), nullptr);
        else if (std::strcmp(c.mMade, "rhythm") == 0)
            EXPECT_NE(dynamic_cast<qz::ArpRhythmVisualizer*>(made.get()), nullptr);
        else
            EXPECT_NE(dynamic_cast<qz::ArpGateVisualizer*>(made.get()), nullptr);
    }
    // The frame view reaches its creator, which requires its memory's index.
    try
    {
        Create("<wt-frame-visualizer/>");
        ADD_FAILURE() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(std::string(error.what()).rfind("Attribute (memory-index) required not defined", 0), 0u)
            << error.what();
    }
    // A nameless element is the empty tag: none.
    rapidxml::xml_document<> document;
    rapidxml::xml_node<>* nameless = document.allocate_node(rapidxml::node_element);
    EXPECT_EQ(qz::CreateCommonWidget(nameless, "Widget", Shared()), nullptr);
}

TEST_F(ChainTest, ACreatorsExceptionPassesUnchanged)
{
    try
    {
        Create("<arp-keyboard>" + KeyboardParams("Twelve") + "</arp-keyboard>");
        FAIL() << "a note parameter of 12 values was taken";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what())
                      .find("[ArpKeyboard] Parameter is not discrete or doesn't have 129 discrete values."),
                  std::string::npos)
            << error.what();
    }
    EXPECT_THROW(Create("<arp-gate-visualizer><multiple_params param=\"Gate\" title=\"master-gate\"/>"
                        "</arp-gate-visualizer>"),
                 Quilvane::CException);
}

TEST_F(ChainTest, TheKeyboardSignalsNotesOutsideItsOctavesAndMovesThem)
{
    ASSERT_TRUE(Build("<arp-keyboard title=\"Keys\" x=\"0\" y=\"0\" w=\"770\" h=\"40\" index=\"1\">" +
                      KeyboardParams() + "</arp-keyboard>"))
        << BuildError();
    auto& keys = Built<qz::ArpKeyboard>("Keys");
    EXPECT_EQ(keys.GetIndex(), 1u);
    ui::SignalInfo down;
    ui::SignalInfo up;
    ASSERT_TRUE(keys.GetSignal("OutOfRangeDown", down));
    ASSERT_TRUE(keys.GetSignal("OutOfRangeUp", up));
    int below = -1;
    int above = -1;
    boost::any_cast<ui::SignalOf<void(int)>*>(down.mObject)->connect([&below](int v) { below = v; });
    boost::any_cast<ui::SignalOf<void(int)>*>(up.mObject)->connect([&above](int v) { above = v; });
    EXPECT_EQ(keys.GetLowestNote(), 24);
    // Arpeggiator 2 plays note 100, above 24..95.
    mModel.Change("Note2", 100.5f / 129.0f);
    EXPECT_EQ(keys.GetCurrentNote(1), 100u);
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    keys.NextOctave();
    EXPECT_EQ(keys.GetLowestNote(), 36);
    EXPECT_EQ(above, 0);
    EXPECT_EQ(below, 0);
    keys.NextOctave();
    keys.NextOctave();
    keys.NextOctave();
    EXPECT_EQ(keys.GetLowestNote(), 48);
    for (int k = 0; k < 6; ++k)
        keys.PreviousOctave();
    EXPECT_EQ(keys.GetLowestNote(), 0);
    EXPECT_EQ(qz::ArpKeyboard::NoteName(0), "C-2");
    EXPECT_EQ(qz::ArpKeyboard::NoteName(60), "C3");
    // Without enable parameters no arpeggiator is shown.
    EXPECT_FALSE(keys.IsShown(1));
}

TEST_F(ChainTest, AKeyboardIndexPastTheFourArpeggiatorsIsRefused)
{
    EXPECT_FALSE(
        Build("<arp-keyboard title=\"Keys\" w=\"770\" h=\"40\" index=\"4\">" + KeyboardParams() + "</arp-keyboard>"));
    EXPECT_NE(BuildError().find("index 4"), std::string::npos) << BuildError();
}

TEST_F(ChainTest, TheGateIsTheMasterGateTimesTheMultiplierClamped)
{
    ASSERT_TRUE(Build("<arp-gate-visualizer title=\"Gate View\" w=\"80\" h=\"60\" gate-color=\"FFFF0000\" "
                      "hexagon-color-1=\"FF0000FF\"><multiple_params param=\"Gate\" title=\"master-gate\"/>"
                      "<multiple_params param=\"Multiplier\" title=\"gate-multiplier\"/></arp-gate-visualizer>"))
        << BuildError();
    auto& view = Built<qz::ArpGateVisualizer>("Gate View");
    EXPECT_FLOAT_EQ(view.GetGate(), 0.0f);
    mModel.Change("Gate", 0.5f);
    EXPECT_FLOAT_EQ(view.GetGate(), 0.25f);
    mModel.Change("Gate", 0.0f);
    EXPECT_FLOAT_EQ(view.GetGate(), 0.0f);
    // A wide view: the hexagons follow the height, centred.
    view.setSize(80, 60);
    view.LayoutChildren();
    const juce::Rectangle<float> outer = view.GetHexagon(0).getBounds();
    EXPECT_NEAR(outer.getCentreX(), 40.0f, 0.01f);
    EXPECT_NEAR(outer.getHeight(), 56.0f, 0.01f);
    // A quarter: the outline is gate-coloured at three o'clock's edge's top
    // right, not at its left.
    mModel.Change("Gate", 0.5f);
    const juce::Image image = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    const juce::Point<float> topRight = outer.getCentre() + juce::Point<float>(0.8660254f * 14.0f * 2.0f, -14.0f);
    const juce::Point<float> topLeft = outer.getCentre() + juce::Point<float>(-0.8660254f * 14.0f * 2.0f, -14.0f);
    EXPECT_GT(image.getPixelAt(juce::roundToInt(topRight.x), juce::roundToInt(topRight.y)).getRed(), 200);
    EXPECT_GT(image.getPixelAt(juce::roundToInt(topLeft.x), juce::roundToInt(topLeft.y)).getBlue(), 200);
}

TEST_F(ChainTest, TheRhythmRingTogglesStepsAndStoresOnlyThoseWithinTheLength)
{
    qz::ArpRhythmVisualizer& ring = MakeRhythm();
    mModel.ChangeData("Pattern", std::string("\x08", 1) + std::string(16, '\0'));
    // Eight steps: the right half of the ring, step 4 at three o'clock.
    EXPECT_TRUE(ring.GetStepCircle(8).isEmpty()) << "step 8 is past the length: no circle";
    EXPECT_NEAR(ring.GetStepCircle(4).getBounds().getCentreX(), 180.0f, 0.5f);
    EXPECT_NEAR(ring.GetStepCircle(4).getBounds().getCentreY(), 100.0f, 0.5f);
    EXPECT_FALSE(ring.hitTest(100, 100)) << "the centre lets the pointer through";
    juce::ComponentPeer& peer = ShowInWindow();
    // A click in step 12's band toggles the record but writes nothing.
    Pointer(peer, StepMiddle(12), true);
    Pointer(peer, StepMiddle(12), false);
    EXPECT_EQ(ring.GetPattern()[13], 1);
    EXPECT_EQ(mModel["Pattern"].mData, std::string("\x08", 1) + std::string(16, '\0'));
    // A visible step's toggle writes the whole record, step 12 with it.
    Pointer(peer, StepMiddle(2), true);
    Pointer(peer, StepMiddle(2), false);
    std::string expected = std::string("\x08", 1) + std::string(16, '\0');
    expected[3] = 1;
    expected[13] = 1;
    EXPECT_EQ(mModel["Pattern"].mData, expected);
    // A press released on another step, or off the ring, toggles nothing.
    for (const juce::Point<float> release : {StepMiddle(5), juce::Point<float>(100.0f, 100.0f)})
    {
        SCOPED_TRACE(release.toString());
        Pointer(peer, StepMiddle(3), true);
        Pointer(peer, release, true);
        Pointer(peer, release, false);
        EXPECT_EQ(ring.GetPattern()[4], 0);
        EXPECT_EQ(ring.GetPattern()[6], 0);
        EXPECT_EQ(mModel["Pattern"].mData, expected);
    }
}

TEST_F(ChainTest, TheOwnArpeggiatorsPositionFlashesItsStepOnceAndTheTrailRestartsOnANewCycle)
{
    qz::ArpRhythmVisualizer& ring = MakeRhythm();
    for (const float position : {0.0f, 0.0625f, 0.125f})
        mModel.Change("Position", position);
    EXPECT_FLOAT_EQ(ring.GetFlash(0), 1.0f);
    EXPECT_FLOAT_EQ(ring.GetFlash(2), 1.0f);
    EXPECT_EQ(ring.GetHistory(0).size(), 3u);
    // Six ticks fade a flash out; a repeated position does not flash again.
    for (int tick = 0; tick < 6; ++tick)
        ring.Tick();
    EXPECT_LE(ring.GetFlash(2), 1e-5f);
    mModel.Change("Position", 0.125f);
    EXPECT_LE(ring.GetFlash(2), 1e-5f);
    // Backwards: a new cycle empties the history first.
    mModel.Change("Position", 0.0625f);
    EXPECT_EQ(ring.GetHistory(0), std::vector<float>{0.0625f});
    // At most eight positions are kept.
    for (int k = 2; k <= 10; ++k)
        mModel.Change("Position", static_cast<float>(k) / 16.0f);
    EXPECT_EQ(ring.GetHistory(0).size(), 8u);
    EXPECT_FLOAT_EQ(ring.GetHistory(0).front(), 3.0f / 16.0f);
}

TEST_F(ChainTest, ARhythmRingPastTheFourArpeggiatorsIsRefused)
{
    struct Case
    {
        std::string mAttributes;
        const char* mError;
    };
    const Case cases[] = {{R"(index="4")", "index 4 is not an arpeggiator"},
                          {R"(circle-sizes="1,2,3,4,5")", "5 circle sizes for four arpeggiators"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttributes);
        EXPECT_FALSE(Build(R"(<arp-rhythm-visualizer title="Rhythm" w="200" h="200" )" + c.mAttributes + ">" +
                           RhythmParams() + "</arp-rhythm-visualizer>"));
        EXPECT_NE(BuildError().find(c.mError), std::string::npos) << BuildError();
    }
}

// ---------------------------------------------------------------------------
// The chord preset selector

class ChordTest : public CollectionFixture
{
protected:
    ChordTest()
    {
        mModel.Add("ChordSelected", 12, 1.0f);
        mModel.Add("PresetLoading", 0);
        mModel.Add("ChordPresetLocked", 2);
        for (int n = 1; n <= 25; ++n)
            mModel.Add("ChordNote" + std::to_string(n), 2, n == 1 ? 1.0f : 0.0f);
    }

    std::unique_ptr<lib::ChordPresetSelector> Make(const std::string& attributes, bool withLock = true)
    {
        std::string text = "<chordpresetselector " + attributes + ">";
        for (const char* name : {"ChordSelected", "PresetLoading", "ChordPresetLocked"})
            if (withLock || std::string(name) != "ChordPresetLocked")
                text += R"(<multiple_params param=")" + std::string(name) + R"(" title=")" + name + R"("/>)";
        for (int n = 1; n <= 25; ++n)
            text += R"(<multiple_params param="ChordNote)" + std::to_string(n) + R"(" title="ChordNote)" +
                    std::to_string(n) + R"("/>)";
        XmlElement element(text + "</chordpresetselector>");
        return lib::ChordPresetSelector::CreateFromXml(element.Node(), "Chords", Shared());
    }

    std::vector<int> NotesOn()
    {
        std::vector<int> on;
        for (int n = 1; n <= 25; ++n)
            if (mModel["ChordNote" + std::to_string(n)].mValue > 0.5f)
                on.push_back(n);
        return on;
    }
    void Choose(int index) { mModel.Change("ChordSelected", mModel.Index("ChordSelected", index)); }
    void Note(int n, bool on) { mModel.Change("ChordNote" + std::to_string(n), on ? 1.0f : 0.0f); }
};

TEST_F(ChordTest, ChoosingAChordWritesItsNotesWithinTheVoiceLimit)
{
    struct Case
    {
        std::string mAttributes;
        int mChord;
        std::vector<int> mNotes;
    };
    const Case cases[] = {
        {"", 3, {1, 4, 8, 13, 16, 20}},
        {"max-voices-limit=\"4\"", 3, {1, 4, 8, 13}},
        {"one-octave-only=\"1\"", 4, {1, 4, 8, 11}},
        {"", 10, {1, 5, 6, 12, 15, 18, 20, 24}},
        {"max-voices-limit=\"0\"", 7, {}},
        // Right after creation the user chord is the root alone.
        {"", 11, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mAttributes + " chord " + std::to_string(c.mChord));
        for (int n = 1; n <= 25; ++n)
            mModel["ChordNote" + std::to_string(n)].mValue = 0.0f;
        mModel["ChordSelected"].mValue = 0.0f;
        auto selector = Make(c.mAttributes);
        Choose(c.mChord);
        EXPECT_EQ(NotesOn(), c.mNotes);
    }
}

TEST_F(ChordTest, ANoteEditUnderATableChordBecomesTheUserChord)
{
    auto selector = Make("");
    Choose(7);
    ASSERT_EQ(NotesOn(), (std::vector<int>{1, 5, 8, 13, 17, 20}));
    Note(6, true);
    EXPECT_FLOAT_EQ(mModel["ChordSelected"].mValue, 1.0f);
    EXPECT_EQ(selector->GetUserChord(),
              (1u << 0) | (1u << 4) | (1u << 5) | (1u << 7) | (1u << 12) | (1u << 16) | (1u << 19));
    // Back on a table chord and then on the user chord: the edited notes again.
    Choose(0);
    EXPECT_EQ(NotesOn(), (std::vector<int>{1, 13}));
    Choose(11);
    EXPECT_EQ(NotesOn(), (std::vector<int>{1, 5, 6, 8, 13, 17, 20}));
}

TEST_F(ChordTest, AtTheLimitAFurtherUserNoteIsRefusedAndSwitchingOffIsAccepted)
{
    auto selector = Make("max-voices-limit=\"2\"");
    Choose(11);
    Note(4, true);
    EXPECT_EQ(NotesOn(), (std::vector<int>{1, 4}));
    Note(8, true);
    EXPECT_EQ(NotesOn(), (std::vector<int>{1, 4}));
    Note(4, false);
    Note(8, true);
    EXPECT_EQ(NotesOn(), (std::vector<int>{1, 8}));
}

TEST_F(ChordTest, ChangesOfTheModelItselfWriteNothingUnlessLocked)
{
    auto selector = Make("");
    mModel["ChordSelected"].mInProgress = true;
    Choose(3);
    EXPECT_EQ(NotesOn(), (std::vector<int>{1}));
    mModel.Change("ChordPresetLocked", 1.0f);
    Choose(7);
    EXPECT_EQ(NotesOn(), (std::vector<int>{1, 5, 8, 13, 17, 20}));
    // A preset load under the user chord takes the notes as the user chord.
    mModel["ChordSelected"].mInProgress = false;
    mModel.Change("ChordPresetLocked", 0.0f);
    mModel["ChordSelected"].mValue = 1.0f;
    mModel.Change("PresetLoading", 1.0f);
    EXPECT_EQ(selector->GetUserChord(), (1u << 0) | (1u << 4) | (1u << 7) | (1u << 12) | (1u << 16) | (1u << 19));
}

TEST_F(ChordTest, AnEditorOpenedOnTheUserChordKeepsItsNotesAndWritesNothing)
{
    for (int n : {1, 4, 8, 11})
        mModel["ChordNote" + std::to_string(n)].mValue = 1.0f;
    auto selector = Make("");
    // The editor's first notice of the choice, the user chord.
    Choose(11);
    EXPECT_EQ(NotesOn(), (std::vector<int>{1, 4, 8, 11}));
    for (int n = 1; n <= 25; ++n)
        EXPECT_EQ(mModel["ChordNote" + std::to_string(n)].mEdits, 0) << n;
    // A table chord writes only the notes that change.
    Choose(3);
    EXPECT_EQ(mModel["ChordNote1"].mEdits, 0);
    EXPECT_EQ(mModel["ChordNote4"].mEdits, 0);
    EXPECT_EQ(mModel["ChordNote11"].mEdits, 1);
    EXPECT_EQ(mModel["ChordNote13"].mEdits, 1);
}

TEST_F(ChordTest, AChoicePastTheUserChordIsIgnored)
{
    mModel["ChordSelected"].mValues = 14;
    auto selector = Make("");
    mModel.Change("ChordSelected", mModel.Index("ChordSelected", 13));
    EXPECT_EQ(NotesOn(), (std::vector<int>{1}));
}

TEST_F(ChordTest, LayoutsLeftOpenAreRefusedAtCreation)
{
    EXPECT_THROW(Make("max-voices-limit=\"26\""), Quilvane::CException);
    EXPECT_THROW(Make("max-voices-limit=\"-1\""), Quilvane::CException);
    // The lock is optional.
    EXPECT_NO_THROW(Make("", false));
    // Note ids that do not follow each other.
    mModel.Add("Stray", 2, 0.0f, 500);
    std::string text = "<chordpresetselector>";
    for (const char* name : {"ChordSelected", "PresetLoading"})
        text += R"(<multiple_params param=")" + std::string(name) + R"(" title=")" + name + R"("/>)";
    for (int n = 1; n <= 25; ++n)
        text += R"(<multiple_params param=")" + std::string(n == 9 ? "Stray" : "ChordNote" + std::to_string(n)) +
                R"(" title="ChordNote)" + std::to_string(n) + R"("/>)";
    XmlElement element(text + "</chordpresetselector>");
    try
    {
        lib::ChordPresetSelector::CreateFromXml(element.Node(), "Chords", Shared());
        FAIL() << "note ids out of order were taken";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find("ChordNote9"), std::string::npos) << error.what();
    }
}
} // namespace
} // namespace collectiontest
