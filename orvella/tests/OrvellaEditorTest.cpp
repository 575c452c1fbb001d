// The product's editor as a host opens it: the host's editor command on a
// virtual X server of its own loads the bundle, embeds the editor in its
// window and reads back what is on the screen. The page's faders show their
// parameters, follow a drag of the real pointer with host edit gestures and
// follow host automation; twenty reopenings show the page each time, and the
// last closing leaves no thread of ours and no unreachable memory behind.

#include "HostTools.h"
#include "OrvellaEditorRuns.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using testsupport::Hex;
using testsupport::HostFields;
using testsupport::HostRecords;
using testsupport::Num;
using testsupport::Png;
using testsupport::ReadPng;
using testsupport::ShellQuote;
using testsupport::Succeeded;
using testsupport::ThreadsAt;

using orvellatests::kBundle;
using orvellatests::kVst3Host;

// The page, as the product's GUI description places it: the faders filled
// from the bottom, the pages' area between the header and the keyboard strip.
using editorpages::kEditorHeight;
using editorpages::kEditorWidth;
using editorpages::kPageBottom;
using editorpages::kPageTop;
constexpr int kPageWidth = kEditorWidth;
constexpr int kPageHeight = kEditorHeight;
const editorpages::Rect kLayerAFader = editorpages::Gui().ByTitle("Layer A Volume Fader")->rect;
const int kBarBottom = kLayerAFader.y + kLayerAFader.h;
const int kBarHeight = kLayerAFader.h;
const int kLayerAVolumeX = kLayerAFader.CentreX();
const int kLayerBVolumeX = editorpages::Gui().ByTitle("Layer B Volume Fader")->rect.CentreX();
const int kDelayMixX = editorpages::Gui().ByTitle("Delay Mix Knob")->rect.CentreX();
const std::string kLayerAVolume = "2151";
const std::string kLayerBVolume = "3083";

// The bars' colours in the product's GUI description.
const uint32_t kFill = 0xD8DCE0u;
using editorpages::kTrack;

// The row a value's fill reaches (the first filled row from the top).
int FillTop(double value)
{
    return kBarBottom - static_cast<int>(value * kBarHeight);
}

class OrvellaEditor : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testsupport::UseOneThreadSoftwareRendering(); }

    struct Run
    {
        testsupport::HostRun run;
        Png png;
    };

    static Run Editor(const std::string& name, const std::string& options)
    {
        Run r;
        const std::string png = testsupport::FreshScratchFolder(name) + "/editor.png";
        r.run = testsupport::RunEditor(kVst3Host, kBundle, "--png " + ShellQuote(png) + " " + options, name + "-home");
        r.png = ReadPng(png);
        return r;
    }

    /** The picture of the page as the editor opens, before the drag. */
    static std::string OpenedPicture()
    {
        return testsupport::ScratchRoot() + "/orvella-editor-drag-captures/opened.png";
    }

    /** One editor for the opening and the drag: the page's picture is taken
        once the editor has opened (OpenedPicture), then the pointer drags
        Layer A's fader past its top and the host sets Layer B's volume. */
    static const Run& OpenedThenDragged()
    {
        static const Run r = [] {
            const std::string drag = std::to_string(kLayerAVolumeX) + "," + std::to_string(kBarBottom - 10) + "," +
                                     std::to_string(kLayerAVolumeX) + "," +
                                     std::to_string(kBarBottom - kBarHeight - 40);
            testsupport::FreshScratchFolder("orvella-editor-drag-captures");
            return Editor("orvella-editor-drag", "--wait 1 --capture " + ShellQuote(OpenedPicture()) + " --drag " +
                                                     drag + " --set " + kLayerBVolume + "=0.25");
        }();
        return r;
    }
};

} // namespace

