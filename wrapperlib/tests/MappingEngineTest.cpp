// The macro mappings' arithmetic, the processing side's snapshot with its
// capacities and its layout (each source's links and each destination's rows
// side by side, in stores of the size used), and the installed description of
// what the macros drive.

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "../../basictools/tests/ValueTextCases.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Macros/MappingDescription.h"
#include "Macros/MappingSourceValues.h"
#include "Macros/ReappliedSources.h"
#include "Macros/ParamMappingMgr.h"
#include "Midi/ControllerDescriptions.h"
#include "ParamTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace MappingEngineTest
{
std::string WriteDescription(const std::string& name, const std::string& body)
{
    const std::string path = testsupport::FreshScratchFolder("mapping-" + name) + "/mapping.pref.xml";
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<rootnode>\n" << body << "</rootnode>\n";
    return path;
}

/** The message of a description that does not load; empty when it loads. */
std::string LoadError(const std::string& path, const std::vector<std::string>& controllers = {})
{
    MappingDescription description;
    try
    {
        LoadMappingDescription(path, controllers, description);
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "";
}

/** A destination's value when each source stands at its value, through a snapshot. */
float Evaluated(const std::vector<MappingEntry>& rows, std::uint32_t moved, float value)
{
    std::size_t dropped = 0;
    const std::unique_ptr<MappingSnapshot> snapshot = BuildMappingSnapshot(rows, dropped);
    for (std::uint32_t s = 0; s < snapshot->mSourceCount; ++s)
        if (snapshot->mSources[s].mId == moved)
        {
            const MappingSnapshot::Link& link = snapshot->mSources[s].mLinks[0];
            const MappingSnapshot::Destination& to = snapshot->mDestinations[link.mDestination];
            std::vector<float> contributions;
            for (std::uint32_t r = 0; r < to.mRowCount; ++r)
                contributions.push_back(to.mRows[r].mFactor * value);
            return MappedValue(link.mStart, contributions.data(), contributions.size());
        }
    return -1.0f;
}
} // namespace MappingEngineTest

using namespace MappingEngineTest;

// The marks of the sources applied again: a pass sees its flag once per batch of marks;
// a mark put back does not replace a newer one; a slot's record changing drops its
// sources' marks from every pass and leaves the others'.
TEST(ReappliedSources, MarksAreTakenOncePutBackUnderNewerOnesAndForgottenBySlot)
{
    ReappliedSources marks;
    constexpr std::size_t kPart1 = MappingSnapshot::kSourcesPerSlot;
    EXPECT_FALSE(marks.TakeFlag(0));
    marks.Mark(0, 2, 7);
    marks.Mark(1, kPart1 + 1, 1000009);
    marks.Mark(3, 2, 7); // beyond the slots: nothing
    EXPECT_TRUE(marks.TakeFlag(0));
    EXPECT_FALSE(marks.TakeFlag(0));
    EXPECT_FALSE(marks.TakeFlag(3));
    EXPECT_EQ(7u, marks.Peek(0, 2));
    EXPECT_EQ(7u, marks.Take(0, 2));
    EXPECT_EQ(ReappliedSources::kNone, marks.Take(0, 2));

    marks.PutBack(0, 2, 7);
    EXPECT_TRUE(marks.TakeFlag(0));
    EXPECT_EQ(7u, marks.Take(0, 2));
    marks.Mark(0, 2, 8); // a newer mark while the pass held the old one
    marks.PutBack(0, 2, 7);
    EXPECT_EQ(8u, marks.Peek(0, 2));

    marks.Mark(2, kPart1 + 3, 1000011);
    marks.ForgetSourcesOf(1);
    EXPECT_EQ(ReappliedSources::kNone, marks.Peek(1, kPart1 + 1));
    EXPECT_EQ(ReappliedSources::kNone, marks.Peek(2, kPart1 + 3));
    EXPECT_EQ(8u, marks.Peek(0, 2));
}

// The sources' last values: a source reads what was stored for it while its entry is
// its own; once a newer snapshot gives the entry to another source, the older one reads
// the value it was published with and its stores no longer reach the entry.
TEST(MappingSourceValues, AnEntryGivenToAnotherSourceIsNeitherReadNorWrittenByTheOldOne)
{
    MappingSourceValues values;
    MappingSnapshot::Source old;
    old.mId = 5;
    old.mValueKey = 3;
    old.mPublishedValue = 0.2f;
    MappingSnapshot::Source taker;
    taker.mId = 9;
    taker.mValueKey = 3;
    taker.mPublishedValue = 0.6f;

    EXPECT_EQ(0.2f, values.Read(old)) << "an entry no source owns";
    values.Store(old, 0.4f);
    EXPECT_EQ(0.2f, values.Read(old)) << "a store into an entry the source does not own";
    values.Assign(3, old.mId, 0.3f);
    EXPECT_EQ(0.3f, values.Read(old));
    values.Store(old, 0.45f);
    EXPECT_EQ(0.45f, values.Read(old));

    values.Assign(3, taker.mId, 0.7f);
    EXPECT_EQ(0.2f, values.Read(old));
    values.Store(old, 0.9f);
    EXPECT_EQ(0.7f, values.Read(taker));
    values.Store(taker, 0.8f);
    EXPECT_EQ(0.8f, values.Read(taker));
    EXPECT_EQ(0.2f, values.Read(old));
}

TEST(MappingArithmetic, BaseAndContributionsAreHeldInTheUnitRange)
{
    struct Case
    {
        float mBase;
        std::vector<float> mContributions;
        float mExpected;
    };
    const Case cases[] = {{0.8f, {0.5f}, 1.0f},
                          {0.1f, {-0.3f}, 0.0f},
                          {0.2f, {0.7f, -0.7f}, 0.2f},
                          {0.25f, {0.0f}, 0.25f},
                          {0.0f, {0.3f, 0.4f}, 0.7f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(MappedValue(c.mBase, c.mContributions.data(), c.mContributions.size()), c.mExpected) << c.mBase;
}

TEST(MappingArithmetic, AmountsOfOneAndZeroOnOneDestinationCancel)
{
    // Amount 1.0 gives the factor +1, amount 0.0 the factor -1; both sources at 0.7.
    const std::vector<MappingEntry> rows = {{1, 50, 0.3f, 2.0f * 1.0f - 1.0f}, {2, 50, 0.3f, 2.0f * 0.0f - 1.0f}};
    EXPECT_FLOAT_EQ(Evaluated(rows, 1, 0.7f), 0.3f);
    // An amount of 0.5 contributes nothing whatever the source.
    EXPECT_FLOAT_EQ(Evaluated({{1, 50, 0.4f, 0.0f}}, 1, 0.9f), 0.4f);
    // A full-range row follows its source.
    EXPECT_FLOAT_EQ(Evaluated({{1, 50, 0.0f, 1.0f}}, 1, 0.65f), 0.65f);
}

TEST(MappingSnapshotCapacity, RowsBeyondTheCapacitiesAreLeftOutAndCounted)
{
    std::vector<MappingEntry> onOneDestination;
    for (std::uint32_t s = 0; s < 40; ++s)
        onOneDestination.push_back({static_cast<std::uint32_t>(s % MappingSnapshot::kMaxSources), 7, 0.0f, 0.1f});
    std::size_t dropped = 0;
    std::unique_ptr<MappingSnapshot> snapshot = BuildMappingSnapshot(onOneDestination, dropped);
    ASSERT_EQ(snapshot->mDestinations.size(), 1u);
    EXPECT_EQ(snapshot->mDestinations[0].mRowCount, MappingSnapshot::kMaxRowsPerDestination);
    EXPECT_EQ(dropped, 40u - MappingSnapshot::kMaxRowsPerDestination);

    std::vector<MappingEntry> fromOneSource;
    for (std::uint32_t d = 0; d < 120; ++d)
        fromOneSource.push_back({3, 1000 + d, 0.0f, 1.0f});
    snapshot = BuildMappingSnapshot(fromOneSource, dropped);
    EXPECT_EQ(snapshot->mSources[0].mLinkCount, MappingSnapshot::kMaxDestinationsPerSource);
    EXPECT_EQ(dropped, 120u - MappingSnapshot::kMaxDestinationsPerSource);
}

TEST(MappingSnapshotLayout, EachSourcesLinksAndEachDestinationsRowsAreItsRowsInOrderInStoresOfTheirSize)
{
    // Rows of three sources over three destinations, interleaved; then a destination
    // filled to its capacity by other sources, and one row more from a source of its own,
    // which is left out (that source keeps no link).
    std::vector<MappingEntry> rows = {{1, 50, 0.125f, 0.25f}, {2, 60, 0.25f, -0.5f, {}, true},
                                      {1, 60, 0.375f, 0.75f}, {3, 50, 0.5f, 1.0f},
                                      {2, 50, 0.625f, -1.0f}, {1, 70, 0.75f, 0.5f, {}, true}};
    for (std::uint32_t s = 0; s < MappingSnapshot::kMaxRowsPerDestination; ++s)
        rows.push_back({10 + s, 80, 0.0f, static_cast<float>(s) / 64.0f});
    rows.push_back({9, 80, 0.0f, 0.5f});
    rows[7].mCurve.mActive = 2;
    rows[7].mCurve.mY[1] = 0.5f;
    std::size_t dropped = 0;
    const std::unique_ptr<MappingSnapshot> snapshot = BuildMappingSnapshot(rows, dropped);
    ASSERT_EQ(dropped, 1u);
    const std::size_t kept = rows.size() - 1;

    // What a plain reading of the kept rows gives: per destination its rows, per source its
    // links, each in the order of the rows.
    std::vector<std::uint32_t> destinations;
    std::vector<std::uint32_t> sources;
    for (std::size_t k = 0; k < kept; ++k)
    {
        if (std::find(destinations.begin(), destinations.end(), rows[k].mDestination) == destinations.end())
            destinations.push_back(rows[k].mDestination);
        if (std::find(sources.begin(), sources.end(), rows[k].mSource) == sources.end())
            sources.push_back(rows[k].mSource);
    }
    sources.push_back(9);
    ASSERT_EQ(snapshot->mDestinations.size(), destinations.size());
    ASSERT_EQ(snapshot->mSourceCount, sources.size());
    for (std::uint32_t d = 0; d < destinations.size(); ++d)
    {
        const MappingSnapshot::Destination& to = snapshot->mDestinations[d];
        EXPECT_EQ(to.mId, destinations[d]);
        std::uint32_t r = 0;
        for (std::size_t k = 0; k < kept; ++k)
        {
            if (rows[k].mDestination != destinations[d])
                continue;
            ASSERT_LT(r, to.mRowCount) << d;
            EXPECT_EQ(snapshot->mSources[to.mRows[r].mSource].mId, rows[k].mSource) << d << " " << r;
            EXPECT_EQ(to.mRows[r].mFactor, rows[k].mFactor) << d << " " << r;
            EXPECT_EQ(to.mRows[r].mCurve.mActive, rows[k].mCurve.mActive) << d << " " << r;
            EXPECT_EQ(to.mRows[r].mCurve.mY[1], rows[k].mCurve.mY[1]) << d << " " << r;
            ++r;
        }
        EXPECT_EQ(to.mRowCount, r) << d;
    }
    for (std::uint32_t s = 0; s < sources.size(); ++s)
    {
        const MappingSnapshot::Source& from = snapshot->mSources[s];
        EXPECT_EQ(from.mId, sources[s]);
        std::uint32_t l = 0;
        for (std::size_t k = 0; k < kept; ++k)
        {
            if (rows[k].mSource != sources[s])
                continue;
            ASSERT_LT(l, from.mLinkCount) << s;
            EXPECT_EQ(snapshot->mDestinations[from.mLinks[l].mDestination].mId, rows[k].mDestination) << s;
            EXPECT_EQ(from.mLinks[l].mStart, rows[k].mStart) << s << " " << l;
            EXPECT_EQ(from.mLinks[l].mDirect, rows[k].mDirect) << s << " " << l;
            ++l;
        }
        EXPECT_EQ(from.mLinkCount, l) << s;
    }
    // The stores hold the kept rows and no more.
    EXPECT_EQ(snapshot->mRowStore.size(), kept);
    EXPECT_EQ(snapshot->mLinkStore.size(), kept);
    EXPECT_EQ(snapshot->mRowStore.capacity(), kept);
    EXPECT_EQ(snapshot->mLinkStore.capacity(), kept);
    EXPECT_EQ(snapshot->mDestinations.capacity(), destinations.size());

    // No rows: an empty snapshot.
    const std::unique_ptr<MappingSnapshot> empty = BuildMappingSnapshot({}, dropped);
    EXPECT_EQ(empty->mSourceCount, 0u);
    EXPECT_TRUE(empty->mDestinations.empty());
    EXPECT_TRUE(empty->mRowStore.empty());
}

TEST(MappingDescriptionFile, ABlockOfFourGivesTheFourMacroFamilies)
{
    const std::string path =
        WriteDescription("block", "<block name=\"Macro\" nbblock=\"4\"><param name=\"Mapped\" dest_slot=\"current\">"
                                  "<dest name=\"Time\"/></param></block>");
    MappingDescription description;
    ASSERT_TRUE(LoadMappingDescription(path, {}, description));
    ASSERT_EQ(description.mFamilies.size(), 4u);
    for (int n = 0; n < 4; ++n)
    {
        EXPECT_EQ(description.mFamilies[n].mName, "Macro" + std::to_string(n + 1) + "_Mapped");
        EXPECT_EQ(description.mFamilies[n].mMacroIndex, n);
        ASSERT_EQ(description.mFamilies[n].mPages.size(), 1u);
        EXPECT_EQ(description.mFamilies[n].mPages[0][0].mName, "Time");
    }
}

TEST(MappingDescriptionFile, EachMacroOfTheInstrumentGetsAnEmptyFamilyAfterTheFilesOwn)
{
    const std::string block =
        WriteDescription("generated-block", "<block name=\"Macro\" nbblock=\"4\"><param name=\"Mapped\" "
                                            "dest_slot=\"current\"><dest name=\"Time\"/></param></block>");
    const std::string byInstrument =
        WriteDescription("generated-instrument", "<param name=\"ByInstrument\" dest_slot=\"any\"><instrument name=\"" +
                                                     Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetName(101) +
                                                     "\"><dest name=\"Time\"/></instrument></param>");
    struct Case
    {
        const char* mWhat;
        std::string mPath;
        std::int32_t mInstrument;
        std::size_t mMacros;
        std::vector<std::string> mFamilies; // every family, in order
    };
    const std::vector<Case> cases = {
        {"the file names the four already",
         block,
         101,
         4,
         {"Macro1_Mapped", "Macro2_Mapped", "Macro3_Mapped", "Macro4_Mapped", "Macro1_Mapped", "Macro2_Mapped",
          "Macro3_Mapped", "Macro4_Mapped"}},
        {"three macros after a family of instruments",
         byInstrument,
         101,
         3,
         {"ByInstrument", "Macro1_Mapped", "Macro2_Mapped", "Macro3_Mapped"}},
        {"no macro", byInstrument, 101, 0, {"ByInstrument"}},
        {"an instrument of several products", byInstrument, 60, 3, {"ByInstrument"}},
        {"no file", testsupport::FreshScratchFolder("generated-none") + "/mapping.pref.xml", 101, 4, {}},
    };
    for (const Case& c : cases)
    {
        MappingDescription description;
        ASSERT_TRUE(LoadMappingDescription(c.mPath, {}, description, c.mInstrument, c.mMacros)) << c.mWhat;
        std::vector<std::string> names;
        for (const MappingFamilyDescriptor& family : description.mFamilies)
            names.push_back(family.mName);
        EXPECT_EQ(names, c.mFamilies) << c.mWhat;
        const std::size_t own = c.mFamilies.size() - (c.mInstrument == 60 || c.mFamilies.empty() ? 0 : c.mMacros);
        for (std::size_t k = own; k < description.mFamilies.size(); ++k)
        {
            const MappingFamilyDescriptor& family = description.mFamilies[k];
            EXPECT_EQ(family.mMappingType, 0u) << c.mWhat;
            EXPECT_EQ(family.mSlotOffset, -2) << c.mWhat;
            EXPECT_FALSE(family.mDefaultMapping) << c.mWhat;
            EXPECT_EQ(family.mMacroIndex, std::int32_t(k - own)) << c.mWhat;
            ASSERT_EQ(family.mPages.size(), 1u) << c.mWhat;
            EXPECT_TRUE(family.mPages[0].empty()) << c.mWhat;
            for (const std::string& prefix : family.mSlotPrefixes)
                EXPECT_TRUE(prefix.empty()) << c.mWhat;
        }
        // The file's own come first and keep their pages.
        if (own > 0)
        {
            EXPECT_FALSE(description.mFamilies[0].mPages.empty()) << c.mWhat;
        }
    }
}

TEST(MappingDescriptionFile, BrokenDescriptionsNameTheirFault)
{
    std::string steps;
    for (int n = 1; n <= 32; ++n)
        steps += " env_step" + std::to_string(n) + "=\"0.5\"";
    const std::string thirtyTwo =
        WriteDescription("steps", "<param name=\"P\" dest_slot=\"current\"><dest name=\"A\"" + steps + "/></param>");
    EXPECT_EQ(LoadError(thirtyTwo).rfind("Does not support more than 31 steps (e.g 32 points) on envelopes", 0), 0u)
        << LoadError(thirtyTwo);
    const std::string layout = WriteDescription(
        "layout", "<param name=\"P\" dest_slot=\"current\"><dest name=\"A\"><layout name=\"X\" param=\"K1\"/>"
                  "</dest></param>");
    EXPECT_NE(LoadError(layout).find("Midi Controller name X used in mapping.pref.xml not existing in "
                                     "controllers.pref.xml"),
              std::string::npos)
        << LoadError(layout);
    EXPECT_EQ(LoadError(layout, {"X"}), "");
    const std::string noName = WriteDescription("noname", "<param dest_slot=\"current\"><dest name=\"A\"/></param>");
    EXPECT_NE(LoadError(noName).find("Attribute (name) required not defined"), std::string::npos);
}

TEST(MappingDescriptionFile, NoFileIsOneInfoLineAndSuccess)
{
    testsupport::LogLinesCapture log({"parameters"});
    MappingDescription description;
    const std::string path = testsupport::FreshScratchFolder("mapping-none") + "/mapping.pref.xml";
    EXPECT_TRUE(LoadMappingDescription(path, {}, description));
    EXPECT_TRUE(description.mFamilies.empty());
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("No param mapping file : " + path).size(), 1u);
    }
}

TEST(MappingDescriptionFile, TheInstalledDescriptionGivesTheFourDefaultMacros)
{
    testsupport::LogLinesCapture log({"parameters"});
    // Its hardware layouts name the controllers the installed descriptions know.
    const ControllerDescriptions controllers([](const std::string&) { return -1; },
                                             [](std::uint32_t) { return ParamFacts(); });
    const std::vector<std::string> controllerNames = controllers.ParseControllerNames(
        std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/controllers/controllers.prefmidi.xml", true);
    MappingDescription description;
    ASSERT_TRUE(LoadMappingDescription(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/mapping.pref.xml",
                                       controllerNames, description));
    ASSERT_EQ(description.mDefaultMacros[101].size(), 4u);
    const char* names[] = {"Brightness", "Timbre", "Time", "Movement"};
    const char* engineMacros[] = {"Colour", "Morph", "Time", "Movement"};
    for (int n = 0; n < 4; ++n)
    {
        const DefaultMacro& macro = description.mDefaultMacros[101][n];
        EXPECT_EQ(macro.mName, names[n]);
        ASSERT_GE(macro.mDestinations.size(), 3u);
        EXPECT_LE(macro.mDestinations.size(), 6u);
        EXPECT_EQ(macro.mDestinations[0].mName, engineMacros[n]);
        EXPECT_EQ(macro.mDestinations[0].mRange.mMin, "0");
        EXPECT_EQ(macro.mDestinations[0].mRange.mMax, "1");
    }
    // The four macros' families and the hardware controls' one.
    EXPECT_EQ(description.mFamilies.size(), 5u);
    EXPECT_EQ(description.mFamilies.back().mName, "__HW_Mapped__");
    if (log.Active())
    {
        EXPECT_TRUE(log.LinesWith("rror").empty());
    }
}

TEST(MappingFormula, RangeTextsReadAsNumbersOrExpressionsOfTheCurrentValue)
{
    testsupport::LogLinesCapture log({"parameters"});
    EXPECT_FLOAT_EQ(EvaluateMappingFormula("", 0.3f, 0.75f), 0.75f);
    EXPECT_FLOAT_EQ(EvaluateMappingFormula("0.25", 0.3f, 0.0f), 0.25f);
    EXPECT_FLOAT_EQ(EvaluateMappingFormula("_CUR_ + 0.35", 0.5f, 0.0f), 0.85f);
    EXPECT_FLOAT_EQ(EvaluateMappingFormula("0.2 +* x", 0.5f, 0.0f), -1.0f);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Invalid formula 0.2 +* x").size(), 1u);
    }
}

TEST(MappingValueText, TheWrapperPrintsThroughTheOneFormatter)
{
    valuetextcases::ExpectTheValueTexts();
}

TEST(MappingSnapshotCapacity, FortyRowsOnOneDestinationGiveThirtySixAndOneNotice)
{
    testsupport::LogLinesCapture log({"macro"});
    ParamMappingMgr mappings(nullptr, nullptr, nullptr);
    std::vector<MappingEntry> rows;
    for (std::uint32_t s = 0; s < 40; ++s)
        rows.push_back({10 + s % 4, 77, 0.0f, 0.01f});
    mappings.Published().PublishRows(rows);
    mappings.Published().PublishRows(rows);
    EXPECT_TRUE(mappings.Published().TakeMappingResetFlag());
    EXPECT_FALSE(mappings.Published().TakeMappingResetFlag());
    std::vector<std::pair<std::uint32_t, float>> out;
    out.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    // Source 10 alone at 1.0: its 9 kept rows of the 36 (rows 0, 4, ... 32) contribute 0.01 each.
    mappings.Published().CollectMappedValues(0, 10, 1.0f, out);
    ASSERT_EQ(out.size(), 9u);
    EXPECT_NEAR(out[0].second, 0.09f, 1e-5f);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Mapping rows beyond 36 per destination").size(), 1u);
    }
}

