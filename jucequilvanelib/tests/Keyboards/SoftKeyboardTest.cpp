// The drawn keyboard ("soft-keyboard") built from GUI XML over the widgets'
// parameter model and played by pointer events through a window on a virtual
// X server: the keys' places from the templates, the velocity of a press by
// its height on the key, a drag sliding the note from key to key, keys lit by
// their parameters whatever set them, the start note offset, a key without a
// parameter, the notes released when the keyboard hides, moves or goes, and
// the builds that are refused.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ControlsFixture.h"

#include "widgets/buttons/common/IButton.h"
#include "widgets/keyboards/SoftKeyboard.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace softkeyboardtest
{
using namespace widgetstest;
using namespace Quilvane::JuceQuilvaneLib;

constexpr unsigned kFirst = kFirstNumbered; // "Param0"
const juce::Colour kWhiteUp(0xFFF0F0F0u), kWhiteDown(0xFF3366CCu), kBlackUp(0xFF101010u), kBlackDown(0xFFCC6633u);

/** A keyboard at (10, 10) of `keys` keys from `first`, bound from "Param0"
    with `handled` parameters, with its two templates (white 40 x 60, black
    24 x 36) unless `templates` replaces them. */
std::string KeyboardXml(int keys, int first, int handled, const std::string& more = "",
                        const std::string& templates = "", int width = 280, int height = 60)
{
    const std::string keyTemplates =
        templates.empty()
            ? R"(<ibutton title="Keys White Key Template" w="40" h="60" bg-color="FFF0F0F0" active-bg-color="FF3366CC"/>
                 <ibutton title="Keys Black Key Template" w="24" h="36" bg-color="FF101010" active-bg-color="FFCC6633"/>)"
            : templates;
    return "<soft-keyboard title=\"Keys\" x=\"10\" y=\"10\" w=\"" + std::to_string(width) + "\" h=\"" +
           std::to_string(height) + "\" param=\"Param0\" nb-keys=\"" + std::to_string(keys) + "\" nb-keys-handled=\"" +
           std::to_string(handled) + "\" first-midi-note=\"" + std::to_string(first) + "\" " + more + ">" +
           keyTemplates + "</soft-keyboard>";
}

class SoftKeyboardTest : public ControlsFixture
{
protected:
    SoftKeyboard& Build(int keys = 12, int first = 60, int handled = 24, const std::string& more = "")
    {
        EXPECT_TRUE(BuildText(KeyboardXml(keys, first, handled, more))) << mBuilder->GetBuildError();
        SoftKeyboard& keyboard = BuiltAs<SoftKeyboard>("Keys");
        ShowInWindow();
        return keyboard;
    }

    /** A point of the key in window coordinates, `down` pixels below its top. */
    juce::Point<float> OnKey(SoftKeyboard& keyboard, int key, int down) const
    {
        const IButton& button = *keyboard.GetKey(key);
        return keyboard.getPosition().toFloat() + button.getPosition().toFloat() +
               juce::Point<float>(static_cast<float>(button.getWidth()) / 2.0f, static_cast<float>(down));
    }

    /** The "set" calls, as (parameter index from "Param0", value). */
    std::vector<std::pair<int, float>> Writes() const
    {
        std::vector<std::pair<int, float>> writes;
        for (const Call& call : mCalls)
            if (call.mWhat == "set")
                writes.emplace_back(static_cast<int>(call.mParamId - kFirst), call.mValue);
        return writes;
    }

    juce::Colour KeyColour(SoftKeyboard& keyboard, int key, int down)
    {
        const juce::Image image = Snapshot(keyboard);
        const IButton& button = *keyboard.GetKey(key);
        return image.getPixelAt(button.getX() + button.getWidth() / 2, button.getY() + down);
    }
};

