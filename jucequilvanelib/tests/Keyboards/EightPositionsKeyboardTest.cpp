// The eight-position keyboard ("eight-positions-keyboard") built from GUI XML
// over folders of key pictures that tools/gen_keyboard_images.py writes
// (Pillow), played by pointer events through a window on a virtual X server:
// the picture each key shows by its own and its neighbours' states, the
// picture names it refuses, the velocity of a press (black keys over their
// share of the height) and a drag sliding the note from key to key.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"
#include "ExternalTool.h"

#include "widgets/keyboards/EightPositionsKeyboard.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace eightpositions
{
using namespace widgetstest;
using namespace Quilvane::JuceQuilvaneLib;

constexpr unsigned kFirst = kFirstNumbered; // "Param0"
// Twelve keys from C3: seven white keys of 20 pixels, 1 apart.
constexpr int kSetWidth = 146;

class EightPositionsKeyboardTest : public ControlsFixture
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT(testsupport::RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0,
                     "Pillow (python3-pil)");
    }

    std::string Pictures(const std::string& name, const std::string& options = "")
    {
        const std::string folder = testsupport::ScratchRoot() + "/eight-position-pictures-" + name;
        std::filesystem::remove_all(folder);
        const int status = testsupport::RunCommand("/usr/bin/python3 " + std::string(ORVELLA_SOURCE_DIR) +
                                                   "/tools/gen_keyboard_images.py --eight " + folder + " " + options);
        EXPECT_EQ(status, 0) << "the key pictures were not written";
        return folder;
    }

    static std::string Xml(const std::string& folder, int width = kSetWidth, const std::string& more = "",
                           int keys = 12)
    {
        return "<eight-positions-keyboard title=\"Keys\" x=\"10\" y=\"10\" w=\"" + std::to_string(width) +
               "\" h=\"80\" param=\"Param0\" img-path=\"" + folder + "\" midi-first=\"60\" nb-keys=\"" +
               std::to_string(keys) + "\" " + more + "/>";
    }

    EightPositionsKeyboard& Build(const std::string& xml)
    {
        EXPECT_TRUE(BuildText(xml)) << mBuilder->GetBuildError();
        EightPositionsKeyboard& keyboard = BuiltAs<EightPositionsKeyboard>("Keys");
        mPeer = &ShowInWindow();
        return keyboard;
    }

    /** A window point `down` pixels below the top of the key, `across` from its left. */
    static juce::Point<float> OnKey(EightPositionsKeyboard& keyboard, unsigned note, int across, int down)
    {
        const EightPositionsKeyboardKey& key = *keyboard.GetKey(note);
        return keyboard.getPosition().toFloat() + key.getPosition().toFloat() +
               juce::Point<float>(static_cast<float>(across), static_cast<float>(down));
    }

    /** The notes written, as signed notes (negative: a release). */
    std::vector<int> Notes() const
    {
        std::vector<int> notes;
        for (const Call& call : mCalls)
            if (call.mWhat == "set")
            {
                const int note = static_cast<int>(call.mParamId - kFirst) + 60;
                notes.push_back(call.mValue > 0.0f ? note : -note);
            }
        return notes;
    }

    juce::ComponentPeer* mPeer = nullptr;
};

