// The step piano roll ("pianoroll") built from GUI XML over data parameters
// of the widgets' parameter model: a grid block made with numpy shown as
// notes, edits written back to the blocks, the blocks' sizes checked at build
// and copied up to the grid later, the mouse and key gestures as one table,
// and the roll's painting read back from its pixels.

#include "ControlsFixture.h"
#include "NoteEditorFixture.h"

#include "widgets/sequencers/PianoRoll.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace pianoroll
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::PianoRoll;

constexpr unsigned kRows = 4;
constexpr unsigned kSteps = 16;
// The roll is 320 x 80: cells of 20 x 20 pixels.
constexpr float kCell = 20.0f;

/** (row, step, length) of one note. */
using Note = std::tuple<int, int, float>;

std::string Floats(const std::vector<float>& values)
{
    return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(float));
}

std::vector<float> FloatsOf(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

std::vector<float> GridOf(const std::vector<Note>& notes)
{
    std::vector<float> grid(kRows * kSteps, 0.0f);
    for (const auto& [row, step, length] : notes)
        grid[static_cast<std::size_t>(row) * kSteps + static_cast<std::size_t>(step)] = length;
    return grid;
}

std::vector<Note> NotesOf(const std::vector<float>& grid, unsigned steps = kSteps)
{
    std::vector<Note> notes;
    for (std::size_t i = 0; i < grid.size(); ++i)
        if (grid[i] != 0.0f)
            notes.emplace_back(static_cast<int>(i / steps), static_cast<int>(i % steps), grid[i]);
    return notes;
}

/** The data parameters "Data1" ... get the blocks set before a build. */
class RollBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        const bool first = Controller(paramId) == nullptr;
        auto controller = ParamBuilder::CreateParameterController(paramId, flags, context);
        if (const auto block = mBlocks.find(paramId); first && block != mBlocks.end() && controller)
            static_cast<FakeController&>(*controller).mData = block->second;
        return controller;
    }
    std::map<unsigned, std::string> mBlocks;
};

/** The nine parameters: values "Param0", "Param7", "Param8", blocks "Data1" to "Data6". */
std::string RollXml(const std::string& more = "", bool withParams = true)
{
    std::string xml = "<pianoroll title=\"Roll\" x=\"0\" y=\"0\" w=\"320\" h=\"80\" rows-count=\"4\" "
                      "steps-count=\"16\" bg-dark=\"FF000000\" bg-light=\"FF000000\" lines-color=\"FF000000\" "
                      "steps-color=\"FF00FF00\" " +
                      more + ">";
    if (withParams)
    {
        const char* roles[] = {"IsRunning",      "PositionPointerCurrentStep", "PositionPointerInStep",
                               "SequencerState", "SequencerParam1State",       "SequencerParam2State",
                               "TrackLength",    "SequencerPolyrhythm",        "OnOff"};
        for (int i = 0; i < 9; ++i)
        {
            const bool value = i == 0 || i == 7 || i == 8;
            xml += std::string("<multiple_params param=\"") + (value ? "Param" : "Data") + std::to_string(i) +
                   "\" title=\"" + roles[i] + "\"/>";
        }
    }
    return xml + "</pianoroll>";
}

class PianoRollTest : public ControlsFixture
{
public:
    /** Builds the roll with the grid given and the other blocks at their sizes. */
    bool BuildRoll(const std::string& xml, const std::vector<float>& grid = GridOf({}))
    {
        const std::string file = noteeditorfixture::WriteComponentsFile("pianoroll", ++mBuilds, xml);
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        auto builder = std::make_unique<RollBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        const std::vector<float> perRow(kRows, 0.0f);
        const std::vector<float> lengths(kRows, static_cast<float>(kSteps));
        builder->mBlocks = {{kFirstData + 1, Floats(perRow)},     {kFirstData + 2, Floats(perRow)},
                            {kFirstData + 3, Floats(grid)},       {kFirstData + 4, Floats(GridOf({}))},
                            {kFirstData + 5, Floats(GridOf({}))}, {kFirstData + 6, Floats(lengths)}};
        for (auto& [id, bytes] : mBlockOverrides)
            builder->mBlocks[id] = bytes;
        mBuilder = std::move(builder);
        mCalls.clear();
        const bool built = mBuilder->BuildUI(file, "", "", true, nullptr);
        std::remove(file.c_str());
        if (built)
        {
            // The host's values reach the roll as they do when the editor opens.
            mRoll = &BuiltAs<PianoRoll>("Roll");
            mRoll->UpdateViewFromModel(PianoRoll::kState);
            if (FakeController* on =
                    static_cast<RollBuilder&>(*mBuilder).Controller(kFirstNumbered + PianoRoll::kOnOff))
                on->Change(1.0f);
        }
        return built;
    }

