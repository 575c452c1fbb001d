// The macro mappings' assignment: a preset loaded as the browser loads it,
// whose rows drive their destinations; in assign mode a selected parameter
// fills the next row; a selector's choice by name maps its row as one step of
// the edit history, and takes its destination from any other macro row as a
// step of its own; the record of a mapped destination the controls in assign
// mode read; the target of the assignment, a source of one row, which the
// selected parameter fills; and the sound designers' repair of rows whose
// range leaves 0 to 1, on preset files saved into the controller's own database.

#include "MacroMappingsControllerSupport.h"
#include "VST3/ControllerMidiControl.h"

using namespace MacroMappingsControllerTest;

TEST_F(MacroMappingsController, InAssignModeASelectedParameterFillsTheRowAfterTheLastMappedOne)
{
    const std::uint32_t source = Id("__Macro1");
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().Records().GetRowDestination(macro.mRows[std::size_t(k)]); };
    const auto select = [&](std::uint32_t id) {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            mController->Face().MidiControl().SetLastSelectedParameterId(static_cast<std::int32_t>(id), false, false);
        });
    };
    const auto assignMode = [&](bool on) {
        Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().Assignment().SetMappingFlagParam(on); });
    };
    const std::int32_t level = static_cast<std::int32_t>(Id("Level"));

    // Outside the assign mode a selection maps nothing.
    select(Id("Level"));
    EXPECT_EQ(row(2), -1);

    // The macro itself and a row's own parameter are no destinations: nothing, the mode stays.
    assignMode(true);
    ASSERT_TRUE(Mappings().Assignment().IsAssignModeOn());
    select(source);
    select(Id("Macro1_Mapped3_Amount"));
    EXPECT_EQ(row(2), -1);
    EXPECT_TRUE(Mappings().Assignment().IsAssignModeOn());

    // A destination: the row after the default ones, published as the target; the mode ends.
    select(Id("Level"));
    EXPECT_EQ(row(0), std::int32_t(Id("Colour")));
    EXPECT_EQ(row(1), std::int32_t(Id("Cutoff")));
    EXPECT_EQ(row(2), level);
    EXPECT_FALSE(Mappings().Assignment().IsAssignModeOn());
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("CurrentMapAssignTargetParamId")), static_cast<float>(level));
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().MappingQueries().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[2].second, 1.0f);

    // A destination the macro drives already keeps its one row.
    assignMode(true);
    select(Id("Level"));
    EXPECT_EQ(row(3), -1);

    // The last row, then none left: the mode stays on and nothing moves.
    select(Id("Drive"));
    EXPECT_EQ(row(3), std::int32_t(Id("Drive")));
    assignMode(true);
    select(Id("Width"));
    EXPECT_TRUE(Mappings().Assignment().IsAssignModeOn());
    for (int k = 0; k < kRows; ++k)
        EXPECT_NE(row(k), std::int32_t(Id("Width"))) << k;
}

TEST_F(MacroMappingsController, ASelectorsChoiceMapsItsRowByNameAsOneUndoStepAndAnUnknownNameClearsIt)
{
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().Records().GetRowDestination(macro.mRows[std::size_t(k)]); };
    // The family's destinations the instrument has, in the description's order, under
    // their display names; a name the instrument lacks is left out.
    const std::vector<SelectableDestination> offered =
        Mappings().Selectors().GetSelectableDestinations("__Macro1", false);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].mSlot, 0);
    EXPECT_EQ(offered[0].mName, "Colour");
    EXPECT_EQ(offered[1].mName, "Level");
    EXPECT_EQ(offered[1].mText, "Loudness");
    EXPECT_TRUE(Mappings().Selectors().GetSelectableDestinations("Level", false).empty())
        << "no macro, no destinations";
    EXPECT_EQ(Mappings().Records().GetMacroNumber(Id("__Macro1")), 1);
    EXPECT_EQ(Mappings().Records().GetMacroNumber(Id("Level")), 0);

    UndoSystem& undo = *mController->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    bool mapped = false;
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mapped = Mappings().SetMappedParameterByName("__Macro1", "Level", 2, 0); });
    EXPECT_TRUE(mapped);
    EXPECT_EQ(row(2), std::int32_t(Id("Level")));
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
    // The same choice again changes nothing and records nothing.
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappedParameterByName("__Macro1", "Level", 2, 0); });
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);

    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
    EXPECT_EQ(row(2), -1);
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
    EXPECT_EQ(row(2), std::int32_t(Id("Level")));

    // "-" (and any name the family does not offer) leaves the row without destination.
    for (const char* name : {"-", "Missing", "Drive"})
    {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().SetMappedParameterByName("__Macro1", "Level", 2, 0); });
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mapped = Mappings().SetMappedParameterByName("__Macro1", name, 2, 0); });
        EXPECT_FALSE(mapped) << name;
        EXPECT_EQ(row(2), -1) << name;
    }
    // A row the macro does not have maps nothing.
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mapped = Mappings().SetMappedParameterByName("__Macro1", "Level", kRows, 0); });
    EXPECT_FALSE(mapped);
}

