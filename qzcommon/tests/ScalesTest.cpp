// The scale picker over parameters declared as the instrument declares them:
// the user's scale as a 4096-step mask, the scale choice with its 26 names and
// "Custom", and twelve weights of six steps; note buttons clicked in a window.

#include "CollectionFixture.h"

#include "widgets/buttons/common/ButtonBase.h"
#include "widgets/sequencers/Scales.h"
#include "widgets/sliders/views/SoftBar.h"

#include "CException.h"

#include "arp/ArpSeq.h"
#include "framework/EventList.h"
#include "framework/Module.h"

namespace collectiontest
{
namespace
{
using lib::Scales;

const std::vector<std::string> kPresetNames = {
    "Chromatic",        "Major",      "Natural Minor", "Harmonic Minor",  "Melodic Minor", "Contrasting Minor",
    "Lydian",           "Mixolydian", "Dorian",        "Phrygian",        "Locrian",       "Major Pentatonic",
    "Minor Pentatonic", "Blues",      "Fifth",         "Acid Trap Style", "Pentacidic",    "All About The Bass",
    "Fifth Cruiser",    "Diminished", "Desert",        "Oriental",        "Asian Penta",   "Japanese Thriller",
    "BlueAcid",         "Swinggity",  "Custom"};

class ScalesTest : public CollectionFixture
{
protected:
    ScalesTest()
    {
        mModel.Add("UserScale", 4096);
        ModelParam& preset = mModel.Add("PitchScale", static_cast<int>(kPresetNames.size()), 1.0f);
        preset.mNames = kPresetNames;
        for (int k = 1; k <= 12; ++k)
            mModel.Add("Weight" + std::to_string(k), 6);
    }

    static std::string Picker(bool withPreset, bool withWeights = true, int weights = 12)
    {
        std::string text = R"(<scales title="Scale" x="0" y="0" w="480" h="120">)"
                           R"(<multiple_params param="UserScale" title="user-scale-data"/>)";
        if (withPreset)
            text += R"(<multiple_params param="PitchScale" title="scale-preset"/>)";
        for (std::size_t i = 0; i < 12; ++i)
            text += R"(<button title="Scale_)" + std::string(Scales::NoteNames()[i]) + R"(" x=")" +
                    std::to_string(i * 40) + R"(" y="0" w="40" h="40" bg-color="FF404040"/>)";
        if (withWeights)
            for (int i = 0; i < weights; ++i)
                text += R"(<softbar title="Weight )" + std::to_string(i + 1) + R"(" x=")" + std::to_string(i * 40) +
                        R"(" y="50" w="40" h="60" param="Weight)" + std::to_string(i % 12 + 1) +
                        R"(" horizontal="0"/>)";
        return text + "</scales>";
    }

    Scales& Make(bool withPreset, bool withWeights = true)
    {
        EXPECT_TRUE(Build(Picker(withPreset, withWeights))) << BuildError();
        return Built<Scales>("Scale");
    }

    void Click(juce::ComponentPeer& peer, std::size_t pitchClass)
    {
        const juce::Point<float> at(static_cast<float>(pitchClass * 40 + 20), 20.0f);
        Pointer(peer, at, true);
        Pointer(peer, at, false);
    }
    std::vector<int> Weights()
    {
        std::vector<int> weights;
        for (int k = 1; k <= 12; ++k)
            weights.push_back(mModel.IndexOf("Weight" + std::to_string(k)) + 1);
        return weights;
    }
    static float Mask(int mask) { return static_cast<float>(mask) / 4095.0f; }

    /** The engine's arpeggiator after one block over the model's scale
        parameters, as the host hands them on (normalised). */
    struct Engine
    {
        explicit Engine(Model& model)
        {
            using Quilvane::engine::ArpSeq;
            in.Initialise();
            out.Initialise();
            arp.Prepare(64, 48000.0f);
            arp.SetParameter(ArpSeq::Position(ArpSeq::kUserScale), model["UserScale"].mValue);
            arp.SetParameter(ArpSeq::Position(ArpSeq::kPitchScale), model["PitchScale"].mValue);
            for (std::uint32_t k = 0; k < 12; ++k)
                arp.SetParameter(ArpSeq::Position(ArpSeq::kUserScaleWeight1 + k),
                                 model["Weight" + std::to_string(k + 1)].mValue);
            Quilvane::dsp::ProcessContext context;
            context.frameCount = 64;
            context.tempo = 120.0f;
            context.midiIn = &in;
            context.midiOut = &out;
            EXPECT_TRUE(Quilvane::dsp::RunModule(arp, context));
        }
        std::vector<int> Weights() const { return {arp.GetWeights().begin(), arp.GetWeights().end()}; }
        Quilvane::engine::ArpSeq arp;
        Quilvane::Processor::EventList in{};
        Quilvane::Processor::EventList out{};
    };
};

