// A part's macro mappings shown and edited: its macro the selectors edit, their
// choice mapping the part's row as one step of the edit history, its rows named
// with the part's number in a multi preset of two parts, and the header's macro
// knob with its value text following the part shown; the panel's rows built
// when it first shows; and the sources' last values, which each source reads as
// its own while rows published anew move the sources' places.

#include "MacroMappingsControllerSupport.h"
#include "VST3/ControllerMidiControl.h"

using namespace MacroMappingsControllerTest;

TEST_F(MacroMappingsController, APartShownIsWhatTheSelectorsEditAndTheirChoiceMapsThePartsRowAsOneUndoStep)
{
    using Quilvane::JuceQuilvaneLib::PresetDataId;
    const PartsTakeTheInstrument parts;
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = *instance->Face().FindParamMappingMgr();
    const auto inSlot = [&](const std::string& name, std::uint32_t slot) { return ParamIdInSlot(Id(name), slot); };
    const auto part = [](std::int32_t instrument) {
        PresetDataId id;
        id.instrumentIndex = instrument;
        return id;
    };
    // The preset's identity chooses the part shown (a single preset of the player in one part
    // shows that part; a multi preset of two parts names its parts' rows).
    const auto identify = [&](std::int32_t instrument, std::int32_t mode, std::vector<PresetDataId> partIds,
                              bool apply) {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            Quilvane::JuceQuilvaneLib::PresetData identity =
                instance->Face().GetPresetManager()->GetCurrentPresetIdentity();
            identity.id.instrumentIndex = instrument;
            identity.id.mode = mode;
            identity.id.instrumentPart1 = partIds.size() > 0 ? std::uint32_t(partIds[0].instrumentIndex) : 0;
            identity.id.instrumentPart2 = partIds.size() > 1 ? std::uint32_t(partIds[1].instrumentIndex) : 0;
            identity.parts = partIds;
            instance->Face().GetPresetManager()->SetCurrentPresetData(identity);
            if (apply)
                mappings.ApplyPresetMappings(0);
        });
    };
    const auto product = static_cast<std::int32_t>(controllertest::kProduct);
    identify(60, 0, {part(product)}, true);
    ASSERT_EQ(mappings.GetCurrentSlot(), 1u);
    ASSERT_EQ(mappings.GetShownMacros().size(), 1u);
    EXPECT_EQ(mappings.Assignment().GetShownSelectedMacro(), &mappings.Records().GetSlotMappings(1)->mMacros[0]);
    const MacroMappings& shown = *mappings.Assignment().GetShownSelectedMacro();
    EXPECT_EQ(shown.mSourceId, inSlot("__Macro1", 1));

    // The selectors of the main part's first macro offer the part's destinations, in the part.
    const std::vector<SelectableDestination> offered =
        mappings.Selectors().GetSelectableDestinations("__Macro1", false);
    ASSERT_EQ(offered.size(), 2u);
    for (const SelectableDestination& entry : offered)
        EXPECT_EQ(entry.mSlot, 1) << entry.mName;
    EXPECT_EQ(offered[1].mName, "Level");
    EXPECT_EQ(offered[1].mText, "Loudness");

    // A choice maps the part's row, not the main part's, as one step of the edit history.
    const MacroMappings& main = mappings.Records().GetMacros()[0];
    const std::int32_t mainRow = mappings.Records().GetRowDestination(main.mRows[2]);
    UndoSystem& undo = *instance->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    bool mapped = false;
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mapped = mappings.SetMappedParameterByName("__Macro1", "Level", 2, 0); });
    EXPECT_TRUE(mapped);
    EXPECT_EQ(mappings.Records().GetSourceRowDestination(shown, shown.mRows[2]), std::int32_t(inSlot("Level", 1)));
    EXPECT_EQ(mappings.Records().GetRowDestination(main.mRows[2]), mainRow);
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
    std::vector<std::pair<std::uint32_t, float>> pairs = MovedPairs(*instance, 1, shown.mSourceId, 1.0f);
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::pair<std::uint32_t, float>{inSlot("Level", 1), 1.0f}),
              pairs.end());
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
    EXPECT_EQ(mappings.Records().GetSourceRowDestination(shown, shown.mRows[2]), -1);
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
    EXPECT_EQ(mappings.Records().GetSourceRowDestination(shown, shown.mRows[2]), std::int32_t(inSlot("Level", 1)));

    // The row's text: the part's parameter's name, with its part's number while a multi preset
    // of two parts plays.
    EXPECT_EQ(mappings.GetRowLabel(std::int32_t(inSlot("Level", 1))), "Level");
    identify(60, 1, {part(product), part(product)}, false);
    EXPECT_EQ(mappings.GetRowLabel(std::int32_t(inSlot("Level", 1))), "P1 Level");
    EXPECT_EQ(mappings.GetRowLabel(std::int32_t(inSlot("Cutoff", 2))), "P2 Cutoff");
    EXPECT_EQ(mappings.GetRowLabel(std::int32_t(Id("Level"))), "Level");

    // The main part's own preset shows the main part again: the selectors edit its rows.
    identify(product, 0, {}, true);
    ASSERT_EQ(mappings.GetCurrentSlot(), 0u);
    EXPECT_EQ(mappings.Assignment().GetShownSelectedMacro(), &main);
    const std::vector<SelectableDestination> offeredMain =
        mappings.Selectors().GetSelectableDestinations("__Macro1", false);
    ASSERT_GE(offeredMain.size(), 2u);
    EXPECT_EQ(offeredMain.front().mSlot, 0);

    // A row chooser's menu opened while part 1 was shown, chosen from after the main part
    // came back: its entries were part 1's, so the choice maps no row of either part; a menu
    // opened with the main part shown maps the entry it showed.
    ParamSelector::SAttributes attributes;
    attributes.mMappingIndex = 3;
    const std::int32_t mainRow3 = mappings.Records().GetRowDestination(main.mRows[3]);
    const std::int32_t partRow3 = mappings.Records().GetSourceRowDestination(shown, shown.mRows[3]);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        ParamSelector selector("Row Chooser", mappings, "__Macro1", attributes);
        selector.ApplyPopupResult(2, offered, 1);
        EXPECT_EQ(mappings.Records().GetRowDestination(main.mRows[3]), mainRow3);
        EXPECT_EQ(mappings.Records().GetSourceRowDestination(shown, shown.mRows[3]), partRow3);
        selector.ApplyPopupResult(2, offeredMain, 0);
        EXPECT_EQ(mappings.Records().GetRowDestination(main.mRows[3]), std::int32_t(Id(offeredMain[1].mName)));
    });
}

