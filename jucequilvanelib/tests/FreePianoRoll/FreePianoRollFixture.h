#pragma once
// The free piano roll's fixture: the frame's widget fixture whose data
// parameter "Data0" holds the roll's block, "Param3" to "Param5" are the
// track length (32 steps), the scale (18) and the snap mode (4); the inputs
// that data/make_inputs.py writes; pointer events given to a widget.

#include "../Frame/FrameWindowFixture.h"

#include "widgets/pianoroll/FreePianoRoll.h"
#include "widgets/pianoroll/FreePianoRollRangeDisplay.h"
#include "widgets/pianoroll/FreeVelocityRoll.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace freepianorolltest
{
using namespace framelasttest;
using Roll = Quilvane::JuceQuilvaneLib::FreePianoRoll<Quilvane::JuceQuilvaneLib::kFreePianoRollNotes>;
using Lane = Quilvane::JuceQuilvaneLib::FreeVelocityRoll<Quilvane::JuceQuilvaneLib::kFreePianoRollNotes>;
using Strip = Quilvane::JuceQuilvaneLib::FreePianoRollRangeDisplay<Quilvane::JuceQuilvaneLib::kFreePianoRollNotes>;
using Note = Quilvane::JuceQuilvaneLib::FreePianoRollNote;
using NoteList = Roll::NoteList;
constexpr unsigned kData = kFirstData;
constexpr unsigned kLength = kFirstNumbered + 3, kScale = kFirstNumbered + 4, kSnap = kFirstNumbered + 5;

/** The widgets' builder with a data parameter of the roll's block size. */
class RollBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        const bool first = Controller(paramId) == nullptr;
        auto controller = ParamBuilder::CreateParameterController(paramId, flags, context);
        auto* fake = dynamic_cast<FakeController*>(controller.get());
        if (fake != nullptr && paramId == kData && first)
            fake->mData.assign(Roll::kDataSize, '\0');
        return controller;
    }
};

class RollFixture : public FrameWindowFixture
{
protected:
    RollFixture()
    {
        mBuilder = std::make_unique<RollBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        std::vector<std::string> steps;
        for (int i = 0; i < 32; ++i)
            steps.push_back(std::to_string(i + 1));
        mBuilder->mValueNames[kLength] = steps;
        mBuilder->mValueNames[kScale] = std::vector<std::string>(18, "s");
        mBuilder->mValueNames[kSnap] = std::vector<std::string>(4, "m");
    }

    /** Builds the fixture GUI and sets the track length to `length` beats. */
    Roll& BuildRoll(int length = 8)
    {
        EXPECT_TRUE(Build("roll.xml"));
        Roll& roll = BuiltAs<Roll>("Roll");
        SetStep(kLength, length - 1, 32);
        return roll;
    }
    /** Every controller of the parameter takes the step and tells its widget. */
    void SetStep(unsigned id, int step, int steps)
    {
        for (FakeController* made : mBuilder->mMade)
            if (made->mId == id)
                made->Change(static_cast<float>(step) / static_cast<float>(steps - 1));
    }
    /** A block given to the data parameter from elsewhere (host, preset). */
    void Feed(const std::string& block)
    {
        for (FakeController* made : mBuilder->mMade)
            if (made->mId == kData)
            {
                made->mData = block;
                made->Change(0.0f);
                return;
            }
    }
    /** The roll's block as last written. */
    std::string Written() { return mBuilder->Controller(kData)->mData; }
    NoteList Decoded()
    {
        NoteList list;
        EXPECT_TRUE(Quilvane::JuceQuilvaneLib::FreePianoRollRules::Decode(Written(), list));
        return list;
    }

    /** The inputs of make_inputs.py, written once into the scratch folder. */
    static std::string Input(const std::string& name)
    {
        const char* scratch = std::getenv("ORVELLA_TEST_TMP");
        const std::string folder = std::string(scratch != nullptr ? scratch : "/tmp") + "/roll-inputs";
        static bool made = false;
        if (!made)
        {
            const std::string command =
                "mkdir -p '" + folder + "' && python3 '" + DataFolder() + "make_inputs.py' '" + folder + "'";
            made = std::system(command.c_str()) == 0;
            EXPECT_TRUE(made) << command;
        }
        return folder + "/" + name;
    }
    static std::string ReadBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    /** A pointer event on the component at `at`, pressed at `down`. */
    juce::MouseEvent Event(juce::Component& component, juce::Point<float> at, juce::Point<float> down,
                           juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, juce::Time(mTime), down, juce::Time(mTime), 1,
                                at != down);
    }
    void Drag(juce::Component& component, juce::Point<float> from, juce::Point<float> to)
    {
        component.mouseDown(Event(component, from, from));
        component.mouseDrag(Event(component, to, from));
        component.mouseUp(Event(component, to, from));
    }
};

/** A note of the list, for tables. */
inline Note MakeNote(float start, float length, int pitch, bool selected = false, int velocity = 100)
{
    Note note;
    note.mStart = start;
    note.mLength = length;
    note.mPitch = note.mPlacedPitch = static_cast<std::uint8_t>(pitch);
    note.mVelocity = static_cast<std::uint8_t>(velocity);
    note.Set(Note::kSelected, selected);
    return note;
}
} // namespace freepianorolltest