// A selector that names a source, with an indirection, maps its row to what that source's row
// drives; without one, or when the source drives nothing, the row goes empty.
TEST_F(MacroMappingsController, ASourceNamedThroughAnIndirectionStandsForWhatItsRowDrives)
{
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().Records().GetRowDestination(macro.mRows[std::size_t(k)]); };
    const auto choose = [&](const std::string& name, std::int32_t indirection) {
        bool mapped = false;
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mapped = Mappings().SetMappedParameterByName("__Macro1", name, 2, indirection); });
        return mapped;
    };
    const auto knobDrives = [&](std::int32_t destination) {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().SetMappedParameterModel(Id("__Knob1"), destination, 0); });
    };
    const auto level = std::int32_t(Id("Level"));
    struct Case
    {
        const char* mWhat;
        std::int32_t mKnobDrives;
        const char* mName;
        std::int32_t mIndirection;
        bool mMapped;
        std::int32_t mRow;
    };
    const Case cases[] = {
        {"the knob through one indirection", level, "__Knob1", 1, true, level},
        {"the knob without indirection", level, "__Knob1", 0, false, -1},
        {"the knob driving nothing", -1, "__Knob1", 1, false, -1},
        {"a plain destination with an indirection", -1, "Level", 1, true, level},
        {"a name the family does not offer", -1, "Drive", 1, false, -1},
    };
    for (const Case& c : cases)
    {
        knobDrives(c.mKnobDrives);
        choose("-", 0);
        ASSERT_EQ(row(2), -1) << c.mWhat;
        EXPECT_EQ(choose(c.mName, c.mIndirection), c.mMapped) << c.mWhat;
        EXPECT_EQ(row(2), c.mRow) << c.mWhat;
    }
}

TEST_F(MacroMappingsController, ADestinationFollowsOneMacroRowAndTheRowItLeftIsAStepOfItsOwn)
{
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().Records().GetRowDestination(macro.mRows[std::size_t(k)]); };
    const auto colour = std::int32_t(Id("Colour"));
    ASSERT_EQ(row(0), colour);
    // "Colour" chosen on row 2: row 0 lets it go, as a step of the edit history after the choice's.
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappedParameterByName("__Macro1", "Colour", 2, 0); });
    EXPECT_EQ(row(2), colour);
    EXPECT_EQ(row(0), -1);
    EXPECT_EQ(undo.GetTransactionCount(), steps + 2);
    // The engine hears "Colour" from one row.
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().MappingQueries().CollectMappedValues(0, Id("__Macro1"), 1.0f, pairs);
    EXPECT_EQ(std::count_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == Id("Colour"); }),
              1);
    // An undo or a redo, then which of rows 0 and 2 drives "Colour".
    const auto step = [&](bool redo, bool rowZeroHasColour) {
        Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(redo ? undo.Redo() : undo.Undo()); });
        EXPECT_EQ(row(0), rowZeroHasColour ? colour : -1);
        EXPECT_EQ(row(2), rowZeroHasColour ? -1 : colour);
    };
    // The emptying undone alone gives row 0 its destination back; its redo gives it to row 2 again,
    // not to no row.
    step(false, true);
    step(true, false);
    EXPECT_EQ(undo.GetTransactionCount(), steps + 2);
    // One undo gives row 0 its destination back, and takes it from row 2; the next one leaves that.
    step(false, true);
    step(false, true);
    step(true, false);

    // Across the parts: a part's macro row mapped to the part's parameter takes it from a main
    // part's row.
    const PartsTakeTheInstrument parts;
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = *instance->Face().FindParamMappingMgr();
    const std::uint32_t partLevel = ParamIdInSlot(Id("Level"), 1);
    const MacroMappings& main = mappings.Records().GetMacros()[0];
    const MacroMappings& part = mappings.Records().GetSlotMappings(1)->mMacros[0];
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mappings.SetMappedParameterModel(main.mSourceId, std::int32_t(partLevel), 3);
        ASSERT_EQ(mappings.Records().GetSourceRowDestination(main, main.mRows[3]), std::int32_t(partLevel));
        mappings.SetMappedParameterModel(part.mSourceId, std::int32_t(partLevel), 0);
    });
    EXPECT_EQ(mappings.Records().GetSourceRowDestination(part, part.mRows[0]), std::int32_t(partLevel));
    EXPECT_EQ(mappings.Records().GetSourceRowDestination(main, main.mRows[3]), -1);
}

