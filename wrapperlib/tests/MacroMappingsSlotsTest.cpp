// What a preset's stored content makes each slot's load of macro mappings
// rebuild (read from the slot's named values as from the whole record), the
// named values the store reads, which slots a preset's identity reloads and
// shows, the slot ids of older multi presets converted on load, a slot's load
// limited to one macro, and a multi preset's parts, whose rows drive their own
// part's parameters and stay when the other part is emptied or swapped, and a
// bent curve's values, which the pass of the slot they land in sends, for the
// source bent even when rows were published anew in between, and which wait for
// a block with room; the parts' rows kept through the host's state into a fresh
// instance, and a state that holds the main part's rows only, which leaves the
// parts' rows as they are.

#include "MacroMappingsControllerSupport.h"
#include "Macros/SlotReloadFlags.h"
#include "VST3/ControllerSlotEngines.h"

using namespace MacroMappingsControllerTest;

TEST(MacroSlotReloadFlags, APresetsStoredContentDecidesWhatEachSlotsLoadRebuilds)
{
    using Quilvane::JuceQuilvaneLib::PresetData;
    struct Case
    {
        const char* what;
        std::uint32_t loadedPart;
        std::uint32_t slot;
        float hardwareMappingChanged;
        std::function<void(PresetData&)> fill;
        bool mappings, macros, oddRows, content;
    };
    const std::vector<Case> cases = {
        {"a fresh single preset without macro content", 0, 0, 0.0f, [](PresetData&) {}, true, true, true, false},
        {"a macro moved", 0, 0, 0.0f, [](PresetData& p) { p.values["__Macro2"] = 0.3f; }, true, false, true, true},
        {"a macro row stored", 0, 0, 0.0f, [](PresetData& p) { p.textValues["Macro3_Mapped7"] = StoredRow(5); }, true,
         false, true, true},
        {"only empty rows stored", 0, 0, 0.0f, [](PresetData& p) { p.textValues["Macro3_Mapped7"] = StoredRow(-1); },
         true, true, true, false},
        {"a part's hardware row in the host's state", 0, 1, 0.0f,
         [](PresetData& p) {
             p.id.fromState = true;
             p.textValues["_Slot1___HW_Mapped__4"] = StoredRow(12);
         },
         false, false, false, false},
        {"the host's state after a hardware mapping change", 0, 0, 1.0f, [](PresetData& p) { p.id.fromState = true; },
         false, true, false, false},
        {"a multi preset's other part", 2, 1, 0.0f, [](PresetData& p) { p.id.mode = 1; }, false, false, true, false},
        {"a multi preset's loaded part", 2, 2, 0.0f,
         [](PresetData& p) {
             p.id.mode = 1;
             p.values["_Slot2___Macro1"] = 0.5f;
         },
         true, false, true, true},
    };
    // The mapping pass reads only the slot's named values (SlotReloadNames) of the current
    // parameters, through the record host's filter of the whole record: the same flags.
    struct WholeRecord : IPresetRecordHost
    {
        PresetData mRecord;
        std::int32_t ApplyPresetRecord(const PresetData&) override { return 1; }
        PresetData BuildPresetDataFromParameters() override { return mRecord; }
    };
    for (const Case& c : cases)
    {
        PresetData preset;
        c.fill(preset);
        WholeRecord whole;
        whole.mRecord = preset;
        PresetData named = whole.ReadPresetValues(SlotReloadNames({c.slot}));
        named.id = preset.id;
        for (const auto& [from, record] : {std::pair<const char*, const PresetData*>{"the whole record", &preset},
                                           {"the slot's named values", &named}})
        {
            bool content = false;
            const SlotReloadFlags flags =
                ComputeSlotReloadFlags(*record, c.loadedPart, c.slot, c.hardwareMappingChanged, content);
            EXPECT_EQ(flags.mLoadMappings, c.mappings) << c.what << ", from " << from;
            EXPECT_EQ(flags.mLoadMacros, c.macros) << c.what << ", from " << from;
            EXPECT_EQ(flags.mLoadOddHardwareRows, c.oddRows) << c.what << ", from " << from;
            EXPECT_EQ(content, c.content) << c.what << ", from " << from;
        }
    }
}

TEST(MacroSlotReloadFlags, TheSlotsNamesAreItsMacrosValuesAndRowsAndAPartsHardwareRows)
{
    const std::vector<std::string> main = SlotReloadNames({0});
    ASSERT_EQ(main.size(), 4u * 33u);
    EXPECT_EQ(main.front(), "__Macro1");
    EXPECT_EQ(main[1], "Macro1_Mapped1");
    EXPECT_EQ(main.back(), "Macro4_Mapped32");
    const std::vector<std::string> parts = SlotReloadNames({1, 2});
    ASSERT_EQ(parts.size(), 2u * (4u * 33u + 20u));
    EXPECT_EQ(parts.front(), "_Slot1___Macro1");
    EXPECT_EQ(parts[4 * 33], "_Slot1___HW_Mapped__0");
    EXPECT_EQ(parts.back(), "_Slot2___HW_Mapped__19");
}

