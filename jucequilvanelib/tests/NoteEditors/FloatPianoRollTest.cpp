// The step piano roll over one float parameter per note attribute ("pianoroll"
// with "param-type" "float"), built from GUI XML over the widgets' parameter
// model: its parameter list, the notes a step's slots show, the writes an edit
// makes (only the values that change), the slot of the linked velocity editor
// and the parameters it cannot do without.

#include "ControlsFixture.h"
#include "FloatParamsBuilder.h"
#include "NoteEditorFixture.h"

#include "widgets/sequencers/PianoRollWithFloatParams.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace floatpianoroll
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::PianoRollWithFloatParams;

// 8 rows (pitches 0 to 7), 4 steps of 2 slots: 3 + 3 x 8 + 4 + 2 = 33 parameters.
constexpr int kRows = 8;
constexpr int kSteps = 4;
constexpr int kSlots = 2;
constexpr unsigned kFirstId = 1000;

/** Every expected name is a parameter of id 1000 + its position. */
class FloatRollBuilder : public noteeditorfixture::FloatParamsBuilder
{
public:
    FloatRollBuilder(ui::IUIPresetManager* presets, ui::IMidiAssignmentLayout* midi, ui::SmartComponent* root,
                     std::vector<Call>& calls)
        : FloatParamsBuilder(presets, midi, root, calls, {kRows, kSteps, kSlots, kFirstId, true})
    {
    }
};

/** The float roll with every expected name declared but those left out. */
std::string FloatRollXml(const std::vector<std::string>& leftOut = {}, const std::string& more = "")
{
    std::string xml =
        "<pianoroll title=\"Roll\" x=\"0\" y=\"0\" w=\"160\" h=\"80\" param-type=\"float\" rows-count=\"8\" "
        "steps-count=\"4\" max-steps-per-column=\"2\" " +
        more + ">";
    for (const std::string& name : PianoRollWithFloatParams::ExpectedNames(kSteps, kSlots))
        if (std::find(leftOut.begin(), leftOut.end(), name) == leftOut.end())
            xml += "<multiple_params param=\"" + name + "\" title=\"" + name + "\"/>";
    return xml + "</pianoroll>";
}

class FloatPianoRollTest : public ControlsFixture
{
protected:
    bool BuildRoll(const std::string& xml, std::map<std::string, float> values = {})
    {
        const std::string file = noteeditorfixture::WriteComponentsFile("floatroll", ++mBuilds, xml);
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        auto builder = std::make_unique<FloatRollBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        builder->mValues = std::move(values);
        mFloatBuilder = builder.get();
        mBuilder = std::move(builder);
        const bool built = mBuilder->BuildUI(file, "", "", true, nullptr);
        std::remove(file.c_str());
        if (built)
        {
            mRoll = &BuiltAs<PianoRollWithFloatParams>("Roll");
            // The host's values reach every step, as when the editor opens.
            for (unsigned s = 0; s < kSteps; ++s)
                mRoll->UpdateViewFromModel(static_cast<int>(mRoll->GetPositions().firstStepState + s));
        }
        mCalls.clear();
        return built;
    }
    /** The "set" calls by parameter name. */
    std::map<std::string, float> Writes() const
    {
        std::map<std::string, float> writes;
        for (const Call& call : mCalls)
            if (call.mWhat == "set" && call.mParamId >= kFirstId &&
                call.mParamId < kFirstId + mFloatBuilder->mNames.size())
                writes[mFloatBuilder->mNames[call.mParamId - kFirstId]] = call.mValue;
        return writes;
    }
    /** Collects what "CurentNoteChanged" emits from now on. */
    bool ListenToCurrentNote(std::vector<std::pair<int, int>>& emitted)
    {
        ui::SignalInfo signal;
        if (!mRoll->GetSignal("CurentNoteChanged", signal))
            return false;
        boost::any_cast<ui::SignalOf<void(int, int)>*>(signal.mObject)->connect([&emitted](int s, int i) {
            emitted.emplace_back(s, i);
        });
        return true;
    }
    juce::MouseEvent Event(juce::Point<float> at, juce::ModifierKeys mods) const
    {
        return noteeditorfixture::MouseAt(*mRoll, at, at, mods);
    }

