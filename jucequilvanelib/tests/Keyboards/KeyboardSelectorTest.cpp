// The keyboard selector ("keyboardselector") built from GUI XML over the
// widgets' parameter model and driven by pointer events through a window on a
// virtual X server: the build errors of its attributes and parameters, the
// keys' places, the zone, root and fades read from and written to their
// parameters, the pointer's modes and signals, the real-keyboard mode, and the
// painting of pressed keys and of the zone's frame.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"

#include "widgets/keyboards/KeyboardSelector.h"

#include <string>
#include <utility>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace keyboardselector
{
using namespace widgetstest;
using namespace Quilvane::JuceQuilvaneLib;

constexpr unsigned kFirst = kFirstNumbered + 1;   // "Param1"
constexpr unsigned kLast = kFirstNumbered + 2;    // "Param2"
constexpr unsigned kRoot = kFirstNumbered + 3;    // "Param3"
constexpr unsigned kLowFade = kFirstNumbered + 4; // "Param4"
constexpr unsigned kHighFade = kFirstNumbered + 5;
constexpr unsigned kPressed = kFirstNumbered + 10; // "Param10", the first key's
constexpr float kStep = 1.0f / 127.0f;

const char* const kColours = " white-inactive=\"FF808080\" white-active=\"FFF0F0F0\" black-inactive=\"FF202020\" "
                             "black-active=\"FF000000\" white-pressed-active=\"FFFF0000\" "
                             "black-pressed-active=\"FF00FF00\"";

std::string Param(const char* role, int number)
{
    return "<multiple_params title=\"" + std::string(role) + "\" param=\"Param" + std::to_string(number) + "\"/>";
}
const std::string kZone = Param("FirstNote", 1) + Param("LastNote", 2);
const std::string kFades = Param("LowFading", 4) + Param("HighFading", 5);

/** A selector at (10, 10), 140 x 100 (seven white keys of 20 pixels from C3). */
std::string SelectorXml(const std::string& attributes, const std::string& params = kZone)
{
    return "<keyboardselector title=\"Sel\" x=\"10\" y=\"10\" w=\"140\" h=\"100\" " + attributes + ">" + params +
           "</keyboardselector>";
}

class KeyboardSelectorTest : public ControlsFixture
{
protected:
    KeyboardSelector& Make(const std::string& attributes, const std::string& params = kZone)
    {
        EXPECT_TRUE(BuildText(SelectorXml(attributes + kColours, params))) << mBuilder->GetBuildError();
        KeyboardSelector& selector = BuiltAs<KeyboardSelector>("Sel");
        mPeer = &ShowInWindow();
        return selector;
    }
    /** The window point at (x, y) of the selector. */
    static juce::Point<float> At(int x, int y) { return {static_cast<float>(10 + x), static_cast<float>(10 + y)}; }
    /** A note as the model holds it. */
    void Hold(unsigned id, int note) { Set(id, static_cast<float>(note) * kStep); }
    void Set(unsigned id, float value)
    {
        ASSERT_NE(mBuilder->Controller(id), nullptr) << id;
        mBuilder->Controller(id)->Change(value);
    }
    /** The notes written to a parameter (value x 127, rounded). */
    std::vector<int> NotesWritten(unsigned id) const
    {
        std::vector<int> notes;
        for (const float value : Written(id))
            notes.push_back(static_cast<int>(std::lround(value * 127.0f)));
        return notes;
    }

    /** The middle of the stretch of x over which the pointer is on the note. */
    static int OnKey(const KeyboardSelector& selector, int note)
    {
        std::vector<int> xs;
        for (int x = 0; x < selector.getWidth(); ++x)
            if (selector.KeyAt(x) == note)
                xs.push_back(x);
        EXPECT_FALSE(xs.empty()) << note;
        return xs.empty() ? -1 : xs[xs.size() / 2];
    }

    juce::ComponentPeer* mPeer = nullptr;
};

TEST_F(KeyboardSelectorTest, BuildErrorsNameTheComponentAndTheFault)
{
    const std::string fades = kZone + kFades;
    const struct
    {
        std::string attributes;
        std::string params;
        std::string error;
    } cases[] = {
        {"", kZone, "Sel: Attribute (nb-keys) required not defined"},
        {"nb-keys=\"129\"", kZone, "Sel: attribute nb-keys too big: 129 (max 128)"},
        {"nb-keys=\"12\" first-key=\"200\"", kZone, "attribute first-key too big: 200 (max 127)"},
        {"nb-keys=\"12\" first-key=\"1\"", kZone, "Sel: first key must be white"},
        {"nb-keys=\"2\" first-key=\"0\"", kZone, "Sel: last key must be white"},
        {"nb-keys=\"0\" first-key=\"0\"", kZone, "Sel: last key must be white"},
        {"nb-keys=\"13\" first-key=\"120\"", kZone, "Sel: keys must be in [0,127]"},
        {"nb-keys=\"12\" black-height=\"1.5\"", kZone, "attribute black-height too big: 1.500000 (max 1.000000)"},
        {"nb-keys=\"12\" is-real-kbd=\"true\"", kZone, "Sel: Can't be real kbd if no note linked"},
        {"nb-keys=\"12\"", kZone + Param("LowFading", 4), "Sel: You need to provide both 2 fading parameters or none"},
        {"nb-keys=\"12\"", Param("NotePressed", 10) + kZone, "Sel: NotePressed must be the last parameter."},
        {"nb-keys=\"12\"", Param("FirstNote", 1),
         "Sel: KeyboardSelector require both FirstNote and LastNote parameters, or none of them."},
        {"nb-keys=\"12\"", Param("Octave", 1), "Sel : unsupported parameter Octave"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(BuildText(SelectorXml(c.attributes + kColours, c.params))) << c.attributes;
        EXPECT_NE(mBuilder->GetBuildError().find(c.error), std::string::npos)
            << c.attributes << ": " << mBuilder->GetBuildError();
    }
    // A required colour.
    EXPECT_FALSE(BuildText(SelectorXml("nb-keys=\"12\" white-active=\"FFFFFFFF\"")));
    EXPECT_NE(mBuilder->GetBuildError().find("Sel: Attribute (white-inactive) required not defined"), std::string::npos)
        << mBuilder->GetBuildError();

    // Accepted: the whole MIDI range; first-key 260 is its low byte, 4 (an E);
    // no key at all above an F.
    for (const std::string attributes :
         {"nb-keys=\"128\" first-key=\"0\"", "nb-keys=\"1\" first-key=\"260\"", "nb-keys=\"0\" first-key=\"5\""})
    {
        EXPECT_TRUE(BuildText(SelectorXml(attributes + kColours, fades))) << attributes << mBuilder->GetBuildError();
    }
    EXPECT_EQ(BuiltAs<KeyboardSelector>("Sel").GetWhiteKeyCount(), 0);
}

TEST_F(KeyboardSelectorTest, KeysTouchAndBlackKeysWinOverTheirWholeWidth)
{
    KeyboardSelector& selector = Make("nb-keys=\"12\" first-key=\"60\"");
    EXPECT_EQ(selector.GetWhiteKeyCount(), 7);
    // Seven white keys of 20 pixels: each ends at ceil(o + 19); C# centred
    // at 0.95 of a white key, 14 wide, half as high as the keys.
    EXPECT_EQ(selector.GetKeyRect(60), juce::Rectangle<int>(0, 0, 19, 100));
    EXPECT_EQ(selector.GetKeyRect(62), juce::Rectangle<int>(19, 0, 20, 100));
    EXPECT_EQ(selector.GetKeyRect(71), juce::Rectangle<int>(119, 0, 20, 100));
    EXPECT_EQ(selector.GetKeyRect(61), juce::Rectangle<int>(12, 0, 14, 50));
    EXPECT_EQ(selector.GetKeyRect(70), juce::Rectangle<int>(115, 0, 14, 50));
    const std::pair<int, int> cases[] = {{-5, 60}, {5, 60}, {15, 61}, {25, 61}, {30, 62}, {135, 71}};
    for (const auto& [x, note] : cases)
        EXPECT_EQ(selector.KeyAt(x), note) << x;
    // Right of every key the pointer is over none.
    EXPECT_EQ(selector.KeyAt(140), -1);
    EXPECT_EQ(selector.KeyAt(400), -1);

    // The fade band takes the top fifth: keys from y 20 of 100 down.
    KeyboardSelector& faded = Make("nb-keys=\"12\" first-key=\"60\"", kZone + kFades);
    EXPECT_FLOAT_EQ(faded.GetFadeBandRatio(), 0.2f);
    EXPECT_EQ(faded.GetKeyRect(60).getHeight(), 80);
    // Constant spacing: every key one column of 140 / 12.
    KeyboardSelector& columns = Make("nb-keys=\"12\" first-key=\"60\" constant-spaced-notes=\"true\"");
    EXPECT_EQ(columns.GetKeyRect(61), juce::Rectangle<int>(11, 0, 13, 100));
    EXPECT_EQ(columns.KeyAt(139), 71);
}

TEST_F(KeyboardSelectorTest, TheZoneRootAndFadesFollowTheirParameters)
{
    KeyboardSelector& selector = Make("nb-keys=\"12\" first-key=\"60\"", kZone + Param("RootNote", 3) + kFades);
    Hold(kLast, 64);
    Hold(kFirst, 62);
    EXPECT_EQ(selector.GetFirstNote(), 62);
    EXPECT_EQ(selector.GetLastNote(), 64);
    // Every note reads back as written: trunc(n / 127 x 128).
    Set(kLast, 1.0f);
    EXPECT_EQ(selector.GetLastNote(), 127);
    Hold(kLast, 64);
    // The model's values are shown, never written back: a first note past
    // the last (a preset, the host's automation) stays as it comes.
    Hold(kFirst, 70);
    EXPECT_EQ(selector.GetFirstNote(), 70);
    EXPECT_EQ(selector.GetLastNote(), 64);

    Hold(kFirst, 60);
    Hold(kLast, 71);
    Hold(kLowFade, 3);
    Hold(kHighFade, 2);
    EXPECT_EQ(selector.GetLowFadeNote(), 63);
    EXPECT_EQ(selector.GetHighFadeNote(), 69);
    // A low fade past the high fade's start shows stopped there.
    Hold(kLowFade, 20);
    EXPECT_EQ(selector.GetLowFadeNote(), 69);
    EXPECT_EQ(selector.GetHighFadeNote(), 69);
    for (const Call& call : mCalls)
        EXPECT_NE(call.mWhat, "set") << call.mParamId;

    Hold(kRoot, 64);
    EXPECT_EQ(selector.GetRootNote(), 64);
    EXPECT_FALSE(selector.GetRootMarker().isEmpty());
    EXPECT_EQ(selector.GetRootMarker().getCentreX(), selector.GetKeyRect(64).getCentreX());

    // The zone slot writes the first note, then the last.
    ui::SignalInfo slot;
    ASSERT_TRUE(selector.GetSlot("SetActiveZone", slot));
    mCalls.clear();
    boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject)(70, 80);
    EXPECT_EQ(NotesWritten(kFirst), std::vector<int>{70});
    EXPECT_EQ(NotesWritten(kLast), (std::vector<int>{80}));
    EXPECT_EQ(selector.GetLastNote(), 80);
    // Without zone parameters the slot sets the view alone: each end's low
    // byte, the first at most 127, a last negative as a signed byte giving 0.
    KeyboardSelector& free = Make("nb-keys=\"12\" first-key=\"60\"", "");
    ASSERT_TRUE(free.GetSlot("SetActiveZone", slot));
    boost::any_cast<ui::SlotFunction<void(int, int)>>(slot.mObject)(-1, 200);
    EXPECT_EQ(free.GetFirstNote(), 127);
    EXPECT_EQ(free.GetLastNote(), 0);
    // Nor does the selector write the crossed zone it opens on ("On" is at 1).
    mCalls.clear();
    Make("nb-keys=\"12\" first-key=\"60\"",
         "<multiple_params title=\"FirstNote\" param=\"On\"/>" + Param("LastNote", 2) + kFades);
    for (const Call& call : mCalls)
        EXPECT_NE(call.mWhat, "set") << call.mParamId;
    EXPECT_EQ(KeyboardSelector::SlotColour("0xFF112233").getARGB(), 0xFF112233u);
    EXPECT_EQ(KeyboardSelector::SlotColour("zz").getARGB(), 0x00FFFFFFu);
}

TEST_F(KeyboardSelectorTest, ThePointerDragsTheEndsAndTheZoneAndSignalsTheDrag)
{
    KeyboardSelector& selector = Make("nb-keys=\"24\" first-key=\"48\"");
    // Fourteen white keys of 10 pixels from C2; the zone C2 to B3.
    Hold(kFirst, 48);
    Hold(kLast, 71);
    std::vector<std::pair<int, int>> signals;
    ui::SignalInfo info;
    ASSERT_TRUE(selector.GetSignal("ActiveZoneDragged", info));
    boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject)->connect([&](int first, int last) {
        signals.emplace_back(first, last);
    });
    const auto centre = [&](int note) { return OnKey(selector, note); };

    // Near the zone's start the pointer takes the first note: pressed on E2,
    // dragged to G2.
    Pointer(*mPeer, At(centre(52), 80), false);
    EXPECT_EQ(selector.GetMouseMode(), KeyboardSelector::kDragFirst);
    Pointer(*mPeer, At(centre(52), 80), true);
    Pointer(*mPeer, At(centre(55), 80), true);
    Pointer(*mPeer, At(centre(55), 80), false);
    EXPECT_EQ(NotesWritten(kFirst), (std::vector<int>{52, 55}));
    EXPECT_EQ(selector.GetFirstNote(), 55);
    EXPECT_EQ(signals, (std::vector<std::pair<int, int>>{{52, 71}, {55, 71}, {127, 0}}));

    // In the zone's middle the pointer moves the whole zone, kept inside 0 to 127.
    signals.clear();
    mCalls.clear();
    Pointer(*mPeer, At(centre(62), 80), false);
    EXPECT_EQ(selector.GetMouseMode(), KeyboardSelector::kMoveZone);
    Pointer(*mPeer, At(centre(62), 80), true);
    Pointer(*mPeer, At(centre(64), 80), true);
    Pointer(*mPeer, At(centre(64), 80), false);
    EXPECT_EQ(selector.GetFirstNote(), 57);
    EXPECT_EQ(selector.GetLastNote(), 73);
    EXPECT_EQ(signals.back(), std::make_pair(127, 0));
    // Dragged right of every key the pointer is over none: the zone stays.
    signals.clear();
    mCalls.clear();
    Pointer(*mPeer, At(centre(64), 80), false);
    Pointer(*mPeer, At(centre(64), 80), true);
    Pointer(*mPeer, At(300, 80), true);
    Pointer(*mPeer, At(300, 80), false);
    EXPECT_TRUE(Written(kFirst).empty());
    EXPECT_TRUE(Written(kLast).empty());
    EXPECT_EQ(selector.GetLastNote(), 73);
    EXPECT_EQ(signals, (std::vector<std::pair<int, int>>{{127, 0}}));

    // The first note dragged past the last drags the last along.
    Hold(kFirst, 48);
    Hold(kLast, 60);
    mCalls.clear();
    Pointer(*mPeer, At(centre(50), 80), true);
    Pointer(*mPeer, At(centre(65), 80), true);
    Pointer(*mPeer, At(centre(65), 80), false);
    EXPECT_EQ(NotesWritten(kFirst), (std::vector<int>{50, 65}));
    EXPECT_EQ(NotesWritten(kLast), std::vector<int>{65});
    EXPECT_EQ(selector.GetLastNote(), 65);

    // A fade dragged past the other's start stops there: one write per move.
    KeyboardSelector& faded = Make("nb-keys=\"24\" first-key=\"48\"", kZone + kFades);
    Hold(kFirst, 48);
    Hold(kLast, 71);
    Hold(kLowFade, 3);
    Hold(kHighFade, 2);
    mCalls.clear();
    Pointer(*mPeer, At(OnKey(faded, 52), 5), true);
    EXPECT_EQ(faded.GetMouseMode(), KeyboardSelector::kDragLowFade);
    Pointer(*mPeer, At(OnKey(faded, 70), 5), true);
    Pointer(*mPeer, At(OnKey(faded, 70), 5), false);
    EXPECT_EQ(NotesWritten(kLowFade), (std::vector<int>{4, 21}));
    EXPECT_EQ(faded.GetLowFadeNote(), 69);
    EXPECT_TRUE(Written(kHighFade).empty());
}