TEST_F(MacroMappingsController, NamedValuesReadAreThoseTheWholeRecordHoldsUnderTheNames)
{
    using Quilvane::JuceQuilvaneLib::PresetData;
    // Every parameter's name (saved in the state or not, MIDI relays among them), the mapping
    // pass's names and a name no parameter has.
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(mController->HostParamsHost().SlotEngines().Slots()[0].mInstrumentIndex));
    ASSERT_NE(set, nullptr);
    std::vector<std::string> names = SlotReloadNames({0, 1, 2});
    for (const ParameterDescriptor& descriptor : set->mVstParamDescriptors)
        names.push_back(descriptor.mName);
    for (const ParameterDescriptor& descriptor : set->mInternalParamDescriptors)
        names.push_back(descriptor.mName);
    names.push_back("NoSuchParameter");
    const std::vector<std::string> mapping = SlotReloadNames({0});
    const std::uint32_t source = Id("__Macro1");
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"a fresh instance", [] {}},
        {"a row mapped and the macro moved",
         [&] {
             Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 2);
             mController->Face().SetParamData(11, source, ParamValue(0.75f));
         }},
        {"rows cleared and values set", [&] {
             Mappings().SetMappedParameterModel(source, -1, 0);
             Mappings().SetMappedParameterModel(source, -1, 1);
             mController->Face().SetParamData(11, Id("Cutoff"), ParamValue(0.125f));
             Mappings().SetMappedParameterModel(Id("__Knob1"), static_cast<std::int32_t>(Id("Drive")), 0);
         }}};
    for (const auto& [what, change] : states)
    {
        Quilvane::WrapperLib::CallOnMessageThread([&, &what = what, &change = change] {
            change();
            ControllerStateStore& store = mController->StateStore();
            const PresetData whole = store.BuildPresetDataFromParameters();
            ASSERT_GT(whole.values.size(), 5u) << what;
            ASSERT_GT(whole.textValues.size(), 5u) << what;
            // The store's own reading and the record host's filter of the whole record.
            for (const PresetData& read :
                 {store.ReadPresetValues(names), store.IPresetRecordHost::ReadPresetValues(names)})
            {
                EXPECT_EQ(read.values, whole.values) << what;
                EXPECT_EQ(read.textValues, whole.textValues) << what;
            }
            PresetData expected;
            for (const std::string& name : mapping)
            {
                if (whole.values.count(name) != 0)
                    expected.values[name] = whole.values.at(name);
                if (whole.textValues.count(name) != 0)
                    expected.textValues[name] = whole.textValues.at(name);
            }
            const PresetData read = store.ReadPresetValues(mapping);
            EXPECT_EQ(read.values, expected.values) << what;
            EXPECT_EQ(read.textValues, expected.textValues) << what;
            EXPECT_FALSE(read.values.empty()) << what;
            EXPECT_FALSE(read.textValues.empty()) << what;
        });
    }
}

TEST_F(MacroMappingsController, ThePresetsIdentityChoosesTheSlotsReloadedAndTheSlotShown)
{
    using Quilvane::JuceQuilvaneLib::PresetDataId;
    const auto part = [](std::int32_t instrument) {
        PresetDataId id;
        id.instrumentIndex = instrument;
        return id;
    };
    struct Case
    {
        const char* what;
        std::int32_t instrument;
        std::int32_t mode;
        std::vector<PresetDataId> parts;
        std::uint32_t loadedPart;
        std::uint32_t shown;
        int slotsLoaded;
    };
    const std::vector<Case> cases = {
        {"this instrument's own preset", std::int32_t(controllertest::kProduct), 0, {}, 0, 0, 1},
        {"a single preset of the player with its first part", 60, 0, {part(5)}, 0, 1, 1},
        {"a single preset of the player with its second part", 60, 0, {part(0), part(7)}, 0, 2, 1},
        {"an empty second part loaded", 60, 1, {part(5), part(0)}, 2, 1, 1},
        {"a part of a multi preset of two parts", 60, 1, {part(5), part(7)}, 1, 0, 3},
        {"a multi preset of the older player", 1, 1, {part(5), part(7)}, 0, 0, 3},
    };
    for (const Case& c : cases)
    {
        int loaded = 0;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            Quilvane::JuceQuilvaneLib::PresetData identity =
                mController->Face().GetPresetManager()->GetCurrentPresetIdentity();
            identity.id.instrumentIndex = c.instrument;
            identity.id.mode = c.mode;
            identity.parts = c.parts;
            mController->Face().GetPresetManager()->SetCurrentPresetData(identity);
            Mappings().ApplyPresetMappings(c.loadedPart, [&] { ++loaded; });
        });
        EXPECT_EQ(loaded, c.slotsLoaded) << c.what;
        EXPECT_EQ(Mappings().GetCurrentSlot(), c.shown) << c.what;
    }
    // The main part's rows are still the preset's.
    EXPECT_EQ(Mappings().Records().GetRowDestination(Mappings().Records().GetMacros()[0].mRows[0]),
              std::int32_t(Id("Colour")));
    EXPECT_TRUE(Mappings().IsMappingModified());
}

