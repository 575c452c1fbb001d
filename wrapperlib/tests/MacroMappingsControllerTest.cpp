// The macro mappings of a controller: the default rows a fresh instance gets
// from the installed description, a macro move on the message thread and on
// the processing side, a mapped destination kept through the host's state,
// the rows' curves on both sides and through the state, a row mapped afresh,
// which starts neutral and is fitted so that its destination keeps its value
// (the macro moves, or the row's curve passes its place), and whose macro, when
// the fit moves it, the host hears as an edit of its own, so that the processing
// side gives the destinations what the controller shows; the processing side
// reading (a move, and a bent curve applied again) while the message thread
// re-maps and bends. The assignment, the slots' loads and the parts are in
// MacroMappingsAssignmentTest.cpp, MacroMappingsSlotsTest.cpp and
// MacroMappingsPartsTest.cpp.

#include "MacroMappingsControllerSupport.h"

using namespace MacroMappingsControllerTest;

TEST_F(MacroMappingsController, AFreshInstanceHasTheDefaultRowsAndTheMacroMovesThem)
{
    ASSERT_EQ(Mappings().Records().GetMacros().size(), 1u);
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    ASSERT_EQ(macro.mRows.size(), std::size_t(kRows));
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[1]), std::int32_t(Id("Cutoff")));
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[2]), -1);
    const std::uint8_t* name = nullptr;
    std::uint32_t nameSize = 0;
    ASSERT_TRUE(mController->MappingParams().GetParamBytes(macro.mNameId, name, nameSize));
    EXPECT_STREQ(reinterpret_cast<const char*>(name), "Brightness");
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(macro.mRows[1].mRangeStart), 0.5f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(macro.mRows[1].mRangeEnd), 0.75f);

    // The processing side: what the engine hears of a move.
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    const std::uint32_t source = Id("__Macro1");
    EXPECT_TRUE(mController->ProcessData().MappingQueries().AreMappingsActive());
    mController->ProcessData().MappingQueries().CollectMappedValues(0, source, 0.5f, pairs);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, Id("Colour"));
    EXPECT_FLOAT_EQ(pairs[0].second, 0.5f);
    EXPECT_EQ(pairs[1].first, Id("Cutoff"));
    EXPECT_FLOAT_EQ(pairs[1].second, 0.625f);

    // The message thread: the editor moves the macro, the destinations follow.
    Quilvane::WrapperLib::CallOnMessageThread([&] { mController->Face().SetParamData(11, source, ParamValue(1.0f)); });
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 1.0f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Cutoff")), 0.75f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Level")), 0.25f);
    // The host's own move goes to the engine only: what the host set on a destination stays.
    mController->Edit().setParamNormalized(Id("Colour"), 0.125);
    mController->Edit().setParamNormalized(source, 0.5);
    controllertest::WaitFor([&] { return mController->Face().GetParamFloat(source) == 0.5f; });
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(source), 0.5f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 0.125f);
}

// Clearing the main part keeps its macros' rows; asked to, it also lets the macros go of every
// destination, which keeps the value the macro gave it and no longer follows the macro.
TEST_F(MacroMappingsController, TheMainMacrosLetGoOfTheirDestinationsOnlyWhenAskedAndEachKeepsItsValue)
{
    const std::uint32_t source = Id("__Macro1");
    const auto move = [&](float value) {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mController->Face().SetParamData(11, source, ParamValue(value)); });
    };
    const auto destinations = [&] {
        std::vector<std::int32_t> held;
        for (const MappingRow& row : Mappings().Records().GetMacros()[0].mRows)
            held.push_back(Mappings().Records().GetRowDestination(row));
        return held;
    };
    const auto heard = [&](float value) {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mController->ProcessData().MappingQueries().CollectMappedValues(0, source, value, pairs);
        return pairs.size();
    };
    move(1.0f);
    ASSERT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 1.0f);
    ASSERT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Cutoff")), 0.75f);
    const std::vector<std::int32_t> before = destinations();
    ASSERT_EQ(before[0], std::int32_t(Id("Colour")));

    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().ClearSlot(0); });
    EXPECT_EQ(destinations(), before);
    EXPECT_EQ(heard(0.5f), 2u);

    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().ClearSlot(0, true); });
    EXPECT_EQ(destinations(), std::vector<std::int32_t>(before.size(), -1));
    EXPECT_EQ(heard(0.5f), 0u);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 1.0f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Cutoff")), 0.75f);
    move(0.0f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 1.0f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Cutoff")), 0.75f);
}

TEST_F(MacroMappingsController, AMappedDestinationSurvivesTheStateIntoAFreshInstance)
{
    const std::uint32_t source = Id("__Macro1");
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 2); });
    const std::string state = SaveState(*mController);

    const controllertest::ModelController fresh("Macro Host");
    Restore(fresh, state);
    ParamMappingMgr& restored = *fresh.Face().FindParamMappingMgr();
    ASSERT_EQ(restored.Records().GetMacros().size(), 1u);
    EXPECT_EQ(restored.Records().GetRowDestination(restored.Records().GetMacros()[0].mRows[2]),
              std::int32_t(Id("Level")));
    // The default rows came with the state, not again from the description.
    EXPECT_EQ(restored.Records().GetRowDestination(restored.Records().GetMacros()[0].mRows[0]),
              std::int32_t(Id("Colour")));
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    fresh.ProcessData().MappingQueries().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[2].second, 1.0f);
}