// In assign mode while a part is shown, the control clicked fills the row after the last mapped
// one of the part's edited macro, as one step of the edit history; a main part's control is
// refused with its notice, and the main part's macro keeps its rows either way.
TEST_F(MacroMappingsController, WhileAPartIsShownTheAssignmentFillsThePartsMacroAndRefusesAMainPartsControl)
{
    using Quilvane::JuceQuilvaneLib::PresetDataId;
    const PartsTakeTheInstrument parts;
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = *instance->Face().FindParamMappingMgr();
    // A single preset of the player in part 1 shows part 1.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Quilvane::JuceQuilvaneLib::PresetData identity =
            instance->Face().GetPresetManager()->GetCurrentPresetIdentity();
        identity.id.instrumentIndex = 60;
        identity.id.mode = 0;
        identity.id.instrumentPart1 = controllertest::kProduct;
        identity.id.instrumentPart2 = 0;
        PresetDataId part;
        part.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
        identity.parts = {part};
        instance->Face().GetPresetManager()->SetCurrentPresetData(identity);
        mappings.ApplyPresetMappings(0);
    });
    ASSERT_EQ(mappings.GetCurrentSlot(), 1u);
    const MacroMappings& shown = mappings.Records().GetSlotMappings(1)->mMacros[0];
    const MacroMappings& main = mappings.Records().GetMacros()[0];
    const auto destinations = [&](const MacroMappings& macro) {
        std::vector<std::int32_t> held;
        for (const MappingRow& row : macro.mRows)
            held.push_back(mappings.Records().GetSourceRowDestination(macro, row));
        return held;
    };
    const std::vector<std::int32_t> mainBefore = destinations(main);
    std::vector<std::int32_t> partExpected = destinations(shown);
    const auto next = std::find(partExpected.begin(), partExpected.end(), -1);
    ASSERT_NE(next, partExpected.end());
    *next = std::int32_t(InSlot("Width", 1));
    UndoSystem& undo = *instance->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();

    testsupport::LogLinesCapture log({"macro"});
    bool mainTaken = true;
    bool partTaken = false;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mainTaken = mappings.Assignment().AssignToSelectedMacro(std::int32_t(Id("Width")));
        partTaken = mappings.Assignment().AssignToSelectedMacro(std::int32_t(InSlot("Width", 1)));
    });
    EXPECT_FALSE(mainTaken);
    EXPECT_EQ(log.LinesWith("Cannot assign main parameter on a macro of a part.").size(), 1u);
    EXPECT_TRUE(partTaken);
    EXPECT_EQ(destinations(shown), partExpected);
    EXPECT_EQ(destinations(main), mainBefore);
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
}