TEST_F(MacroMappingsController, TheMappedDestinationRecordHoldsTheIdAndTheFlagAsTwoLittleEndianWords)
{
    const std::uint32_t record = Id("MacroAssignedParamIdChanged");
    const auto bytes = [&] {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        EXPECT_TRUE(mController->MappingParams().GetParamBytes(record, data, size));
        return data != nullptr ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
    };
    const std::uint32_t level = Id("Level");
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().Assignment().PublishMappedDestination(std::int32_t(level), true); });
    EXPECT_EQ(bytes(), (std::vector<unsigned char>{static_cast<unsigned char>(level & 0xFF),
                                                   static_cast<unsigned char>((level >> 8) & 0xFF),
                                                   static_cast<unsigned char>((level >> 16) & 0xFF),
                                                   static_cast<unsigned char>(level >> 24), 1, 0, 0, 0}));
    // -1 clears every mark.
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().Assignment().PublishMappedDestination(-1, false); });
    EXPECT_EQ(bytes(), (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST_F(MacroMappingsController, TheSoundDesignersRepairSavesRowsOverZeroToOneAndKeepsTheDestinations)
{
    namespace sdm = Quilvane::JuceQuilvaneLib::SoundDesignManager;
    using Quilvane::JuceQuilvaneLib::PresetCheckResult;
    using Quilvane::JuceQuilvaneLib::PresetData;
    PresetManager& manager = *mController->Face().GetPresetManager();
    const std::string unmapped("\xff\xff\xff\xff", 4);
    struct Case
    {
        std::string name;
        bool colourMapped; // the default row 1 (Colour, 0 to 1) stays mapped
        float macroAfter;  // the macro's value in the repaired file
    };
    // Cutoff (0.5) alone on the macro: the macro takes its value. Beside Colour's row, which
    // the macro's value drives too, the macro keeps its own.
    const std::vector<Case> cases{{"Deep One", false, 0.5f}, {"Deep Two", true, 0.3f}};
    // The database's first fill is over before presets are added to it.
    ASSERT_TRUE(controllertest::WaitFor([&] { return !manager.RequireBrowserController().Fill().IsFillRunning(); }));
    for (const Case& c : cases)
    {
        PresetData preset = mController->StateStore().BuildPresetDataFromParameters();
        preset.id.name = c.name;
        preset.id.packName = "Glass Pack";
        preset.id.instrumentIndex = Quilvane::JuceQuilvaneLib::InstrumentCatalog::kProductIndex;
        preset.id.isFactory = true;
        preset.id.type = "Bass";
        preset.id.subtype = "Sub Bass";
        preset.id.soundDesigner = "Mira Solberg";
        preset.id.instrumentVersion = "1.0";
        if (!c.colourMapped)
            preset.textValues["Macro1_Mapped1"] = unmapped;
        preset.values["__Macro1"] = 0.3f;
        preset.values["Cutoff"] = 0.5f;
        preset.values["Macro1_Mapped2_RangeStart"] = -0.25f;
        preset.values["Macro1_Mapped2_RangeEnd"] = 1.75f;
        bool saved = false;
        Quilvane::WrapperLib::CallOnMessageThread([&] { saved = manager.SaveToFileFromFullPath(preset, 0, true, 0); });
        ASSERT_TRUE(saved) << c.name;
    }
    const boost::filesystem::path pack =
        boost::filesystem::path(manager.GetPresetFolder()) / "Orvella/Factory/Glass Pack";

    sdm::SoundDesignerModeController designer(manager, Quilvane::JuceQuilvaneLib::InstrumentCatalog::kProductIndex,
                                              nullptr);
    designer.SelectBank("Glass Pack");
    const auto validate = [&] {
        designer.RunJob([&] { designer.ValidatePack(); }, true);
        EXPECT_TRUE(controllertest::WaitFor([&] { return designer.GetJobState() == sdm::JobState::Finished; }));
        Quilvane::WrapperLib::CallOnMessageThread([&] { designer.ReportFinishedJob(); });
        return designer.CopyResults().second;
    };
    const Quilvane::JuceQuilvaneLib::PresetCheckResultContainer found = validate();
    // The row's start and its end, in each preset.
    ASSERT_EQ(found.Count(12), 4u);
    for (const Case& c : cases)
    {
        const std::vector<PresetCheckResult>& entries = found.GetResults().at(12);
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const PresetCheckResult& e) { return e.preset.id.name == c.name; });
        ASSERT_NE(entry, entries.end()) << c.name;
        EXPECT_EQ(entry->message.rfind("Macro1_Mapped2_RangeStart -0.250000 in ", 0), 0u) << entry->message;
        PresetCheckResult result = *entry;
        bool repaired = false;
        bool saved = false;
        controllertest::RecordingHandler handler;
        mController->Edit().setComponentHandler(&handler);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            repaired = designer.ApplyAutomaticFix(result);
            saved = designer.SaveFixedPreset(result, true);
        });
        mController->Edit().setComponentHandler(nullptr);
        EXPECT_TRUE(repaired) << c.name;
        // A macro the repair moved is one whole edit of the host's, so that the processing
        // side the host feeds plays from it; a macro left where it was is none.
        {
            using Call = controllertest::RecordingHandler::Call;
            const std::uint32_t macroId = Id("__Macro1");
            std::vector<Call> heard;
            for (const Call& call : handler.mCalls)
                if (call.mId == macroId)
                    heard.push_back(call);
            const std::vector<Call> expected =
                c.macroAfter != 0.3f
                    ? std::vector<Call>{{'b', macroId, 0.0}, {'p', macroId, double(c.macroAfter)}, {'e', macroId, 0.0}}
                    : std::vector<Call>{};
            EXPECT_EQ(heard, expected) << c.name;
            controllertest::ExpectWholeEdits(handler);
        }
        EXPECT_TRUE(saved) << c.name;
        EXPECT_EQ(designer.GetStatus().first, "Fixed " + c.name);

        PresetData reread;
        ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(reread, pack / c.name, 0)) << c.name;
        EXPECT_EQ(reread.id.name, c.name);
        EXPECT_FLOAT_EQ(reread.values.at("Macro1_Mapped2_RangeStart"), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("Macro1_Mapped2_RangeEnd"), 1.0f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("Macro1_Mapped2_Amount"), 1.0f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("Macro1_Mapped2_Base"), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("Cutoff"), 0.5f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("__Macro1"), c.macroAfter) << c.name;
        // The row still drives Cutoff.
        const std::string& row = reread.textValues.at("Macro1_Mapped2");
        std::int32_t destination = -1;
        ASSERT_GE(row.size(), sizeof destination);
        std::memcpy(&destination, row.data(), sizeof destination);
        EXPECT_EQ(destination, std::int32_t(Id("Cutoff"))) << c.name;
    }
    // Nothing left to repair: validated again, the rows pass; a repair finds nothing to do.
    const Quilvane::JuceQuilvaneLib::PresetCheckResultContainer after = validate();
    EXPECT_EQ(after.Count(12), 0u);
    PresetCheckResult again;
    again.code = 12;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(again.preset, pack / "Deep One", 0));
    bool repaired = true;
    Quilvane::WrapperLib::CallOnMessageThread([&] { repaired = designer.ApplyAutomaticFix(again); });
    EXPECT_FALSE(repaired);
    // One row per preset, at its file.
    if (!testsupport::HaveTool("sqlite3") && std::getenv("CI") == nullptr)
        return;
    std::istringstream rows(testsupport::CommandOutput(
        "sqlite3 " + testsupport::ShellQuote(manager.RequireBrowserController().GetDatabasePath()) +
        " 'SELECT file_path FROM Preset_Id ORDER BY file_path;'"));
    std::vector<std::string> paths;
    for (std::string line; std::getline(rows, line);)
        paths.push_back(line);
    ASSERT_EQ(paths.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        std::error_code missing;
        EXPECT_TRUE(std::filesystem::equivalent(paths[k], (pack / cases[k].name).string(), missing)) << paths[k];
    }
    // Each row keeps its own designer, type and subtype.
    EXPECT_EQ(testsupport::CommandOutput(
                  "sqlite3 " + testsupport::ShellQuote(manager.RequireBrowserController().GetDatabasePath()) +
                  " 'SELECT pi.name, sd.name, t.name, st.name FROM Preset_Id pi LEFT JOIN Sound_Designers sd ON "
                  "sd.key_id = pi.sound_designer LEFT JOIN Types_V2 t ON t.key_id = pi.type_v2 LEFT JOIN Subtypes_V2 "
                  "st ON st.key_id = pi.subtype_v2 ORDER BY pi.name;'"),
              "Deep One|Mira Solberg|Bass|Sub Bass\nDeep Two|Mira Solberg|Bass|Sub Bass\n");
}