TEST_F(MacroMappingsController, ARowsCurveShapesWhatTheMacroGivesOnBothSidesAndARowMappedAfreshStartsStraight)
{
    const std::uint32_t source = Id("__Macro1");
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    const MappingRow& cutoff = macro.mRows[1];
    ASSERT_EQ(cutoff.mCurveX.size(), std::size_t(kCurvePoints));
    ASSERT_EQ(cutoff.mCurveY.size(), std::size_t(kCurvePoints));
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    // A default row's curve is the one segment from (0, 0) to (1, 1).
    EXPECT_FLOAT_EQ(value(cutoff.mCurveSteps), 1.0f / kCurvePoints);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveX[0]), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveY[0]), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveX[1]), 1.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveY[1]), 1.0f);

    // The editor draws two segments on the cutoff's row, (0, 0) to (0.5, 1) to (1, 1), and
    // maps a two-state switch on row 3 with the same curve.
    const auto drawCurve = [&](const MappingRow& row) {
        const float points[][2] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
        for (std::size_t k = 0; k < 3; ++k)
        {
            mController->Face().SetParamData(11, row.mCurveX[k], ParamValue(points[k][0]));
            mController->Face().SetParamData(11, row.mCurveY[k], ParamValue(points[k][1]));
        }
        mController->Face().SetParamData(11, row.mCurveSteps, ParamValue(2.0f / kCurvePoints));
    };
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Switch")), 2);
        drawCurve(cutoff);
        drawCurve(macro.mRows[2]);
    });
    // The cutoff's row spans 0.5 to 0.75; the switch's 0 to 1. The switch holds each
    // segment's left value.
    const struct
    {
        float macro, cutoff, sw;
    } cases[] = {
        {0.0f, 0.5f, 0.0f}, {0.25f, 0.625f, 0.0f}, {0.5f, 0.75f, 1.0f}, {0.75f, 0.75f, 1.0f}, {1.0f, 0.75f, 1.0f}};
    for (const auto& c : cases)
    {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mController->ProcessData().MappingQueries().CollectMappedValues(0, source, c.macro, pairs);
        ASSERT_EQ(pairs.size(), 3u) << c.macro;
        EXPECT_EQ(pairs[1].first, Id("Cutoff"));
        EXPECT_FLOAT_EQ(pairs[1].second, c.cutoff) << c.macro;
        EXPECT_EQ(pairs[2].first, Id("Switch"));
        EXPECT_FLOAT_EQ(pairs[2].second, c.sw) << c.macro;
        // The message thread's move gives the destinations the same values.
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mController->Face().SetParamData(11, source, ParamValue(c.macro)); });
        EXPECT_FLOAT_EQ(value(Id("Cutoff")), c.cutoff) << c.macro;
        EXPECT_FLOAT_EQ(value(Id("Switch")), c.sw) << c.macro;
    }

    // The host's state keeps the curves: a fresh instance gives the same values.
    const controllertest::ModelController fresh("Macro Host");
    Restore(fresh, SaveState(*mController));
    for (const auto& c : cases)
    {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        fresh.ProcessData().MappingQueries().CollectMappedValues(0, source, c.macro, pairs);
        ASSERT_EQ(pairs.size(), 3u) << c.macro;
        EXPECT_FLOAT_EQ(pairs[1].second, c.cutoff) << c.macro;
        EXPECT_FLOAT_EQ(pairs[2].second, c.sw) << c.macro;
    }

    // Mapped afresh, the row starts from the straight curve and is fitted at the macro's place,
    // the top, where it gives Level's value: one segment from (0, 0) to (1, 0.25).
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 1); });
    EXPECT_FLOAT_EQ(value(cutoff.mCurveSteps), 1.0f / kCurvePoints);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveX[0]), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveY[0]), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveX[1]), 1.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveY[1]), 0.25f);
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().MappingQueries().CollectMappedValues(0, source, 0.25f, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[1].second, 0.25f * 0.25f);
    pairs.clear();
    mController->ProcessData().MappingQueries().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_FLOAT_EQ(pairs[1].second, 0.25f);
}