TEST_F(MacroMappingsController, TheHeadersMacroKnobAndItsValueTextShowThePartShownsMacro)
{
    using Quilvane::JuceQuilvaneLib::PresetDataId;
    namespace lib = Quilvane::JuceQuilvaneLib;
    const PartsTakeTheInstrument parts;
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = *instance->Face().FindParamMappingMgr();
    const std::uint32_t mainMacro = Id("__Macro1");
    const std::uint32_t partMacro = ParamIdInSlot(mainMacro, 1);
    const auto onMessageThread = [](const std::function<void()>& call) {
        Quilvane::WrapperLib::CallOnMessageThread(call);
    };
    // A preset of the player with the instrument in its first part shows that part; the
    // instrument's own preset shows the main part.
    const auto show = [&](bool part) {
        onMessageThread([&] {
            Quilvane::JuceQuilvaneLib::PresetData identity =
                instance->Face().GetPresetManager()->GetCurrentPresetIdentity();
            PresetDataId first;
            first.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
            identity.id.instrumentIndex = part ? 60 : first.instrumentIndex;
            identity.id.mode = 0;
            identity.id.instrumentPart1 = part ? std::uint32_t(first.instrumentIndex) : 0;
            identity.id.instrumentPart2 = 0;
            identity.parts = part ? std::vector<PresetDataId>{first} : std::vector<PresetDataId>{};
            instance->Face().GetPresetManager()->SetCurrentPresetData(identity);
            mappings.ApplyPresetMappings(0);
        });
    };
    const auto set = [&](std::uint32_t id, float value) {
        onMessageThread([&] { instance->Face().SetParamData(11, id, ParamValue(value)); });
    };

    // The strip and the closed panel as the editor builds them from its XML: the macro's knob
    // and value text bound to the main part's macro, the panel's rows, the add button.
    DadarUIBuilder* builder = nullptr;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::unique_ptr<lib::DeclarativeUI::SmartComponent> strip;
    std::unique_ptr<MacroContentPanel> panel;
    lib::SoftKnob* knob = nullptr;
    lib::ParamTextDisplay* text = nullptr;
    onMessageThread([&] {
        builder = instance->CreateUIBuilder();
        ASSERT_NE(builder, nullptr);
        strip = std::make_unique<lib::DeclarativeUI::SmartComponent>("macroPanel");
        panel = std::make_unique<MacroContentPanel>("Macro Content Panel", mappings);
        const auto adopt = [&](lib::DeclarativeUI::SmartComponent& parent, auto widget) {
            auto* raw = widget.get();
            parent.addChildComponent(*raw);
            parent.AddChildEntry(raw);
            widgets.push_back(std::move(widget));
            return raw;
        };
        knob = adopt(*strip, std::make_unique<lib::SoftKnob>("Macro 1 Knob", lib::ISliderAttribute{}, builder,
                                                             std::vector<unsigned>{mainMacro}));
        text = adopt(*strip, std::make_unique<lib::ParamTextDisplay>("Macro 1 Knob Value", builder, mainMacro));
        adopt(*strip, std::make_unique<lib::Button>("Panel Macro Add Destination", true));
        const MacroMappings& main = mappings.Records().GetMacros()[0];
        for (std::size_t r = 0; r < main.mRows.size(); ++r)
        {
            const std::string n = std::to_string(r + 1);
            adopt(*panel, std::make_unique<lib::Button>("Macro Container " + n, true));
            for (const auto& [name, id] : {std::pair{"Macro Min " + n + " Knob", main.mRows[r].mRangeStart},
                                           std::pair{"Macro Max " + n + " Knob", main.mRows[r].mRangeEnd}})
                adopt(*panel, std::make_unique<lib::SoftKnob>(name, lib::ISliderAttribute{}, builder,
                                                              std::vector<unsigned>{id}));
        }
        builder->GetShared().mComponents["macroPanel"] = strip.get();
        panel->InitAfterAllGUILoaded(builder->GetShared());
    });
    ASSERT_NE(text, nullptr);
    const auto shown = [&] {
        std::string value;
        onMessageThread([&] { value = text->GetText(); });
        return value;
    };

    // The two parts' macros stand apart.
    set(mainMacro, 0.25f);
    set(partMacro, 0.75f);
    const std::string mainText = shown();
    ASSERT_FALSE(mainText.empty());

    show(true);
    ASSERT_EQ(mappings.GetCurrentSlot(), 1u);
    EXPECT_EQ(knob->GetParamIdFromIdx(0), partMacro);
    EXPECT_EQ(text->GetParamIdFromIdx(0), partMacro);
    const std::string partText = shown();
    EXPECT_NE(partText, mainText);
    // The text follows the part's macro, not the main part's.
    set(mainMacro, 0.5f);
    EXPECT_EQ(shown(), partText);
    set(partMacro, 0.25f);
    EXPECT_EQ(shown(), mainText);

    // The main part shown again: its macro's text.
    set(partMacro, 0.75f);
    show(false);
    ASSERT_EQ(mappings.GetCurrentSlot(), 0u);
    EXPECT_EQ(text->GetParamIdFromIdx(0), mainMacro);
    set(mainMacro, 0.75f);
    EXPECT_EQ(shown(), partText);

    onMessageThread([&] {
        builder->GetShared().mComponents.erase("macroPanel");
        panel.reset();
        strip.reset();
        widgets.clear();
        instance->ReleaseUIBuilder();
    });
}