TEST_F(SoftKeyboardTest, KeysTakeTheirPlacesFromTheTemplatesWithBlackKeysInTheGaps)
{
    SoftKeyboard& keyboard = Build();
    ASSERT_NE(keyboard.GetKeysContainer(), nullptr);
    // Seven white keys of 40 fill 280 without a gap; a black key is centred
    // on the edge after the white key before it.
    const struct
    {
        int key;
        int x;
        int w;
        int h;
    } cases[] = {{0, 0, 40, 60},   {1, 28, 24, 36},  {2, 40, 40, 60},   {3, 68, 24, 36},  {4, 80, 40, 60},
                 {5, 120, 40, 60}, {6, 148, 24, 36}, {10, 228, 24, 36}, {11, 240, 40, 60}};
    for (const auto& c : cases)
    {
        const IButton* key = keyboard.GetKey(c.key);
        ASSERT_NE(key, nullptr) << c.key;
        EXPECT_EQ(key->getBounds(), juce::Rectangle<int>(c.x, 0, c.w, c.h)) << c.key;
        EXPECT_TRUE(key->isVisible()) << c.key;
    }
    EXPECT_EQ(keyboard.GetKey(12), nullptr);
    // Black keys lie above the white keys; the templates are hidden.
    const juce::Component* container = keyboard.GetKeysContainer();
    EXPECT_GT(container->getIndexOfChildComponent(keyboard.GetKey(1)),
              container->getIndexOfChildComponent(keyboard.GetKey(2)));
    EXPECT_FALSE(BuiltAs<IButton>("Keys White Key Template").isVisible());
    EXPECT_FALSE(BuiltAs<IButton>("Keys Black Key Template").isVisible());
    EXPECT_TRUE(ColoursNear(KeyColour(keyboard, 0, 50), kWhiteUp, 2));
    EXPECT_TRUE(ColoursNear(KeyColour(keyboard, 1, 20), kBlackUp, 2));
}

TEST_F(SoftKeyboardTest, StretchSpreadsTheLeftoverPixelsAndItsAbsenceCentresTheKeys)
{
    // 283 pixels for seven keys of 40: half a pixel of gap after each key.
    ASSERT_TRUE(BuildText(KeyboardXml(12, 60, 12, "", "", 283))) << mBuilder->GetBuildError();
    SoftKeyboard& stretched = BuiltAs<SoftKeyboard>("Keys");
    EXPECT_EQ(stretched.GetKey(0)->getX(), 0);
    EXPECT_EQ(stretched.GetKey(11)->getRight(), 283);
    ASSERT_TRUE(BuildText(KeyboardXml(12, 60, 12, "stretch=\"false\"", "", 283))) << mBuilder->GetBuildError();
    SoftKeyboard& centred = BuiltAs<SoftKeyboard>("Keys");
    EXPECT_EQ(centred.GetKey(0)->getX(), 1);
    EXPECT_EQ(centred.GetKey(11)->getWidth(), 40);
    EXPECT_EQ(centred.GetKey(11)->getRight(), 281);
}