TEST_F(MacroMappingsController, AMappedRowStartsNeutralAndIsFittedSoThatItsDestinationKeepsItsValue)
{
    const std::uint32_t source = Id("__Macro1");
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    const auto set = [&](std::uint32_t id, float v) { mController->Face().SetParamData(11, id, ParamValue(v)); };
    const auto points = [&](const MappingRow& row) { return HeldCurve(row); };
    using Curve = std::vector<std::pair<float, float>>;
    const Curve straight{{0.0f, 0.0f}, {1.0f, 1.0f}};
    const struct
    {
        const char* what;
        bool onlyRow;            // the default rows are emptied first
        bool bent;               // row 2 holds a bent curve of three segments before
        const char* destination; // mapped on row 2
        float destinationValue, macroBefore;
        float macroAfter; // where the fit leaves the macro
        Curve curve;      // the row's curve after the fit
    } cases[] = {
        {"one row: the macro moves", true, false, "Level", 0.6f, 0.3f, 0.6f, straight},
        {"one row, the macro at the top", true, true, "Level", 0.2f, 1.0f, 0.2f, straight},
        {"three rows: the curve passes the macro's place",
         false,
         true,
         "Level",
         0.6f,
         0.3f,
         0.3f,
         {{0.0f, 0.0f}, {0.3f, 0.6f}, {1.0f, 1.0f}}},
        {"three rows, the macro at the top", false, false, "Level", 0.6f, 1.0f, 1.0f, {{0.0f, 0.0f}, {1.0f, 0.6f}}},
        {"three rows, the destination at 0",
         false,
         false,
         "Drive",
         0.0f,
         0.4f,
         0.4f,
         {{0.0f, 0.0f}, {0.4f, 0.0f}, {1.0f, 1.0f}}},
        {"a two-state destination that is on", true, true, "Switch", 1.0f, 0.3f, 1.0f, straight},
        {"a two-state destination that is off", true, false, "Switch", 0.0f, 0.3f, 0.0f, straight},
    };
    for (const auto& c : cases)
    {
        mController.reset();
        mController = std::make_unique<controllertest::ModelController>("Macro Host");
        const MappingRow& row = Mappings().Records().GetMacros()[0].mRows[2];
        const std::uint32_t destination = Id(c.destination);
        float others[2] = {0.0f, 0.0f};
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (c.onlyRow)
            {
                Mappings().SetMappedParameterModel(source, -1, 0);
                Mappings().SetMappedParameterModel(source, -1, 1);
            }
            if (c.bent)
            {
                const float bent[][2] = {{0.0f, 0.0f}, {0.2f, 1.0f}, {0.4f, 0.0f}, {1.0f, 1.0f}};
                for (std::size_t k = 0; k < 4; ++k)
                {
                    mController->Face().SetParamData(8, row.mCurveX[k], ParamValue(bent[k][0]));
                    mController->Face().SetParamData(8, row.mCurveY[k], ParamValue(bent[k][1]));
                }
                mController->Face().SetParamData(8, row.mCurveSteps, ParamValue(3.0f / kCurvePoints));
            }
            set(source, c.macroBefore);
            set(destination, c.destinationValue);
            others[0] = value(Id("Colour"));
            others[1] = value(Id("Cutoff"));
            Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(destination), 2);
        });
        SCOPED_TRACE(c.what);
        // The destination keeps its value, and so do the other rows' destinations.
        EXPECT_FLOAT_EQ(value(destination), c.destinationValue);
        EXPECT_FLOAT_EQ(value(Id("Colour")), others[0]);
        EXPECT_FLOAT_EQ(value(Id("Cutoff")), others[1]);
        // The neutral row: amount 1, base 0, range 0 to 1, the destination's value as its current one.
        EXPECT_FLOAT_EQ(value(row.mAmount), 1.0f);
        EXPECT_FLOAT_EQ(value(row.mBase), 0.0f);
        EXPECT_FLOAT_EQ(value(row.mRangeStart), 0.0f);
        EXPECT_FLOAT_EQ(value(row.mRangeEnd), 1.0f);
        EXPECT_FLOAT_EQ(value(row.mCurrent), c.destinationValue);
        EXPECT_FLOAT_EQ(value(source), c.macroAfter);
        const Curve held = points(row);
        ASSERT_EQ(held.size(), c.curve.size());
        for (std::size_t k = 0; k < held.size(); ++k)
        {
            EXPECT_FLOAT_EQ(held[k].first, c.curve[k].first) << k;
            EXPECT_FLOAT_EQ(held[k].second, c.curve[k].second) << k;
        }
        // The processing side gives the destination the same value at the macro's place.
        bool found = false;
        for (const auto& [id, v] : MovedPairs(*mController, 0, source, c.macroAfter))
            if (id == destination)
            {
                found = true;
                EXPECT_NEAR(v, c.destinationValue, 1e-6f);
            }
        EXPECT_TRUE(found);
    }

    // The rows a mapping let go went back to the neutral mapping; Cutoff kept its value.
    mController.reset();
    mController = std::make_unique<controllertest::ModelController>("Macro Host");
    const MappingRow& cutoff = Mappings().Records().GetMacros()[0].mRows[1];
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        set(source, 0.5f);
        Mappings().SetMappedParameterModel(source, -1, 1);
    });
    EXPECT_FLOAT_EQ(value(Id("Cutoff")), 0.625f);
    EXPECT_FLOAT_EQ(value(cutoff.mRangeStart), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mRangeEnd), 1.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mAmount), 1.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mBase), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurrent), 0.0f);

    // A range that starts where it ends fits at p = 1: the only row's macro goes to the top,
    // and the destination holds the range's start.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Mappings().SetMappedParameterModel(source, -1, 0);
        Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 2);
        const MappingRow& level = Mappings().Records().GetMacros()[0].mRows[2];
        mController->Face().SetParamData(8, level.mRangeStart, ParamValue(0.4f));
        mController->Face().SetParamData(8, level.mRangeEnd, ParamValue(0.4f));
        Mappings().FitMacroRow(0, 2);
    });
    const MappingRow& level = Mappings().Records().GetMacros()[0].mRows[2];
    EXPECT_FLOAT_EQ(value(level.mAmount), 0.5f);
    EXPECT_FLOAT_EQ(value(source), 1.0f);
    EXPECT_FLOAT_EQ(value(Id("Level")), 0.4f);

    // Two two-state rows, the main part's Switch off and part 2's on: no place of the macro holds
    // both on straight curves, so the macro goes to the top and each row's curve ends there at
    // its destination's value.
    mPartsFile.emplace();
    mParts = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& parts = *mParts->Face().FindParamMappingMgr();
    const std::uint32_t mainSwitch = Id("Switch"), partSwitch = InSlot("Switch", 2);
    const auto partValue = [&](std::uint32_t id) { return mParts->Face().GetParamFloat(id); };
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        parts.SetMappedParameterModel(source, -1, 0);
        parts.SetMappedParameterModel(source, -1, 1);
        mParts->Face().SetParamData(11, source, ParamValue(0.3f));
        mParts->Face().SetParamData(11, mainSwitch, ParamValue(0.0f));
        mParts->Face().SetParamData(11, partSwitch, ParamValue(1.0f));
        parts.SetMappedParameterModel(source, static_cast<std::int32_t>(mainSwitch), 2);
    });
    // Alone, the switch that is off keeps its value with the macro at 0.
    EXPECT_FLOAT_EQ(partValue(source), 0.0f);
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { parts.SetMappedParameterModel(source, static_cast<std::int32_t>(partSwitch), 3); });
    const MacroMappings& switches = parts.Records().GetMacros()[0];
    EXPECT_FLOAT_EQ(partValue(source), 1.0f);
    EXPECT_FLOAT_EQ(partValue(mainSwitch), 0.0f);
    EXPECT_FLOAT_EQ(partValue(partSwitch), 1.0f);
    EXPECT_FLOAT_EQ(partValue(switches.mRows[2].mCurveY[1]), 0.0f);
    EXPECT_FLOAT_EQ(partValue(switches.mRows[3].mCurveY[1]), 1.0f);
    std::map<std::uint32_t, float> moved;
    for (const auto& [id, v] : MovedPairs(*mParts, 0, source, 1.0f))
        moved[id] = v;
    EXPECT_EQ(moved.count(mainSwitch), 1u);
    EXPECT_FLOAT_EQ(moved[mainSwitch], 0.0f);
    EXPECT_FLOAT_EQ(moved[partSwitch], 1.0f);
}