namespace MacroMappingsControllerTest
{
/** A GUI of the header's macro strip and the macro panel with its rows, the panel built at
    once or when it first shows; `missingMinKnob` names a row whose range-start knob the GUI
    lacks (0: none). */
std::string MacroPanelGui(bool whenShown, int missingMinKnob)
{
    std::string xml = R"(<rootnode><components w="800" h="600">
  <smartcomponent title="macroPanel" w="400" h="20">
    <softknob title="Macro 1 Knob" w="20" h="20" param="__Macro1"/>
    <button title="Panel Macro Add Destination" x="40" w="20" h="20" toggle="true"/>
  </smartcomponent>
  <macro-content-panel title="Macro Content Panel" y="40" w="800" h="400" visible="false")";
    xml += whenShown ? " build-when-shown=\"1\">" : ">";
    xml += R"(<button title="Macro Panel Close" x="700" w="60" h="20"/>)";
    for (int n = 1; n <= kRows; ++n)
    {
        const std::string row = std::to_string(n);
        xml += "<smartcomponent title=\"Macro Row " + row + "\" y=\"" + std::to_string(30 * n) +
               "\" w=\"600\" h=\"30\"><button title=\"Macro Container " + row +
               "\" w=\"300\" h=\"25\" toggle=\"true\"/>";
        for (const auto& [end, x, range] : {std::tuple{"Min", "340", "_RangeStart"}, {"Max", "400", "_RangeEnd"}})
            if (n != missingMinKnob || std::string(end) != "Min")
                xml += std::string("<softknob title=\"Macro ") + end + " " + row + " Knob\" x=\"" + x +
                       "\" w=\"24\" h=\"24\" param=\"Macro1_Mapped" + row + range + "\"/>";
        xml += "</smartcomponent>";
    }
    return xml + "</macro-content-panel></components></rootnode>";
}
} // namespace MacroMappingsControllerTest

