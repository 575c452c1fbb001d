// The synth parts' engine views in the product's editor, from the installed
// bundle under a host: with a note held on the harmonic engine, the first
// part's partial viewer stands the partials' bars above its centre line,
// and after the release they fade out, leaving the centre line alone.

#include "OrvellaEditorRuns.h"

#include <map>
#include <utility>

using namespace editorpages;

// Named: the batch of test files shares its anonymous namespace.
namespace synthviews
{
/** The first synth part's partial viewer on its oscillator section. */
const char* const kPartials = "Parts Synth 1 Oscillator Page Display Harmonic Section Partials";
/** The viewer's bars in the installed GUI, and those of the effect's window. */
constexpr uint32_t kBar = 0x6FD3C0u;
constexpr uint32_t kSelectedBar = 0xF0A040u;

class OrvellaEditorSynthViews : public OrvellaEditorPages
{
protected:
    void SetUp() override { SKIP_WITHOUT_X_SERVER(); }

    /** The bar pixels of the viewer's upper half, above its centre line. */
    static int BarsAbove(const Png& png, const Rect& view)
    {
        int bars = 0;
        for (int x = view.x; x < view.x + view.w; ++x)
            for (int y = view.y; y < view.CentreY() - 2; ++y)
                if (Near(png.At(x, y), kBar, 40) || Near(png.At(x, y), kSelectedBar, 40))
                    ++bars;
        return bars;
    }
};

TEST_F(OrvellaEditorSynthViews, AHeldHarmonicNoteStandsItsPartialsAboveTheCentreLineUntilTheyFadeAfterTheRelease)
{
    const InstalledGui::Element* viewer = Gui().ByTitle(kPartials);
    ASSERT_NE(viewer, nullptr);
    ASSERT_EQ(viewer->tag, "harmviewer");
    const std::string folder = testsupport::FreshScratchFolder("orvella-partials-ids");
    const testsupport::HostRun listed =
        testsupport::RunHostInFreshHome(kVst3Host, "params " + ShellQuote(kBundle), folder);
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (const HostFields& described : HostRecords(listed.result.out, "param"))
        ids[described.at("name")] = described.at("id");
    // The first synth part on the harmonic engine.
    ASSERT_EQ(ids.count("Synth 1 Engine Type"), 1u);
    const std::string state = folder + "/harmonic.state";
    const testsupport::HostRun saved =
        testsupport::RunHostInFreshHome(kVst3Host,
                                        "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) + " --param " +
                                            ids.at("Synth 1 Engine Type") + "=0.75",
                                        folder + "-state");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;
    // The Parts page's first part on its oscillator section while the note
    // sounds; the editor's last picture 3 s after the release (the fade takes
    // two thirds of a second).
    const std::string run = "orvella-partials";
    const Run r = Editor(run, " --state-in " + ShellQuote(state) + " --hold-note 57 --wait 3" +
                                  Click(Gui().ByTitle("Main Tab 2")->rect) + " --drag 5,630,5,630" +
                                  Click(Gui().ByTitle("Parts Synth 1 Sections Tab 2")->rect) + " --wait 1" +
                                  CaptureHere(run, "held") + " --release-note");
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const Png held = Captured(run, "held");
    ASSERT_EQ(held.width, kEditorWidth);
    ASSERT_EQ(r.png.width, kEditorWidth);
    const Rect& view = viewer->rect;
    // Several partials, each a bar of some height.
    EXPECT_GT(BarsAbove(held, view), view.h / 2) << testsupport::Hex(held.At(view.CentreX(), view.CentreY()));
    // Faded: no bar stands; the centre line stays.
    EXPECT_EQ(BarsAbove(r.png, view), 0);
    EXPECT_TRUE(Near(r.png.At(view.CentreX(), view.CentreY()), kBar, 40))
        << testsupport::Hex(r.png.At(view.CentreX(), view.CentreY()));
}
} // namespace synthviews