// A stepped destination the musician sets drops the curve of each part's macro row on it, so that
// the row passes its macro's value on; the destination keeps the value set. A continuous
// destination, the program's own write, or a row of the main part's macro keep their curves.
TEST_F(MacroMappingsController, AStepsDestinationTheMusicianSetsDropsTheCurveOfAPartsMacroRowOnIt)
{
    const struct
    {
        const char* what;
        const char* destination;
        std::uint32_t sourceSlot; // the macro's part
        std::int32_t changeSource;
        float set;
        bool dropped;
    } cases[] = {
        {"a part's row on a switch, by the editor", "Switch", 1, 11, 1.0f, true},
        {"a part's row on a switch, by the program", "Switch", 1, 2, 1.0f, false},
        {"a part's row on a level", "Level", 1, 11, 0.75f, false},
        {"the main part's row on a part's switch", "Switch", 0, 11, 1.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mParts.reset();
        mPartsFile.reset();
        mPartsFile.emplace();
        mParts = PartsTakeTheInstrument::InstanceWithParts();
        ParamMappingMgr& parts = *mParts->Face().FindParamMappingMgr();
        const auto value = [&](std::uint32_t id) { return mParts->Face().GetParamFloat(id); };
        const std::uint32_t macro = InSlot("__Macro1", c.sourceSlot);
        const std::uint32_t destination = InSlot(c.destination, 1);
        // The row is bent: it rises over the macro's first half, then stays at the top.
        const float points[3][2] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
        const MappingRow* row = nullptr;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            parts.SetMappedParameterModel(macro, static_cast<std::int32_t>(destination), 2);
            row = &parts.Records().GetSlotMappings(c.sourceSlot)->mMacros[0].mRows[2];
            for (std::size_t k = 0; k < 3; ++k)
            {
                mParts->Face().SetParamData(11, row->mCurveX[k], ParamValue(points[k][0]));
                mParts->Face().SetParamData(11, row->mCurveY[k], ParamValue(points[k][1]));
            }
            mParts->Face().SetParamData(11, row->mCurveSteps, ParamValue(2.0f / kCurvePoints));
            // Half way, where the bent row gives its top and a dropped one half of it.
            mParts->Face().SetParamData(11, macro, ParamValue(0.5f));
            mParts->Face().SetParamData(c.changeSource, destination, ParamValue(c.set));
        });
        ASSERT_NE(row, nullptr);
        EXPECT_FLOAT_EQ(value(destination), c.set);
        const float dropped[3][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
        for (std::size_t k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(value(row->mCurveX[k]), c.dropped ? dropped[k][0] : points[k][0]) << k;
            EXPECT_FLOAT_EQ(value(row->mCurveY[k]), c.dropped ? dropped[k][1] : points[k][1]) << k;
        }
        EXPECT_FLOAT_EQ(value(row->mCurveSteps), (c.dropped ? 1.0f : 2.0f) / kCurvePoints);
        // The processing side gives the value a hand set where the macro stands (the program's
        // own write leaves the base).
        if (c.changeSource < 11)
            continue;
        std::map<std::uint32_t, float> moved;
        for (const auto& [id, v] : MovedPairs(*mParts, c.sourceSlot, macro, value(macro)))
            moved[id] = v;
        ASSERT_EQ(moved.count(destination), 1u);
        EXPECT_NEAR(moved[destination], c.set, 1e-6f);
    }
    mParts.reset();
    mPartsFile.reset();
}