    FakeController& Param(unsigned id) { return *static_cast<RollBuilder&>(*mBuilder).Controller(id); }
    std::vector<float> Block(unsigned slot) { return FloatsOf(Param(kFirstData + slot).mData); }

    juce::MouseEvent Event(juce::Point<float> at, juce::Point<float> down, juce::ModifierKeys mods) const
    {
        return noteeditorfixture::MouseAt(*mRoll, at, down, mods);
    }

    /** A hover at `from`, a press there, drags through `path` and the release at its end. */
    void Gesture(juce::Point<float> from, const std::vector<juce::Point<float>>& path, juce::ModifierKeys mods = {},
                 juce::ModifierKeys releaseMods = {})
    {
        mRoll->mouseMove(Event(from, from, {}));
        const juce::ModifierKeys held = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        mRoll->mouseDown(Event(from, from, mods.isPopupMenu() ? mods : held));
        juce::Point<float> at = from;
        for (const juce::Point<float>& point : path)
        {
            at = point;
            mRoll->mouseDrag(Event(at, from, mods.isPopupMenu() ? mods : held));
        }
        mRoll->mouseUp(Event(at, from, releaseMods.isAnyModifierKeyDown() ? releaseMods : mods));
    }

    std::map<unsigned, std::string> mBlockOverrides;
    PianoRoll* mRoll = nullptr;
};

/** The centre of a cell. */
juce::Point<float> CellCentre(int row, int step)
{
    return {static_cast<float>(step) * kCell + 10.0f, static_cast<float>(row) * kCell + 10.0f};
}

TEST_F(PianoRollTest, ANumpyGridLoadsAndAnAddedNoteReachesTheBlock)
{
    std::ifstream in(DataFolder() + "roll_4x16.f32", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), kRows * kSteps * sizeof(float));
    ASSERT_TRUE(BuildRoll(RollXml(), FloatsOf(bytes))) << mBuilder->GetBuildError();
    EXPECT_EQ(NotesOf(mRoll->GetNoteGrid().values),
              (std::vector<Note>{{0, 0, 4.0f}, {1, 5, 2.0f}, {2, 8, 1.0f}, {3, 12, 3.0f}}));
    Gesture(CellCentre(2, 3), {});
    EXPECT_EQ(NotesOf(Block(PianoRoll::kState)),
              (std::vector<Note>{{0, 0, 4.0f}, {1, 5, 2.0f}, {2, 3, 1.0f}, {2, 8, 1.0f}, {3, 12, 3.0f}}));
}

TEST_F(PianoRollTest, BlocksOfAnotherSizeFailAtBuildAndFillOnlyTheGridLater)
{
    const struct
    {
        unsigned slot;
        std::string error;
    } cases[] = {
        {PianoRoll::kState, "Piano Roll : Parameter SequencerState expected size is 256"},
        {PianoRoll::kParam2State, "Piano Roll : Parameter SequencerParam2State expected size is 256"},
        {PianoRoll::kTrackLength, "Piano Roll : Parameter TrackLength expected size is 16"},
    };
    for (const auto& c : cases)
    {
        mBlockOverrides = {{kFirstData + c.slot, std::string(12, '\0')}};
        EXPECT_FALSE(BuildRoll(RollXml())) << c.error;
        EXPECT_NE(mBuilder->GetBuildError().find(c.error), std::string::npos) << mBuilder->GetBuildError();
    }
    mBlockOverrides.clear();
    EXPECT_FALSE(BuildRoll(RollXml("", false)));
    EXPECT_NE(mBuilder->GetBuildError().find("Piano Roll : unable to find mandatory parameter(s) : IsRunning, "
                                             "PositionPointerCurrentStep, PositionPointerInStep, SequencerState"),
              std::string::npos)
        << mBuilder->GetBuildError();

    ASSERT_TRUE(BuildRoll(RollXml())) << mBuilder->GetBuildError();
    // A longer block from the host: its first 64 floats are the grid, the rest is dropped.
    std::vector<float> longer = GridOf({{3, 15, 1.0f}});
    longer.resize(longer.size() + 40, 7.0f);
    Param(kFirstData + PianoRoll::kState).mData = Floats(longer);
    mRoll->UpdateViewFromModel(PianoRoll::kState);
    EXPECT_EQ(mRoll->GetNoteGrid().values.size(), kRows * kSteps);
    EXPECT_EQ(NotesOf(mRoll->GetNoteGrid().values), (std::vector<Note>{{3, 15, 1.0f}}));
    // A shorter one fills the front of the grid and leaves the rest.
    Param(kFirstData + PianoRoll::kState).mData = Floats({0.0f, 2.0f});
    mRoll->UpdateViewFromModel(PianoRoll::kState);
    EXPECT_EQ(NotesOf(mRoll->GetNoteGrid().values), (std::vector<Note>{{0, 1, 2.0f}, {3, 15, 1.0f}}));
}