    FloatRollBuilder* mFloatBuilder = nullptr;
    PianoRollWithFloatParams* mRoll = nullptr;
};

/** Step 1 holds pitch 3 (row 4) for 2 steps at velocity 0.7, as the roll itself writes them. */
const std::map<std::string, float> kStepOne = {{"Pitch_S1_I0", 3.0f / 8.0f},
                                               {"Length_S1_I0", 1.0f / 127.0f},
                                               {"Velocity_S1_I0", 0.7f},
                                               {"StepState_S1", 1.0f},
                                               {"OnOff", 1.0f}};

TEST_F(FloatPianoRollTest, TheDefaultListHoldsEveryStepsSlots)
{
    const std::vector<std::string> names = PianoRollWithFloatParams::ExpectedNames(64, 6);
    ASSERT_EQ(names.size(), 1221u);
    EXPECT_EQ(names[3], "Pitch_S0_I0");
    EXPECT_EQ(names[387], "Length_S0_I0");
    EXPECT_EQ(names[1155], "StepState_S0");
    EXPECT_EQ(names[1219], "TrackLength");
    EXPECT_EQ(names[1220], "OnOff");
    const auto positions = PianoRollWithFloatParams::Positions(64, 6);
    EXPECT_EQ(positions.firstVelocity, 771u);
    EXPECT_EQ(positions.onOff, 1220u);
    EXPECT_EQ(positions.paramCount, 1221u);
}

TEST_F(FloatPianoRollTest, TheSlotsOfAStepThatIsOnShowTheirNotes)
{
    // A pitch held in a step that is off shows nothing.
    std::map<std::string, float> values = kStepOne;
    values["Pitch_S2_I0"] = 5.0f / 8.0f;
    ASSERT_TRUE(BuildRoll(FloatRollXml(), values)) << mBuilder->GetBuildError();
    const auto& notes = mRoll->GetNoteGrid();
    for (int r = 0; r < kRows; ++r)
        for (int s = 0; s < kSteps; ++s)
            EXPECT_EQ(notes.At(r, s), r == 4 && s == 1 ? 2.0f : 0.0f) << r << "," << s;
    EXPECT_FLOAT_EQ(mRoll->GetParam2Grid().At(4, 1), 0.7f);
}

TEST_F(FloatPianoRollTest, LengthIndicesAreStepsOrHalfStepsBothWays)
{
    const struct
    {
        std::string more;
        float length;
    } cases[] = {{"", 5.0f}, {"length-in-half-steps=\"1\"", 2.5f}};
    for (const auto& c : cases)
    {
        std::map<std::string, float> values = kStepOne;
        values["Length_S1_I0"] = 4.0f / 127.0f;
        ASSERT_TRUE(BuildRoll(FloatRollXml({}, c.more), values)) << mBuilder->GetBuildError();
        EXPECT_EQ(mRoll->GetNoteGrid().At(4, 1), c.length) << c.more;
        // Written back, the model is what the parameters hold: nothing is sent.
        mRoll->UpdateModelFromView();
        EXPECT_EQ(Writes(), (std::map<std::string, float>{})) << c.more;
    }
}

TEST_F(FloatPianoRollTest, AnAddedNoteWritesOnlyWhatChanged)
{
    ASSERT_TRUE(BuildRoll(FloatRollXml(), kStepOne)) << mBuilder->GetBuildError();
    // A click in row 1 (pitch 6) of step 3: cells of 40 x 10 pixels.
    const juce::Point<float> at{130, 15};
    mRoll->mouseMove(Event(at, {}));
    mRoll->mouseDown(Event(at, juce::ModifierKeys::leftButtonModifier));
    mRoll->mouseUp(Event(at, {}));
    EXPECT_EQ(mRoll->GetNoteGrid().At(1, 3), 1.0f);
    EXPECT_EQ(Writes(), (std::map<std::string, float>{{"Pitch_S3_I0", 6.0f / 8.0f}, {"StepState_S3", 1.0f}}));
}