// The curve a part's row on a stepped destination drops when a hand sets the destination is
// part of that edit's step: undone, the row's curve and the destination's value come back and
// the processing side gives that value where the macro stands; redone, the curve is dropped
// again and the destination keeps the value set.
TEST_F(MacroMappingsController, AStepsDestinationSetByHandIsOneStepWithTheCurveItDrops)
{
    mPartsFile.emplace();
    mParts = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& parts = *mParts->Face().FindParamMappingMgr();
    const auto value = [&](std::uint32_t id) { return mParts->Face().GetParamFloat(id); };
    const std::uint32_t macro = InSlot("__Macro1", 1);
    const std::uint32_t destination = InSlot("Switch", 1);
    const MappingRow* row = nullptr;
    // The row rises over the macro's first half, then stays at the top.
    const std::vector<float> bent = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 2.0f / kCurvePoints};
    const auto curve = [&] {
        std::vector<float> points;
        for (std::size_t k = 0; k < 3; ++k)
        {
            points.push_back(value(row->mCurveX[k]));
            points.push_back(value(row->mCurveY[k]));
        }
        points.push_back(value(row->mCurveSteps));
        return points;
    };
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        parts.SetMappedParameterModel(macro, static_cast<std::int32_t>(destination), 2);
        row = &parts.Records().GetSlotMappings(1)->mMacros[0].mRows[2];
        for (std::size_t k = 0; k < 3; ++k)
        {
            mParts->Face().SetParamData(11, row->mCurveX[k], ParamValue(bent[2 * k]));
            mParts->Face().SetParamData(11, row->mCurveY[k], ParamValue(bent[2 * k + 1]));
        }
        mParts->Face().SetParamData(11, row->mCurveSteps, ParamValue(bent[6]));
        mParts->Face().SetParamData(11, macro, ParamValue(0.5f));
    });
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(curve(), bent);
    const float before = value(destination);
    const auto processed = [&] {
        for (const auto& [id, v] : MovedPairs(*mParts, 1, macro, 0.5f))
            if (id == destination)
                return v;
        return -9.0f;
    };
    // The bent row holds the switch on where the macro stands.
    ASSERT_FLOAT_EQ(before, 1.0f);
    ASSERT_NEAR(processed(), before, 1e-6f);
    // The destination's base: its value less what the row gives with the curve it has (the
    // bent row its top, 1; the dropped one the macro's 0.5).
    const auto base = [&] {
        float kept = -9.0f;
        Quilvane::WrapperLib::CallOnMessageThread([&] { kept = parts.Bases().GetOrAdd(destination, -9.0f); });
        return kept;
    };
    UndoSystem& undo = *mParts->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        undo.BeginTransaction("Switch", false);
        mParts->Face().SetParamData(11, destination, ParamValue(0.0f));
        undo.EndTransaction(false);
    });
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
    const std::vector<float> dropped = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f / kCurvePoints};
    EXPECT_EQ(curve(), dropped);
    EXPECT_FLOAT_EQ(value(destination), 0.0f);
    EXPECT_NEAR(processed(), 0.0f, 1e-6f);
    EXPECT_NEAR(base(), -0.5f, 1e-6f);

    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
    EXPECT_EQ(curve(), bent);
    EXPECT_FLOAT_EQ(value(destination), before);
    EXPECT_NEAR(processed(), before, 1e-6f);
    EXPECT_NEAR(base(), 0.0f, 1e-6f);

    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
    EXPECT_EQ(curve(), dropped);
    EXPECT_FLOAT_EQ(value(destination), 0.0f);
    EXPECT_NEAR(processed(), 0.0f, 1e-6f);
    EXPECT_NEAR(base(), -0.5f, 1e-6f);
    mParts.reset();
    mPartsFile.reset();
}

