// The output meters above the product editor's pages, from the installed
// bundle under a host: while a held note plays, the engine's output levels
// reach the editor and both bars are drawn up to the level; with the engine
// running silent they show nothing.

#include "OrvellaEditorRuns.h"

#include <cmath>

using namespace editorpages;

namespace
{
// The meters' look in the installed GUI.
constexpr uint32_t kMeter = 0x6FBF73u;
class OrvellaEditorMeters : public OrvellaEditorPages
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** The editor with the engine running, a note held when `note` is set. */
    Run Playing(const std::string& name, bool note)
    {
        return Editor(name, note ? " --hold-note 57 --wait 2" : " --play --wait 2");
    }

    /** The bar's colour at a position of its scale (0 at its left end). */
    static uint32_t MeterAt(const Run& r, const std::string& title, float position)
    {
        const InstalledGui::Element* meter = Gui().ByTitle(title);
        EXPECT_NE(meter, nullptr) << title;
        if (meter == nullptr)
            return 0;
        const Rect& m = meter->rect;
        return r.png.At(m.x + static_cast<int>(position * static_cast<float>(m.w)), m.CentreY());
    }
};
} // namespace

TEST_F(OrvellaEditorMeters, APlayingNoteShowsItsLevelOnBothMetersAndSilenceShowsNone)
{
    const Run playing = Playing("orvella-meters-note", true);
    ASSERT_TRUE(Succeeded(playing.run)) << playing.run.errors;
    ASSERT_EQ(playing.png.width, kEditorWidth);
    EXPECT_FALSE(HostRecords(playing.run.result.out, "audio").empty()) << "the engine did not run";
    const Run silent = Playing("orvella-meters-silent", false);
    ASSERT_TRUE(Succeeded(silent.run)) << silent.run.errors;
    ASSERT_EQ(silent.png.width, kEditorWidth);
    for (const char* title : {"Output Meter L", "Output Meter R"})
    {
        SCOPED_TRACE(title);
        // Near the zero end (about -55 dB) the playing note's bar is lit; its
        // far end (full scale) is not: the note does not clip.
        const uint32_t lit = MeterAt(playing, title, 0.1f);
        EXPECT_TRUE(Near(lit, kMeter, 12)) << testsupport::Hex(lit);
        const uint32_t top = MeterAt(playing, title, 0.98f);
        EXPECT_TRUE(Near(top, kTrack, 6)) << testsupport::Hex(top);
        for (const float position : {0.02f, 0.1f, 0.5f})
        {
            const uint32_t dark = MeterAt(silent, title, position);
            EXPECT_TRUE(Near(dark, kTrack, 6)) << position << ": " << testsupport::Hex(dark);
        }
    }
}