TEST_F(OrvellaEditor, ShowsThePageWithEachFaderAtItsParameterValue)
{
    SKIP_WITHOUT_X_SERVER();
    Run r = OpenedThenDragged();
    ASSERT_TRUE(Succeeded(r.run));
    const auto editors = HostRecords(r.run.result.out, "editor");
    ASSERT_EQ(editors.size(), 1u) << r.run.result.out;
    EXPECT_EQ(Num(editors[0], "width"), kPageWidth);
    EXPECT_EQ(Num(editors[0], "height"), kPageHeight);
    r.png = ReadPng(OpenedPicture());
    ASSERT_EQ(r.png.width, kPageWidth);
    ASSERT_EQ(r.png.height, kPageHeight);

    // Layer A's volume starts at 0 dB (0.67 of its range); the delay's mix at 0.
    const int top = FillTop(0.669950545);
    EXPECT_EQ(Hex(r.png.At(kLayerAVolumeX, kBarBottom - 1)), Hex(kFill));
    EXPECT_EQ(Hex(r.png.At(kLayerAVolumeX, top + 2)), Hex(kFill));
    EXPECT_EQ(Hex(r.png.At(kLayerAVolumeX, top - 2)), Hex(kTrack));
    EXPECT_EQ(Hex(r.png.At(kDelayMixX, kBarBottom - 2)), Hex(kTrack));
    // The page's background is one colour, apart from the bars.
    const uint32_t background = r.png.At(2, kPageTop + 2);
    EXPECT_NE(background, kFill);
    EXPECT_NE(background, kTrack);
    EXPECT_EQ(Hex(r.png.At(kPageWidth - 1, kPageBottom - 1)), Hex(background));
    // Between the layers' sections and the parts' under them.
    EXPECT_EQ(Hex(r.png.At(kLayerAVolumeX, kBarBottom + 28)), Hex(background));
}

TEST_F(OrvellaEditor, DraggingAFaderIsOneHostGestureAndHostAutomationMovesAnother)
{
    SKIP_WITHOUT_X_SERVER();
    const Run& r = OpenedThenDragged();
    ASSERT_TRUE(Succeeded(r.run));

    const auto gestures = HostRecords(r.run.result.out, "gesture");
    ASSERT_GE(gestures.size(), 3u) << r.run.result.out;
    EXPECT_EQ(gestures.front().at("kind"), "begin");
    EXPECT_EQ(gestures.back().at("kind"), "end");
    double previous = 0.0;
    for (size_t i = 0; i < gestures.size(); ++i)
    {
        EXPECT_EQ(gestures[i].at("param"), kLayerAVolume) << "gesture " << i;
        if (i == 0 || i + 1 == gestures.size())
            continue;
        EXPECT_EQ(gestures[i].at("kind"), "perform") << "gesture " << i;
        EXPECT_GE(Num(gestures[i], "value"), previous) << "gesture " << i;
        previous = Num(gestures[i], "value");
    }
    EXPECT_DOUBLE_EQ(previous, 1.0);

    // Dragged past the top: the whole bar is filled. Layer B follows the host.
    EXPECT_EQ(Hex(r.png.At(kLayerAVolumeX, FillTop(1.0) + 1)), Hex(kFill));
    EXPECT_EQ(Hex(r.png.At(kLayerBVolumeX, FillTop(0.25) + 3)), Hex(kFill));
    EXPECT_EQ(Hex(r.png.At(kLayerBVolumeX, FillTop(0.25) - 3)), Hex(kTrack));
}

TEST_F(OrvellaEditor, TwentyReopeningsShowThePageAndClosingLeavesNothingOfOursBehind)
{
    SKIP_WITHOUT_X_SERVER();
    const Run r = Editor("orvella-editor-reopen", "--wait 0.1 --reopen 20");
    ASSERT_TRUE(Succeeded(r.run));
    const auto editors = HostRecords(r.run.result.out, "editor");
    const auto frames = HostRecords(r.run.result.out, "frame");
    ASSERT_EQ(editors.size(), 21u) << r.run.result.out;
    ASSERT_EQ(frames.size(), 21u) << r.run.result.out;
    for (size_t i = 0; i < editors.size(); ++i)
    {
        EXPECT_EQ(Num(editors[i], "height"), kPageHeight) << "opening " << i;
        EXPECT_EQ(frames[i].at("nonblank"), "1") << "opening " << i;
    }
    EXPECT_EQ(Hex(r.png.At(kLayerAVolumeX, kBarBottom - 1)), Hex(kFill));

    const HostFields before = ThreadsAt(r.run.result.out, "before");
    const HostFields closed = ThreadsAt(r.run.result.out, "closed");
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(closed.empty());
    EXPECT_EQ(closed.at("count"), before.at("count")) << before.at("names") << "\n" << closed.at("names");
    for (const HostFields& leaks : HostRecords(r.run.result.out, "leaks"))
        EXPECT_EQ(leaks.at("found"), "0") << r.run.errors;
    const HostFields unloaded = ThreadsAt(r.run.result.out, "unloaded");
    ASSERT_FALSE(unloaded.empty());
    EXPECT_EQ(unloaded.at("plugin"), "0");
}
