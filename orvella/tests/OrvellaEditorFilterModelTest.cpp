// The layer's voice filter in the editor: it shows the controls of the model
// its type chooses (with each model chosen in the type's list, the model's own
// section is drawn in the model's place and, read through the editor's
// component tree, only its section is shown there, and the place looks
// different for each model; the model's response screen draws its curve in
// the layer's colour, differently for each model); a drag on its cutoff knob
// is one host edit gesture and one step of the edit history, and moves the
// knob's value text, which reads as the host reads the cutoff. The EQ insert
// shows a handle per band where the band's frequency and gain put it, and a
// drag on a handle moves that band's frequency and gain in the host.

#include "OrvellaEditorRuns.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

// In the namespace of the editor runs' helpers: a test program's sources are
// compiled together, and a using-directive here would reach the next ones.
namespace editorpages
{
namespace
{
/** A list's entries are 17 pixels high (the editor's menu text) below the
    list's title, the first 35 pixels below the list's box. */
constexpr int kFirstEntryBelowBox = 35, kEntryH = 17;
/** The models, as the filter's type lists them. */
const std::vector<std::string> kModels = {"SEM", "Multimode", "Surgeon", "Comb", "Phaser", "Formant"};
constexpr int kLayerAPage = 2;

/** The title of the model's first section on the Layer A page. */
std::string SectionTitle(const std::string& model)
{
    return "Layer A Filter Model " + model + " " + model + " Section";
}

/** The model's first section on the Layer A page. */
Rect ModelSection(const std::string& model)
{
    const InstalledGui::Element* section = Gui().ByTitle(SectionTitle(model));
    return section != nullptr ? section->rect : Rect{};
}

/** The layers' colour, the filter screens' curve. */
constexpr uint32_t kLayerACurve = 0xFF7FB6D9u;

/** The pixels of the area, inset by the margin, near the colour. */
int PixelsNear(const Png& png, const Rect& r, int margin, uint32_t colour, int tolerance)
{
    int count = 0;
    for (int y = r.y + margin; y < r.y + r.h - margin; ++y)
        for (int x = r.x + margin; x < r.x + r.w - margin; ++x)
            count += Near(png.At(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

/** A point inside the section's fill, clear of its controls: above its
    bottom edge, left of its right one. */
std::pair<int, int> FillPoint(const Rect& r)
{
    return {r.x + r.w - 6, r.y + r.h - 5};
}

class OrvellaEditorFilterModel : public OrvellaEditorPages
{
};

TEST_F(OrvellaEditorFilterModel, EachModelShowsOnlyItsOwnSection)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* area = Gui().ByTitle("Layer A Filter Model SEM");
    ASSERT_NE(area, nullptr);
    const InstalledGui::Element* list = Gui().ByParamUnder("LayerA_Filter_ModuleType", "Layer A Page");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->tag, "combobox");
    const InstalledGui::Element* common = Gui().ByTitle("Layer A Filter Voice Filter Section");
    ASSERT_NE(common, nullptr);
    for (const std::string& model : kModels)
        ASSERT_GT(ModelSection(model).w, 0) << model;

    // One editor on the Layer A page, each model chosen in the filter's type
    // list in turn and captured, and the component tree read at each model's
    // section title: only the chosen model's title is shown there.
    const std::string folder = testsupport::FreshScratchFolder("orvella-filter-model-captures");
    std::string tour = Click(Gui().ByTitle("Main Tab " + std::to_string(kLayerAPage + 1))->rect) + " --wait 0.5";
    const Rect& box = list->rect;
    std::string probes;
    for (const std::string& model : kModels)
    {
        const InstalledGui::Element* title = Gui().ByTitle(SectionTitle(model) + " Title");
        ASSERT_NE(title, nullptr) << model;
        probes += " --probe " + std::to_string(title->rect.CentreX()) + "," + std::to_string(title->rect.CentreY());
    }
    for (std::size_t k = 0; k < kModels.size(); ++k)
        tour += Click(box) + " --wait 0.3" +
                Click({box.x, box.y + box.h + kFirstEntryBelowBox + static_cast<int>(k) * kEntryH - 4, box.w, 8}) +
                " --wait 0.5 --capture " + ShellQuote(folder + "/" + kModels[k] + ".png") + probes;
    const Run r = EditorTaking("orvella-filter-model", tour, [&](const Run& run) {
        const Rect tab = Gui().ByTitle("Main Tab " + std::to_string(kLayerAPage + 1))->rect;
        return run.png.width == kEditorWidth &&
               testsupport::Hex(run.png.At(tab.x + 4, tab.y + tab.h - 4)) == testsupport::Hex(kTabOn);
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;

    const std::vector<HostFields> read = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(read.size(), kModels.size() * kModels.size()) << r.run.result.out;
    std::set<std::string> places;
    for (std::size_t k = 0; k < kModels.size(); ++k)
        for (std::size_t j = 0; j < kModels.size(); ++j)
        {
            const HostFields& at = read[k * kModels.size() + j];
            SCOPED_TRACE(kModels[k] + " chosen, read at " + kModels[j]);
            // Another model's title is not there (another text may be, or none).
            EXPECT_EQ(at.at("name") == SectionTitle(kModels[j]) + " Title", j == k) << at.at("name");
            if (j == k)
            {
                EXPECT_EQ(at.at("found"), "1");
                EXPECT_EQ(at.at("text"), kModels[j]);
            }
        }
    std::set<std::string> curves;
    for (const std::string& model : kModels)
    {
        const Png png = ReadPng(folder + "/" + model + ".png");
        ASSERT_EQ(png.width, kEditorWidth) << model;
        // The model's response screen (drawn in the editor's OpenGL pass, read
        // back from the window) holds its curve in the layer's colour, at
        // least a pixel a column in its inner area.
        const InstalledGui::Element* screen = Gui().ByTitle("Layer A Filter Model " + model + " Screen");
        ASSERT_NE(screen, nullptr) << model;
        EXPECT_GE(PixelsNear(png, screen->rect, 2, kLayerACurve, 24), screen->rect.w - 4) << model;
        std::string curve;
        for (int py = screen->rect.y; py < screen->rect.y + screen->rect.h; ++py)
            for (int px = screen->rect.x; px < screen->rect.x + screen->rect.w; ++px)
                curve += std::to_string(png.At(px, py)) + ",";
        curves.insert(curve);
        // A section's fill, as the filter's common section shows it.
        const auto [cx, cy] = FillPoint(common->rect);
        const uint32_t panel = png.At(cx, cy);
        const auto [x, y] = FillPoint(ModelSection(model));
        EXPECT_TRUE(Near(png.At(x, y), panel, 6)) << model << " is not shown: " << testsupport::Hex(png.At(x, y));
        std::string place;
        const Rect& a = area->rect;
        for (int py = a.y; py < a.y + a.h; ++py)
            for (int px = a.x; px < a.x + a.w; ++px)
                place += std::to_string(png.At(px, py)) + ",";
        places.insert(place);
    }
    EXPECT_EQ(places.size(), kModels.size());
    // The six screens differ.
    EXPECT_EQ(curves.size(), kModels.size());
}

TEST_F(OrvellaEditorFilterModel, ADragOnTheCutoffKnobIsOneGestureAndOneUndoStepAndItsValueTextReadsAsTheHostReadsIt)
{
    SKIP_WITHOUT_X_SERVER();
    const InstalledGui::Element* knob = Gui().ByParamUnder("LayerA_Filter_Cutoff", "Layer A Page");
    ASSERT_NE(knob, nullptr);
    ASSERT_EQ(knob->tag, "softknob");
    const InstalledGui::Element* value = Gui().ByTitle(knob->title + " Value");
    ASSERT_NE(value, nullptr);
    ASSERT_EQ(value->tag, "paramtext");
    const std::string before = testsupport::FreshScratchFolder("orvella-cutoff-drag-before") + "/before.png";
    // From the knob's middle down (the cutoff starts at the top of its range).
    const Rect& k = knob->rect;
    const std::string drag = " --drag " + std::to_string(k.CentreX()) + "," + std::to_string(k.CentreY()) + "," +
                             std::to_string(k.CentreX()) + "," + std::to_string(k.CentreY() + 80);
    // The value text's middle, read through the editor's component tree before and after the drag.
    const std::string probe =
        " --probe " + std::to_string(value->rect.CentreX()) + "," + std::to_string(value->rect.CentreY());
    const std::string options = Click(Gui().ByTitle("Main Tab " + std::to_string(kLayerAPage + 1))->rect) +
                                " --drag 5,630,5,630 --wait 0.3" + kUndoReady + " --capture " + ShellQuote(before) +
                                probe + drag + " --wait 0.3" + probe;
    std::string cutoff;
    const Run r = EditorTaking("orvella-cutoff-drag", options, [&](const Run& run) {
        for (HostFields& fields : HostRecords(run.run.result.out, "param"))
            if (fields["name"] == "Layer A Filter Cutoff")
                cutoff = fields["id"];
        return Edited(run.run.result.out).count(cutoff) == 1;
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    ASSERT_FALSE(cutoff.empty());
    ASSERT_EQ(Edited(r.run.result.out).count(cutoff), 1u) << r.run.result.out;
    // The drag came once the edit history records edits (not before the start's restore has settled).
    ASSERT_TRUE(HistoryRecording(r.run.result.out)) << r.run.result.out;

    // The host went on after each press and release once the editor had taken it.
    const std::vector<HostFields> buttons = HostRecords(r.run.result.out, "buttons");
    ASSERT_EQ(buttons.size(), 1u) << r.run.result.out;
    EXPECT_GE(std::stoi(buttons[0].at("told")), 4);
    EXPECT_EQ(buttons[0].at("taken"), buttons[0].at("told"));

    // One gesture: its begin, its performs, its end, of the cutoff alone.
    std::vector<std::string> kinds;
    for (const HostFields& gesture : HostRecords(r.run.result.out, "gesture"))
    {
        EXPECT_EQ(gesture.at("param"), cutoff);
        kinds.push_back(gesture.at("kind"));
    }
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), "begin");
    EXPECT_EQ(kinds.back(), "end");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);

    // The host's counts of the gesture's calls agree.
    const std::vector<HostFields> counts = HostRecords(r.run.result.out, "gestures");
    ASSERT_EQ(counts.size(), 1u) << r.run.result.out;
    EXPECT_EQ(counts[0].at("param"), cutoff);
    EXPECT_EQ(counts[0].at("begin"), "1");
    EXPECT_EQ(counts[0].at("end"), "1");
    EXPECT_EQ(counts[0].at("perform"), std::to_string(kinds.size() - 2));

    // The host reads another text for the cutoff, the value text moved, and
    // the text the editor draws there is the host's text with its unit.
    std::string text, unit;
    for (HostFields& fields : HostRecords(r.run.result.out, "param"))
        if (fields["name"] == "Layer A Filter Cutoff")
        {
            text = fields["text"];
            unit = fields["unit"];
        }
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.rfind("20000", 0), 0u) << text;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << r.run.result.out;
    for (const HostFields& read : probes)
    {
        EXPECT_EQ(read.at("found"), "1") << r.run.result.out;
        EXPECT_EQ(read.at("name"), value->title);
    }
    EXPECT_EQ(probes[1].at("text"), unit.empty() ? text : text + " " + unit);
    EXPECT_NE(probes[0].at("text"), probes[1].at("text"));
    // The gesture is one step of the edit history, the last one, applied.
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << r.run.result.out;
    EXPECT_EQ(probes[1].at("applied"), probes[1].at("undo"));
    const Png first = ReadPng(before);
    ASSERT_EQ(first.width, kEditorWidth);
    int changed = 0;
    for (int y = value->rect.y; y < value->rect.y + value->rect.h; ++y)
        for (int x = value->rect.x; x < value->rect.x + value->rect.w; ++x)
            changed += first.At(x, y) != r.png.At(x, y) ? 1 : 0;
    EXPECT_GT(changed, 10);
}

TEST_F(OrvellaEditorFilterModel, ADragAcrossTheFilterScreenSweepsTheCutoffOverItsRangeAndTheCurveFollows)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string folder = testsupport::FreshScratchFolder("orvella-filter-screen");
    const testsupport::HostRun listed = sharedruns::SharedParameterListing(folder);
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (const HostFields& described : HostRecords(listed.result.out, "param"))
        ids[described.at("name")] = described.at("id");
    const InstalledGui::Element* screen = Gui().ByTitle("Layer A Filter Model Multimode Screen");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->tag, "filterscreen_multimode");
    // The multi-mode model with its cutoff at the bottom of its range.
    const std::string state = folder + "/multimode.state";
    const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
        kVst3Host,
        "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) + " --param " + ids.at("Layer A Filter Type") +
            "=0.2 --param " + ids.at("Layer A Filter Cutoff") + "=0",
        folder + "-state");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;
    // The host moves the pointer in twelve steps: the first (68 pixels) leaves
    // the dead zone, the other eleven cover 750 pixels.
    const Rect& r = screen->rect;
    const std::string y = std::to_string(r.CentreY());
    const std::string drag =
        " --drag " + std::to_string(r.x + 20) + "," + y + "," + std::to_string(r.x + 20 + 818) + "," + y;
    const std::string before = folder + "/before.png";
    const Run run = Editor("orvella-filter-screen-drag",
                           " --state-in " + ShellQuote(state) +
                               Click(Gui().ByTitle("Main Tab " + std::to_string(kLayerAPage + 1))->rect) +
                               " --wait 0.5 --capture " + ShellQuote(before) + drag + " --wait 0.5");
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    std::vector<float> writes;
    for (const HostFields& gesture : HostRecords(run.run.result.out, "gesture"))
        if (gesture.count("value") == 1 && gesture.at("param") == ids.at("Layer A Filter Cutoff") &&
            gesture.at("kind") == "perform")
            writes.push_back(std::stof(gesture.at("value")));
    ASSERT_GE(writes.size(), 12u) << run.run.result.out;
    EXPECT_NEAR(writes.back(), 1.0f, 1e-3);
    EXPECT_TRUE(std::is_sorted(writes.begin(), writes.end()));
    // The curve was drawn before the drag and stands elsewhere after it.
    const Png first = ReadPng(before);
    ASSERT_EQ(first.width, kEditorWidth);
    int changed = 0;
    for (int py = r.y; py < r.y + r.h; ++py)
        for (int px = r.x; px < r.x + r.w; ++px)
            changed += first.At(px, py) != run.png.At(px, py) ? 1 : 0;
    EXPECT_GT(changed, r.w);
}
TEST_F(OrvellaEditorFilterModel, ADragUpTheFilterResponseRaisesTheResonanceInOneGestureAndOneUndoStep)
{
    SKIP_WITHOUT_X_SERVER();
    // The model the layer starts with: its response is drawn over its knobs.
    const InstalledGui::Element* screen = Gui().ByTitle("Layer A Filter Model SEM Screen");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->tag, "filterscreen_sem");
    const Rect& r = screen->rect;
    // Up from near the bottom: the first step leaves the dead zone.
    const std::string drag = " --drag " + std::to_string(r.CentreX()) + "," + std::to_string(r.y + r.h - 6) + "," +
                             std::to_string(r.CentreX()) + "," + std::to_string(r.y + 6);
    const std::string probe = " --probe " + std::to_string(r.CentreX()) + "," + std::to_string(r.CentreY());
    const std::string options = Click(Gui().ByTitle("Main Tab " + std::to_string(kLayerAPage + 1))->rect) +
                                " --drag 5,630,5,630 --wait 0.3" + kUndoReady + probe + drag + " --wait 0.3" + probe;
    std::string resonance;
    const Run run = EditorTaking("orvella-resonance-drag", options, [&](const Run& taken) {
        for (HostFields& fields : HostRecords(taken.run.result.out, "param"))
            if (fields["name"] == "Layer A Filter Resonance")
                resonance = fields["id"];
        return Edited(taken.run.result.out).count(resonance) == 1;
    });
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    ASSERT_FALSE(resonance.empty());
    ASSERT_TRUE(HistoryRecording(run.run.result.out)) << run.run.result.out;
    // One gesture of the resonance alone, rising.
    std::vector<std::string> kinds;
    std::vector<float> writes;
    for (const HostFields& gesture : HostRecords(run.run.result.out, "gesture"))
    {
        EXPECT_EQ(gesture.at("param"), resonance);
        kinds.push_back(gesture.at("kind"));
        if (gesture.at("kind") == "perform")
            writes.push_back(std::stof(gesture.at("value")));
    }
    ASSERT_GE(kinds.size(), 3u) << run.run.result.out;
    EXPECT_EQ(kinds.front(), "begin");
    EXPECT_EQ(kinds.back(), "end");
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "begin"), 1);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "end"), 1);
    ASSERT_FALSE(writes.empty());
    EXPECT_TRUE(std::is_sorted(writes.begin(), writes.end()));
    EXPECT_GT(writes.back(), 0.05f);
    // One step of the edit history, the last one, applied.
    const std::vector<HostFields> probes = HostRecords(run.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << run.run.result.out;
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << run.run.result.out;
    EXPECT_EQ(probes[1].at("applied"), probes[1].at("undo"));
}