TEST_F(KeyboardSelectorTest, ARealKeyboardPressesOneKeyAtATime)
{
    KeyboardSelector& selector =
        Make("nb-keys=\"12\" first-key=\"60\" is-real-kbd=\"1\"", kZone + Param("NotePressed", 10));
    const auto centre = [&](int note) { return OnKey(selector, note); };
    Pointer(*mPeer, At(centre(60), 90), true);
    EXPECT_TRUE(selector.IsPressed(60));
    Pointer(*mPeer, At(centre(60) + 2, 90), true); // the same key: nothing
    Pointer(*mPeer, At(centre(62), 90), true);
    Pointer(*mPeer, At(centre(62), 90), false);
    EXPECT_EQ(Written(kPressed), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_EQ(Written(kPressed + 2), (std::vector<float>{1.0f, 0.0f}));
    std::vector<unsigned> order;
    for (const Call& call : mCalls)
        if (call.mWhat == "set")
            order.push_back(call.mParamId);
    EXPECT_EQ(order, (std::vector<unsigned>{kPressed, kPressed, kPressed + 2, kPressed + 2}));
    EXPECT_FALSE(selector.IsPressed(62));

    // A black key plays only over its own rectangle (C# is x 12 to 25, y 0
    // to 49); below it the white key beside it under the pointer plays.
    const struct
    {
        int x, y, note;
    } presses[] = {{14, 20, 61}, {24, 49, 61}, {14, 50, 60}, {14, 90, 60}, {24, 90, 62}};
    for (const auto& press : presses)
        EXPECT_EQ(selector.KeyAt(press.x, press.y), press.note) << press.x << ", " << press.y;
    mCalls.clear();
    Pointer(*mPeer, At(14, 90), true);
    Pointer(*mPeer, At(14, 90), false);
    EXPECT_EQ(Written(kPressed), (std::vector<float>{1.0f, 0.0f}));
    EXPECT_TRUE(Written(kPressed + 1).empty());

    // A key held when the keyboard hides or goes is let go.
    for (const bool destroyed : {false, true})
    {
        KeyboardSelector& held =
            Make("nb-keys=\"12\" first-key=\"60\" is-real-kbd=\"1\"", kZone + Param("NotePressed", 10));
        Pointer(*mPeer, At(OnKey(held, 64), 90), true);
        HideOrDestroy(held, destroyed);
        EXPECT_EQ(Written(kPressed + 4), (std::vector<float>{1.0f, 0.0f})) << destroyed;
        // The pointer's button goes up in a window again.
        Make("nb-keys=\"12\" first-key=\"60\"");
        Pointer(*mPeer, {1.0f, 1.0f}, false);
        // A release the model refuses is logged and goes no further.
        KeyboardSelector& refused =
            Make("nb-keys=\"12\" first-key=\"60\" is-real-kbd=\"1\"", kZone + Param("NotePressed", 10));
        Pointer(*mPeer, At(OnKey(refused, 64), 90), true);
        mBuilder->Controller(kPressed + 4)->mRefusesEdits = true;
        HideOrDestroy(refused, destroyed);
        EXPECT_EQ(mLog.LinesWith("Sel: releasing the held key: the model refused the edit").size(), destroyed ? 2u : 1u)
            << destroyed;
        // The pointer's button goes up in a window again.
        Make("nb-keys=\"12\" first-key=\"60\"");
        Pointer(*mPeer, {1.0f, 1.0f}, false);
    }
}

TEST_F(KeyboardSelectorTest, PressedKeysTakeThePressedColoursAndTheFrameStartsAtTheFirstKey)
{
    KeyboardSelector& selector =
        Make("nb-keys=\"12\" first-key=\"60\" c-border-color=\"FF0000FF\"", kZone + Param("NotePressed", 10));
    // The zone from below the keyboard to E3.
    Hold(kFirst, 40);
    Hold(kLast, 64);
    // A note from elsewhere (the host) lights D3 and C#3.
    Set(kPressed + 2, 0.5f);
    Set(kPressed + 1, 1.0f);
    const juce::Image image = Snapshot(selector);
    EXPECT_EQ(image.getPixelAt(29, 80).getARGB(), 0xFFFF0000u) << "D3 pressed, in the zone";
    EXPECT_EQ(image.getPixelAt(19, 20).getARGB(), 0xFF00FF00u) << "C#3 pressed, in the zone";
    EXPECT_EQ(image.getPixelAt(50, 80).getARGB(), 0xFFF0F0F0u) << "E3 in the zone";
    EXPECT_EQ(image.getPixelAt(90, 80).getARGB(), 0xFF808080u) << "G3 outside it";
    EXPECT_EQ(image.getPixelAt(0, 50).getARGB(), 0xFF0000FFu) << "C's border colour";
    // The zone's frame in the active black from the first displayed key.
    EXPECT_EQ(image.getPixelAt(2, 0).getARGB(), 0xFF000000u);
    EXPECT_EQ(image.getPixelAt(2, 99).getARGB(), 0xFF000000u);
    EXPECT_EQ(image.getPixelAt(90, 99).getARGB(), 0xFF202020u) << "outside the frame: the inactive border";
}
} // namespace keyboardselector