TEST_F(MacroMappingsController, AMultiPresetOfAnOlderReleaseHasItsRowsSlotIdsConverted)
{
    testsupport::LogLinesCapture log({"common"});
    struct Case
    {
        std::int32_t mode;
        const char* lastVersion;
        std::int32_t stored;
        std::int32_t loaded;
    };
    const std::vector<Case> cases = {
        {1, "5.1.9", 1 * 60000 + 5, 1 * 1000000 + 5},
        {1, "", 2 * 60000 + 7, 2 * 1000000 + 7},
        {1, "5.1.9", std::int32_t(0x80000000u | 120000u), std::int32_t(0x80000000u | 2000000u)},
        // An id left alone that names no parameter of the main part is emptied, logged with the
        // id as stored.
        {1, "5.1.9", 180000, -1},
        {1, "5.2.0", 1 * 60000 + 5, -1},
        {0, "5.1.9", 1 * 60000 + 5, -1},
        {1, "5.2.0", 3000001, -1},
    };
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    std::int32_t loads = 0;
    for (const Case& c : cases)
    {
        Quilvane::JuceQuilvaneLib::PresetData preset = mController->StateStore().BuildPresetDataFromParameters();
        preset.id.name = "Older";
        preset.id.packName = "User";
        preset.id.mode = c.mode;
        preset.id.pwVersionLast = c.lastVersion;
        preset.textValues["Macro1_Mapped3"] = StoredRow(c.stored);
        ++loads;
        std::thread loader([&] {
            EXPECT_TRUE(
                mController->Face().GetPresetManager()->Load(preset, Quilvane::JuceQuilvaneLib::PresetToLoadInfo{}));
        });
        loader.join();
        EXPECT_TRUE(controllertest::WaitFor([&] {
            Quilvane::WrapperLib::CallOnMessageThread([] {});
            return Mappings().GetApplyCount() >= loads &&
                   Mappings().Records().GetRowDestination(macro.mRows[2]) == c.loaded;
        })) << c.lastVersion
            << " " << c.stored << " gave " << Mappings().Records().GetRowDestination(macro.mRows[2]);
        // The other rows are the preset's as they were.
        EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    }
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Incorrect mapped id 3000001 on slot 0 mapping_family Macro1_Mapped idx 2").size(), 1u);
        EXPECT_EQ(log.LinesWith("Mapped Param Id not found 180000").size(), 1u);
        EXPECT_EQ(log.LinesWith("Mapped Param Id not found 60005").size(), 2u);
        EXPECT_EQ(log.LinesWith("Mapped Param Id not found").size(), 3u);
    }
}

TEST_F(MacroMappingsController, AMacroIndexBeyondTheMacrosLoadsNothingAndTheMacroNamedGetsItsDefaultRows)
{
    testsupport::LogLinesCapture log({"parameters"});
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    const std::int32_t level = static_cast<std::int32_t>(Id("Level"));
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Mappings().SetMappedParameterModel(Id("__Macro1"), level, 0);
        Mappings().LoadCurrentSlot(2, false, false, false, 0, 5, true);
    });
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[0]), level);
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[1]), std::int32_t(Id("Cutoff")));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("macro index 5 out of range").size(), 1u);
    }
    // Without a filter nothing is rebuilt; with the macro's index its default rows return.
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, false); });
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[0]), level);
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, true); });
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[1]), std::int32_t(Id("Cutoff")));
}

