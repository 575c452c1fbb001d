// The computer keyboard as a piano in the standalone host: notes played and
// released through the keyboard note parameters, the octave keys and their
// bounds, auto-repeat, modifiers, plug-in hosts, key codes read from the X11
// keycode or, without one, from the toolkit's letter, and the note sender.

#include "ControllerModelSupport.h"

#include "GUI/ComputerKeyboard.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/SlotData.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
constexpr float kVelocity100 = 0.78740156f;

// X11 keycodes of the physical keys (US layout).
constexpr int kKeyA = 38;
constexpr int kKeyL = 46;
constexpr int kKeyZ = 52;
constexpr int kKeyX = 53;
constexpr int kKeyQ = 24;

/** Every note change heard, in order: (note, value). */
class NoteRecorder : public IParamListener
{
public:
    explicit NoteRecorder(std::uint32_t firstId) : mFirstId(firstId) {}
    void ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t) override
    {
        mHeard.emplace_back(static_cast<int>(id - mFirstId), value.IsFloat() ? value.GetFloat() : -1.0f);
    }
    std::uint32_t mFirstId;
    std::vector<std::pair<int, float>> mHeard;
};

using Note = std::pair<int, float>;
using Notes = std::vector<Note>;

class ComputerKeyboardTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "computer-keyboard", "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n" + controllertest::KeyboardNotes());
    }

protected:
    /** A controller in a host of that name, a keyboard on it and a recorder of every note. */
    void Open(const char* hostName = "Standalone Quilvane")
    {
        mController = std::make_unique<controllertest::ModelController>(hostName);
        const auto [index, found] =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(IControllerFace::kProductIndex, "KeyboardNote1");
        ASSERT_TRUE(found);
        mFirstNote = ParamIdInSlot(index, 0);
        mRecorder = std::make_unique<NoteRecorder>(mFirstNote);
        for (std::uint32_t note = 0; note < 128; ++note)
            mController->Face().HostParams().GetListenerRegistry().AddListener(mFirstNote + note, mRecorder.get());
        CallOnMessageThread([this] {
            mKeyboard = std::make_unique<ComputerKeyboard>(mController->Face());
            mKeyboard->mIsKeyDown = [this](int keyCode) { return mKeysDown.count(keyCode) != 0; };
        });
    }

    void TearDown() override
    {
        CallOnMessageThread([this] { mKeyboard.reset(); });
        if (mController != nullptr)
            for (std::uint32_t note = 0; note < 128; ++note)
                mController->Face().HostParams().GetListenerRegistry().RemoveListener(mFirstNote + note,
                                                                                      mRecorder.get());
        mController.reset();
    }

    /** A key goes down (and stays down for the toolkit). */
    bool Press(int x11KeyCode, int toolkitKeyCode, juce::ModifierKeys modifiers = {})
    {
        bool consumed = false;
        CallOnMessageThread([&] {
            mKeysDown.insert(toolkitKeyCode);
            consumed = mKeyboard->KeyPressed(x11KeyCode, toolkitKeyCode, modifiers);
        });
        return consumed;
    }

    /** A key goes up; the view's release check runs. */
    void Lift(int toolkitKeyCode)
    {
        CallOnMessageThread([&] {
            mKeysDown.erase(toolkitKeyCode);
            mKeyboard->ReleaseKeysUp();
        });
    }

    float Value(int note)
    {
        return GetParamFloatInContext(mFirstNote + static_cast<std::uint32_t>(note),
                                      mController->SlotEngines().Context(0))
            .value_or(-1.0f);
    }

    std::unique_ptr<controllertest::ModelController> mController;
    std::uint32_t mFirstNote = 0;
    std::unique_ptr<NoteRecorder> mRecorder;
    std::unique_ptr<ComputerKeyboard> mKeyboard;
    std::set<int> mKeysDown;
};

TEST_F(ComputerKeyboardTest, AKeyPlaysItsNoteUntilItGoesUp)
{
    Open();
    EXPECT_TRUE(Press(kKeyA, 'A'));
    EXPECT_FLOAT_EQ(Value(48), kVelocity100);
    Lift('A');
    EXPECT_FLOAT_EQ(Value(48), 0.0f);
    EXPECT_EQ(mRecorder->mHeard, (Notes{{48, kVelocity100}, {48, 0.0f}}));
}

TEST_F(ComputerKeyboardTest, TheOctaveKeyReleasesHeldNotesFirst)
{
    Open();
    EXPECT_TRUE(Press(kKeyA, 'A'));
    EXPECT_TRUE(Press(kKeyX, 'X'));
    EXPECT_EQ(mKeyboard->GetOctave(), 1);
    EXPECT_FLOAT_EQ(Value(48), 0.0f);
    Lift('A');
    EXPECT_EQ(mRecorder->mHeard, (Notes{{48, kVelocity100}, {48, 0.0f}}));
}

TEST_F(ComputerKeyboardTest, TheOctaveStaysWithinItsBounds)
{
    const struct
    {
        int mOctaveKey;
        int mToolkitKey;
        int mSteps;
        int mOctave;
        int mNoteKey;
        int mNote;
    } cases[] = {{kKeyZ, 'Z', 3, -3, kKeyA, 12}, {kKeyX, 'X', 2, 2, kKeyL, 86}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.mOctave);
        Open();
        for (int step = 0; step < row.mSteps; ++step)
            EXPECT_TRUE(Press(row.mOctaveKey, row.mToolkitKey));
        // One more is not handled here.
        EXPECT_FALSE(Press(row.mOctaveKey, row.mToolkitKey));
        EXPECT_EQ(mKeyboard->GetOctave(), row.mOctave);
        EXPECT_TRUE(Press(row.mNoteKey, 'N'));
        EXPECT_EQ(mRecorder->mHeard, (Notes{{row.mNote, kVelocity100}}));
        TearDown();
        mKeysDown.clear();
    }
}