TEST_F(MacroMappingsController, TheAssignTargetIsASingleRowSourceThatTheSelectedParameterFills)
{
    const auto id = [&](const char* name) { return static_cast<std::int32_t>(Id(name)); };
    const auto published = [&] { return mController->Face().GetParamFloat(Id("CurrentMapAssignTargetParamId")); };
    const auto select = [&](std::int32_t target, bool publish) {
        std::int32_t chosen = -2;
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { chosen = Mappings().Assignment().SelectAssignTarget(target, publish); });
        return chosen;
    };
    // No target: none, none published; a macro (many rows) and a plain parameter are none either.
    struct Case
    {
        const char* name;
        std::int32_t expected;
    };
    for (const Case& c : {Case{nullptr, -1}, Case{"__Macro1", -1}, Case{"Level", -1}, Case{"__Slot1", id("__Slot1")}})
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().Assignment().PublishAssignTarget(id("Drive")); });
        EXPECT_EQ(select(c.name != nullptr ? id(c.name) : -1, true), c.expected) << (c.name ? c.name : "-1");
        EXPECT_EQ(Mappings().Assignment().GetAssignTarget(), c.expected);
        // A target without destination publishes none.
        EXPECT_FLOAT_EQ(published(), -1.0f) << (c.name ? c.name : "-1");
    }
    // A control that is no target and leads nowhere takes the first free target slot and
    // is mapped to it; the next time it leads there.
    EXPECT_EQ(select(id("__Knob1"), false), id("__Slot1"));
    EXPECT_EQ(Mappings().Records().GetSourcesMappedTo(id("__Slot1")), std::vector<std::uint32_t>{Id("__Knob1")});
    EXPECT_EQ(select(-1, false), -1);
    EXPECT_EQ(select(id("__Knob1"), false), id("__Slot1"));
    EXPECT_TRUE(Mappings().Assignment().CanBecomeAssignTarget(id("__Slot1")));
    EXPECT_FALSE(Mappings().Assignment().CanBecomeAssignTarget(id("__Knob1"))) << "its row drives a source";
    EXPECT_FALSE(Mappings().Assignment().CanBecomeAssignTarget(id("Level"))) << "no source";

    // In assign mode the selected parameter fills the target's row, keeps its value and
    // the mode ends; the macro's rows stay as they were.
    const std::int32_t level = id("Level");
    const float before = mController->Face().GetParamFloat(Id("Level"));
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().Assignment().SetMappingFlagParam(true); });
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mController->Face().MidiControl().SetLastSelectedParameterId(level, false, false); });
    EXPECT_EQ(Mappings().Records().GetSourcesMappedTo(level), std::vector<std::uint32_t>{Id("__Slot1")});
    EXPECT_FALSE(Mappings().Assignment().IsAssignModeOn());
    EXPECT_FLOAT_EQ(published(), static_cast<float>(level));
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Level")), before);
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    for (int k = 2; k < kRows; ++k)
        EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[std::size_t(k)]), -1) << k;
    // Published again, the target shows its destination; the slot's row drives it.
    EXPECT_EQ(select(id("__Slot1"), true), id("__Slot1"));
    EXPECT_FLOAT_EQ(published(), static_cast<float>(level));
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().MappingQueries().CollectMappedValues(0, Id("__Slot1"), 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[0].second, 1.0f);
    // A control that drives a macro leads the assignment to the macro's rows.
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().SetMappedParameterModel(Id("__Slot2"), id("__Macro1"), -1); });
    EXPECT_TRUE(Mappings().Assignment().MapsToMacro(id("__Slot2")));
    EXPECT_FALSE(Mappings().Assignment().MapsToMacro(id("__Slot1")));
}

