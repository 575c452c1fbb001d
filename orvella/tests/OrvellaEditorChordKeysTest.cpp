// The chord generator's keys on the Arp / Chords page, from the installed
// bundle: a piano of two octaves and one key from the played note. A click on
// a black key (drawn over the white ones) or on a white key's lower part puts
// that key's interval in the chord, the host reads it, and the key lights. The
// arpeggiator's gates on the same page are lights that take no click.

#include "OrvellaEditorRuns.h"

using namespace editorpages;

namespace
{
constexpr int kChordsPage = 6;
// The piano's white keys' colour in the installed GUI.
constexpr uint32_t kChordWhiteKey = 0xD8DCE0u;

class OrvellaEditorChordKeys : public OrvellaEditorPages
{
protected:
    static void SetUpTestSuite()
    {
        OrvellaEditorPages::SetUpTestSuite();
        const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-chord-keys-params");
        for (HostFields& fields : HostRecords(listed.result.out, "param"))
            sIds[fields["name"]] = fields["id"];
    }

    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** A white key's lower part, under the black keys. */
    static Rect LowerPart(const Rect& key) { return {key.x, key.y + key.h - 20, key.w, 16}; }

    static std::map<std::string, std::string> sIds;
};

std::map<std::string, std::string> OrvellaEditorChordKeys::sIds;
} // namespace

TEST_F(OrvellaEditorChordKeys, ABlackOrWhiteKeyClickedJoinsTheChordAndLights)
{
    const Rect sharp = Element("Chord Key 2").rect;  // C#, a minor second
    const Rect second = Element("Chord Key 3").rect; // D, a major second
    const Rect third = Element("Chord Key 5").rect;  // E, left alone
    // The black key stands over the white ones beside it, shorter than they are.
    ASSERT_LT(sharp.h, second.h);
    ASSERT_LT(sharp.x, second.x);
    ASSERT_GT(sharp.x + sharp.w, second.x);
    const std::string page =
        Click(Gui().ByTitle("Main Tab " + std::to_string(kChordsPage + 1))->rect) + " --drag 5,630,5,630";
    const Run r = Editor("orvella-chord-keys", page + Click(sharp) + Click(LowerPart(second)));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::map<std::string, std::string> edited = Edited(r.run.result.out);
    for (const char* name : {"Chord Chord Key 2", "Chord Chord Key 3"})
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(sIds.count(name), 1u);
        const auto found = edited.find(sIds.at(name));
        ASSERT_NE(found, edited.end());
        EXPECT_NEAR(std::stof(found->second), 1.0f, 1e-4f);
    }
    // One click, one key: the white key under the black one is not touched.
    EXPECT_EQ(edited.size(), 2u) << r.run.result.out;
    // The two keys in the chord are lit, the key left alone keeps its colour.
    ASSERT_EQ(r.png.width, kEditorWidth);
    EXPECT_TRUE(Near(r.png.At(sharp.CentreX(), sharp.y + sharp.h / 3), kTabOn, 24));
    EXPECT_TRUE(Near(r.png.At(LowerPart(second).CentreX(), LowerPart(second).y), kTabOn, 24));
    EXPECT_TRUE(Near(r.png.At(LowerPart(third).CentreX(), LowerPart(third).y), kChordWhiteKey, 24));
}

TEST_F(OrvellaEditorChordKeys, TheChordsNameFollowsTheKeysDown)
{
    const Rect name = Element("Chord Keys Name").rect;
    const std::string page =
        Click(Gui().ByTitle("Main Tab " + std::to_string(kChordsPage + 1))->rect) + " --drag 5,630,5,630";
    // C, E, G and B: a major seventh chord on the played note.
    std::string keys;
    for (const char* key : {"Chord Key 1", "Chord Key 5", "Chord Key 8", "Chord Key 12"})
        keys += Click(LowerPart(Element(key).rect));
    const Run r = Editor("orvella-chord-keys-name", page + ProbeAt(name) + keys + " --wait 0.3" + ProbeAt(name));
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << r.run.result.out;
    EXPECT_EQ(probes[0].at("text"), "No keys");
    EXPECT_EQ(probes[1].at("text"), "C maj7");
    EXPECT_EQ(Edited(r.run.result.out).size(), 4u) << r.run.result.out;
}

// The arpeggiator's gates, which the engine writes as it plays, are lights on the same page: two
// clicks on each edit nothing, and each shows its disc, dark while the arpeggiator rests.
TEST_F(OrvellaEditorChordKeys, TheGatesAreLightsThatTakeNoClick)
{
    const Rect pulse = Element("Arp Gate Clock Out").rect;
    const Rect start = Element("Arp Gate Start Out").rect;
    const std::string page =
        Click(Gui().ByTitle("Main Tab " + std::to_string(kChordsPage + 1))->rect) + " --drag 5,630,5,630";
    const Run r = Editor("orvella-arp-gate-lights",
                         page + Click(pulse) + Click(pulse) + Click(start) + Click(start) + " --wait 0.3");
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    EXPECT_TRUE(Edited(r.run.result.out).empty()) << r.run.result.out;
    ASSERT_EQ(r.png.width, kEditorWidth);
    for (const Rect& light : {pulse, start})
    {
        // The dark disc inside its lighter rim, the page's panel outside it.
        EXPECT_TRUE(Near(r.png.At(light.CentreX(), light.y + light.h / 2), 0x202428u, 12));
        EXPECT_FALSE(Near(r.png.At(light.x + 1, light.y + 1), 0x202428u, 6)) << "a disc, not a box";
    }
}
