// The image keyboard ("keyboard") built from GUI XML over folders of key
// pictures that tools/gen_keyboard_images.py writes (Pillow), played by
// pointer events through a window on a virtual X server: the keys' places and
// sizes from the pictures' names and sizes, the pictures' names it refuses,
// the velocity of a press by its height on the key, a drag sliding the note
// from key to key, and the keys lit by their parameters; and the drawn
// keyboard's older form, which makes its key templates from four pictures.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"
#include "ExternalTool.h"

#include "widgets/keyboards/Keyboard.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/keyboards/KeyboardKey.h"
#include "widgets/keyboards/SoftKeyboard.h"

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace imagekeyboard
{
using namespace widgetstest;
using namespace Quilvane::JuceQuilvaneLib;

constexpr unsigned kFirst = kFirstNumbered; // "Param0"

class ImageKeyboardTest : public ControlsFixture
{
protected:
    /** A fresh folder of key pictures (the script's options). */
    std::string Pictures(const std::string& name, const std::string& options = "")
    {
        const std::string folder = testsupport::ScratchRoot() + "/keyboard-pictures-" + name;
        std::filesystem::remove_all(folder);
        const int status = testsupport::RunCommand("/usr/bin/python3 " + std::string(ORVELLA_SOURCE_DIR) +
                                                   "/tools/gen_keyboard_images.py " + folder + " " + options);
        EXPECT_EQ(status, 0) << "the key pictures were not written";
        return folder;
    }

    static std::string KeyboardXml(const std::string& folder, int first, int keys, int height = 80,
                                   const std::string& more = "")
    {
        return "<keyboard title=\"Keys\" x=\"10\" y=\"10\" w=\"300\" h=\"" + std::to_string(height) +
               "\" param=\"Param0\" img-path=\"" + folder + "\" midi-first=\"" + std::to_string(first) +
               "\" nb-keys=\"" + std::to_string(keys) + "\" " + more + "/>";
    }

    Keyboard& Build(const std::string& folder, int height = 80)
    {
        EXPECT_TRUE(BuildText(KeyboardXml(folder, 60, 12, height))) << mBuilder->GetBuildError();
        Keyboard& keyboard = BuiltAs<Keyboard>("Keys");
        ShowInWindow();
        return keyboard;
    }

    void SetUp() override
    {
        SKIP_WITHOUT(testsupport::RunCommand("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0,
                     "Pillow (python3-pil)");
    }

    juce::Point<float> OnKey(Keyboard& keyboard, unsigned note, int down) const
    {
        const KeyboardKey& key = *keyboard.GetKey(note);
        return keyboard.getPosition().toFloat() + key.getPosition().toFloat() +
               juce::Point<float>(static_cast<float>(key.getWidth()) / 2.0f, static_cast<float>(down));
    }

    std::vector<std::pair<int, float>> Writes() const
    {
        std::vector<std::pair<int, float>> writes;
        for (const Call& call : mCalls)
            if (call.mWhat == "set")
                writes.emplace_back(static_cast<int>(call.mParamId - kFirst) + 60, call.mValue);
        return writes;
    }
};

TEST_F(ImageKeyboardTest, KeysTakeTheirPlacesFromThePicturesNamesAndSizes)
{
    Keyboard& keyboard = Build(Pictures("twelve"));
    ASSERT_EQ(keyboard.GetKeyCount(), 12u);
    EXPECT_FALSE(keyboard.HasTwoPartKeys());
    const struct
    {
        unsigned note;
        juce::Rectangle<int> bounds;
    } cases[] = {{60, {0, 0, 20, 80}}, {61, {15, 0, 12, 80}}, {62, {21, 0, 20, 80}}, {71, {126, 0, 20, 80}}};
    for (const auto& c : cases)
    {
        ASSERT_NE(keyboard.GetKey(c.note), nullptr) << c.note;
        EXPECT_EQ(keyboard.GetKey(c.note)->getBounds(), c.bounds) << c.note;
        EXPECT_EQ(keyboard.GetKey(c.note)->GetMidiNote(), static_cast<int>(c.note));
    }
    EXPECT_EQ(keyboard.GetKey(72), nullptr);
    // Key i plays the parameter that follows the first by i.
    EXPECT_EQ(keyboard.GetKey(65)->GetParamIdFromIdx(0), kFirst + 5);
}

TEST_F(ImageKeyboardTest, TwoPartPicturesMakeTwoButtonsForEachWhiteKeyOnOneParameter)
{
    // The full keyboard, notes 0 to 127.
    ASSERT_TRUE(BuildText(KeyboardXml(Pictures("full", "--first 0 --count 128 --two-part"), 0, 128)))
        << mBuilder->GetBuildError();
    Keyboard& keyboard = BuiltAs<Keyboard>("Keys");
    ShowInWindow();
    ASSERT_TRUE(keyboard.HasTwoPartKeys());
    EXPECT_EQ(keyboard.GetKeyCount(), 128u);
    EXPECT_EQ(keyboard.GetKey(127)->getX(), 74 * 21);
    ASSERT_NE(keyboard.GetBottomKey(60), nullptr);
    EXPECT_EQ(keyboard.GetBottomKey(61), nullptr);
    EXPECT_EQ(keyboard.GetBottomKey(60)->getBounds(), keyboard.GetKey(60)->getBounds());
    EXPECT_EQ(keyboard.GetBottomKey(60)->GetParamIdFromIdx(0), keyboard.GetKey(60)->GetParamIdFromIdx(0));
}

TEST_F(ImageKeyboardTest, BadlyNamedPicturesAndMissingKeysAreRefused)
{
    const std::string folder = Pictures("bad");
    const auto add = [&](const std::string& file) { std::ofstream(folder + "/" + file) << "x"; };
    const struct
    {
        std::string file;
        std::string error;
    } cases[] = {
        {"key_left_60_bounds_10_20.png",
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND " + folder +
             "/key_left_60_bounds_10_20.png"},
        {"note_up_90_bounds_10_20.png", "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND "},
        {"key_up_60_bounds_10_20_middle.png",
         "Keyboard bitmap name not well formed : key_up_MIDI_bounds_POSXSTART_POSXEND_top " + folder +
             "/key_up_60_bounds_10_20_middle.png"},
    };
    for (const auto& c : cases)
    {
        add(c.file);
        EXPECT_FALSE(BuildText(KeyboardXml(folder, 60, 12))) << c.file;
        EXPECT_NE(mBuilder->GetBuildError().find(c.error), std::string::npos) << mBuilder->GetBuildError();
        std::filesystem::remove(folder + "/" + c.file);
    }
    // Names of too few fields are not key pictures; notes outside the range
    // are left out.
    add("key_up_60_bounds.png");
    add("readme.txt");
    EXPECT_TRUE(BuildText(KeyboardXml(folder, 60, 12))) << mBuilder->GetBuildError();
    EXPECT_FALSE(BuildText(KeyboardXml(folder, 59, 13)));
    EXPECT_NE(mBuilder->GetBuildError().find("Nb keys in xml (13) is different of nb resources files (12)"),
              std::string::npos)
        << mBuilder->GetBuildError();
    EXPECT_TRUE(BuildText(KeyboardXml(folder, 62, 10))) << mBuilder->GetBuildError();
}

TEST_F(ImageKeyboardTest, APressPlaysLouderTowardsTheFrontOfTheKey)
{
    // Pictures 127 pixels high on a keyboard as high.
    Keyboard& keyboard = Build(Pictures("tall", "--height 127"), 127);
    ASSERT_EQ(keyboard.GetKey(60)->getHeight(), 127);
    juce::ComponentPeer& peer = *mRoot->getPeer();
    Pointer(peer, OnKey(keyboard, 60, 0), true);
    Pointer(peer, OnKey(keyboard, 60, 0), false);
    Pointer(peer, OnKey(keyboard, 62, 126), true);
    Pointer(peer, OnKey(keyboard, 62, 126), false);
    const std::vector<std::pair<int, float>> expected = {
        {60, 1.0f / 127.0f}, {60, 0.0f}, {62, 126.0f / 127.0f}, {62, 0.0f}};
    EXPECT_EQ(Writes(), expected);
    // A black key reaches full velocity at half its height.
    EXPECT_EQ(keyboard.ComputeVelocity(true, false, 40, 80), 127);
    EXPECT_EQ(keyboard.ComputeVelocity(true, false, 20, 80), 63);
    EXPECT_EQ(keyboard.ComputeVelocity(false, false, 0, 80), 1);
    EXPECT_EQ(keyboard.ComputeVelocity(false, false, 80, 80), 127);
}

TEST_F(ImageKeyboardTest, ADragFromCToDPassesCSharpAndLeavesNothingHeld)
{
    Keyboard& keyboard = Build(Pictures("twelve"));
    juce::ComponentPeer& peer = *mRoot->getPeer();
    Pointer(peer, OnKey(keyboard, 60, 20).withX(static_cast<float>(keyboard.getX()) + 5.0f), true);
    Pointer(peer, OnKey(keyboard, 61, 20), true);
    Pointer(peer, OnKey(keyboard, 62, 20), true);
    Pointer(peer, OnKey(keyboard, 62, 20), false);
    std::vector<int> notes;
    for (const auto& [note, value] : Writes())
        notes.push_back(value > 0.0f ? note : -note);
    EXPECT_EQ(notes, (std::vector<int>{60, -60, 61, -61, 62, -62}));
    EXPECT_EQ(keyboard.GetHeldNoteCount(), 0u);
}

TEST_F(ImageKeyboardTest, AHeldNoteIsReleasedWhenTheKeyboardHidesOrGoes)
{
    const std::string folder = Pictures("held");
    const struct
    {
        const char* what;
        std::function<void(Keyboard&)> act;
    } cases[] = {
        {"hidden", [](Keyboard& keyboard) { keyboard.setVisible(false); }},
        {"taken out of its window",
         [](Keyboard& keyboard) { keyboard.getParentComponent()->removeChildComponent(&keyboard); }},
        {"destroyed",
         [this](Keyboard&) {
             mBuilder.reset();
             mRoot.reset();
         }},
    };
    for (const auto& c : cases)
    {
        Keyboard& keyboard = Build(folder);
        Pointer(*mRoot->getPeer(), OnKey(keyboard, 62, 40), true);
        ASSERT_EQ(Writes().size(), 1u) << c.what;
        c.act(keyboard);
        const std::vector<std::pair<int, float>> writes = Writes();
        ASSERT_EQ(writes.size(), 2u) << c.what;
        EXPECT_EQ(writes[1], std::make_pair(62, 0.0f)) << c.what;
        if (mRoot != nullptr)
        {
            Pointer(*mRoot->getPeer(), OnKey(keyboard, 62, 40), false);
            EXPECT_EQ(Writes().size(), 2u) << c.what;
        }
    }
    // The pointer's button goes up in a window again.
    Build(folder);
    Pointer(*mRoot->getPeer(), {1.0f, 1.0f}, false);
    // A release the model refuses is logged and goes no further.
    std::size_t refused = 0;
    for (const auto& c : cases)
    {
        Keyboard& keyboard = Build(folder);
        Pointer(*mRoot->getPeer(), OnKey(keyboard, 62, 40), true);
        for (FakeController* made : mBuilder->mMade)
            made->mRefusesEdits = made->mId == kFirst + 2;
        c.act(keyboard);
        EXPECT_EQ(mLog.LinesWith(": releasing the held keys: the model refused the edit").size(), ++refused) << c.what;
        Build(folder);
        Pointer(*mRoot->getPeer(), {1.0f, 1.0f}, false);
    }
}

TEST_F(ImageKeyboardTest, AKeyShowsItsPressedPictureWhileItsParameterIsAboveZero)
{
    Keyboard& keyboard = Build(Pictures("twelve"));
    ASSERT_NE(mBuilder->Controller(kFirst + 2), nullptr);
    mBuilder->Controller(kFirst + 2)->Change(0.5f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(keyboard.GetKey(62)->GetToggleState());
    const juce::Image image = Snapshot(keyboard);
    EXPECT_TRUE(ColoursNear(image.getPixelAt(30, 70), juce::Colour(0xFF5C7FA3u), 2));
    EXPECT_TRUE(ColoursNear(image.getPixelAt(10, 70), juce::Colour(0xFFE4E7EBu), 2));
    EXPECT_TRUE(Writes().empty());
}
TEST_F(ImageKeyboardTest, TheDrawnKeyboardsImageFormMakesItsTemplatesFromFourPictures)
{
    const std::string folder = Pictures("four");
    const std::string images = "white-released=\"" + folder + "/key_up_60_bounds_0_20.png\" white-pressed=\"" + folder +
                               "/key_down_60_bounds_0_20.png\" black-released=\"" + folder +
                               "/key_up_61_bounds_15_27.png\" black-pressed=\"" + folder +
                               "/key_down_61_bounds_15_27.png\"";
    // Seven white keys in 280 pixels, 40 each less a margin of 2; the black
    // key keeps the pictures' 12 to 20.
    ASSERT_TRUE(BuildText("<soft-keyboard title=\"Keys\" x=\"10\" y=\"10\" w=\"280\" h=\"80\" param=\"Param0\" "
                          "nb-keys=\"12\" first-midi-note=\"60\" white-margin=\"2\" " +
                          images + "/>"))
        << mBuilder->GetBuildError();
    auto& keyboard = BuiltAs<SoftKeyboardWithImages>("Keys");
    ShowInWindow();
    ASSERT_NE(keyboard.GetKey(11), nullptr);
    EXPECT_EQ(keyboard.GetKey(0)->getWidth(), 38);
    EXPECT_EQ(keyboard.GetKey(0)->getHeight(), 80);
    EXPECT_EQ(keyboard.GetKey(1)->getWidth(), 22);
    EXPECT_EQ(keyboard.GetKey(1)->getHeight(), 80);
    mBuilder->Controller(kFirst + 2)->Change(1.0f);
    const juce::Image image = Snapshot(keyboard);
    const IButton& pressed = *keyboard.GetKey(2);
    EXPECT_TRUE(
        ColoursNear(image.getPixelAt(pressed.getX() + pressed.getWidth() / 2, 70), juce::Colour(0xFF5C7FA3u), 2));
    EXPECT_TRUE(ColoursNear(image.getPixelAt(keyboard.GetKey(0)->getX() + 5, 70), juce::Colour(0xFFE4E7EBu), 2));
    EXPECT_TRUE(ColoursNear(image.getPixelAt(keyboard.GetKey(1)->getX() + 11, 10), juce::Colour(0xFF1E2227u), 2));

    // Without its white key picture it is refused.
    ASSERT_FALSE(BuildText("<soft-keyboard title=\"Keys\" w=\"280\" h=\"80\" param=\"Param0\" nb-keys=\"12\" "
                           "first-midi-note=\"60\" white-released=\"missing.png\" white-pressed=\"missing.png\" "
                           "black-released=\"missing.png\" black-pressed=\"missing.png\"/>"));
    EXPECT_NE(mBuilder->GetBuildError().find("Keys: the white key image has no size (0 x 0)"), std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace imagekeyboard