TEST_F(FloatPianoRollTest, TheVelocityEditorsNoteBecomesCurrentAndEdited)
{
    ASSERT_TRUE(BuildRoll(FloatRollXml(), kStepOne)) << mBuilder->GetBuildError();
    ui::SignalInfo slot;
    ASSERT_TRUE(mRoll->GetSlot("SetEditedNote", slot));
    const auto setEdited = boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject);
    // An empty slot changes nothing.
    setEdited(1, 1);
    EXPECT_EQ(mRoll->GetEditedNote(), std::make_pair(-1, -1));
    setEdited(1, 0);
    EXPECT_EQ(mRoll->GetEditedNote(), std::make_pair(4, 1));
    EXPECT_EQ(mRoll->GetLinkedNote(), std::make_pair(1, 0));
    std::vector<std::pair<int, int>> emitted;
    ASSERT_TRUE(ListenToCurrentNote(emitted));
    mRoll->NotifyCurrentEditedNote();
    EXPECT_EQ(emitted, (std::vector<std::pair<int, int>>{{-1, -1}, {1, 0}}));
    setEdited(-1, -1);
    EXPECT_EQ(mRoll->GetEditedNote(), std::make_pair(-1, -1));
}

TEST_F(FloatPianoRollTest, AMissingFirstSlotFailsAndLaterUndeclaredSlotsReadAndWriteNothing)
{
    EXPECT_FALSE(BuildRoll(FloatRollXml({"Pitch_S0_I0"})));
    EXPECT_NE(mBuilder->GetBuildError().find("Piano Roll : unable to find mandatory parameter : IsRunning, "
                                             "PositionPointerCurrentStep, PositionPointerInStep, Pitch_S_x_Ix, "
                                             "Length_S_x_Ix, and Velocity_S_x_Ix"),
              std::string::npos)
        << mBuilder->GetBuildError();
    // Step 3's slots are not declared: a note there is shown but written nowhere else.
    ASSERT_TRUE(BuildRoll(FloatRollXml({"Pitch_S3_I0", "Pitch_S3_I1", "Length_S3_I0", "Length_S3_I1", "Velocity_S3_I0",
                                        "Velocity_S3_I1"}),
                          kStepOne))
        << mBuilder->GetBuildError();
    const juce::Point<float> at{130, 15};
    mRoll->mouseMove(Event(at, {}));
    mRoll->mouseDown(Event(at, juce::ModifierKeys::leftButtonModifier));
    mRoll->mouseUp(Event(at, {}));
    EXPECT_EQ(Writes(), (std::map<std::string, float>{{"StepState_S3", 1.0f}}));
}
} // namespace floatpianoroll