TEST_F(MacroMappingsController, ARowsChooserStartsTheAssignmentThatFillsTheMacrosRowAfterItsLastMappedOne)
{
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().Records().GetRowDestination(macro.mRows[std::size_t(k)]); };
    const std::int32_t source = static_cast<std::int32_t>(Id("__Macro1"));
    const std::int32_t colour = static_cast<std::int32_t>(Id("Colour"));
    std::int32_t shown = -2;
    Quilvane::WrapperLib::CallOnMessageThread([&] { shown = Mappings().Assignment().StartAssignment(Id("__Macro1")); });
    // The macro is the target; its first row's destination is what the controls show.
    EXPECT_TRUE(Mappings().Assignment().IsAssignModeOn());
    EXPECT_EQ(Mappings().Assignment().GetAssignTarget(), source);
    EXPECT_EQ(shown, colour);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("CurrentMapAssignTargetParamId")), static_cast<float>(colour));
    // A cleared row in between stays free: the row after the last mapped one is filled.
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappedParameterModel(Id("__Macro1"), -1, 0); });
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mController->Face().MidiControl().SetLastSelectedParameterId(static_cast<std::int32_t>(Id("Level")), false,
                                                                     false);
    });
    EXPECT_EQ(row(0), -1);
    EXPECT_EQ(row(1), std::int32_t(Id("Cutoff")));
    EXPECT_EQ(row(2), std::int32_t(Id("Level")));
    EXPECT_FALSE(Mappings().Assignment().IsAssignModeOn());
    // A macro without a first row's destination starts with no target: still its rows fill.
    Quilvane::WrapperLib::CallOnMessageThread([&] { shown = Mappings().Assignment().StartAssignment(Id("__Macro1")); });
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(Mappings().Assignment().GetAssignTarget(), -1);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mController->Face().MidiControl().SetLastSelectedParameterId(static_cast<std::int32_t>(Id("Drive")), false,
                                                                     false);
    });
    EXPECT_EQ(row(3), std::int32_t(Id("Drive")));
}

TEST_F(MacroMappingsController, AnotherMacroChosenByTheMusicianLeavesNoTargetAndTheProgramsOwnChoiceKeepsIt)
{
    const std::uint32_t edited = Id("Macro Edited");
    const auto published = [&] { return mController->Face().GetParamFloat(Id("CurrentMapAssignTargetParamId")); };
    const float level = static_cast<float>(Id("Level"));
    for (const auto& [source, kept] : std::vector<std::pair<std::int32_t, bool>>{{2, true}, {8, true}, {11, false}})
    {
        Quilvane::WrapperLib::CallOnMessageThread([&, source = source] {
            Mappings().Assignment().PublishAssignTarget(static_cast<std::int32_t>(level));
            mController->Face().SetParamData(source, edited, ParamValue(0.0f));
        });
        EXPECT_FLOAT_EQ(published(), kept ? level : -1.0f) << source;
    }
}