TEST_F(SoftKeyboardTest, VelocityGrowsFromTheTopOfTheKeyToItsFront)
{
    SoftKeyboard& keyboard = Build();
    const struct
    {
        int y;
        int height;
        int velocity;
    } cases[] = {{0, 60, 1}, {-5, 60, 1}, {60, 60, 127}, {90, 60, 127}, {30, 60, 63}, {59, 60, 124}, {1, 127, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(keyboard.ComputeVelocity(false, false, c.y, c.height), c.velocity) << c.y << " of " << c.height;
}

TEST_F(SoftKeyboardTest, AClickPlaysTheKeysParameterLouderTowardsTheFront)
{
    SoftKeyboard& keyboard = Build();
    juce::ComponentPeer& peer = *mRoot->getPeer();
    Pointer(peer, OnKey(keyboard, 0, 0), true);
    EXPECT_EQ(keyboard.GetHeldNoteCount(), 1);
    Pointer(peer, OnKey(keyboard, 0, 0), false);
    Pointer(peer, OnKey(keyboard, 2, 59), true);
    Pointer(peer, OnKey(keyboard, 2, 59), false);
    const std::vector<std::pair<int, float>> expected = {
        {0, 1.0f / 127.0f}, {0, 0.0f}, {2, 124.0f / 127.0f}, {2, 0.0f}};
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(keyboard.GetHeldNoteCount(), 0);
}

TEST_F(SoftKeyboardTest, ADragSlidesTheNoteFromKeyToKeyAndLeavesNothingHeld)
{
    SoftKeyboard& keyboard = Build();
    juce::ComponentPeer& peer = *mRoot->getPeer();
    // From C to D at the black keys' height, over C#; within D nothing more.
    Pointer(peer, OnKey(keyboard, 0, 20), true);
    Pointer(peer, OnKey(keyboard, 1, 20), true);
    Pointer(peer, OnKey(keyboard, 2, 20), true);
    Pointer(peer, OnKey(keyboard, 2, 20).translated(3.0f, 0.0f), true);
    const float velocity = static_cast<float>(keyboard.ComputeVelocity(false, false, 20, 60)) / 127.0f;
    const float blackVelocity = static_cast<float>(keyboard.ComputeVelocity(false, false, 20, 36)) / 127.0f;
    const std::vector<std::pair<int, float>> held = {
        {0, velocity}, {0, 0.0f}, {1, blackVelocity}, {1, 0.0f}, {2, velocity}};
    EXPECT_EQ(Writes(), held);
    // Off every key: the note stops and the gesture holds none; back on a key
    // it plays again.
    Pointer(peer, OnKey(keyboard, 2, 100), true);
    EXPECT_EQ(keyboard.GetHeldNoteCount(), 0);
    Pointer(peer, OnKey(keyboard, 4, 50), true);
    Pointer(peer, OnKey(keyboard, 4, 50), false);
    const std::vector<std::pair<int, float>> tail = {
        {2, 0.0f}, {4, static_cast<float>(keyboard.ComputeVelocity(false, false, 50, 60)) / 127.0f}, {4, 0.0f}};
    const std::vector<std::pair<int, float>> all = Writes();
    ASSERT_EQ(all.size(), held.size() + tail.size());
    const std::vector<std::pair<int, float>> after(all.begin() + static_cast<long>(held.size()), all.end());
    EXPECT_EQ(after, tail);
    EXPECT_EQ(keyboard.GetHeldNoteCount(), 0);
}

TEST_F(SoftKeyboardTest, KeysLightWhileTheirParametersAreAboveZeroWhateverSetThem)
{
    SoftKeyboard& keyboard = Build(12, 60, 24, "start-note-offset=\"2\"");
    ASSERT_NE(mBuilder->Controller(kFirst + 3), nullptr);
    // Key k shows the parameter at index k + 2.
    mBuilder->Controller(kFirst + 3)->Change(0.4f);
    mBuilder->Controller(kFirst + 4)->Change(1.0f);
    EXPECT_TRUE(keyboard.GetKey(1)->GetToggleState());
    EXPECT_TRUE(keyboard.GetKey(2)->GetToggleState());
    EXPECT_FALSE(keyboard.GetKey(3)->GetToggleState());
    EXPECT_TRUE(ColoursNear(KeyColour(keyboard, 2, 50), kWhiteDown, 2));
    EXPECT_TRUE(ColoursNear(KeyColour(keyboard, 1, 20), kBlackDown, 2));
    mBuilder->Controller(kFirst + 4)->Change(0.0f);
    EXPECT_FALSE(keyboard.GetKey(2)->GetToggleState());
    EXPECT_TRUE(ColoursNear(KeyColour(keyboard, 2, 50), kWhiteUp, 2));
    // A parameter below the window lights nothing and writes nothing.
    mBuilder->Controller(kFirst + 0)->Change(1.0f);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(SoftKeyboardTest, TheStartNoteOffsetMovesTheKeysOverTheParameters)
{
    SoftKeyboard& keyboard = Build();
    juce::ComponentPeer& peer = *mRoot->getPeer();
    mBuilder->Controller(kFirst + 12)->Change(1.0f);
    EXPECT_FALSE(keyboard.GetKey(0)->GetToggleState());
    mBuilder->Controller(kFirst + 1)->Change(1.0f);
    ASSERT_TRUE(keyboard.GetKey(1)->GetToggleState());
    // With a key on, the keys show the parameters of the new window.
    keyboard.SetStartNoteOffset(12);
    EXPECT_TRUE(keyboard.GetKey(0)->GetToggleState());
    EXPECT_FALSE(keyboard.GetKey(1)->GetToggleState());
    Pointer(peer, OnKey(keyboard, 0, 59), true);
    Pointer(peer, OnKey(keyboard, 0, 59), false);
    const std::vector<std::pair<int, float>> expected = {{12, 124.0f / 127.0f}, {12, 0.0f}};
    EXPECT_EQ(Writes(), expected);
    // The octave steps stay where every key has a parameter (0 to 24 - 12).
    keyboard.ShiftStartNoteOffset(12);
    EXPECT_EQ(keyboard.GetStartNoteOffset(), 12);
    keyboard.ShiftStartNoteOffset(-5);
    EXPECT_EQ(keyboard.GetStartNoteOffset(), 7);
    keyboard.ShiftStartNoteOffset(-12);
    EXPECT_EQ(keyboard.GetStartNoteOffset(), 0);
}

TEST_F(SoftKeyboardTest, AKeyWithoutAParameterLogsAndWritesNothing)
{
    // Twelve parameters, the window starting at the sixth: keys 6 to 11 have none.
    SoftKeyboard& keyboard = Build(12, 60, 12, "start-note-offset=\"6\"");
    juce::ComponentPeer& peer = *mRoot->getPeer();
    mLog.Clear();
    Pointer(peer, OnKey(keyboard, 8, 50), true);
    Pointer(peer, OnKey(keyboard, 8, 50), false);
    EXPECT_TRUE(mCalls.empty()) << mCalls.size() << " calls";
    EXPECT_EQ(mLog.LinesWith("Cannot find index 14 on the parameter controller list (size:12)").size(), 2u);
    // Key 1 (note 67) has the parameter of index 7.
    Pointer(peer, OnKey(keyboard, 1, 50), true);
    Pointer(peer, OnKey(keyboard, 1, 50), false);
    ASSERT_EQ(Writes().size(), 2u);
    EXPECT_EQ(Writes()[0].first, 7);
}

TEST_F(SoftKeyboardTest, AHeldNoteIsReleasedWhenTheKeyboardHidesMovesOrGoes)
{
    const struct
    {
        const char* what;
        std::function<void(SoftKeyboard&)> act;
    } cases[] = {
        {"hidden", [](SoftKeyboard& keyboard) { keyboard.setVisible(false); }},
        {"parent hidden", [](SoftKeyboard& keyboard) { keyboard.getParentComponent()->setVisible(false); }},
        // As the editor's window takes the built tree out when it closes.
        {"taken out of its window",
         [](SoftKeyboard& keyboard) { keyboard.getParentComponent()->removeChildComponent(&keyboard); }},
        {"offset moved", [](SoftKeyboard& keyboard) { keyboard.SetStartNoteOffset(12); }},
        {"rebuilt", [](SoftKeyboard& keyboard) { keyboard.UpdateAfterChildrenLoading(); }},
        {"destroyed",
         [this](SoftKeyboard&) {
             mBuilder.reset();
             mRoot.reset();
         }},
    };
    for (const auto& c : cases)
    {
        SoftKeyboard& keyboard = Build();
        Pointer(*mRoot->getPeer(), OnKey(keyboard, 4, 30), true);
        ASSERT_EQ(Writes().size(), 1u) << c.what;
        c.act(keyboard);
        const std::vector<std::pair<int, float>> writes = Writes();
        ASSERT_EQ(writes.size(), 2u) << c.what;
        EXPECT_EQ(writes[1], std::make_pair(4, 0.0f)) << c.what;
        if (mRoot != nullptr)
        {
            // The gesture is over: its release writes nothing more.
            Pointer(*mRoot->getPeer(), OnKey(keyboard, 4, 30), false);
            EXPECT_EQ(Writes().size(), 2u) << c.what;
        }
    }
}

TEST_F(SoftKeyboardTest, ResizingScalesTheRowOfKeys)
{
    SoftKeyboard& keyboard = Build();
    keyboard.setSize(560, 30);
    keyboard.LayoutChildren();
    const juce::Rectangle<float> key =
        keyboard.getLocalArea(keyboard.GetKeysContainer(), keyboard.GetKey(2)->getBounds().toFloat());
    EXPECT_EQ(key, juce::Rectangle<float>(80.0f, 0.0f, 80.0f, 30.0f));
    EXPECT_EQ(keyboard.GetKey(2)->getBounds(), juce::Rectangle<int>(40, 0, 40, 60));
    // The pointer finds the keys where they are drawn: (200, 25) is 5/6 down
    // the front of E (key 4, drawn from 160 to 240), below the black keys.
    juce::ComponentPeer& peer = *mRoot->getPeer();
    const juce::Point<float> onE = keyboard.getPosition().toFloat() + juce::Point<float>(200.0f, 25.0f);
    // The pointer comes over the key before it presses, as a hand's does.
    Pointer(peer, onE, false);
    Pointer(peer, onE, true);
    Pointer(peer, onE, false);
    const std::vector<std::pair<int, float>> expected = {{4, 105.0f / 127.0f}, {4, 0.0f}};
    EXPECT_EQ(Writes(), expected);
}

/** Records the areas the toolkit asks a component to repaint. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        mAll = true;
        return false;
    }
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        mAreas = mAreas.isEmpty() ? area : mAreas.getUnion(area);
        return false;
    }
    void releaseResources() override {}

    juce::Rectangle<int> mAreas;
    bool mAll = false;
};

TEST_F(SoftKeyboardTest, WhatAKeyRepaintsOfItselfIsRepaintedOnTheKeyboard)
{
    SoftKeyboard& keyboard = Build();
    keyboard.setSize(560, 30);
    keyboard.LayoutChildren();
    keyboard.setVisible(true);
    const struct
    {
        int key;
        std::function<void(IButton&)> change;
        juce::Rectangle<int> area;
    } cases[] = {
        {2, [](IButton& key) { key.repaint(); }, {80, 0, 80, 30}},
        {4, [](IButton& key) { key.SetToggleState(true); }, {160, 0, 80, 30}},
        {1, [](IButton& key) { key.repaint(2, 3, 4, 6); }, {60, 1, 8, 4}},
    };
    for (const auto& c : cases)
    {
        auto* recorder = new RepaintRecorder();
        keyboard.setCachedComponentImage(recorder);
        // Installing the image repaints the whole keyboard once.
        recorder->mAll = false;
        c.change(*keyboard.GetKey(c.key));
        EXPECT_FALSE(recorder->mAll) << c.key;
        EXPECT_EQ(recorder->mAreas, c.area) << c.key;
    }
    keyboard.setCachedComponentImage(nullptr);
}

TEST_F(SoftKeyboardTest, BuildsThatWouldDivideByZeroOrLackATemplateAreRefused)
{
    const std::string white = R"(<ibutton title="Keys White Key Template" w="40" h="60"/>)";
    const std::string black = R"(<ibutton title="Keys Black Key Template" w="24" h="36"/>)";
    const struct
    {
        std::string xml;
        std::string error;
    } cases[] = {
        {KeyboardXml(12, 60, 12, "", R"(<ibutton title="Keys White Key Template" w="0" h="0"/>)" + black),
         "Keys: the key template Keys White Key Template has no size (0 x 0)"},
        {KeyboardXml(1, 61, 1), "Keys: no white key among the 1 keys"},
        {KeyboardXml(12, 60, 12, "", "", 0, 0), "Keys: the keyboard has no size (0 x 0)"},
        {KeyboardXml(12, 60, 12, "", black), "[SmartComponent] Mandatory child Keys White Key Template not found"},
        {KeyboardXml(12, 60, 12, "", white + R"(<smartcomponent title="Keys Black Key Template" w="9" h="9"/>)"),
         "[SmartComponent] Mandatory child Keys Black Key Template was found but didn't have the expected type"},
        {R"(<soft-keyboard title="Keys" w="100" h="40" param="Param0" first-midi-note="0"/>)",
         "Attribute (nb-keys) required not defined"},
        {R"(<soft-keyboard title="Keys" w="100" h="40" param="Param0" nb-keys="4"/>)",
         "Attribute (first-midi-note) required not defined"},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(BuildText(c.xml)) << c.xml;
        EXPECT_NE(mBuilder->GetBuildError().find(c.error), std::string::npos) << c.xml << "\n"
                                                                              << mBuilder->GetBuildError();
    }
    // No keys at all is a keyboard without keys, not an error.
    ASSERT_TRUE(BuildText(KeyboardXml(0, 60, 0))) << mBuilder->GetBuildError();
    EXPECT_EQ(BuiltAs<SoftKeyboard>("Keys").GetKey(0), nullptr);
    EXPECT_FALSE(BuiltAs<IButton>("Keys White Key Template").isVisible());
}
TEST_F(SoftKeyboardTest, EachKeyTakesEveryLookAttributeOfItsOwnTemplateButItsPlaceAndHelpText)
{
    // Two templates whose looks differ in every attribute given, each with a
    // text of help and its own hover look.
    const std::string templates[] = {
        R"(<ibutton title="Keys White Key Template" w="40" h="60" bg-color="FFF0F0F0" active-bg-color="FF3366CC"
                    border-color="FF202020" border-thickness="1" rounded-corners-size="3" hover-bg-color="FFE0E0E0"
                    tooltip="a white key"/>
           <ibutton title="Keys Black Key Template" w="24" h="36" bg-color="FF101010" active-bg-color="FFCC6633"
                    border-color="80FFFFFF" border-thickness="2" rounded-corners-size="5" hover-bg-color="FF303030"
                    tooltip="a black key"/>)",
        // The same looks swapped between the colours of the keys.
        R"(<ibutton title="Keys White Key Template" w="40" h="60" bg-color="FF101010" active-bg-color="FFCC6633"
                    trig-on-mouse-down="1"/>
           <ibutton title="Keys Black Key Template" w="24" h="36" bg-color="FFF0F0F0" active-bg-color="FF3366CC"
                    border-thickness="4"/>)"};
    // What the keyboard sets on its keys itself.
    const std::set<std::string> own = {"x", "y", "w", "h", "visible", "tooltip", "type", "monostable"};
    for (const std::string& xml : templates)
    {
        ASSERT_TRUE(BuildText(KeyboardXml(12, 60, 24, "", xml))) << mBuilder->GetBuildError();
        SoftKeyboard& keyboard = BuiltAs<SoftKeyboard>("Keys");
        const IButton& white = BuiltAs<IButton>("Keys White Key Template");
        const IButton& black = BuiltAs<IButton>("Keys Black Key Template");
        int compared = 0;
        for (int i = 0; i < 12; ++i)
        {
            const IButton& key = *keyboard.GetKey(i);
            const bool isBlack = SoftKeyboard::IsBlackNote(60 + i);
            const IButton& from = isBlack ? black : white;
            const IButton& other = isBlack ? white : black;
            int differingFromOther = 0;
            key.GetAttributesMap().ForEachEntry([&](const std::string& name, const auto& entry) {
                if (own.count(name) != 0 || !entry.mGetter)
                    return;
                const auto value = entry.mGetter(key);
                EXPECT_TRUE(value == entry.mGetter(from)) << "key " << i << " " << name << " " << value.ToString()
                                                          << " against " << entry.mGetter(from).ToString();
                differingFromOther += value == entry.mGetter(other) ? 0 : 1;
                ++compared;
            });
            EXPECT_GE(differingFromOther, 2) << "key " << i;
            EXPECT_EQ(key.GetTooltip().GetText(), "") << i;
        }
        EXPECT_GT(compared, 12 * 20);
    }
}

TEST_F(SoftKeyboardTest, TheKeyboardPaintsEachKeyAsTheKeysButtonWould)
{
    // Plain looks with borders (painted as rectangles), and a rounded black
    // key (painted as a component), at the built size and scaled.
    const std::string white =
        R"(<ibutton title="Keys White Key Template" w="40" h="60" bg-color="FFF0F0F0" active-bg-color="FF3366CC"
                    border-color="FF202020" border-thickness="1" active-border-color="FF202020" active-border-thickness="1"/>)";
    const std::string plainBlack =
        R"(<ibutton title="Keys Black Key Template" w="24" h="36" bg-color="FF101010" active-bg-color="FFCC6633"
                    border-color="80FFFFFF" border-thickness="2"/>)";
    const std::string roundedBlack =
        R"(<ibutton title="Keys Black Key Template" w="24" h="36" bg-color="FF101010" active-bg-color="FFCC6633"
                    rounded-corners-size="5"/>)";
    for (const std::string& black : {plainBlack, roundedBlack})
        for (const int scale : {1, 2})
        {
            ASSERT_TRUE(BuildText(KeyboardXml(12, 60, 24, "", white + black))) << mBuilder->GetBuildError();
            SoftKeyboard& keyboard = BuiltAs<SoftKeyboard>("Keys");
            mBuilder->Controller(kFirst + 1)->Change(1.0f);
            mBuilder->Controller(kFirst + 4)->Change(0.5f);
            keyboard.setSize(280 * scale, 60 * scale);
            keyboard.LayoutChildren();
            juce::Image drawn(juce::Image::ARGB, keyboard.getWidth(), keyboard.getHeight(), true);
            juce::Image expected = drawn.createCopy();
            {
                juce::Graphics g(drawn);
                keyboard.paintEntireComponent(g, false);
            }
            {
                // Each key as the toolkit paints a child, in its container's order.
                juce::Graphics g(expected);
                const juce::Component& container = *keyboard.GetKeysContainer();
                for (juce::Component* key : container.getChildren())
                {
                    const juce::Graphics::ScopedSaveState saved(g);
                    g.addTransform(container.getTransform());
                    g.reduceClipRegion(key->getBounds());
                    g.setOrigin(key->getPosition());
                    key->paintEntireComponent(g, false);
                }
            }
            int differences = 0;
            for (int y = 0; y < drawn.getHeight(); ++y)
                for (int x = 0; x < drawn.getWidth(); ++x)
                    differences += ColoursNear(drawn.getPixelAt(x, y), expected.getPixelAt(x, y), 2) ? 0 : 1;
            // Alike but for the rounding of the stroked borders' edges.
            EXPECT_EQ(differences, 0) << "scale " << scale << "\n" << black;
            EXPECT_TRUE(ColoursNear(drawn.getPixelAt(20 * scale, 50 * scale), kWhiteUp, 0));
            EXPECT_TRUE(ColoursNear(drawn.getPixelAt(40 * scale, 20 * scale), kBlackDown, 0));
        }
}

} // namespace softkeyboardtest
