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
constexpr int kMixPage = 0, kPartsPage = 1, kLayerAPage = 2, kGlobalPage = 8;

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
};

class OrvellaEditorValueTexts : public OrvellaEditorPages
{
};

TEST_F(OrvellaEditorValueTexts, TheLabelsUnderTheControlsReadTheHostsTexts)
{
    SKIP_WITHOUT_X_SERVER();
    const testsupport::HostRun listed = sharedruns::SharedParameterListing("orvella-value-texts-params");
    ASSERT_TRUE(Succeeded(listed)) << listed.errors;
    std::map<std::string, std::string> ids;
    for (const HostFields& described : HostRecords(listed.result.out, "param"))
        ids[described.at("name")] = described.at("id");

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
} // namespace
} // namespace editorpages