TEST_F(EightPositionsKeyboardTest, AKeyShowsThePictureOfItsOwnAndItsNeighboursStates)
{
    EightPositionsKeyboard& keyboard = Build(Xml(Pictures("twelve")));
    ASSERT_EQ(keyboard.GetKeyCount(), 12u);
    EXPECT_EQ(keyboard.GetTotalWidth(), kSetWidth);
    EXPECT_EQ(keyboard.GetKey(62)->getBounds(), juce::Rectangle<int>(21, 0, 20, 80));
    EXPECT_EQ(keyboard.GetKey(61)->getBounds(), juce::Rectangle<int>(15, 0, 12, 80));
    EXPECT_EQ(keyboard.GetLowerKey(62), nullptr);
    EXPECT_EQ(keyboard.GetKey(65)->GetParamIdFromIdx(0), kFirst + 5);

    // The blue of a picture tells its position: 235 less 20 per position.
    const auto blue = [&](unsigned note) {
        const EightPositionsKeyboardKey& key = *keyboard.GetKey(note);
        return Snapshot(keyboard).getPixelAt(key.getX() + key.getWidth() / 2, 70).getBlue();
    };
    const struct
    {
        unsigned param;
        float value;
        std::vector<std::pair<unsigned, int>> positions; // note, position
    } steps[] = {
        {61, 1.0f, {{61, 1}, {62, 2}, {64, 0}}}, // C# lit: D beside a pressed black key
        {60, 0.5f, {{60, 1}, {62, 6}}},          // C too: D beside a pressed white key as well
        {62, 1.0f, {{62, 7}, {64, 4}}},          // D lit: E beside a pressed white key
        {61, 0.0f, {{61, 0}, {62, 5}}},
    };
    for (const auto& step : steps)
    {
        ASSERT_NE(mBuilder->Controller(kFirst + step.param - 60), nullptr);
        mBuilder->Controller(kFirst + step.param - 60)->Change(step.value);
        for (const auto& [note, position] : step.positions)
        {
            EXPECT_EQ(keyboard.GetKey(note)->GetPosition(), position) << step.param << " " << note;
            if (note != 61)
            {
                EXPECT_EQ(blue(note), 235 - 20 * position) << note;
            }
        }
    }
    EXPECT_TRUE(Notes().empty()) << "the keys only show their parameters";

    // Twice as wide, the container is drawn at scale 2.
    EightPositionsKeyboard& wide = Build(Xml(Pictures("twelve"), 2 * kSetWidth));
    EXPECT_FLOAT_EQ(wide.GetContainer().getTransform().mat00, 2.0f);
    EXPECT_EQ(wide.GetContainer().getChildComponent(0)->getParentComponent(), &wide.GetContainer());
}

TEST_F(EightPositionsKeyboardTest, PictureNamesWithoutAPlaceAreRefusedNamingTheFile)
{
    const std::string folder = Pictures("bad");
    const std::string error = "EightPositionsKeyboard bitmap name not well formed : "
                              "key_up_MIDI_bounds_POSXSTART_POSXEND ";
    for (const std::string file :
         {"key_62/pos_9_x_21.png", "key_62/pos_0_x_21.png", "key_62/picture.png", "key_62/pos_one_x_21.png",
          "key_61/lower_pos_1_x_15.png", "key_62/lower_pos_2_x_21.png"})
    {
        std::ofstream(folder + "/" + file) << "x";
        EXPECT_FALSE(BuildText(Xml(folder))) << file;
        EXPECT_NE(mBuilder->GetBuildError().find(error + folder + "/" + file), std::string::npos)
            << mBuilder->GetBuildError();
        std::filesystem::remove(folder + "/" + file);
    }
    EXPECT_TRUE(BuildText(Xml(folder))) << mBuilder->GetBuildError();

    // A key whose positions miss one (1, 2, 4...) is refused, naming its folder.
    std::filesystem::rename(folder + "/key_62/pos_3_x_21.png", folder + "/pos_3_x_21.png");
    EXPECT_FALSE(BuildText(Xml(folder)));
    EXPECT_NE(mBuilder->GetBuildError().find("EightPositionsKeyboard key positions not well formed (pos_1 to pos_N, "
                                             "none missing) : " +
                                             folder + "/key_62"),
              std::string::npos)
        << mBuilder->GetBuildError();
    std::filesystem::rename(folder + "/pos_3_x_21.png", folder + "/key_62/pos_3_x_21.png");

    // Folders that are no key, wherever the listing puts them, leave every key read.
    for (const char* stray : {"aa", "backup", "m_old", "pictures", "zz"})
        std::filesystem::create_directory(folder + "/" + stray);
    ASSERT_TRUE(BuildText(Xml(folder))) << mBuilder->GetBuildError();
    EXPECT_EQ(BuiltAs<EightPositionsKeyboard>("Keys").GetKeyCount(), 12u);
    EXPECT_FALSE(BuildText(Xml(folder, kSetWidth, "", 13)));
    EXPECT_NE(mBuilder->GetBuildError().find("Nb keys in xml (13) is different of nb resources files (12)"),
              std::string::npos)
        << mBuilder->GetBuildError();

    // A white key in two parts: the lower part has the upper picture's size.
    EightPositionsKeyboard& keyboard = Build(Xml(Pictures("two-part", "--two-part")));
    ASSERT_NE(keyboard.GetLowerKey(62), nullptr);
    EXPECT_EQ(keyboard.GetLowerKey(61), nullptr);
    EXPECT_EQ(keyboard.GetLowerKey(62)->getBounds(), keyboard.GetKey(62)->getBounds());
    EXPECT_EQ(keyboard.GetLowerKey(62)->GetParamIdFromIdx(0), keyboard.GetKey(62)->GetParamIdFromIdx(0));
}