// The macro panel's rows wait until the panel first shows: the opening builds none of them
// while the strip is bound, and edits made meanwhile are what the rows show once built, as
// the panel built at the opening shows them; built once, they follow the host's edits and
// their knobs edit the rows. A row's widget missing from the GUI is the same logged error,
// given when the rows are built.
TEST_F(MacroMappingsController, ThePanelsRowsAreBuiltWhenItFirstShowsAndShowWhatThePanelBuiltAtOnceShows)
{
    namespace lib = Quilvane::JuceQuilvaneLib;
    using Quilvane::WrapperLib::CallOnMessageThread;
    const std::uint32_t start = Id("Macro1_Mapped2_RangeStart");
    // A parameter moved from outside the panel (as a host's automation reaches it).
    const auto hostSets = [&](std::uint32_t id, float value) {
        CallOnMessageThread([&] { mController->Face().SetParamData(11, id, ParamValue(value)); });
        EXPECT_NEAR(mController->Face().GetParamFloat(id), value, 1e-6f);
    };
    struct Shown
    {
        std::vector<std::string> texts;
        std::vector<bool> visible;
        std::vector<float> starts;
        bool operator==(const Shown& other) const
        {
            return texts == other.texts && visible == other.visible && starts == other.starts;
        }
    };
    const auto open = [&](bool whenShown, int missing, Shown& shown, bool& builtAtOpening,
                          testsupport::LogLinesCapture& log) {
        const std::string file = testsupport::FreshScratchFolder("macro-panel-gui") + "/gui.xml";
        std::ofstream(file) << MacroPanelGui(whenShown, missing);
        hostSets(start, 0.25f);
        std::unique_ptr<lib::DeclarativeUI::SmartComponent> root;
        CallOnMessageThread([&] {
            root = std::make_unique<lib::DeclarativeUI::SmartComponent>("root");
            root->setSize(800, 600);
            mController->CreateUIBuilder(root.get());
        });
        DadarUIBuilder* builder = mController->UIBuilder();
        ASSERT_NE(builder, nullptr);
        bool built = false;
        CallOnMessageThread([&] { built = builder->BuildUI(file, "", "", true, nullptr); });
        lib::DeclarativeUI::SShared& shared = builder->GetShared();
        const auto close = [&] {
            CallOnMessageThread([&] {
                root.reset();
                mController->ReleaseUIBuilder();
            });
        };
        if (!built)
        {
            // Only the broken GUI built at once fails, with the panel's error.
            EXPECT_TRUE(missing != 0 && !whenShown) << builder->GetBuildError();
            EXPECT_NE(builder->GetBuildError().find("Error in MacroContentPanel mMinSlider"), std::string::npos)
                << builder->GetBuildError();
            close();
            return;
        }
        auto* panel = dynamic_cast<MacroContentPanel*>(builder->FindComponent("Macro Content Panel"));
        auto* strip = dynamic_cast<lib::SoftKnob*>(builder->FindComponent("Macro 1 Knob"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(strip, nullptr);
        builtAtOpening = shared.mComponents.HasBuilt("Macro Container 1");
        EXPECT_EQ(panel->GetRows().size(), builtAtOpening ? std::size_t(kRows) : 0u);
        EXPECT_TRUE(panel->IsInitialised());
        EXPECT_EQ(strip->GetParamIdFromIdx(0), Id("__Macro1"));
        // An edit while the panel waits builds nothing.
        hostSets(start, 0.375f);
        EXPECT_EQ(shared.mComponents.HasBuilt("Macro Container 1"), builtAtOpening);

        CallOnMessageThread([&] { panel->setVisible(true); });
        if (missing != 0)
        {
            // The rows built at the first showing: the panel's error, logged.
            EXPECT_FALSE(log.LinesWith("Error in MacroContentPanel mMinSlider").empty());
            close();
            return;
        }
        const std::vector<MacroContentPanel::MacroDestinationRow> rows = panel->GetRows();
        ASSERT_EQ(rows.size(), std::size_t(kRows));
        CallOnMessageThread([&] {
            for (const MacroContentPanel::MacroDestinationRow& row : rows)
            {
                shown.texts.push_back(row.mButton->GetText());
                shown.visible.push_back(row.mButton->isVisible());
                shown.starts.push_back(row.mMinSlider->GetPosition(row.mMinSlider->GetCurrentParamId()));
            }
        });
        EXPECT_NEAR(shown.starts[1], 0.375f, 1e-6f);
        // Shown again, the panel keeps the rows it built.
        CallOnMessageThread([&] {
            panel->setVisible(false);
            panel->setVisible(true);
        });
        ASSERT_EQ(panel->GetRows().size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(panel->GetRows()[r].mButton, rows[r].mButton) << r;
        // The host's edit moves the row's knob; the knob moved edits the row.
        lib::ISlider* knob = rows[1].mMinSlider;
        EXPECT_EQ(static_cast<std::uint32_t>(knob->GetCurrentParamId()), start);
        hostSets(start, 0.625f);
        float position = 0.0f;
        CallOnMessageThread([&] { position = knob->GetPosition(knob->GetCurrentParamId()); });
        EXPECT_NEAR(position, 0.625f, 1e-6f);
        CallOnMessageThread([&] { knob->SetValueFromPosition(0.125f); });
        EXPECT_NEAR(mController->Face().GetParamFloat(start), 0.125f, 1e-6f);
        close();
    };

    for (const int missing : {0, 3})
    {
        Shown atOnce, whenShown;
        bool atOnceBuilt = false, whenShownBuilt = true;
        testsupport::LogLinesCapture log({"gui"});
        open(false, missing, atOnce, atOnceBuilt, log);
        open(true, missing, whenShown, whenShownBuilt, log);
        if (missing != 0)
            continue;
        EXPECT_TRUE(atOnceBuilt);
        EXPECT_FALSE(whenShownBuilt);
        EXPECT_TRUE(atOnce == whenShown);
        ASSERT_EQ(whenShown.texts.size(), std::size_t(kRows));
        // The default rows: two destinations named, the other rows hidden.
        EXPECT_EQ(whenShown.visible, (std::vector<bool>{true, true, false, false}));
        EXPECT_FALSE(whenShown.texts[0].empty());
        EXPECT_FALSE(whenShown.texts[1].empty());
    }
}

namespace MacroMappingsControllerTest
{
/** The macro panel's GUI opened in a controller's editor; closed as the controller closes
    an editor: the builder goes first, then the widgets. */
struct PanelEditor
{
    PanelEditor(controllertest::ModelController& controller, bool whenShown) : mController(controller)
    {
        const std::string file = testsupport::FreshScratchFolder("macro-panel-editor") + "/gui.xml";
        std::ofstream(file) << MacroPanelGui(whenShown, 0);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            mRoot = std::make_unique<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent>("root");
            mRoot->setSize(800, 600);
            mController.CreateUIBuilder(mRoot.get());
            mBuilder = mController.UIBuilder();
            if (mBuilder == nullptr || !mBuilder->BuildUI(file, "", "", true, nullptr))
                return;
            mPanel = dynamic_cast<MacroContentPanel*>(mBuilder->FindComponent("Macro Content Panel"));
            mAdd = dynamic_cast<Quilvane::JuceQuilvaneLib::ButtonBase*>(
                mBuilder->FindComponent("Panel Macro Add Destination"));
        });
    }
    ~PanelEditor()
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (mBuilder != nullptr)
                mController.ReleaseUIBuilder();
            mRoot.reset();
        });
    }
    PanelEditor(const PanelEditor&) = delete;
    PanelEditor& operator=(const PanelEditor&) = delete;

    bool RowsBuilt() const { return mBuilder->GetShared().mComponents.HasBuilt("Macro Container 1"); }

    controllertest::ModelController& mController;
    std::unique_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent> mRoot;
    DadarUIBuilder* mBuilder = nullptr;
    MacroContentPanel* mPanel = nullptr;
    Quilvane::JuceQuilvaneLib::ButtonBase* mAdd = nullptr;
};