TEST_F(MacroMappingsController, AMultiPresetsPartRowsDriveTheirOwnPartAndAPartClearedOrSwappedLeavesTheOthersRows)
{
    ASSERT_NO_FATAL_FAILURE(LoadTwoPartMulti());
    const controllertest::ModelController& fresh = *mParts;
    ParamMappingMgr& mappings = *fresh.Face().FindParamMappingMgr();

    // What the engine hears of a move of each part's macro: its own part's destination only.
    const auto moved = [&](std::uint32_t slot, float value, const char* source = "__Macro1") {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        fresh.ProcessData().MappingQueries().CollectMappedValues(slot, InSlot(source, slot), value, pairs);
        return pairs;
    };
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));
    EXPECT_EQ(moved(2, 0.5f), (Pairs{{InSlot("Cutoff", 2), 0.5f}}));
    EXPECT_EQ(moved(1, 1.0f), (Pairs{{InSlot("Level", 1), 1.0f}}));
    EXPECT_EQ(moved(2, 0.5f, "__Knob1"), (Pairs{{InSlot("Drive", 2), 0.5f}}));
    // A part's row edited (its range end brought in) is what the engine hears at once.
    const std::uint32_t partRangeEnd = mappings.Records().GetSlotMappings(2)->mMacros[0].mRows[0].mRangeEnd;
    Quilvane::WrapperLib::CallOnMessageThread([&] { fresh.Face().SetParamData(11, partRangeEnd, ParamValue(0.5f)); });
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.5f}}));
    Quilvane::WrapperLib::CallOnMessageThread([&] { fresh.Face().SetParamData(11, partRangeEnd, ParamValue(0.75f)); });
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));
    EXPECT_TRUE(moved(1, 0.5f, "__Knob1").empty());
    EXPECT_TRUE(moved(0, 0.5f, "__Knob1").empty());
    // The main part keeps its own rows, on its own parameters.
    const Pairs main = moved(0, 1.0f);
    ASSERT_FALSE(main.empty());
    for (const auto& [destination, value] : main)
        EXPECT_EQ(SlotOfParamId(destination), 0u) << destination;

    // The processing side reads part 2's rows, and the values of its bent curve, without
    // allocating while the message thread re-maps them (a second row on and off) and bends the
    // first row's curve; a part's row refuses another part's parameter.
    {
        const ProcessingRounds processed = ProcessingRoundsWhile(fresh, 2, InSlot("__Macro1", 2), 2, [&] {
            for (int i = 0; i < 1000; ++i)
            {
                mappings.SetMappedParameterModel(InSlot("__Macro1", 2),
                                                 i % 2 == 0 ? std::int32_t(InSlot("Width", 2)) : -1, 1);
                // The part's first row bent: its pass applies it again.
                fresh.Face().SetParamData(11, mappings.Records().GetSlotMappings(2)->mMacros[0].mRows[0].mCurveY[1],
                                          ParamValue(i % 2 == 0 ? 0.5f : 1.0f));
            }
            mappings.SetMappedParameterModel(InSlot("__Macro1", 2), std::int32_t(InSlot("Width", 1)), 1);
        });
        EXPECT_EQ(processed.allocations, 0);
        EXPECT_GE(processed.rounds, 1000);
    }
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));

    // Part 1 emptied: its macro drives nothing, part 2's rows stay.
    Quilvane::WrapperLib::CallOnMessageThread([&] { fresh.ReloadSlotParameters(1, 0); });
    EXPECT_TRUE(moved(1, 1.0f).empty());
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));
    EXPECT_EQ(moved(2, 0.5f, "__Knob1"), (Pairs{{InSlot("Drive", 2), 0.5f}}));
    // Part 1 takes the instrument again through the alternates (its rows as fresh as its
    // parameters) and the records swap: part 2's rows stay.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        fresh.Face().GetPresetManager()->mLoadMode = 1;
        fresh.ReloadSlotParameters(1, static_cast<std::int32_t>(controllertest::kProduct));
        fresh.Face().GetPresetManager()->mLoadMode = 0;
        fresh.SwapAlternateSlot(1, true);
    });
    EXPECT_EQ(mappings.Records().GetSlotInstrument(1), std::int32_t(controllertest::kProduct));
    EXPECT_EQ(mappings.Records().GetSlotMappings(1)->mMacros.size(), 1u);
    EXPECT_TRUE(moved(1, 1.0f).empty());
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));
}

TEST_F(MacroMappingsController, APresetLoadOfOneSlotBringsThePlainAmountsOfEverySlotToTheirRanges)
{
    ASSERT_NO_FATAL_FAILURE(LoadTwoPartMulti());
    const controllertest::ModelController& fresh = *mParts;
    ParamMappingMgr& mappings = *fresh.Face().FindParamMappingMgr();
    // Part 2's macro row spans 0.25 to 0.75; its amount becomes a plain one again.
    const MappingRow& row = mappings.Records().GetSlotMappings(2)->mMacros[0].mRows[0];
    const auto amount = [&] { return fresh.Face().GetParamFloat(row.mAmount); };
    ASSERT_FLOAT_EQ(amount(), 0.75f);
    // The loads below work on the active slot, which is another one.
    ASSERT_NE(mappings.GetActiveSlot(), 2u);
    for (const float plain : {1.0f, 0.5f})
    {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { fresh.Face().SetParamData(11, row.mAmount, ParamValue(plain)); });
        // A load of the main slot that is no preset's load leaves it.
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mappings.LoadCurrentSlot(2, false, false, false, 0, 0, false); });
        EXPECT_FLOAT_EQ(amount(), plain);
        // A preset's load of the main slot brings it to its range.
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mappings.LoadCurrentSlot(4, false, false, false, 0, 0, false); });
        EXPECT_FLOAT_EQ(amount(), ((0.75f + 1.0f) - 0.25f) * 0.5f) << plain;
    }
    // An amount that is not a plain one stays.
    Quilvane::WrapperLib::CallOnMessageThread([&] { fresh.Face().SetParamData(11, row.mAmount, ParamValue(0.6f)); });
    Quilvane::WrapperLib::CallOnMessageThread([&] { mappings.LoadCurrentSlot(4, false, false, false, 0, 0, false); });
    EXPECT_FLOAT_EQ(amount(), 0.6f);
}