TEST_F(ScalesTest, TheBuiltInTableHasItsScalesMasksAndWeights)
{
    const auto& table = Scales::BuiltInScales();
    EXPECT_EQ(table.size(), 29u);
    struct Case
    {
        const char* mName;
        std::uint32_t mMask;
        std::array<std::uint8_t, 12> mWeights;
    };
    const Case cases[] = {{"Major", 0xAB5, {6, 1, 3, 1, 4, 2, 1, 4, 1, 2, 1, 3}},
                          {"Major Pentatonic", 0x295, {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1}},
                          {"Chromatic", 0xFFF, {6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
                          {"Blues", 0x4E9, {6, 1, 1, 5, 1, 4, 3, 5, 1, 1, 4, 3}},
                          {"Japanese Thriller", 0x18D, {6, 1, 4, 3, 1, 1, 1, 4, 3, 1, 1, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        ASSERT_EQ(table.count(c.mName), 1u);
        EXPECT_EQ(table.at(c.mName).mMask, c.mMask);
        EXPECT_EQ(table.at(c.mName).mWeights, c.mWeights);
    }
    // Every scale holds C and weighs it 6.
    for (const auto& [name, scale] : table)
    {
        EXPECT_EQ(scale.mMask & 1u, 1u) << name;
        EXPECT_EQ(scale.mWeights[0], 6) << name;
    }
}

TEST_F(ScalesTest, TheChoiceListsTheInstrumentsScalesAndChoosingOneWritesItsWeights)
{
    // Weights of the user's own, stored with a choice of Major.
    for (int k = 1; k <= 12; ++k)
        mModel["Weight" + std::to_string(k)].mValue = 0.4f;
    mModel["PitchScale"].mValue = mModel.Index("PitchScale", 1);
    Scales& picker = Make(true);
    ASSERT_EQ(picker.GetScaleList().size(), 26u);
    EXPECT_EQ(picker.GetScaleNames()[11], "Major Pentatonic");
    // The editor opening on the stored choice shows its notes and keeps the stored weights.
    mModel.Change("PitchScale", mModel.Index("PitchScale", 1));
    EXPECT_EQ(Weights(), std::vector<int>(12, 3));
    EXPECT_TRUE(picker.GetNoteButton(11)->GetToggleState());
    EXPECT_FALSE(picker.GetNoteButton(1)->GetToggleState());
    mModel.Change("PitchScale", mModel.Index("PitchScale", 11));
    EXPECT_EQ(Weights(), (std::vector<int>{6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1}));
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_EQ(picker.GetNoteButton(i)->GetToggleState(), ((0x295 >> i) & 1) != 0) << i;
    // The user's scale is untouched.
    EXPECT_EQ(mModel.IndexOf("UserScale"), 0);
}

TEST_F(ScalesTest, CIsAlwaysPartOfTheUsersScale)
{
    Scales& picker = Make(false, false);
    mModel.Change("UserScale", Mask(0x090));
    EXPECT_TRUE(picker.GetNoteButton(0)->GetToggleState());
    EXPECT_TRUE(picker.GetNoteButton(4)->GetToggleState());
    EXPECT_TRUE(picker.GetNoteButton(7)->GetToggleState());
    EXPECT_FALSE(picker.GetNoteButton(2)->GetToggleState());
    EXPECT_EQ(picker.GetMask(), 0x091u);
}

TEST_F(ScalesTest, NoteButtonsMakeTheMaskOfTheUsersScale)
{
    Scales& picker = Make(true);
    // The user's own scale chosen, with C alone.
    mModel.Change("UserScale", Mask(0x001));
    mModel.Change("PitchScale", 1.0f);
    juce::ComponentPeer& peer = ShowInWindow();
    Click(peer, 4);
    Click(peer, 7);
    // The mask the arpeggiator reads is the step index of the parameter.
    EXPECT_EQ(mModel.IndexOf("UserScale"), 0x091);
    EXPECT_FLOAT_EQ(mModel["UserScale"].mValue, 145.0f / 4095.0f);
    EXPECT_FLOAT_EQ(mModel["PitchScale"].mValue, 1.0f);
    // Switching C off writes a mask without it; the view shows C again.
    Click(peer, 0);
    EXPECT_EQ(mModel.IndexOf("UserScale"), 0x090);
    EXPECT_TRUE(picker.GetNoteButton(0)->GetToggleState());
}

TEST_F(ScalesTest, AnEditUnderABuiltInScaleTurnsTheChoiceToCustom)
{
    Make(true);
    mModel.Change("PitchScale", mModel.Index("PitchScale", 0));
    mModel.Change("PitchScale", mModel.Index("PitchScale", 1));
    juce::ComponentPeer& peer = ShowInWindow();
    Click(peer, 1);
    EXPECT_FLOAT_EQ(mModel["PitchScale"].mValue, 1.0f);
    // The Major scale's notes with C# added.
    EXPECT_EQ(mModel.IndexOf("UserScale"), 0xAB7);
}

TEST_F(ScalesTest, DeclarationsTheWidgetCannotServeFailTheBuild)
{
    mModel["UserScale"].mValues = 0;
    EXPECT_FALSE(Build(Picker(false)));
    EXPECT_NE(BuildError().find("[Scales] : ScaleData parameter has not a valid size."), std::string::npos)
        << BuildError();
    mModel["UserScale"].mValues = 4096;
    EXPECT_FALSE(Build(Picker(false, true, 11)));
    EXPECT_NE(BuildError().find("12 weight sliders must be defined"), std::string::npos) << BuildError();
    mModel["PitchScale"].mNames[3] = "Harmonic Major";
    EXPECT_FALSE(Build(Picker(true)));
    EXPECT_NE(BuildError().find("[Scales] : Scale Harmonic Major does not exist"), std::string::npos) << BuildError();
}
} // namespace
} // namespace collectiontest

namespace collectiontest
{
namespace
{
TEST_F(ScalesTest, TheEngineReadsTheWeightsAndTheMaskThePickerWrites)
{
    Make(true);
    mModel.Change("PitchScale", mModel.Index("PitchScale", 0));
    // Choosing "Major Pentatonic" writes its weights; the engine plays that
    // scale with them, and with the user's scale chosen it reads the same
    // weights from the parameters the picker wrote.
    mModel.Change("PitchScale", mModel.Index("PitchScale", 11));
    const std::vector<int> pentatonic = {6, 1, 4, 1, 5, 1, 1, 5, 1, 4, 1, 1};
    EXPECT_EQ(Weights(), pentatonic);
    {
        const Engine engine(mModel);
        EXPECT_EQ(engine.arp.GetScaleMask(), 0x295);
        EXPECT_EQ(engine.Weights(), pentatonic);
    }
    // The user's scale {C, E, G} from the note buttons.
    mModel.Change("UserScale", Mask(0x001));
    mModel.Change("PitchScale", 1.0f);
    juce::ComponentPeer& peer = ShowInWindow();
    Click(peer, 4);
    Click(peer, 7);
    const Engine engine(mModel);
    EXPECT_EQ(engine.arp.GetScaleMask(), 0x091);
}
} // namespace
} // namespace collectiontest

namespace collectiontest
{
namespace
{
TEST_F(ScalesTest, WithoutAChoiceADragFromANoteButtonPaintsItsStateOnEveryButtonPassed)
{
    Scales& picker = Make(false, false);
    // C and D in the user's scale.
    mModel.Change("UserScale", Mask(0x005));
    juce::ComponentPeer& peer = ShowInWindow();
    // From D (on) across E and F, released on F.
    Pointer(peer, {2.0f * 40.0f + 20.0f, 20.0f}, true);
    Pointer(peer, {4.0f * 40.0f + 20.0f, 20.0f}, true);
    Pointer(peer, {5.0f * 40.0f + 20.0f, 20.0f}, true);
    Pointer(peer, {5.0f * 40.0f + 20.0f, 20.0f}, false);
    EXPECT_EQ(mModel.IndexOf("UserScale"), 0x035);
    EXPECT_TRUE(picker.GetNoteButton(4)->GetToggleState());
    EXPECT_TRUE(picker.GetNoteButton(5)->GetToggleState());
    EXPECT_FALSE(picker.GetNoteButton(3)->GetToggleState()) << "D# lies under no pointer event";
}
} // namespace
} // namespace collectiontest