/** What the panel's rows show: each row's destination text, whether it shows, and its
    range-start knob's parameter and position. */
struct PanelRows
{
    std::vector<std::string> texts;
    std::vector<bool> visible;
    std::vector<long long> ids;
    std::vector<float> starts;
    bool operator==(const PanelRows& other) const
    {
        return texts == other.texts && visible == other.visible && ids == other.ids && starts == other.starts;
    }
};

PanelRows ReadPanelRows(const MacroContentPanel& panel)
{
    PanelRows shown;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        for (const MacroContentPanel::MacroDestinationRow& row : panel.GetRows())
        {
            shown.texts.push_back(row.mButton->GetText());
            shown.visible.push_back(row.mButton->isVisible());
            shown.ids.push_back(static_cast<long long>(row.mMinSlider->GetCurrentParamId()));
            shown.starts.push_back(row.mMinSlider->GetPosition(row.mMinSlider->GetCurrentParamId()));
        }
    });
    return shown;
}
} // namespace MacroMappingsControllerTest

// A refresh of the rows that first reaches the panel still waiting for its first showing
// builds them there and then, the panel staying hidden: the rows are then what the panel
// built at the opening shows after the same refresh.
TEST_F(MacroMappingsController, ARefreshReachingTheWaitingPanelBuildsItsRowsAsThePanelBuiltAtOnceHasThem)
{
    using namespace MacroMappingsControllerTest;
    using Quilvane::WrapperLib::CallOnMessageThread;
    const std::int32_t level = static_cast<std::int32_t>(Id("Level"));
    const auto thirdRow = [&] {
        return Mappings().Records().GetRowDestination(Mappings().Records().GetMacros()[0].mRows[2]);
    };
    // Before the editor opens: the third row drives the Level, as one undo step.
    const auto mapThirdRow = [&] {
        CallOnMessageThread([&] { EXPECT_TRUE(Mappings().SetMappedParameterByName("__Macro1", "Level", 2, 0)); });
        EXPECT_EQ(thirdRow(), level);
    };
    const auto loadPreset = [&](PanelEditor&) {
        Quilvane::JuceQuilvaneLib::PresetData preset = mController->StateStore().BuildPresetDataFromParameters();
        preset.id.name = "Third Row";
        preset.id.packName = "User";
        preset.textValues["Macro1_Mapped3"] = StoredRow(level);
        const auto loads = Mappings().GetApplyCount();
        std::thread loader([&] {
            EXPECT_TRUE(
                mController->Face().GetPresetManager()->Load(preset, Quilvane::JuceQuilvaneLib::PresetToLoadInfo{}));
        });
        loader.join();
        EXPECT_TRUE(controllertest::WaitFor([&] {
            CallOnMessageThread([] {});
            return Mappings().GetApplyCount() > loads;
        }));
    };
    struct Case
    {
        const char* what;
        std::function<void()> before;
        std::function<void(PanelEditor&)> refresh;
        std::int32_t third;
    };
    const std::vector<Case> cases = {
        {"the add-destination button",
         {},
         [&](PanelEditor& editor) { CallOnMessageThread([&] { editor.mPanel->OnClick(editor.mAdd); }); },
         -1},
        {"an assignment",
         {},
         [&](PanelEditor&) {
             CallOnMessageThread([&] {
                 Mappings().Assignment().SetMappingFlagParam(true);
                 mController->Face().MidiControl().SetLastSelectedParameterId(level, false, false);
             });
         },
         level},
        {"an undo", mapThirdRow,
         [&](PanelEditor&) { CallOnMessageThread([&] { EXPECT_TRUE(mController->Face().GetUndoSystem()->Undo()); }); },
         -1},
        {"a preset loaded", {}, loadPreset, level},
        {"the host's edited macro", mapThirdRow,
         [&](PanelEditor&) {
             CallOnMessageThread([&] { mController->Face().SetParamData(11, Id("Macro Edited"), ParamValue(0.0f)); });
         },
         level},
    };
    for (const Case& c : cases)
    {
        PanelRows rows[2];
        for (const bool whenShown : {false, true})
        {
            mController.reset();
            Install("macro-mappings-controller");
            mController = std::make_unique<controllertest::ModelController>("Macro Host");
            if (c.before)
                c.before();
            PanelEditor editor(*mController, whenShown);
            ASSERT_NE(editor.mPanel, nullptr) << c.what;
            ASSERT_NE(editor.mAdd, nullptr) << c.what;
            EXPECT_EQ(editor.RowsBuilt(), !whenShown) << c.what;
            c.refresh(editor);
            EXPECT_TRUE(editor.RowsBuilt()) << c.what << " " << whenShown;
            EXPECT_FALSE(editor.mPanel->isVisible()) << c.what;
            EXPECT_EQ(thirdRow(), c.third) << c.what << " " << whenShown;
            rows[whenShown] = ReadPanelRows(*editor.mPanel);
        }
        EXPECT_TRUE(rows[0] == rows[1]) << c.what;
        ASSERT_EQ(rows[1].visible.size(), std::size_t(kRows)) << c.what;
        EXPECT_EQ(rows[1].visible, (std::vector<bool>{true, true, c.third != -1, false})) << c.what;
        EXPECT_EQ(rows[1].texts[2].empty(), c.third == -1) << c.what;
    }
}