TEST_F(MacroMappingsController, AMainMacrosStoredRowOnAPartsMacroMovesThatMacrosRowsAlikeOnBothSides)
{
    // The multi's main first macro has a row of its own on part 2's first macro, over the
    // whole range (this editor offers no macro as a destination: only a stored preset has it).
    ASSERT_NO_FATAL_FAILURE(LoadTwoPartMulti([&](Quilvane::JuceQuilvaneLib::PresetData& preset) {
        preset.textValues["Macro1_Mapped4"] = StoredRow(static_cast<std::int32_t>(InSlot("__Macro1", 2)));
        preset.values["Macro1_Mapped4_RangeStart"] = 0.0f;
        preset.values["Macro1_Mapped4_RangeEnd"] = 1.0f;
        preset.values["Macro1_Mapped4_Amount"] = 1.0f;
        preset.values["Macro1_Mapped4_Base"] = 0.0f;
    }));
    const controllertest::ModelController& fresh = *mParts;
    ParamMappingMgr& mappings = *fresh.Face().FindParamMappingMgr();
    const std::uint32_t mainMacro = Id("__Macro1");
    const std::uint32_t partMacro = InSlot("__Macro1", 2);
    const std::uint32_t cutoff = InSlot("Cutoff", 2);
    const auto shown = [&](std::uint32_t id) { return fresh.Face().GetParamFloat(id); };
    const auto processed = [&](float value) {
        std::map<std::uint32_t, float> values;
        for (const auto& [id, result] : MovedPairs(fresh, 0, mainMacro, value))
            values[id] = result;
        return values;
    };
    const MappingRow* chainRow = nullptr;
    for (const MappingRow& row : mappings.Records().GetMacros()[0].mRows)
        if (mappings.Records().GetSourceRowDestination(mappings.Records().GetMacros()[0], row) ==
            std::int32_t(partMacro))
            chainRow = &row;
    ASSERT_NE(chainRow, nullptr);

    // Each step: what the musician does on the message thread, then the main macro's value the
    // processing side is asked for; part 2's macro and the Cutoff it drives (0.25 to 0.75) read
    // the same on both sides, every other destination of the main macro too.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        float macro, partMacro, cutoff;
    } steps[] = {
        {"main macro to 1", [&] { fresh.Face().SetParamData(11, mainMacro, ParamValue(1.0f)); }, 1.0f, 1.0f, 0.75f},
        {"main macro to 0.4", [&] { fresh.Face().SetParamData(11, mainMacro, ParamValue(0.4f)); }, 0.4f, 0.4f, 0.45f},
        {"the row on part 2's macro brought in to 0.5",
         [&] { fresh.Face().SetParamData(11, chainRow->mRangeEnd, ParamValue(0.5f)); }, 0.4f, 0.2f, 0.35f},
        {"main macro to 0", [&] { fresh.Face().SetParamData(11, mainMacro, ParamValue(0.0f)); }, 0.0f, 0.0f, 0.25f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        Quilvane::WrapperLib::CallOnMessageThread(step.act);
        const std::map<std::uint32_t, float> values = processed(step.macro);
        ASSERT_EQ(values.count(partMacro), 1u);
        ASSERT_EQ(values.count(cutoff), 1u);
        EXPECT_NEAR(values.at(partMacro), step.partMacro, 1e-5f);
        EXPECT_NEAR(values.at(cutoff), step.cutoff, 1e-5f);
        for (const auto& [id, result] : values)
            EXPECT_NEAR(shown(id), result, 1e-5f) << id;
    }

    // The processing side passes the move on without allocating while the message thread
    // moves the macro and edits the row.
    const ProcessingRounds rounds = ProcessingRoundsWhile(fresh, 0, mainMacro, 2, [&] {
        for (int i = 0; i < 200; ++i)
        {
            fresh.Face().SetParamData(11, mainMacro, ParamValue(float(i % 10) / 10.0f));
            fresh.Face().SetParamData(11, chainRow->mRangeEnd, ParamValue(i % 2 == 0 ? 1.0f : 0.5f));
        }
    });
    EXPECT_EQ(rounds.allocations, 0);
    EXPECT_GE(rounds.rounds, 1000);
}