// A default row from the description: its range always holds its destination's value, its curve
// is the description's, and the row is fitted so that the destination keeps that value: the first
// row mapped moves the macro to it, a later one bends its curve through the macro's place. The
// processing side then gives each destination its value at the macro's place.
TEST_F(MacroMappingsController, ADefaultRowHoldsItsDestinationsValueInItsRangeAndIsFittedToIt)
{
    const std::uint32_t source = Id("__Macro1");
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    using Curve = std::vector<std::pair<float, float>>;
    struct Row
    {
        const char* destination;
        const char* attributes; // of its description
        float destinationValue;
        float start, end;
        Curve curve;
    };
    const struct
    {
        const char* what;
        std::vector<Row> rows;
        float macro; // where the fit leaves the macro, from 0
    } cases[] = {
        {"a range below the value widens up to it",
         {{"Level", "min=\"0.2\" max=\"0.6\"", 0.9f, 0.2f, 0.9f, {{0.0f, 0.0f}, {1.0f, 1.0f}}}},
         1.0f},
        {"a falling range widens down to the value",
         {{"Level", "min=\"0.8\" max=\"0.3\"", 0.1f, 0.8f, 0.1f, {{0.0f, 0.0f}, {1.0f, 1.0f}}}},
         1.0f},
        {"three steps give four points, the last two level",
         {{"Level",
           "min=\"0\" max=\"1\" env_step1=\"0\" env_step2=\"0.5\" env_step3=\"1\"",
           0.25f,
           0.0f,
           1.0f,
           {{0.0f, 0.0f}, {1.0f / 3.0f, 0.5f}, {2.0f / 3.0f, 1.0f}, {1.0f, 1.0f}}}},
         1.0f / 6.0f},
        {"a middle point wins over the steps",
         {{"Level",
           "min=\"0\" max=\"1\" env_xmid=\"0.5\" env_ymid=\"0.25\" env_step1=\"1\" env_step2=\"0\"",
           0.25f,
           0.0f,
           1.0f,
           {{0.0f, 0.0f}, {0.5f, 0.25f}, {1.0f, 1.0f}}}},
         0.5f},
        {"a second row bends its curve through the macro's place",
         {{"Colour", "min=\"0\" max=\"1\"", 0.25f, 0.0f, 1.0f, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
          {"Cutoff",
           "min=\"_CUR_\" max=\"_CUR_ + 0.25\"",
           0.5f,
           0.5f,
           0.75f,
           {{0.0f, 0.0f}, {0.25f, 0.0f}, {1.0f, 1.0f}}}},
         0.25f},
    };
    const std::string path = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping-default-rows.xml";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string macro;
        for (const Row& row : c.rows)
            macro += std::string("<dest name=\"") + row.destination + "\" " + row.attributes + "/>";
        std::ofstream(path) << "<rootnode><block name=\"Macro\" nbblock=\"1\"><param name=\"Mapped\" "
                               "dest_slot=\"current\"><dest name=\"Colour\"/></param></block>"
                               "<defaultmappingmacro name=\"Test\"><macro name=\"Brightness\">"
                            << macro << "</macro></defaultmappingmacro></rootnode>\n";
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            ASSERT_TRUE(Mappings().LoadDescription(path));
            for (std::int32_t r = 0; r < kRows; ++r)
                Mappings().SetMappedParameterModel(source, -1, r);
            mController->Face().SetParamData(11, source, ParamValue(0.0f));
            for (const Row& row : c.rows)
                mController->Face().SetParamData(11, Id(row.destination), ParamValue(row.destinationValue));
            Mappings().LoadCurrentSlot(2, false, true, false, 0, 0, false);
        });
        const MacroMappings& written = Mappings().Records().GetMacros()[0];
        EXPECT_NEAR(value(source), c.macro, 1e-5f);
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mController->ProcessData().MappingQueries().CollectMappedValues(0, source, value(source), pairs);
        ASSERT_EQ(pairs.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i)
        {
            const Row& row = c.rows[i];
            SCOPED_TRACE(row.destination);
            const MappingRow& mapped = written.mRows[i];
            EXPECT_EQ(Mappings().Records().GetRowDestination(mapped), std::int32_t(Id(row.destination)));
            EXPECT_FLOAT_EQ(value(Id(row.destination)), row.destinationValue);
            EXPECT_NEAR(value(mapped.mRangeStart), row.start, 1e-6f);
            EXPECT_NEAR(value(mapped.mRangeEnd), row.end, 1e-6f);
            EXPECT_NEAR(value(mapped.mAmount), (row.end - row.start) * 0.5f + 0.5f, 1e-6f);
            const Curve curve = HeldCurve(mapped);
            ASSERT_EQ(curve.size(), row.curve.size());
            for (std::size_t k = 0; k < curve.size(); ++k)
            {
                EXPECT_NEAR(curve[k].first, row.curve[k].first, 1e-6f) << k;
                EXPECT_NEAR(curve[k].second, row.curve[k].second, 1e-6f) << k;
            }
            EXPECT_EQ(pairs[i].first, Id(row.destination));
            EXPECT_NEAR(pairs[i].second, row.destinationValue, 1e-5f);
        }
        for (std::size_t i = c.rows.size(); i < written.mRows.size(); ++i)
            EXPECT_EQ(Mappings().Records().GetRowDestination(written.mRows[i]), -1) << i;
    }
    std::filesystem::remove(path);
}