TEST(MappingMacroChains, APartsMacroAMacroMovesPassesItsValueOnAndNoOtherSourceDoes)
{
    constexpr std::uint32_t kPart = 1000000;
    constexpr std::uint32_t main = 6538, mainOther = 6539, partMacro = kPart + 6538, partKnob = kPart + 6600;
    const auto curve = [] {
        MappingCurve straight;
        straight.mActive = 1;
        straight.mX[1] = straight.mY[1] = 1.0f;
        return straight;
    }();
    // Factors 2 x amount - 1; each destination starts from its row's range start.
    const std::vector<MappingEntry> rows = {
        {main, partMacro, 0.0f, 1.0f, curve},        {main, 100, 0.1f, 0.5f, curve},
        {partMacro, kPart + 100, 0.2f, 0.5f, curve}, {partMacro, kPart + 101, 0.9f, -0.5f, curve},
        {mainOther, main, 0.0f, 1.0f, curve},        {partKnob, partMacro, 0.0f, 0.0f, {}, true},
    };
    ParamMappingMgr mappings(nullptr, nullptr, nullptr);
    mappings.Published().PublishRows(rows);
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    const struct
    {
        const char* what;
        std::uint32_t slot, source;
        float value;
        Pairs expected;
    } cases[] = {
        // The main macro's row on part 1's macro moves it to 0.6, and that macro's rows follow.
        {"main macro", 0, main, 0.6f, {{partMacro, 0.6f}, {kPart + 100, 0.5f}, {kPart + 101, 0.6f}, {100, 0.4f}}},
        {"part's macro itself", 1, partMacro, 0.2f, {{kPart + 100, 0.3f}, {kPart + 101, 0.8f}}},
        // A main macro driven by a macro, and a part's macro driven by a hardware control: their
        // moves are followed elsewhere (the host's, the control's own path). The knob's 0.3 is
        // the part's macro's base, the main macro's row at 0.6 adds to it.
        {"macro on the main macro", 0, mainOther, 0.5f, {{main, 0.5f}}},
        {"knob on the part's macro", 1, partKnob, 0.3f, {{partMacro, 0.9f}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pairs out;
        out.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mappings.Published().CollectMappedValues(c.slot, c.source, c.value, out);
        ASSERT_EQ(out.size(), c.expected.size());
        for (std::size_t k = 0; k < out.size(); ++k)
        {
            EXPECT_EQ(out[k].first, c.expected[k].first) << k;
            EXPECT_NEAR(out[k].second, c.expected[k].second, 1e-5f) << k;
        }
    }
}

namespace
{
using ChainPairs = std::vector<std::pair<std::uint32_t, float>>;

/** A row of `from` on `to` over the whole range, straight. */
MappingEntry ChainRow(std::uint32_t from, std::uint32_t to)
{
    MappingCurve straight;
    straight.mActive = 1;
    straight.mX[1] = straight.mY[1] = 1.0f;
    return MappingEntry{from, to, 0.0f, 1.0f, straight};
}

/** What the processing side collects for a move of `source` to `value`, with `room` pairs. */
ChainPairs ChainMove(ParamMappingMgr& mappings, std::uint32_t source, float value, std::size_t room)
{
    ChainPairs out;
    out.reserve(room);
    mappings.Published().CollectMappedValues(1, source, value, out);
    return out;
}
} // namespace

TEST(MappingMacroChains, ALoopOfPartsMacrosStopsWhereItWouldComeBackAndALongChainAtItsDepthEachWithOneNotice)
{
    testsupport::LogLinesCapture log({"macro"});
    constexpr std::uint32_t kPart = 1000000;
    const auto row = ChainRow;
    using Pairs = ChainPairs;
    const auto moved = [](ParamMappingMgr& mappings, std::uint32_t source, float value) {
        return ChainMove(mappings, source, value, MappingSnapshot::kMaxDestinationsPerSource);
    };

    // A -> B -> A, B also on a plain parameter: a move of either reaches the other once and
    // never comes back to the one moved.
    const std::uint32_t a = kPart + 6538, b = kPart + 6539, level = kPart + 100;
    ParamMappingMgr loop(nullptr, nullptr, nullptr);
    loop.Published().PublishRows({row(a, b), row(b, a), row(b, level)});
    loop.Published().PublishRows({row(a, b), row(b, a), row(b, level)});
    EXPECT_EQ(moved(loop, a, 0.7f), (Pairs{{b, 0.7f}, {level, 0.7f}}));
    EXPECT_EQ(moved(loop, b, 0.4f), (Pairs{{a, 0.4f}, {level, 0.4f}}));

    // Twelve parts' macros in a row: a move passes through eight of them, the one moved first.
    std::vector<MappingEntry> chain;
    for (std::uint32_t k = 0; k < 12; ++k)
        chain.push_back(row(kPart + 6500 + k, kPart + 6501 + k));
    ParamMappingMgr longChain(nullptr, nullptr, nullptr);
    longChain.Published().PublishRows(chain);
    const Pairs reached = moved(longChain, kPart + 6500, 0.5f);
    ASSERT_EQ(reached.size(), MappingSnapshot::kMaxChainDepth);
    EXPECT_EQ(reached.back().first, kPart + 6500 + MappingSnapshot::kMaxChainDepth);
    // Within the depth a chain says nothing.
    ParamMappingMgr shortChain(nullptr, nullptr, nullptr);
    shortChain.Published().PublishRows({chain.begin(), chain.begin() + 3});
    EXPECT_EQ(moved(shortChain, kPart + 6500, 0.5f).size(), 3u);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Macro rows on parts' macros loop").size(), 2u);
    }
}

// A move through parts' macros reaches no more destinations than one source's rows may, what
// the processing side has room for: a macro of 100 rows, one on a part's macro of 10, gives the
// first 108; ten parts' macros each on the nine others stop at that count too, however densely
// they pass a move on. Each publication tells it once.
TEST(MappingMacroChains, AMoveThroughPartsMacrosReachesNoMoreDestinationsThanASourcesRowsMay)
{
    testsupport::LogLinesCapture log({"macro"});
    constexpr std::uint32_t kPart = 1000000;
    const auto row = ChainRow;
    using Pairs = ChainPairs;
    // More room than the processing side has: the bound is the walk's own.
    const auto moved = [](ParamMappingMgr& mappings, std::uint32_t source) {
        return ChainMove(mappings, source, 0.5f, 4 * MappingSnapshot::kMaxDestinationsPerSource);
    };

    const std::uint32_t a = kPart + 6538, b = kPart + 6539;
    std::vector<MappingEntry> wide{row(a, b)};
    for (std::uint32_t k = 0; k < 99; ++k)
        wide.push_back(row(a, kPart + 100 + k));
    for (std::uint32_t k = 0; k < 10; ++k)
        wide.push_back(row(b, kPart + 300 + k));
    ParamMappingMgr wideMove(nullptr, nullptr, nullptr);
    wideMove.Published().PublishRows(wide);
    const Pairs reached = moved(wideMove, a);
    ASSERT_EQ(reached.size(), MappingSnapshot::kMaxDestinationsPerSource);
    EXPECT_EQ(reached.front().first, b);
    EXPECT_EQ(reached[1].first, kPart + 300);
    EXPECT_EQ(reached.back().first, kPart + 100 + 96);

    std::vector<MappingEntry> dense;
    for (std::uint32_t from = 0; from < 10; ++from)
        for (std::uint32_t to = 0; to < 10; ++to)
            if (to != from)
                dense.push_back(row(kPart + 6500 + from, kPart + 6500 + to));
    ParamMappingMgr denseMoves(nullptr, nullptr, nullptr);
    denseMoves.Published().PublishRows(dense);
    for (std::uint32_t from = 0; from < 10; ++from)
        EXPECT_EQ(moved(denseMoves, kPart + 6500 + from).size(), MappingSnapshot::kMaxDestinationsPerSource);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("or give it more than 108 destinations").size(), 2u);
    }
}