TEST_F(MacroMappingsController, ABentCurvesValuesReachEachSlotsPassForTheRightSourceAndWaitWhenTheyFindNoRoom)
{
    ASSERT_NO_FATAL_FAILURE(LoadTwoPartMulti());
    const controllertest::ModelController& fresh = *mParts;
    ParamMappingMgr& mappings = *fresh.Face().FindParamMappingMgr();
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    // What a slot's pass of the processing side sends again at its next block, with room for
    // `room` values in the block; `waiting` tells whether some were kept for a later block.
    const auto pass = [&](std::uint32_t slot, std::size_t room = 1000, bool* waiting = nullptr) {
        Pairs pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        const bool kept = fresh.ProcessData().MappingQueries().CollectReappliedMappedValues(slot, room, pairs);
        if (waiting != nullptr)
            *waiting = kept;
        return pairs;
    };
    const auto nothingDue = [&] {
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            EXPECT_TRUE(pass(slot).empty()) << slot;
    };
    const auto bend = [&](const MappingRow& row, float endY) {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { fresh.Face().SetParamData(11, row.mCurveY[1], ParamValue(endY)); });
    };
    const std::uint32_t mainMacro = InSlot("__Macro1", 0), partMacro = InSlot("__Macro1", 2);
    const std::uint32_t partCutoff = InSlot("Cutoff", 2), partWidth = InSlot("Width", 2);
    const float width = fresh.Face().GetParamFloat(partWidth);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        // The main macro's fourth row drives part 2's Width from where it stands to the top.
        mappings.SetMappedParameterModel(mainMacro, std::int32_t(partWidth), 3);
        fresh.Face().SetParamData(11, mainMacro, ParamValue(1.0f));
        fresh.Face().SetParamData(11, partMacro, ParamValue(1.0f));
    });
    nothingDue();
    const MappingRow& mainRow = mappings.Records().GetMacros()[0].mRows[3];
    const MappingRow& partRow = mappings.Records().GetSlotMappings(2)->mMacros[0].mRows[0];
    ASSERT_EQ(mainRow.mCurveY.size(), std::size_t(kCurvePoints));
    ASSERT_EQ(partRow.mCurveY.size(), std::size_t(kCurvePoints));

    // A main row on part 2's parameter bent: part 2's pass sends it, the main pass the macro's
    // destinations in the main part, part 1's pass nothing; each once.
    const float bentWidth = width + (1.0f - width) * 0.5f;
    bend(mainRow, 0.5f);
    EXPECT_FLOAT_EQ(fresh.Face().GetParamFloat(partWidth), bentWidth);
    EXPECT_EQ(pass(2), (Pairs{{partWidth, bentWidth}}));
    EXPECT_TRUE(pass(1).empty());
    const Pairs mainPart = pass(0);
    ASSERT_FALSE(mainPart.empty());
    for (const auto& [destination, value] : mainPart)
        EXPECT_EQ(SlotOfParamId(destination), 0u) << destination;
    nothingDue();

    // A part's own row bent: its own pass sends it (0.25 + 0.5 x 0.5), the others nothing.
    bend(partRow, 0.5f);
    EXPECT_TRUE(pass(0).empty());
    EXPECT_TRUE(pass(1).empty());
    EXPECT_EQ(pass(2), (Pairs{{partCutoff, 0.5f}}));

    // Both bent again with no room in the block, then room for one: what does not fit waits
    // for the next block instead of going lost.
    bend(mainRow, 1.0f);
    bend(partRow, 1.0f);
    pass(0);
    bool waiting = false;
    EXPECT_TRUE(pass(2, 0, &waiting).empty());
    EXPECT_TRUE(waiting);
    EXPECT_EQ(pass(2, 1, &waiting).size(), 1u);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(pass(2, 1, &waiting).size(), 1u);
    EXPECT_FALSE(waiting);
    bend(mainRow, 0.5f);
    bend(partRow, 0.5f);
    pass(0);
    Pairs both = pass(2);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (Pairs{{partCutoff, 0.5f}, {partWidth, bentWidth}}));

    // Rows published anew between the bends and the block, which move the bent sources' places
    // among those with rows: first part 1's macro emptied, which brings part 2's knob where
    // part 2's bent macro stood; each bent source is the one evaluated, at its own value.
    bend(mainRow, 0.25f);
    bend(partRow, 0.0f);
    Quilvane::WrapperLib::CallOnMessageThread([&] { mappings.SetMappedParameterModel(InSlot("__Macro1", 1), -1, 0); });
    EXPECT_TRUE(pass(1).empty());
    EXPECT_FALSE(pass(0).empty());
    both = pass(2);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (Pairs{{partCutoff, 0.25f}, {partWidth, width + (1.0f - width) * 0.25f}}));
    // Then the main macro bent and emptied, which brings part 2's macro where it stood: it lost
    // its rows and sends nothing.
    bend(mainRow, 0.5f);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        for (std::int32_t row = 0; row < kRows; ++row)
            mappings.SetMappedParameterModel(mainMacro, -1, row);
    });
    nothingDue();
}