// After a slot's rows are read back, as from a preset: a row that drives nothing holds the neutral
// mapping again, a row naming an id the instrument has no parameter for is emptied with its log
// line, every mapped row's current value is its destination's, and the processing side evaluates
// the rows that remain.
TEST_F(MacroMappingsController, ARowsReadBackAreNeutralWhenEmptyEmptiedWhenTheirIdNamesNoParameterAndHoldTheirValue)
{
    testsupport::LogLinesCapture log({"common"});
    const std::uint32_t source = Id("__Macro1");
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    const MappingRow& empty = macro.mRows[2];
    const MappingRow& nowhere = macro.mRows[3];
    constexpr std::int32_t kNoSuchParameter = 900000;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        const auto set = [&](std::uint32_t id, float v) { mController->Face().SetParamData(4, id, ParamValue(v)); };
        // What a preset could hold: an empty row with a range, an amount and a bent curve left
        // over, a row on an id of no parameter, the default rows' current values stale.
        const std::int32_t none = -1;
        mController->Face().SetParamData(4, empty.mSelector, ParamValue(&none, sizeof none));
        set(empty.mAmount, 0.65f);
        set(empty.mBase, 0.3f);
        set(empty.mCurrent, 0.4f);
        set(empty.mRangeStart, 0.3f);
        set(empty.mRangeEnd, 0.6f);
        set(empty.mCurveSteps, 2.0f / kCurvePoints);
        for (std::size_t k = 0; k < 3; ++k)
        {
            set(empty.mCurveX[k], 0.5f * static_cast<float>(k));
            set(empty.mCurveY[k], k == 1 ? 0.8f : 0.2f);
        }
        mController->Face().SetParamData(4, nowhere.mSelector, ParamValue(&kNoSuchParameter, sizeof kNoSuchParameter));
        set(nowhere.mAmount, 0.7f);
        set(nowhere.mRangeStart, 0.2f);
        set(nowhere.mRangeEnd, 0.4f);
        set(macro.mRows[0].mCurrent, 0.9f);
        set(macro.mRows[1].mCurrent, 0.9f);
        Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, false);
    });
    // The empty row is neutral: amount 1, base 0, current 0, range 0 to 1, the straight curve.
    const std::pair<std::uint32_t, float> neutral[] = {{empty.mAmount, 1.0f},
                                                       {empty.mBase, 0.0f},
                                                       {empty.mCurrent, 0.0f},
                                                       {empty.mRangeStart, 0.0f},
                                                       {empty.mRangeEnd, 1.0f}};
    for (const auto& [id, expected] : neutral)
        EXPECT_FLOAT_EQ(value(id), expected) << id;
    EXPECT_EQ(HeldCurve(empty), (std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {1.0f, 1.0f}}));
    EXPECT_EQ(Mappings().Records().GetRowDestination(empty), -1);
    // The id of no parameter is gone, logged once, and its row emptied to the neutral mapping too.
    EXPECT_EQ(Mappings().Records().GetRowDestination(nowhere), -1);
    const std::pair<std::uint32_t, float> emptied[] = {
        {nowhere.mAmount, 1.0f}, {nowhere.mRangeStart, 0.0f}, {nowhere.mRangeEnd, 1.0f}};
    for (const auto& [id, expected] : emptied)
        EXPECT_FLOAT_EQ(value(id), expected) << id;
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Mapped Param Id not found " + std::to_string(kNoSuchParameter)).size(), 1u);
    }
    // The default rows keep their destinations and hold their values.
    const char* destinations[] = {"Colour", "Cutoff"};
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[i]), std::int32_t(Id(destinations[i])));
        EXPECT_FLOAT_EQ(value(macro.mRows[i].mCurrent), value(Id(destinations[i]))) << destinations[i];
    }
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().MappingQueries().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, Id("Colour"));
    EXPECT_EQ(pairs[1].first, Id("Cutoff"));
}