namespace floatpianoroll
{
TEST_F(FloatPianoRollTest, TwoSlotsOfOnePitchShowOneNoteAndWriteBackToOneSlot)
{
    // Slots 0 and 1 of step 1 both hold pitch 3: the later slot's length and velocity show.
    std::map<std::string, float> values = kStepOne;
    values["Velocity_S1_I0"] = 0.3f;
    values["Pitch_S1_I1"] = 3.0f / 8.0f;
    values["Length_S1_I1"] = 2.0f / 127.0f;
    values["Velocity_S1_I1"] = 0.9f;
    ASSERT_TRUE(BuildRoll(FloatRollXml(), values)) << mBuilder->GetBuildError();
    EXPECT_EQ(mRoll->GetNoteGrid().At(4, 1), 3.0f);
    EXPECT_FLOAT_EQ(mRoll->GetParam2Grid().At(4, 1), 0.9f);
    // Written back, the note takes slot 0 and slot 1 holds the empty marker.
    mRoll->UpdateModelFromView();
    EXPECT_EQ(Writes(), (std::map<std::string, float>{
                            {"Length_S1_I0", 2.0f / 127.0f}, {"Velocity_S1_I0", 0.9f}, {"Pitch_S1_I1", 1.0f}}));
}

TEST_F(FloatPianoRollTest, WithoutPitchResetADeletedNotesSlotKeepsItsPitchAndComesBack)
{
    // Step 1 holds pitch 2 in slot 0 and pitch 5 (row 2) in slot 1.
    std::map<std::string, float> values = kStepOne;
    values["Pitch_S1_I0"] = 2.0f / 8.0f;
    values["Pitch_S1_I1"] = 5.0f / 8.0f;
    values["Length_S1_I1"] = 0.0f;
    values["Velocity_S1_I1"] = 0.5f;
    const struct
    {
        std::string more;
        std::map<std::string, float> writes;
        float shownAgain;
    } cases[] = {{"", {{"Pitch_S1_I1", 1.0f}}, 0.0f}, {"PitchReset=\"0\"", {}, 1.0f}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(BuildRoll(FloatRollXml({}, c.more), values)) << mBuilder->GetBuildError();
        ASSERT_EQ(mRoll->GetNoteGrid().At(2, 1), 1.0f) << c.more;
        // A right click on the note of pitch 5 removes it: cells of 40 x 10 pixels.
        const juce::Point<float> at{60, 25};
        mRoll->mouseMove(Event(at, {}));
        mRoll->mouseDown(Event(at, juce::ModifierKeys::rightButtonModifier));
        mRoll->mouseUp(Event(at, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ(mRoll->GetNoteGrid().At(2, 1), 0.0f) << c.more;
        EXPECT_EQ(Writes(), c.writes) << c.more;
        // Any later change in the column rebuilds it from the parameters.
        mRoll->UpdateViewFromModel(static_cast<int>(mRoll->GetPositions().firstVelocity + 1 * kSlots));
        EXPECT_EQ(mRoll->GetNoteGrid().At(2, 1), c.shownAgain) << c.more;
        EXPECT_EQ(mRoll->GetNoteGrid().At(5, 1), 2.0f) << c.more;
    }
}

TEST_F(FloatPianoRollTest, WithASelectionTheLinkedEditorHearsTwoResetsThenEachSelectedNoteInOrder)
{
    // Step 1: pitch 3 (row 4); step 2: pitch 1 (row 6) in slot 0 and pitch 5 (row 2) in slot 1.
    std::map<std::string, float> values = kStepOne;
    values["Pitch_S2_I0"] = 1.0f / 8.0f;
    values["Pitch_S2_I1"] = 5.0f / 8.0f;
    values["StepState_S2"] = 1.0f;
    ASSERT_TRUE(BuildRoll(FloatRollXml({}, "multi-select=\"1\" enable-select-all=\"1\""), values))
        << mBuilder->GetBuildError();
    std::vector<std::pair<int, int>> emitted;
    ASSERT_TRUE(ListenToCurrentNote(emitted));
    // Nothing edited: one reset only.
    mRoll->NotifyCurrentEditedNote();
    EXPECT_EQ(emitted, (std::vector<std::pair<int, int>>{{-1, -1}}));
    emitted.clear();
    mRoll->keyPressed(juce::KeyPress('A', juce::ModifierKeys::ctrlModifier, 0));
    ASSERT_EQ(mRoll->GetSelection(), (std::vector<std::pair<int, int>>{{4, 1}, {2, 2}, {6, 2}}));
    emitted.clear();
    mRoll->NotifyCurrentEditedNote();
    // The slot of a selected note is the count of notes under it in its step.
    EXPECT_EQ(emitted, (std::vector<std::pair<int, int>>{{-1, -1}, {-1, -1}, {1, 0}, {2, 1}, {2, 0}}));
}
} // namespace floatpianoroll