TEST_F(EightPositionsKeyboardTest, APressPlaysLouderTowardsTheFrontOverABlackKeysShare)
{
    // Black keys 40 of the 80 pixels: a press at 20 on one is half way.
    EightPositionsKeyboard& keyboard = Build(Xml(Pictures("velocity"), kSetWidth, "black-key-height=\"40\""));
    EXPECT_FLOAT_EQ(keyboard.GetBlackKeyRatio(), 0.5f);
    Pointer(*mPeer, OnKey(keyboard, 61, 6, 20), true);
    Pointer(*mPeer, OnKey(keyboard, 61, 6, 20), false);
    Pointer(*mPeer, OnKey(keyboard, 60, 5, 0), true);
    Pointer(*mPeer, OnKey(keyboard, 60, 5, 0), false);
    EXPECT_EQ(Written(kFirst + 1), (std::vector<float>{63.0f / 127.0f, 0.0f}));
    EXPECT_EQ(Written(kFirst), (std::vector<float>{1.0f / 127.0f, 0.0f}));
    EXPECT_EQ(keyboard.ComputeVelocity(true, false, 40, 80), 127);
    EXPECT_EQ(keyboard.ComputeVelocity(false, false, 40, 80), 63);

    // Without it, the first press on a black key measures the share on its
    // picture: opaque on its upper 50 of 80 rows.
    EightPositionsKeyboard& measured = Build(Xml(Pictures("velocity")));
    Pointer(*mPeer, OnKey(measured, 63, 6, 25), true);
    Pointer(*mPeer, OnKey(measured, 63, 6, 25), false);
    EXPECT_FLOAT_EQ(measured.GetBlackKeyRatio(), 50.0f / 80.0f);
    EXPECT_EQ(Written(kFirst + 3), (std::vector<float>{63.0f / 127.0f, 0.0f}));
    // Below a black key's picture the press goes to the white key beneath.
    mCalls.clear();
    Pointer(*mPeer, OnKey(measured, 61, 6, 70), true);
    Pointer(*mPeer, OnKey(measured, 61, 6, 70), false);
    EXPECT_EQ(Notes(), (std::vector<int>{62, -62}));
}

TEST_F(EightPositionsKeyboardTest, AHeldNoteIsReleasedWhenTheKeyboardHidesOrGoes)
{
    const std::string folder = Pictures("held");
    for (const bool destroyed : {false, true})
    {
        mCalls.clear();
        EightPositionsKeyboard& keyboard = Build(Xml(folder));
        Pointer(*mPeer, OnKey(keyboard, 62, 9, 60), true);
        HideOrDestroy(keyboard, destroyed);
        EXPECT_EQ(Notes(), (std::vector<int>{62, -62})) << destroyed;
        // The pointer's button goes up in a window again.
        Build(Xml(folder));
        Pointer(*mPeer, {1.0f, 1.0f}, false);
        // A release the model refuses is logged and goes no further.
        EightPositionsKeyboard& refused = Build(Xml(folder));
        Pointer(*mPeer, OnKey(refused, 62, 9, 60), true);
        mBuilder->Controller(kFirst + 2)->mRefusesEdits = true;
        HideOrDestroy(refused, destroyed);
        EXPECT_EQ(mLog.LinesWith("Keys: releasing the held keys: the model refused the edit").size(),
                  destroyed ? 2u : 1u)
            << destroyed;
        // The pointer's button goes up in a window again.
        Build(Xml(folder));
        Pointer(*mPeer, {1.0f, 1.0f}, false);
    }
}

TEST_F(EightPositionsKeyboardTest, ADragFromCToDPassesCSharpAndLeavesNothingHeld)
{
    EightPositionsKeyboard& keyboard = Build(Xml(Pictures("drag")));
    Pointer(*mPeer, OnKey(keyboard, 60, 5, 20), true);
    Pointer(*mPeer, OnKey(keyboard, 61, 6, 20), true);
    Pointer(*mPeer, OnKey(keyboard, 62, 9, 20), true);
    Pointer(*mPeer, OnKey(keyboard, 62, 9, 20), false);
    EXPECT_EQ(Notes(), (std::vector<int>{60, -60, 61, -61, 62, -62}));
    EXPECT_EQ(keyboard.GetHeldNoteCount(), 0u);
}
} // namespace eightpositions