TEST_F(MacroMappingsController, ThePartsRowsComeBackThroughTheHostStateIntoAFreshInstance)
{
    const PartsTakeTheInstrument parts;
    const auto inSlot = [&](const std::string& name, std::uint32_t slot) { return ParamIdInSlot(Id(name), slot); };
    const std::unique_ptr<controllertest::ModelController> saved = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = *saved->Face().FindParamMappingMgr();
    ASSERT_EQ(mappings.Records().GetSlotMappings(1)->mMacros.size(), 1u);
    ASSERT_EQ(mappings.Records().GetSlotMappings(2)->mMacros.size(), 1u);
    // Part 1's macro: its first row on the part's Level over 0.25 to 0.75, its curve's end
    // brought down to half; part 2's macro: its third row on the part's Cutoff; part 2's knob,
    // a source of one row, on the part's Drive from 0.125.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        const MacroMappings& first = mappings.Records().GetSlotMappings(1)->mMacros[0];
        mappings.SetMappedParameterModel(first.mSourceId, std::int32_t(inSlot("Level", 1)), 0);
        saved->Face().SetParamData(11, first.mRows[0].mRangeStart, ParamValue(0.25f));
        saved->Face().SetParamData(11, first.mRows[0].mRangeEnd, ParamValue(0.75f));
        saved->Face().SetParamData(11, first.mRows[0].mCurveY[1], ParamValue(0.5f));
        const MacroMappings& second = mappings.Records().GetSlotMappings(2)->mMacros[0];
        mappings.SetMappedParameterModel(second.mSourceId, std::int32_t(inSlot("Cutoff", 2)), 2);
        mappings.SetMappedParameterModel(inSlot("__Knob1", 2), std::int32_t(inSlot("Drive", 2)), 0);
        saved->Face().SetParamData(11, inSlot("Knob1_Mapped1_RangeStart", 2), ParamValue(0.125f));
    });
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    // What the engine hears of the parts' sources before the state is saved.
    const Pairs part1 = MovedPairs(*saved, 1, inSlot("__Macro1", 1), 1.0f);
    EXPECT_EQ(part1, (Pairs{{inSlot("Level", 1), 0.5f}}));
    const Pairs part1Half = MovedPairs(*saved, 1, inSlot("__Macro1", 1), 0.5f);
    const Pairs part2 = MovedPairs(*saved, 2, inSlot("__Macro1", 2), 0.5f);
    ASSERT_EQ(part2.size(), 1u);
    EXPECT_EQ(part2[0].first, inSlot("Cutoff", 2));
    const Pairs knob = MovedPairs(*saved, 2, inSlot("__Knob1", 2), 0.5f);
    const std::string state = SaveState(*saved);

    const std::unique_ptr<controllertest::ModelController> fresh = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& restored = *fresh->Face().FindParamMappingMgr();
    // Nothing of the parts' rows before the state comes.
    EXPECT_TRUE(MovedPairs(*fresh, 1, inSlot("__Macro1", 1), 1.0f).empty());
    Restore(*fresh, state);
    ASSERT_TRUE(controllertest::WaitFor([&] {
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        return MovedPairs(*fresh, 1, inSlot("__Macro1", 1), 1.0f) == part1;
    })) << "part 1's macro gives "
        << MovedPairs(*fresh, 1, inSlot("__Macro1", 1), 1.0f).size() << " pairs";

    // Every row of every part source is back: its destination, its range, its amount and its curve.
    const auto read = [](const controllertest::ModelController& c, std::uint32_t id) {
        return id == MappingRow::kNoParam ? -2.0f : c.Face().GetParamFloat(id);
    };
    for (std::uint32_t slot = 1; slot < 3; ++slot)
    {
        const SlotMappings& before = *mappings.Records().GetSlotMappings(slot);
        const SlotMappings& after = *restored.Records().GetSlotMappings(slot);
        ASSERT_EQ(after.mMacros.size(), before.mMacros.size());
        ASSERT_EQ(after.mSingleRowSources.size(), before.mSingleRowSources.size());
        std::vector<std::pair<const MacroMappings*, const MacroMappings*>> sources;
        for (std::size_t k = 0; k < before.mMacros.size(); ++k)
            sources.emplace_back(&before.mMacros[k], &after.mMacros[k]);
        for (std::size_t k = 0; k < before.mSingleRowSources.size(); ++k)
            sources.emplace_back(&before.mSingleRowSources[k], &after.mSingleRowSources[k]);
        for (const auto& [was, is] : sources)
        {
            ASSERT_EQ(is->mSourceId, was->mSourceId);
            ASSERT_EQ(is->mRows.size(), was->mRows.size());
            for (std::size_t r = 0; r < was->mRows.size(); ++r)
            {
                SCOPED_TRACE(was->mFamily + " row " + std::to_string(r) + " of part " + std::to_string(slot));
                const MappingRow& a = was->mRows[r];
                const MappingRow& b = is->mRows[r];
                EXPECT_EQ(restored.Records().GetSourceRowDestination(*is, b),
                          mappings.Records().GetSourceRowDestination(*was, a));
                for (const auto& [x, y] : {std::pair{a.mRangeStart, b.mRangeStart}, std::pair{a.mRangeEnd, b.mRangeEnd},
                                           std::pair{a.mAmount, b.mAmount}, std::pair{a.mCurveSteps, b.mCurveSteps}})
                    EXPECT_FLOAT_EQ(read(*fresh, y), read(*saved, x));
                ASSERT_EQ(b.mCurveY.size(), a.mCurveY.size());
                for (std::size_t p = 0; p < a.mCurveY.size(); ++p)
                {
                    EXPECT_FLOAT_EQ(read(*fresh, b.mCurveX[p]), read(*saved, a.mCurveX[p])) << "x " << p;
                    EXPECT_FLOAT_EQ(read(*fresh, b.mCurveY[p]), read(*saved, a.mCurveY[p])) << "y " << p;
                }
            }
        }
    }
    const MacroMappings& first = restored.Records().GetSlotMappings(1)->mMacros[0];
    EXPECT_EQ(restored.Records().GetSourceRowDestination(first, first.mRows[0]), std::int32_t(inSlot("Level", 1)));
    EXPECT_FLOAT_EQ(fresh->Face().GetParamFloat(first.mRows[0].mRangeStart), 0.25f);
    EXPECT_FLOAT_EQ(fresh->Face().GetParamFloat(first.mRows[0].mCurveY[1]), 0.5f);
    const MacroMappings& second = restored.Records().GetSlotMappings(2)->mMacros[0];
    EXPECT_EQ(restored.Records().GetSourceRowDestination(second, second.mRows[2]), std::int32_t(inSlot("Cutoff", 2)));

    // The processing side drives the parts' parameters as before the state was saved.
    EXPECT_EQ(MovedPairs(*fresh, 1, inSlot("__Macro1", 1), 0.5f), part1Half);
    EXPECT_EQ(MovedPairs(*fresh, 2, inSlot("__Macro1", 2), 0.5f), part2);
    EXPECT_EQ(MovedPairs(*fresh, 2, inSlot("__Knob1", 2), 0.5f), knob);
    ASSERT_EQ(knob.size(), 1u);
    EXPECT_EQ(knob[0].first, inSlot("Drive", 2));
    // The main part keeps its own rows.
    const Pairs main = MovedPairs(*fresh, 0, Id("__Macro1"), 1.0f);
    EXPECT_EQ(main, MovedPairs(*saved, 0, Id("__Macro1"), 1.0f));
    for (const auto& [destination, value] : main)
        EXPECT_EQ(SlotOfParamId(destination), 0u) << destination;
}