// The controller closes an editor builder first: a refresh reaching the panel that still
// waits for its rows between the two builds nothing and reads nothing of the builder gone.
TEST_F(MacroMappingsController, APanelWaitingForItsRowsReadsNothingOfItsBuilderOnceTheBuilderIsGone)
{
    using namespace MacroMappingsControllerTest;
    PanelEditor editor(*mController, true);
    ASSERT_NE(editor.mPanel, nullptr);
    ASSERT_FALSE(editor.RowsBuilt());
    const std::uint32_t edited = Id("Macro Edited");
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mController->ReleaseUIBuilder();
        editor.mBuilder = nullptr;
        mController->Face().SetParamData(11, edited, ParamValue(0.0f));
        editor.mPanel->OnClick(editor.mAdd);
        editor.mPanel->UpdateDestinationRows();
        EXPECT_TRUE(editor.mPanel->GetRows().empty());
        editor.mRoot.reset();
    });
}

// The close button waits with the rows: once they are built at the panel's first showing, it
// is the panel's to hear, as it is for the panel built at the opening.
TEST_F(MacroMappingsController, ThePanelsCloseButtonIsHeardOnceItsRowsAreBuilt)
{
    using namespace MacroMappingsControllerTest;
    for (const bool whenShown : {false, true})
    {
        PanelEditor editor(*mController, whenShown);
        ASSERT_NE(editor.mPanel, nullptr);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            editor.mPanel->setVisible(true);
            auto* close = dynamic_cast<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent*>(
                editor.mPanel->FindChild("Macro Panel Close", true));
            ASSERT_NE(close, nullptr) << whenShown;
            EXPECT_EQ(close->GetListeners().count(editor.mPanel), 1u) << whenShown;
        });
    }
}