TEST_F(OrvellaEditorFilterModel, TheEQInsertShowsAHandlePerBandAndADragOnBand3MovesItsFrequencyAndGain)
{
    SKIP_WITHOUT_X_SERVER();
    const std::string folder = testsupport::FreshScratchFolder("orvella-eq-screen");
    const testsupport::HostRun listed = sharedruns::SharedParameterListing(folder);
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (const HostFields& described : HostRecords(listed.result.out, "param"))
        ids[described.at("name")] = described.at("id");
    const InstalledGui::Element* screen = Gui().ByTitle("Layer A Insert 1 Effect EQ Screen");
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->tag, "multibandeq");
    // The first insert an EQ (the third of 17 types), its five bands at their
    // own frequency and gain positions (the types as they come: low shelf,
    // three bells, high shelf). The frequencies' mappings are exponential of
    // curve 6 over each band's range; the gains -15 to +15 dB.
    struct BandValues
    {
        float mFreq, mGain, mMinimum, mMaximum;
    };
    const BandValues bands[] = {{0.5f, 0.3f, 50.0f, 500.0f},
                                {0.3f, 0.7f, 40.0f, 20000.0f},
                                {0.5f, 0.8f, 40.0f, 20000.0f},
                                {0.7f, 0.4f, 40.0f, 20000.0f},
                                {0.5f, 0.6f, 1000.0f, 10000.0f}};
    std::string params = " --param " + ids.at("Layer A Insert 1 Type") + "=0.125";
    for (int band = 1; band <= 5; ++band)
    {
        const std::string n = std::to_string(band);
        params += " --param " + ids.at("Layer A Insert 1 EQ Band " + n + " Frequency") + "=" +
                  std::to_string(bands[band - 1].mFreq) + " --param " +
                  ids.at("Layer A Insert 1 EQ Band " + n + " Gain") + "=" + std::to_string(bands[band - 1].mGain);
    }
    const std::string state = folder + "/eq.state";
    const testsupport::HostRun saved = testsupport::RunHostInFreshHome(
        kVst3Host, "state-save " + ShellQuote(kBundle) + " " + ShellQuote(state) + params, folder + "-state");
    ASSERT_TRUE(Succeeded(saved)) << saved.errors;

    // Where the screen puts a band: 10 Hz to 30 kHz across (logarithmic), +15 dB at the top row, -15 at the bottom.
    const Rect& r = screen->rect;
    const auto column = [&](float hz) {
        return static_cast<float>(r.x) + (std::log10(hz) - 1.0f) / std::log10(3000.0f) * static_cast<float>(r.w - 1);
    };
    const auto row = [&](float db) {
        return static_cast<float>(r.y) + (1.0f - (db + 15.0f) / 30.0f) * static_cast<float>(r.h - 1);
    };
    const auto frequency = [](const BandValues& b) {
        return b.mMinimum + (b.mMaximum - b.mMinimum) * (std::exp(6.0f * b.mFreq) - 1.0f) / (std::exp(6.0f) - 1.0f);
    };
    std::vector<std::pair<int, int>> centres;
    for (const BandValues& b : bands)
        centres.emplace_back(static_cast<int>(std::lround(column(frequency(b)))),
                             static_cast<int>(std::lround(row(-15.0f + 30.0f * b.mGain))));

    // Band 3's handle dragged 60 pixels right and 12 down: the pointer's
    // step moves the handle's centre by as much.
    const auto [x3, y3] = centres[2];
    const int toX = x3 + 60, toY = y3 + 12;
    const std::string drag = " --drag " + std::to_string(x3) + "," + std::to_string(y3) + "," + std::to_string(toX) +
                             "," + std::to_string(toY);
    const std::string probe = " --probe " + std::to_string(r.CentreX()) + "," + std::to_string(r.y + 2);
    const std::string before = folder + "/before.png";
    const Run run = Editor(
        "orvella-eq-screen-drag",
        " --state-in " + ShellQuote(state) + Click(Gui().ByTitle("Main Tab " + std::to_string(kLayerAPage + 1))->rect) +
            " --wait 0.5" + kUndoReady + " --capture " + ShellQuote(before) + probe + drag + " --wait 0.5" + probe);
    ASSERT_TRUE(Succeeded(run.run)) << run.run.errors;
    // The drag came once the edit history records edits (not before the restored state has settled).
    ASSERT_TRUE(HistoryRecording(run.run.result.out)) << run.run.result.out;

    // Before the drag: each band's handle (a ring in the text colour round a
    // faint fill) stands where its values put it: its ring crosses the
    // column and the row through the centre 13 pixels from it, give or take 2.
    const Png first = ReadPng(before);
    ASSERT_EQ(first.width, kEditorWidth);
    constexpr uint32_t kHandle = 0xFFE4E7EBu;
    for (std::size_t band = 0; band < centres.size(); ++band)
    {
        SCOPED_TRACE("band " + std::to_string(band + 1));
        const auto [cx, cy] = centres[band];
        int sides = 0;
        for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
        {
            bool found = false;
            for (int d = 11; d <= 15 && !found; ++d)
            {
                const int px = cx + dx * d, py = cy + dy * d;
                if (px >= r.x && px < r.x + r.w && py >= r.y && py < r.y + r.h)
                    found = Near(first.At(px, py), kHandle, 40);
            }
            sides += found ? 1 : 0;
        }
        // A handle near the top or bottom edge is cut by it.
        EXPECT_GE(sides, 3) << cx << "," << cy;
    }

    // The drag: band 3's frequency and gain as the handle's new place puts them (host readback).
    const std::string cutoff3 = ids.at("Layer A Insert 1 EQ Band 3 Frequency");
    const std::string gain3 = ids.at("Layer A Insert 1 EQ Band 3 Gain");
    const std::map<std::string, std::string> edited = Edited(run.run.result.out);
    ASSERT_EQ(edited.count(cutoff3), 1u) << run.run.result.out;
    ASSERT_EQ(edited.count(gain3), 1u) << run.run.result.out;
    const float hz =
        std::pow(10.0f, 1.0f + std::log10(3000.0f) * static_cast<float>(toX - r.x) / static_cast<float>(r.w - 1));
    const float position = std::log((hz - 40.0f) / 19960.0f * (std::exp(6.0f) - 1.0f) + 1.0f) / 6.0f;
    const float db = 15.0f - 30.0f * static_cast<float>(toY - r.y) / static_cast<float>(r.h - 1);
    float hostCutoff = -1.0f, hostGain = -1.0f;
    for (const HostFields& fields : HostRecords(run.run.result.out, "param"))
    {
        if (fields.at("id") == cutoff3)
            hostCutoff = std::stof(fields.at("value"));
        if (fields.at("id") == gain3)
            hostGain = std::stof(fields.at("value"));
    }
    EXPECT_NEAR(hostCutoff, position, 0.01f) << hz << " Hz";
    EXPECT_NEAR(hostGain, (db + 15.0f) / 30.0f, 0.035f) << db << " dB";
    EXPECT_NEAR(std::stof(edited.at(cutoff3)), hostCutoff, 1e-4f);
    EXPECT_NEAR(std::stof(edited.at(gain3)), hostGain, 1e-4f);
    // Only band 3 moved (band 5's handle, drawn over band 3's centre, kept
    // its values), every write a whole host edit, the drag one step of the
    // edit history.
    std::map<std::string, float> host;
    for (const HostFields& fields : HostRecords(run.run.result.out, "param"))
        host[fields.at("name")] = std::stof(fields.at("value"));
    for (int band : {1, 2, 4, 5})
    {
        const std::string n = "Layer A Insert 1 EQ Band " + std::to_string(band);
        EXPECT_NEAR(host.at(n + " Frequency"), bands[band - 1].mFreq, 1e-4f) << n;
        EXPECT_NEAR(host.at(n + " Gain"), bands[band - 1].mGain, 1e-4f) << n;
    }
    std::map<std::string, int> begins, ends;
    for (const HostFields& gesture : HostRecords(run.run.result.out, "gesture"))
    {
        begins[gesture.at("param")] += gesture.at("kind") == "begin" ? 1 : 0;
        ends[gesture.at("param")] += gesture.at("kind") == "end" ? 1 : 0;
    }
    EXPECT_EQ(begins, ends);
    const std::vector<HostFields> probes = HostRecords(run.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 2u) << run.run.result.out;
    EXPECT_EQ(std::stoi(probes[1].at("undo")), std::stoi(probes[0].at("undo")) + 1) << run.run.result.out;
    // The handle is drawn at its new place.
    int ring = 0;
    for (int d = 11; d <= 15; ++d)
        ring += Near(run.png.At(toX - d, toY), kHandle, 40) || Near(run.png.At(toX + d, toY), kHandle, 40) ? 1 : 0;
    EXPECT_GE(ring, 1);
}
} // namespace
} // namespace editorpages