TEST_F(MacroMappingsController, AStateSavedWithTheMainPartsRowsOnlyLoadsThemAndLeavesThePartsRows)
{
    // A state of an earlier release: the main part's values only, its first macro's third row
    // on Level (saved by an instance whose part 1 drove its Drive, which the state lacks).
    std::ifstream in(std::string(ORVELLA_TEST_DATA_DIR) + "/states/main-part-rows-only.state", std::ios::binary);
    const std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(state.empty());
    ASSERT_EQ(state.find("_Slot1_"), std::string::npos);
    const PartsTakeTheInstrument parts;
    const auto inSlot = [&](const std::string& name, std::uint32_t slot) { return ParamIdInSlot(Id(name), slot); };
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = *instance->Face().FindParamMappingMgr();
    // The instance's own part rows before the state comes: part 1's macro on its Width.
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mappings.SetMappedParameterModel(inSlot("__Macro1", 1), std::int32_t(inSlot("Width", 1)), 1); });
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    const Pairs part1 = MovedPairs(*instance, 1, inSlot("__Macro1", 1), 1.0f);
    ASSERT_EQ(part1, (Pairs{{inSlot("Width", 1), 1.0f}}));

    Restore(*instance, state);
    const MacroMappings& macro = mappings.Records().GetMacros()[0];
    ASSERT_TRUE(controllertest::WaitFor([&] {
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        return mappings.Records().GetRowDestination(macro.mRows[2]) == std::int32_t(Id("Level"));
    }));
    EXPECT_EQ(mappings.Records().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    EXPECT_EQ(mappings.Records().GetRowDestination(macro.mRows[1]), std::int32_t(Id("Cutoff")));
    const Pairs main = MovedPairs(*instance, 0, Id("__Macro1"), 1.0f);
    ASSERT_EQ(main.size(), 3u);
    EXPECT_EQ(main[2], (std::pair<std::uint32_t, float>{Id("Level"), 1.0f}));
    // The parts' rows are as they were, none taken from the state.
    EXPECT_EQ(MovedPairs(*instance, 1, inSlot("__Macro1", 1), 1.0f), part1);
    const MacroMappings& partMacro = mappings.Records().GetSlotMappings(1)->mMacros[0];
    EXPECT_EQ(mappings.Records().GetSourceRowDestination(partMacro, partMacro.mRows[0]), -1);
    EXPECT_TRUE(MovedPairs(*instance, 2, inSlot("__Macro1", 2), 1.0f).empty());
}
