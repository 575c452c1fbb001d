// The values under the editor's knobs read as a musician reads them and as
// the host's automation lanes show them: a pan's side ("C", "L 50"), a
// frequency in Hz or kHz, a pitch in whole semitones or in cents, a time in
// ms or s, the bend's range in semitones, a share in whole per cent. The host
// sets each value; the text the editor then draws at the value's label is
// read through its component tree.

#include "OrvellaEditorRuns.h"

#include <map>
#include <string>
#include <vector>

// In the namespace of the editor runs' helpers: a test program's sources are
// compiled together, and a using-directive here would reach the next ones.
namespace editorpages
{
namespace
{
constexpr int kMixPage = 0, kPartsPage = 1, kLayerAPage = 2, kModulationPage = 4, kGlobalPage = 8;

struct LabelCase
{
    const char* parameter; // the host's name
    const char* label;     // the title of the control or its value text
    int page;
    double value;
    const char* text;
};

const LabelCase kLabels[] = {
    {"Layer A Tuning", "Layer A Tuning Value", kMixPage, 0.5, "0 st"},
    {"Layer A Filter Cutoff", "Layer A Filter Cutoff Value", kLayerAPage, 1.0, "20.0 kHz"},
    {"Layer A Part 1 Pan", "Layer A Part 1 Pan Value", kLayerAPage, 0.25, "L 50"},
    {"Layer A Filter Env Release", "Layer A Filter Env Release Value", kLayerAPage, 0.3, "163 ms"},
    {"Pitch Bend Range", "Pitch Bend Range", kGlobalPage, 1.0 / 35.0, "2 st"},
    {"Layer A Part 2 Volume", "Layer A Part 2 Volume Value", kMixPage, 0.35, "35 %"},
    {"Sample 1 Fine", "Sample 1 Fine Value", kPartsPage, 0.45, "-10 ct"},
    {"Macro 1", "Macro 1 Knob Value", kMixPage, 0.35, "35 %"},
    {"LFO 1 Rate", "LFO 1 Rate Value", kModulationPage, 1.0, "200 Hz"},
};

class OrvellaEditorValueTexts : public OrvellaEditorPages
{
protected:
    /** The host's parameter ids by name (none when the listing failed). */
    static std::map<std::string, std::string> HostIds()
    {
        const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-value-texts-params");
        EXPECT_TRUE(Succeeded(listed)) << listed.errors;
        std::map<std::string, std::string> ids;
        for (const HostFields& described : HostRecords(listed.result.out, "param"))
            ids[described.at("name")] = described.at("id");
        return ids;
    }
};

TEST_F(OrvellaEditorValueTexts, TheLabelsUnderTheControlsReadTheHostsTexts)
{
    SKIP_WITHOUT_X_SERVER();
    const std::map<std::string, std::string> ids = HostIds();
    ASSERT_FALSE(ids.empty());

    // Each value set by the host, its page shown, then its label read.
    std::string options = " --wait 0.3";
    std::vector<const InstalledGui::Element*> labels;
    for (const LabelCase& c : kLabels)
    {
        ASSERT_EQ(ids.count(c.parameter), 1u) << c.parameter;
        const InstalledGui::Element* label = Gui().ByTitle(c.label);
        ASSERT_NE(label, nullptr) << c.label;
        labels.push_back(label);
        options += " --set-now " + ids.at(c.parameter) + "=" + std::to_string(c.value) + Reach(*label, c.page) +
                   " --wait 0.3" + ProbeAt(label->rect);
    }
    const Run r = EditorTaking("orvella-value-texts", options, [&](const Run& run) {
        const std::vector<HostFields> probes = HostRecords(run.run.result.out, "probe");
        return probes.size() == labels.size() &&
               std::all_of(probes.begin(), probes.end(), [](const HostFields& p) { return p.at("found") == "1"; });
    });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), labels.size()) << r.run.result.out;
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        SCOPED_TRACE(kLabels[i].label);
        EXPECT_EQ(probes[i].at("found"), "1");
        EXPECT_EQ(probes[i].at("name"), labels[i]->title);
        EXPECT_EQ(probes[i].at("text"), kLabels[i].text);
    }
}