namespace MacroMappingsControllerTest
{
/** Parameters that stand still: what the mappings read of them is what they were given. */
class StillParams : public IMappingParams
{
public:
    explicit StillParams(std::map<std::uint32_t, float> values) : mValues(std::move(values)) {}
    float GetParamFloat(std::uint32_t id) override
    {
        const auto found = mValues.find(id);
        return found == mValues.end() ? -1.0f : found->second;
    }
    bool SetParamData(std::int32_t, std::uint32_t, ParamValue) override { return true; }
    bool GetParamBytes(std::uint32_t, const std::uint8_t*&, std::uint32_t&) override { return false; }

private:
    const std::map<std::uint32_t, float> mValues;
};
} // namespace MacroMappingsControllerTest

TEST(MacroSourceValues, EachSourceReadsItsOwnValueWhileRowsPublishedAnewMoveTheSourcesPlaces)
{
    // Three macros, each standing at its own value, each with a row of its own factor on one
    // shared destination: whichever macro moves to where it stands, the destination takes the
    // same value, which any value of another macro read as a macro's own changes.
    struct Macro
    {
        std::uint32_t mId;
        float mValue;
        float mFactor;
    };
    const Macro macros[] = {{10, 0.2f, 0.1f}, {11, 0.9f, 0.2f}, {12, 0.5f, 0.3f}};
    constexpr std::uint32_t kShared = 77;
    constexpr float kStart = 0.1f;
    float expected = kStart;
    std::map<std::uint32_t, float> values;
    for (const Macro& macro : macros)
    {
        values[macro.mId] = macro.mValue;
        expected += macro.mFactor * macro.mValue;
    }
    StillParams params(values);
    ParamMappingMgr mappings(&params, nullptr, nullptr);
    // The rows in an order that each turn changes, so that every macro takes another place
    // among the published sources.
    const auto publish = [&](std::size_t turn) {
        std::vector<MappingEntry> rows;
        for (std::size_t k = 0; k < 3; ++k)
        {
            const Macro& macro = macros[(k + turn) % 3];
            rows.push_back({macro.mId, kShared, kStart, macro.mFactor});
        }
        mappings.Published().PublishRows(rows);
    };
    publish(0);

    std::atomic<bool> done{false};
    std::atomic<long> allocations{0};
    std::atomic<long> evaluations{0};
    std::atomic<long> wrong{0};
    std::thread audio([&] {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        allocations +=
            allocationcounting::CountOnThisThread([&] {
                for (long i = 0; !done.load() || i < 1000; ++i)
                {
                    const Macro& macro = macros[i % 3];
                    pairs.clear();
                    mappings.Published().CollectMappedValues(0, macro.mId, macro.mValue, pairs);
                    if (pairs.size() != 1 || pairs[0].first != kShared || std::fabs(pairs[0].second - expected) > 1e-5f)
                        ++wrong;
                    ++evaluations;
                }
            }).allocations;
    });
    for (std::size_t turn = 1; turn <= 3000; ++turn)
        publish(turn);
    done = true;
    audio.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << evaluations.load();
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GE(evaluations.load(), 1000);

    // Each macro moved once more on the last rows gives the same value.
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    for (const Macro& macro : macros)
    {
        pairs.clear();
        mappings.Published().CollectMappedValues(0, macro.mId, macro.mValue, pairs);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_NEAR(pairs[0].second, expected, 1e-5f) << macro.mId;
    }
}