TEST_F(MacroMappingsController, AMacroTheFitMovesReachesTheHostSoThatTheProcessingSideGivesWhatTheControllerShows)
{
    // The host keeps the value it last heard of the macro and hands it to the processing
    // side in its blocks; the processing side derives the rows' destinations from it.
    const std::uint32_t source = Id("__Macro1");
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    const struct
    {
        const char* what;
        bool onlyRow;            // the default rows are emptied first
        const char* destination; // mapped on row 2
        float destinationValue, macroBefore;
        bool byName; // chosen by name, as the row's selector does
        float macroAfter;
    } cases[] = {
        {"one row: the macro moves", true, "Level", 0.6f, 0.3f, true, 0.6f},
        {"a two-state destination that is on", true, "Switch", 1.0f, 0.3f, false, 1.0f},
        {"three rows: the macro stays", false, "Level", 0.6f, 0.3f, true, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mController.reset();
        mController = std::make_unique<controllertest::ModelController>("Macro Host");
        controllertest::RecordingHandler handler;
        mController->Edit().setComponentHandler(&handler);
        const std::uint32_t destination = Id(c.destination);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (c.onlyRow)
            {
                Mappings().SetMappedParameterModel(source, -1, 0);
                Mappings().SetMappedParameterModel(source, -1, 1);
            }
            mController->Face().SetParamData(11, source, ParamValue(c.macroBefore));
            mController->Face().SetParamData(11, destination, ParamValue(c.destinationValue));
        });
        // What the host heard of the macro so far.
        double hostMacro = -1.0;
        for (const controllertest::RecordingHandler::Call& call : handler.mCalls)
            if (call.mKind == 'p' && call.mId == source)
                hostMacro = call.mValue;
        EXPECT_DOUBLE_EQ(hostMacro, c.macroBefore);
        handler.mCalls.clear();

        UndoSystem& undo = *mController->Face().GetUndoSystem();
        const std::size_t steps = undo.GetTransactionCount();
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (c.byName)
                EXPECT_TRUE(Mappings().SetMappedParameterByName("__Macro1", c.destination, 2, 0));
            else
                Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(destination), 2);
        });
        EXPECT_FLOAT_EQ(value(source), c.macroAfter);
        EXPECT_FLOAT_EQ(value(destination), c.destinationValue);
        if (c.byName)
        {
            EXPECT_EQ(undo.GetTransactionCount(), steps + 1) << "the mapping's own step only";
        }

        // A macro the fit moved is one whole edit of the host's; a macro left in place is none.
        using Call = controllertest::RecordingHandler::Call;
        const std::vector<Call> expected =
            c.macroAfter != c.macroBefore
                ? std::vector<Call>{{'b', source, 0.0}, {'p', source, double(c.macroAfter)}, {'e', source, 0.0}}
                : std::vector<Call>{};
        std::vector<Call> heard;
        for (const Call& call : handler.mCalls)
            if (call.mId == source)
                heard.push_back(call);
        EXPECT_EQ(heard, expected);
        controllertest::ExpectWholeEdits(handler);

        // The next block: the host's value of the macro gives each destination what the
        // controller shows.
        const auto agree = [&](bool mapped) {
            for (const Call& call : handler.mCalls)
                if (call.mKind == 'p' && call.mId == source)
                    hostMacro = call.mValue;
            handler.mCalls.clear();
            EXPECT_FLOAT_EQ(static_cast<float>(hostMacro), value(source));
            bool found = false;
            for (const auto& [id, v] : MovedPairs(*mController, 0, source, static_cast<float>(hostMacro)))
            {
                found = found || id == destination;
                EXPECT_NEAR(v, value(id), 1e-6f) << id;
            }
            EXPECT_EQ(found, mapped);
        };
        agree(true);
        // Undone, the row lets its destination go and the macro stays where the host heard it.
        if (c.byName)
        {
            Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
            EXPECT_FLOAT_EQ(value(source), c.macroAfter);
            agree(false);
        }
        mController->Edit().setComponentHandler(nullptr);
    }
}

TEST_F(MacroMappingsController, TheProcessingSideReadsWithoutAllocatingWhileTheMessageThreadRemaps)
{
    const std::uint32_t source = Id("__Macro1");
    const std::int32_t level = static_cast<std::int32_t>(Id("Level"));
    const ProcessingRounds processed = ProcessingRoundsWhile(*mController, 0, source, 0, [&] {
        for (int i = 0; i < 1000; ++i)
        {
            Mappings().SetMappedParameterModel(source, i % 2 == 0 ? level : -1, 3);
            // The musician bends the first row's curve: the processing side applies it again.
            mController->Face().SetParamData(11, Mappings().Records().GetMacros()[0].mRows[0].mCurveY[1],
                                             ParamValue(i % 2 == 0 ? 0.5f : 1.0f));
        }
    });
    EXPECT_EQ(processed.allocations, 0);
    EXPECT_GE(processed.rounds, 1000);
    EXPECT_GT(processed.reapplied, 0);
}

TEST_F(MacroMappingsController, APresetLoadedFromAnotherThreadAsTheBrowserLoadsItDrivesItsRowsDestinations)
{
    // A preset whose third row maps the macro to Level, saved by another instance.
    const std::uint32_t source = Id("__Macro1");
    const controllertest::ModelController other("Macro Host");
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        other.Face().FindParamMappingMgr()->SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 2);
    });
    Quilvane::JuceQuilvaneLib::PresetData preset = other.StateStore().BuildPresetDataFromParameters();
    preset.id.name = "Mapped";
    preset.id.packName = "User";

    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().MappingQueries().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 2u);
    const std::int32_t applied = Mappings().GetApplyCount();
    // The browser's loader applies a preset on a thread of its own.
    std::thread loader([&] {
        EXPECT_TRUE(
            mController->Face().GetPresetManager()->Load(preset, Quilvane::JuceQuilvaneLib::PresetToLoadInfo{}));
    });
    loader.join();
    EXPECT_TRUE(controllertest::WaitFor([&] {
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        pairs.clear();
        mController->ProcessData().MappingQueries().CollectMappedValues(0, source, 1.0f, pairs);
        return pairs.size() == 3u;
    }));
    EXPECT_GT(Mappings().GetApplyCount(), applied);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[2].second, 1.0f);
    EXPECT_EQ(Mappings().Records().GetRowDestination(Mappings().Records().GetMacros()[0].mRows[2]),
              std::int32_t(Id("Level")));
}