TEST_F(ComputerKeyboardTest, AnAutoRepeatedPressSendsNothing)
{
    Open();
    EXPECT_TRUE(Press(kKeyA, 'A'));
    EXPECT_TRUE(Press(kKeyA, 'A'));
    EXPECT_EQ(mRecorder->mHeard, (Notes{{48, kVelocity100}}));
}

TEST_F(ComputerKeyboardTest, HeldModifiersLeaveTheKeysToTheEditor)
{
    Open();
    for (const int modifier : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier,
                               juce::ModifierKeys::altModifier, juce::ModifierKeys::commandModifier})
    {
        EXPECT_FALSE(Press(kKeyA, 'A', juce::ModifierKeys(modifier))) << modifier;
        EXPECT_FALSE(Press(kKeyX, 'X', juce::ModifierKeys(modifier))) << modifier;
    }
    EXPECT_EQ(mKeyboard->GetOctave(), 0);
    EXPECT_TRUE(mRecorder->mHeard.empty());
}

TEST_F(ComputerKeyboardTest, PlugInHostsNeverPlay)
{
    Open("Road Host");
    EXPECT_FALSE(Press(kKeyA, 'A'));
    EXPECT_FALSE(Press(kKeyX, 'X'));
    EXPECT_FLOAT_EQ(Value(48), 0.0f);
    EXPECT_TRUE(mRecorder->mHeard.empty());
}

TEST_F(ComputerKeyboardTest, WithoutAnX11KeycodeTheToolkitsLetterNamesTheKey)
{
    Open();
    const struct
    {
        int mPlatform;
        int mToolkit;
        bool mConsumed;
    } cases[] = {{-1, 'a', true}, {-1, 'W', true}, {-1, 'q', false}, {-1, '1', false}, {kKeyQ, 'Q', false}};
    for (const auto& row : cases)
        EXPECT_EQ(Press(row.mPlatform, row.mToolkit), row.mConsumed) << row.mToolkit;
    EXPECT_EQ(mRecorder->mHeard, (Notes{{48, kVelocity100}, {49, kVelocity100}}));
    // Losing the focus releases both.
    CallOnMessageThread([this] { mKeyboard->ReleaseAllKeys(); });
    EXPECT_EQ(mRecorder->mHeard.size(), 4u);
    EXPECT_FLOAT_EQ(Value(48), 0.0f);
    EXPECT_FLOAT_EQ(Value(49), 0.0f);
}

TEST_F(ComputerKeyboardTest, WhileAModalComponentTakesTheKeysTheTimerReleasesThem)
{
    Open();
    EXPECT_TRUE(Press(kKeyA, 'A'));
    // The key goes up where the editor does not see it; without a modal
    // component the editor hears its key-ups, and the timer leaves the note.
    CallOnMessageThread([this] {
        mKeysDown.erase('A');
        mKeyboard->timerCallback();
    });
    EXPECT_FLOAT_EQ(Value(48), kVelocity100);

    std::unique_ptr<juce::Component> dialog;
    CallOnMessageThread([&dialog] {
        dialog = std::make_unique<juce::Component>();
        dialog->enterModalState(false);
    });
    EXPECT_TRUE(controllertest::WaitFor([this] { return Value(48) == 0.0f; }));
    CallOnMessageThread([&dialog] {
        dialog->exitModalState(0);
        dialog.reset();
    });
    EXPECT_EQ(mRecorder->mHeard, (Notes{{48, kVelocity100}, {48, 0.0f}}));
}

TEST_F(ComputerKeyboardTest, TheReleaseCheckRunsOnlyWhileAKeyIsHeld)
{
    Open();
    const auto running = [this] {
        bool on = false;
        CallOnMessageThread([&] { on = mKeyboard->isTimerRunning(); });
        return on;
    };
    EXPECT_FALSE(running());
    // Each round: a press starts the check, a modal component's release ends it.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_TRUE(Press(kKeyA, 'A'));
        EXPECT_TRUE(running()) << "round " << round;
        std::unique_ptr<juce::Component> dialog;
        CallOnMessageThread([&] {
            mKeysDown.erase('A');
            dialog = std::make_unique<juce::Component>();
            dialog->enterModalState(false);
        });
        EXPECT_TRUE(controllertest::WaitFor([this] { return Value(48) == 0.0f; })) << "round " << round;
        EXPECT_TRUE(controllertest::WaitFor([&] { return !running(); })) << "round " << round;
        CallOnMessageThread([&dialog] {
            dialog->exitModalState(0);
            dialog.reset();
        });
    }
    // A key lifted where the editor hears it ends the check at its next tick.
    EXPECT_TRUE(Press(kKeyA, 'A'));
    Lift('A');
    CallOnMessageThread([this] { mKeyboard->timerCallback(); });
    EXPECT_FALSE(running());
}

TEST_F(ComputerKeyboardTest, ReleasingASilentNoteSendsNothingUnlessForced)
{
    Open();
    CallOnMessageThread([this] { SetNoteParameter(mController->Face(), 60, false, false); });
    EXPECT_TRUE(mRecorder->mHeard.empty());
    CallOnMessageThread([this] { SetNoteParameter(mController->Face(), 60, false, true); });
    EXPECT_EQ(mRecorder->mHeard, (Notes{{60, 0.0f}}));
    CallOnMessageThread([this] { SetNoteParameter(mController->Face(), 60, true, false); });
    CallOnMessageThread([this] { SetNoteParameter(mController->Face(), 60, false, false); });
    EXPECT_EQ(mRecorder->mHeard, (Notes{{60, 0.0f}, {60, kVelocity100}, {60, 0.0f}}));
}
} // namespace