TEST_F(OrvellaEditorValueTexts, AnLfoShowsTheRateInForceFreeOrSynced)
{
    // One cell for the rate: the rate in Hz while the tempo sync is off, the note length
    // while it is on, in its place; the other is not drawn.
    SKIP_WITHOUT_X_SERVER();
    const std::map<std::string, std::string> ids = HostIds();
    ASSERT_FALSE(ids.empty());
    for (const char* name : {"LFO 1 Rate", "LFO 1 Sync Rate", "LFO 1 Tempo Sync"})
        ASSERT_EQ(ids.count(name), 1u) << name;
    const InstalledGui::Element* freeRate = Gui().ByTitle("LFO 1 Rate Value");
    const InstalledGui::Element* synced = Gui().ByTitle("LFO 1 Sync Rate");
    ASSERT_NE(freeRate, nullptr);
    ASSERT_NE(synced, nullptr);
    // The two share one place.
    ASSERT_NE(freeRate->parent, nullptr);
    ASSERT_NE(synced->parent, nullptr);
    EXPECT_EQ(freeRate->parent->rect.x, synced->parent->rect.x);
    EXPECT_EQ(freeRate->parent->rect.y, synced->parent->rect.y);

    const std::string set =
        " --set-now " + ids.at("LFO 1 Rate") + "=1 --set-now " + ids.at("LFO 1 Sync Rate") + "=0.25";
    const std::string options = set + Reach(*freeRate, kModulationPage) + " --wait 0.3" + ProbeAt(freeRate->rect) +
                                ProbeAt(synced->rect) + " --set-now " + ids.at("LFO 1 Tempo Sync") + "=1 --wait 0.5" +
                                ProbeAt(freeRate->rect) + ProbeAt(synced->rect);
    const Run r = EditorTaking("orvella-rate-in-force", options,
                               [&](const Run& run) { return HostRecords(run.run.result.out, "probe").size() == 4; });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 4u) << r.run.result.out;
    // Free: the Hz value, and no note length where the list would be.
    EXPECT_EQ(probes[0].at("text"), "200 Hz");
    EXPECT_NE(probes[1].at("name"), synced->title);
    // Synced: the note length, and no Hz value where it was.
    EXPECT_EQ(probes[3].at("name"), synced->title);
    EXPECT_NE(probes[3].at("text").find('/'), std::string::npos) << probes[3].at("text");
    EXPECT_NE(probes[2].at("text"), "200 Hz");
}
TEST_F(OrvellaEditorValueTexts, AnLfosSmoothingReadsAsAShareOfTheCycleWhileItFollowsTheRate)
{
    // The switch flipped while the page shows: the value under the knob
    // follows, a share of the cycle while linked, a time while not.
    SKIP_WITHOUT_X_SERVER();
    const std::map<std::string, std::string> ids = HostIds();
    for (const char* name : {"LFO 1 Smooth", "LFO 1 Smooth Rate Linked"})
        ASSERT_EQ(ids.count(name), 1u) << name;
    const InstalledGui::Element* value = Gui().ByTitle("LFO 1 Smooth Value");
    ASSERT_NE(value, nullptr);
    const std::string link = " --set-now " + ids.at("LFO 1 Smooth Rate Linked");
    const std::string options = " --set-now " + ids.at("LFO 1 Smooth") + "=0.05" + link + "=1" +
                                Reach(*value, kModulationPage) + " --wait 0.3" + ProbeAt(value->rect) + link +
                                "=0 --wait 0.5" + ProbeAt(value->rect) + link + "=1 --wait 0.5" + ProbeAt(value->rect);
    const Run r = EditorTaking("orvella-smooth-units", options,
                               [&](const Run& run) { return HostRecords(run.run.result.out, "probe").size() == 3; });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 3u) << r.run.result.out;
    EXPECT_EQ(probes[0].at("text"), "0.25 cycles");
    EXPECT_EQ(probes[1].at("text"), "250 ms");
    EXPECT_EQ(probes[2].at("text"), "0.25 cycles");
}

TEST_F(OrvellaEditorValueTexts, ARandomSourceShowsTheRateItsRateTypePutsInForce)
{
    // The rate type's five steps: the Hz rate while "Free", the table of every length at
    // "All Rates", the synced note at the other three, each in the one cell.
    SKIP_WITHOUT_X_SERVER();
    const std::map<std::string, std::string> ids = HostIds();
    for (const char* name : {"Random 1 Rate", "Random 1 Rate Type"})
        ASSERT_EQ(ids.count(name), 1u) << name;
    const InstalledGui::Element* freeRate = Gui().ByTitle("Random 1 Rate Value");
    const InstalledGui::Element* every = Gui().ByTitle("Random 1 Sync Rate All");
    const InstalledGui::Element* synced = Gui().ByTitle("Random 1 Sync Rate"); // "Triplet"
    ASSERT_NE(freeRate, nullptr);
    ASSERT_NE(every, nullptr);
    ASSERT_NE(synced, nullptr);
    EXPECT_EQ(every->parent->rect.x, synced->parent->rect.x);
    EXPECT_EQ(every->parent->rect.y, freeRate->parent->rect.y);

    const std::string type = ids.at("Random 1 Rate Type");
    // The Random 1 source's page: the Modulation page's third source tab.
    const InstalledGui::Element* source = Gui().ByTitle("Modulation Sources Tab 3");
    ASSERT_NE(source, nullptr);
    const std::string options = " --set-now " + ids.at("Random 1 Rate") + "=1" + Reach(*freeRate, kModulationPage) +
                                Click(source->rect) + " --wait 0.3" + ProbeAt(freeRate->rect) + " --set-now " + type +
                                "=0.25 --wait 0.5" + ProbeAt(every->rect) + " --set-now " + type + "=0.5 --wait 0.5" +
                                ProbeAt(synced->rect);
    const Run r = EditorTaking("orvella-random-rate-in-force", options,
                               [&](const Run& run) { return HostRecords(run.run.result.out, "probe").size() == 3; });
    ASSERT_TRUE(Succeeded(r.run)) << r.run.errors;
    const std::vector<HostFields> probes = HostRecords(r.run.result.out, "probe");
    ASSERT_EQ(probes.size(), 3u) << r.run.result.out;
    EXPECT_EQ(probes[0].at("text"), "200 Hz");
    EXPECT_EQ(probes[1].at("name"), every->title);
    EXPECT_EQ(probes[2].at("name"), synced->title);
    EXPECT_NE(probes[2].at("text").find('/'), std::string::npos) << probes[2].at("text");
}
} // namespace
} // namespace editorpages