// What does not add up in an instrument's macro parameters is logged for the content's
// authors, each with its own line, and nothing else is.
TEST(MappingMacroParameters, EachCountThatDoesNotAddUpIsLoggedAndAConsistentSetLogsNothing)
{
    testsupport::LogLinesCapture log({"parameters"});
    REQUIRE_LOG_LINES(log);
    using Flag = ParameterDescriptor::MappingFlag;
    const auto source = [](const std::string& name, std::int64_t rows, const std::string& family) {
        ParameterDescriptor d = paramtest::Descriptor(name);
        d.mMappingFlags = Flag::kMappable;
        d.mMappingCount = rows;
        d.mMappingParam = family;
        return d;
    };
    const auto role = [](const std::string& name, std::uint64_t flag, const std::string& owner, std::int32_t row) {
        ParameterDescriptor d = paramtest::Descriptor(name);
        d.mMappingFlags = flag;
        d.mMappableParam = owner;
        d.mMappingIndex = row;
        return d;
    };
    const auto nameParam = [](const std::string& name) {
        ParameterDescriptor d = paramtest::Descriptor(name);
        d.mMappingFlags = Flag::kIsMacroNameParam;
        return d;
    };
    std::vector<MappingFamilyDescriptor> families(3);
    families[0].mName = "Macro1_Mapped";
    families[1].mName = "Macro2_Mapped";
    families[2].mName = "__HW_Mapped__";
    const std::string product = Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetName(101);
    struct Case
    {
        const char* mWhat;
        std::vector<ParameterDescriptor> mParams;
        std::size_t mExpected;
        std::int32_t mInstrument;
        bool mAgree;
        std::string mLine;     // empty: no line at all
        std::size_t mHost = 0; // the first ones are host parameters, the rest internal
    };
    // Two macros of two rows each, an amount and a curve on every row, a hardware control.
    std::vector<ParameterDescriptor> whole = {
        source("__Macro1", 2, "Macro1_Mapped"), source("__Macro2", 2, "Macro2_Mapped"),
        source("__Knob1", 1, "__HW_Mapped__0"), nameParam("__Macro1_Name"), nameParam("__Macro2_Name")};
    for (const char* macro : {"__Macro1", "__Macro2"})
        for (std::int32_t row = 0; row < 2; ++row)
        {
            const std::string tag = std::string(macro) + "_" + std::to_string(row);
            whole.push_back(role(tag + "_Amount", Flag::kIsMappingAmountParam, macro, row));
            whole.push_back(role(tag + "_Steps", Flag::kIsMappingAmountEnvParam, macro, row));
            whole.push_back(role(tag + "_X0", Flag::kIsMappingAmountEnvParam, macro, row));
        }
    std::vector<ParameterDescriptor> oneName(whole);
    oneName.erase(oneName.begin() + 4);
    std::vector<ParameterDescriptor> unknownFamily(whole);
    unknownFamily[1].mMappingParam = "Macro9_Mapped";
    std::vector<ParameterDescriptor> curveMissing;
    for (const ParameterDescriptor& d : whole)
        if (!(d.mMappableParam.str() == "__Macro2" && d.mMappingIndex == 1 &&
              (d.mMappingFlags & Flag::kIsMappingAmountEnvParam) != 0))
            curveMissing.push_back(d);
    // The sources and their names as host parameters, the rows' roles internal, and in both
    // lists parameters without a mapping role that still carry a count, a family and an owner.
    const auto plain = [](const std::string& name) {
        ParameterDescriptor d = paramtest::Descriptor(name);
        d.mMappingCount = 2;
        d.mMappingParam = "Macro9_Mapped";
        d.mMappableParam = "__Macro1";
        d.mMappingIndex = 1;
        return d;
    };
    std::vector<ParameterDescriptor> acrossLists = {plain("Cutoff")};
    acrossLists.insert(acrossLists.end(), whole.begin(), whole.begin() + 5);
    acrossLists.push_back(plain("Resonance"));
    acrossLists.push_back(plain("Drive"));
    acrossLists.insert(acrossLists.end(), whole.begin() + 5, whole.end());
    acrossLists.push_back(plain("Level"));
    const std::vector<Case> cases = {
        {"consistent", whole, 2, 101, true, ""},
        {"consistent across both lists, among plain parameters", acrossLists, 2, 101, true, "", 7},
        {"the same with the names internal", acrossLists, 2, 101, true, "", 4},
        {"no name parameters at all", {whole.begin(), whole.begin() + 3}, 2, 101, true, ""},
        {"one name for two macros", oneName, 2, 101, false,
         "There is 2 macro parameters, but there is 1 parameters to give the name of these macros. These numbers "
         "should be equal."},
        {"Macro Edited lists four", whole, 4, 101, false,
         "The parameter Macro Edited has 4 macros, but there are actually 2 macro parameters defined in the "
         "XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and nb_mapping=\"X\", X > 1)"},
        {"a family the description lacks", unknownFamily, 2, 101, true,
         "Couldn't find parameter Macro9_Mapped in the list of mapped parameters for instrument " + product + "."},
        {"the same beyond the catalog", unknownFamily, 2, 105, true,
         "Couldn't find parameter Macro9_Mapped in the list of mapped parameters for instrument ."},
        {"no source", {}, 0, 101, true, "InitMappableParameters : Couldn't find any mappable parameters."},
        {"a row's curve missing", curveMissing, 2, 101, true, "Inconsistency between macro amount and envelopes size"},
    };
    for (const Case& c : cases)
    {
        ParameterDescriptors set;
        for (std::size_t i = 0; i < c.mParams.size(); ++i)
        {
            if (i < c.mHost)
                paramtest::AddVst(set, c.mParams[i]);
            else
                paramtest::AddInternal(set, c.mParams[i]);
        }
        log.Clear();
        EXPECT_EQ(LogMacroParameterFaults(set, c.mInstrument, c.mExpected, families), c.mAgree) << c.mWhat;
        const std::vector<std::string> errors = log.LinesWith("");
        if (c.mLine.empty())
        {
            EXPECT_TRUE(errors.empty()) << c.mWhat << ": " << (errors.empty() ? "" : errors.front());
        }
        else
        {
            ASSERT_EQ(errors.size(), 1u) << c.mWhat;
            EXPECT_NE(errors.front().find(c.mLine), std::string::npos) << c.mWhat << ": " << errors.front();
        }
    }
}