TEST_F(PianoRollTest, TheMouseAndKeyEditsChangeTheGridAsTheyShould)
{
    const juce::ModifierKeys right(juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys alt(juce::ModifierKeys::altModifier);
    const struct
    {
        const char* what;
        std::string more;
        std::vector<Note> before;
        std::function<void(PianoRollTest&)> act;
        std::vector<Note> after;
    } cases[] = {
        {"a click adds a note of length 1",
         "",
         {},
         [](PianoRollTest& t) { t.Gesture(CellCentre(1, 2), {}); },
         {{1, 2, 1.0f}}},
        {"a second click changes nothing",
         "",
         {{1, 2, 1.0f}},
         [](PianoRollTest& t) { t.Gesture(CellCentre(1, 2), {}); },
         {{1, 2, 1.0f}}},
        {"a right click removes the note",
         "",
         {{1, 2, 1.0f}},
         [right](PianoRollTest& t) { t.Gesture(CellCentre(1, 2), {}, right); },
         {}},
        {"a move with Alt at the release copies",
         "",
         {{1, 2, 2.0f}},
         [alt](PianoRollTest& t) {
             t.Gesture({50, 30}, {{100, 30}, {150, 30}}, {}, alt);
         },
         {{1, 2, 2.0f}, {1, 7, 2.0f}}},
        {"a plain move moves",
         "",
         {{1, 2, 2.0f}},
         [](PianoRollTest& t) {
             t.Gesture({50, 30}, {{150, 50}});
         },
         {{2, 7, 2.0f}}},
        {"a move past the end stops at the last steps",
         "",
         {{0, 4, 4.0f}},
         [](PianoRollTest& t) {
             t.Gesture({110, 10}, {{290, 10}});
         },
         {{0, 12, 4.0f}}},
        {"a left lengthening cuts the earlier note",
         "",
         {{0, 0, 3.0f}, {0, 4, 2.0f}},
         [](PianoRollTest& t) {
             t.Gesture({82, 10}, {{42, 10}});
         },
         {{0, 0, 2.0f}, {0, 2, 4.0f}}},
        {"a right edge drag lengthens",
         "",
         {{0, 2, 1.0f}},
         [](PianoRollTest& t) {
             t.Gesture({57, 10}, {{97, 10}});
         },
         {{0, 2, 3.0f}}},
        {"half steps",
         "length-in-half-steps=\"1\"",
         {{0, 2, 1.0f}},
         [](PianoRollTest& t) {
             t.Gesture({57, 10}, {{65, 10}});
         },
         {{0, 2, 1.5f}}},
        {"free draw paints one note per step",
         "free-draw=\"1\" max-steps-per-column=\"1\"",
         {{2, 3, 1.0f}},
         [](PianoRollTest& t) {
             t.Gesture({30, 30}, {{30, 30}, {50, 30}, {70, 30}});
         },
         {{1, 1, 1.0f}, {1, 2, 1.0f}, {1, 3, 1.0f}}},
        {"a full column refuses a note",
         "max-steps-per-column=\"2\"",
         {{0, 3, 1.0f}, {1, 3, 1.0f}},
         [](PianoRollTest& t) { t.Gesture(CellCentre(2, 3), {}); },
         {{0, 3, 1.0f}, {1, 3, 1.0f}}},
        {"Control+A and delete remove every note",
         "multi-select=\"1\" enable-select-all=\"1\" enable-del-key=\"1\"",
         {{0, 1, 1.0f}, {3, 5, 2.0f}},
         [](PianoRollTest& t) {
             EXPECT_FALSE(t.mRoll->keyPressed(juce::KeyPress('A', juce::ModifierKeys::ctrlModifier, 'a')));
             EXPECT_EQ(t.mRoll->GetSelection().size(), 2u);
             EXPECT_TRUE(t.mRoll->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
             // Nothing current and nothing selected: the key is left to others.
             EXPECT_FALSE(t.mRoll->keyPressed(juce::KeyPress(juce::KeyPress::deleteKey)));
         },
         {}},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(BuildRoll(RollXml(c.more), GridOf(c.before))) << c.what << ": " << mBuilder->GetBuildError();
        c.act(*this);
        EXPECT_EQ(NotesOf(mRoll->GetNoteGrid().values), c.after) << c.what;
        EXPECT_EQ(NotesOf(Block(PianoRoll::kState)), c.after) << c.what << " (the block)";
    }
}

TEST_F(PianoRollTest, FreeDrawnNotesTakeTheirRowAsParam1)
{
    ASSERT_TRUE(BuildRoll(RollXml("free-draw=\"1\" max-steps-per-column=\"1\"")));
    Gesture({30, 50}, {{30, 50}, {50, 50}});
    EXPECT_FLOAT_EQ(Block(PianoRoll::kParam1State)[2 * kSteps + 1], 2.0f / 127.0f);
    EXPECT_FLOAT_EQ(Block(PianoRoll::kParam1State)[2 * kSteps + 2], 2.0f / 127.0f);
}

TEST_F(PianoRollTest, ATrackEndDragSetsOneRowWithPolyrhythmAndEveryRowWithout)
{
    for (const bool polyrhythm : {false, true})
    {
        ASSERT_TRUE(BuildRoll(RollXml())) << mBuilder->GetBuildError();
        Param(kFirstNumbered + PianoRoll::kPolyrhythm).Change(polyrhythm ? 1.0f : 0.0f);
        // Row 2's track end is the roll's right edge; dragged to the middle.
        Gesture({318, 50}, {{160, 50}});
        const std::vector<float> expected =
            polyrhythm ? std::vector<float>{16, 16, 8, 16} : std::vector<float>{8, 8, 8, 8};
        EXPECT_EQ(mRoll->GetTrackLengths(), expected) << polyrhythm;
        EXPECT_EQ(Block(PianoRoll::kTrackLength), expected) << polyrhythm;
    }
}

TEST_F(PianoRollTest, SettingsThatCannotGoTogetherAreRefused)
{
    const std::pair<std::string, std::string> cases[] = {
        {"free-draw=\"1\" multi-select=\"1\" max-steps-per-column=\"1\"",
         "Roll : can't have both free-draw mode and multiselect"},
        {"free-draw=\"1\"", "Roll : can't be both polyphonic and free-draw mode"},
        {"edit=\"yes\"", "Invalid argument for attribute edit in node pianoroll"},
    };
    for (const auto& [more, error] : cases)
    {
        EXPECT_FALSE(BuildRoll(RollXml(more))) << more;
        EXPECT_NE(mBuilder->GetBuildError().find(error), std::string::npos) << mBuilder->GetBuildError();
    }
}

TEST_F(PianoRollTest, ThePaintedNotesSitInTheirCells)
{
    ASSERT_TRUE(BuildRoll(RollXml(), GridOf({{0, 0, 4.0f}, {2, 8, 1.0f}}))) << mBuilder->GetBuildError();
    const juce::Image image = Snapshot(*mRoll);
    const juce::File png = juce::File(testsupport::ScratchRoot()).getChildFile("pianoroll.png");
    png.deleteFile();
    {
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    const juce::Colour note(0xFF00FF00);
    EXPECT_TRUE(ColoursNear(image.getPixelAt(10, 10), note, 2));
    EXPECT_TRUE(ColoursNear(image.getPixelAt(70, 10), note, 2));  // the fourth step of the first note
    EXPECT_FALSE(ColoursNear(image.getPixelAt(90, 10), note, 2)); // past its end
    EXPECT_TRUE(ColoursNear(image.getPixelAt(170, 50), note, 2));
    EXPECT_FALSE(ColoursNear(image.getPixelAt(170, 30), note, 2)); // the row above
    EXPECT_FALSE(ColoursNear(image.getPixelAt(10, 50), note, 2));
}
} // namespace pianoroll

namespace pianoroll
{
/** A roll whose play position and track length are plain values, not blocks. */
std::string ValueRollXml()
{
    std::string xml =
        "<pianoroll title=\"Roll\" x=\"0\" y=\"0\" w=\"320\" h=\"80\" rows-count=\"4\" steps-count=\"16\">";
    const std::pair<const char*, const char*> params[] = {
        {"Param0", "IsRunning"},     {"Param1", "PositionPointerCurrentStep"}, {"Param2", "PositionPointerInStep"},
        {"Data3", "SequencerState"}, {"Data4", "SequencerParam1State"},        {"Param6", "TrackLength"}};
    for (const auto& [param, role] : params)
        xml += std::string("<multiple_params param=\"") + param + "\" title=\"" + role + "\"/>";
    return xml + "</pianoroll>";
}

TEST_F(PianoRollTest, AValuePositionMovesEveryRowOnceAndReportsTheStep)
{
    ASSERT_TRUE(BuildRoll(ValueRollXml())) << mBuilder->GetBuildError();
    std::vector<int> reported;
    ui::SignalInfo info;
    ASSERT_TRUE(mRoll->GetSignal("CurrentStepChanged", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&](int step) { reported.push_back(step); });
    Param(kFirstNumbered + PianoRoll::kCurrentStep).Change(1.0f);
    EXPECT_EQ(mRoll->GetCurrentSteps(), (std::vector<float>{15, 15, 15, 15}));
    // The same value again changes nothing and reports nothing.
    Param(kFirstNumbered + PianoRoll::kCurrentStep).Change(1.0f);
    EXPECT_EQ(reported, std::vector<int>{15});
}

TEST_F(PianoRollTest, TheRowSlotSetsParam1AcrossTheRowAndTheSignalsDescribeTheTouchedNote)
{
    ASSERT_TRUE(BuildRoll(RollXml(), GridOf({{2, 3, 2.0f}}))) << mBuilder->GetBuildError();
    ui::SignalInfo slot;
    ASSERT_TRUE(mRoll->GetSlot("Param1TrackChanged", slot));
    boost::any_cast<ui::SlotFunction<void(double, int)>>(slot.mObject)(0.5, 2);
    const std::vector<float> param1 = Block(PianoRoll::kParam1State);
    for (unsigned s = 0; s < kSteps; ++s)
    {
        EXPECT_FLOAT_EQ(param1[2 * kSteps + s], 0.5f) << s;
        EXPECT_FLOAT_EQ(param1[1 * kSteps + s], 0.0f) << s;
    }
    std::vector<std::string> steps;
    std::vector<double> lengths;
    ui::SignalInfo info;
    ASSERT_TRUE(mRoll->GetSignal("CurrentEditedStepInfo", info));
    boost::any_cast<ui::SignalOf<void(const std::string&)>*>(info.mObject)->connect([&](const std::string& text) {
        steps.push_back(text);
    });
    ASSERT_TRUE(mRoll->GetSignal("CurrentEditedLength", info));
    boost::any_cast<ui::SignalOf<void(double)>*>(info.mObject)->connect([&](double v) { lengths.push_back(v); });
    // A press on the note's body makes it current; the drag reports it.
    const juce::ModifierKeys left(juce::ModifierKeys::leftButtonModifier);
    mRoll->mouseMove(Event({70, 50}, {70, 50}, {}));
    mRoll->mouseDown(Event({70, 50}, {70, 50}, left));
    mRoll->mouseDrag(Event({70, 50}, {70, 50}, left));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), "[2,3]");
    ASSERT_FALSE(lengths.empty());
    EXPECT_DOUBLE_EQ(lengths.back(), 2.0 / 16.0);
}

TEST_F(PianoRollTest, PolyrhythmOffGivesEveryRowTheLongestTrack)
{
    ASSERT_TRUE(BuildRoll(RollXml())) << mBuilder->GetBuildError();
    Param(kFirstNumbered + PianoRoll::kPolyrhythm).Change(1.0f);
    Param(kFirstData + PianoRoll::kTrackLength).mData = Floats({4, 12, 7, 9});
    mRoll->UpdateViewFromModel(PianoRoll::kTrackLength);
    Param(kFirstNumbered + PianoRoll::kPolyrhythm).Change(0.0f);
    EXPECT_EQ(mRoll->GetTrackLengths(), (std::vector<float>{12, 12, 12, 12}));
    EXPECT_EQ(Block(PianoRoll::kTrackLength), (std::vector<float>{12, 12, 12, 12}));
}
} // namespace pianoroll
