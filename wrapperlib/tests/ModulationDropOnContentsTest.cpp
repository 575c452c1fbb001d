// Modulation drags over the product's own matrix (30 sources by 172
// destinations, sources fastest): the matrix cells are the first id plus
// 30 d plus s in the amount, switch and curve blocks; a source dragged onto a
// destination previews its route at 0.625, a drop keeps it as one step of
// the edit history that undo takes back, and leaving removes the preview.
// The route a drop made, handed to the real engine by its name, plays: with
// a note held the engine marks the destination as modulated and the note
// sounds otherwise than without it.

#include "ControllerModelSupport.h"
#include "RealProcessorHandlerFixture.h"

#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "Utils/SShared.h"
#include "VST3/DadarUIBuilder.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "widgets/modulation/DestinationEditor.h"
#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/ModulationMatrixParamController.h"
#include "widgets/modulation/SourceEditor.h"
#include "widgets/sliders/views/SoftKnob.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Quilvane::WrapperLib::CallOnMessageThread;
using Quilvane::WrapperLib::DadarUIBuilder;
using Quilvane::WrapperLib::UndoSystem;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;

namespace
{
constexpr std::uint32_t kSources = 30;
constexpr std::uint32_t kDests = 172;
// LFO 1 is source 5 of the matrix; Layer A's filter cutoff is destination 45.
constexpr std::uint8_t kLfo1 = 5;
constexpr std::uint32_t kLayerACutoff = 45;

std::string Colours()
{
    std::string list;
    for (std::uint32_t s = 0; s < kSources; ++s)
        list += (s == 0 ? "" : ",") + std::string(s == kLfo1 ? "ffe88723" : "ff808080");
    return list;
}

std::string CellName(std::uint32_t s, std::uint32_t d, const char* kind)
{
    return "Modulations_Dst" + std::to_string(d + 1) + "_Src" + std::to_string(s + 1) + "_" + kind;
}

class ModulationDropOnContents : public ::testing::Test
{
public:
    static void SetUpTestSuite() { controllertest::InstallProductContents("modulation-drop-contents", ""); }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Modulation Drop Host");
        CallOnMessageThread([&] {
            mBuilder = mController->CreateUIBuilder();
            ASSERT_NE(mBuilder, nullptr);
            ui::SShared& shared = mBuilder->GetShared();
            mDocument = std::make_unique<Quilvane::ParsedXmlDocument>(
                "<components><source-editor-with-matrix nb-src=\"30\" nb-dest=\"172\" src-colors=\"" + Colours() +
                    "\">"
                    "<multiple_params param=\"Modulations_Dst1_Src1_Amount\" title=\"first-amount\"/>"
                    "<multiple_params param=\"Modulations_Dst1_Src1_Activated\" title=\"first-activated\"/>"
                    "</source-editor-with-matrix>"
                    "<modulation_drag_dest dest-index=\"45\" source-editor-name=\"Sources\"/></components>",
                false, "inline");
            const rapidxml::xml_node<>* editorElement = mDocument->FirstNode()->first_node();
            mEditorComponent = lib::SourceEditorWithMatrix::CreateFromXML(editorElement, "Sources", shared);
            mEditor = dynamic_cast<lib::SourceEditorWithMatrix*>(mEditorComponent.get());
            ASSERT_NE(mEditor, nullptr);
            // Three amount knobs, as the builder would make them from the editor's children.
            for (int k = 1; k <= 3; ++k)
            {
                auto knob =
                    std::make_unique<lib::SoftKnob>("Sources Amount " + std::to_string(k), lib::ISliderAttribute{},
                                                    mBuilder, std::vector<unsigned>{Id(CellName(0, 0, "Amount"))});
                mEditor->addChildComponent(*knob);
                mEditor->AddChildEntry(knob.get());
                mKnobs.push_back(std::move(knob));
            }
            mEditor->UpdateAfterChildrenLoading();
            shared.mComponents["Sources"] = mEditor;
            mDestComponent =
                lib::ModulationDragDestComponent::CreateFromXML(editorElement->next_sibling(), "Cutoff Dest", shared);
            mDest = dynamic_cast<lib::ModulationDragDestComponent*>(mDestComponent.get());
            ASSERT_NE(mDest, nullptr);
            mDest->InitAfterAllGUILoaded(shared);
            mSource = std::make_unique<lib::ModulationDragSource>("LFO 1 Source", false, kLfo1);
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mBuilder->GetShared().mComponents.erase("Sources");
            mSource.reset();
            mDestComponent.reset();
            mDestinations.reset();
            mEditorComponent.reset();
            mKnobs.clear();
            mController->ReleaseUIBuilder();
        });
        mController.reset();
    }

    unsigned Id(const std::string& name)
    {
        bool found = false;
        const unsigned id = mBuilder->GetParamIdFromName("test", name, found);
        EXPECT_TRUE(found) << name;
        return id;
    }
    float Value(unsigned id) { return mBuilder->CreateParameterController(id, 0, nullptr)->GetNormalizedValue(); }
    /** A destination editor over the three blocks, checked as the builder checks it. */
    lib::DestinationEditorWithMatrix& Destinations()
    {
        if (mDestinations == nullptr)
        {
            std::string names;
            for (std::uint32_t d = 0; d < kDests; ++d)
                names += (d == 0 ? "" : ",") + std::string("Destination ") + std::to_string(d + 1);
            mDestinationsXml = std::make_unique<Quilvane::ParsedXmlDocument>(
                "<destination-editor-with-matrix nb-src=\"30\" nb-dest=\"172\" dest-names=\"" + names +
                    "\">"
                    "<multiple_params param=\"Modulations_Dst1_Src1_Amount\" title=\"first-amount\"/>"
                    "<multiple_params param=\"Modulations_Dst1_Src1_Activated\" title=\"first-activated\"/>"
                    "<multiple_params param=\"Modulations_Dst1_Src1_RemapCurve\" title=\"first-curve\"/>"
                    "</destination-editor-with-matrix>",
                false, "inline");
            mDestinations = lib::DestinationEditorWithMatrix::CreateFromXML(mDestinationsXml->FirstNode(), "Targets",
                                                                            mBuilder->GetShared());
        }
        return dynamic_cast<lib::DestinationEditorWithMatrix&>(*mDestinations);
    }
    juce::DragAndDropTarget::SourceDetails Drag() { return {juce::var(juce::String()), mSource.get(), {5, 5}}; }

    std::unique_ptr<controllertest::ModelController> mController;
    DadarUIBuilder* mBuilder = nullptr;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
    std::vector<std::unique_ptr<lib::SoftKnob>> mKnobs;
    std::unique_ptr<ui::SmartComponent> mEditorComponent;
    lib::SourceEditorWithMatrix* mEditor = nullptr;
    std::unique_ptr<ui::SmartComponent> mDestComponent;
    lib::ModulationDragDestComponent* mDest = nullptr;
    std::unique_ptr<lib::ModulationDragSource> mSource;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDestinationsXml;
    std::unique_ptr<ui::SmartComponent> mDestinations;
};
} // namespace

TEST_F(ModulationDropOnContents, EveryCellOfTheThreeBlocksIsTheFirstIdPlusThirtyDPlusS)
{
    CallOnMessageThread([&] {
        ui::ParametersAttributes declared;
        declared.mParamTitles = {"first-amount", "first-activated", "first-curve"};
        declared.mParamIds = {static_cast<int>(Id(CellName(0, 0, "Amount"))),
                              static_cast<int>(Id(CellName(0, 0, "Activated"))),
                              static_cast<int>(Id(CellName(0, 0, "RemapCurve")))};
        ui::SmartComponent owner("Panel");
        lib::ModulationMatrixParamController matrix(mBuilder, &owner, declared, {}, kDests, kSources);
        EXPECT_NO_THROW(matrix.CheckCellBlocks("Panel"));
        const std::pair<std::size_t, const char*> blocks[] = {
            {lib::ModulationMatrixParamController::kFirstAmount, "Amount"},
            {lib::ModulationMatrixParamController::kFirstActivated, "Activated"},
            {lib::ModulationMatrixParamController::kFirstCurve, "RemapCurve"}};
        int mismatches = 0;
        for (const auto& [role, kind] : blocks)
            for (std::uint32_t d = 0; d < kDests; ++d)
                for (std::uint32_t s = 0; s < kSources; ++s)
                {
                    const auto expected = static_cast<int>(Id(CellName(s, d, kind)));
                    if (matrix.GetCellParamId(role, s, d) != expected)
                        ADD_FAILURE() << kind << " " << s << " " << d << " (" << ++mismatches << ")";
                    if (role != lib::ModulationMatrixParamController::kFirstCurve &&
                        mEditor->GetMatrixCellParamId(role, s, d) != expected)
                        ADD_FAILURE() << "editor " << kind << " " << s << " " << d;
                    if (mismatches > 5)
                        return;
                }
        EXPECT_EQ(matrix.GetCellParamId(lib::ModulationMatrixParamController::kFirstAmount, kSources, 0), -1);
        EXPECT_EQ(matrix.GetCellParamId(lib::ModulationMatrixParamController::kFirstAmount, 0, kDests), -1);
    });
}

TEST_F(ModulationDropOnContents, DroppingLfo1OnTheCutoffMakesItsRouteInOneUndoStep)
{
    const unsigned cell = Id(CellName(kLfo1, kLayerACutoff, "Amount"));
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    ASSERT_FLOAT_EQ(Value(cell), 0.5f);
    const std::size_t steps = undo.GetTransactionCount();
    CallOnMessageThread([&] {
        EXPECT_TRUE(Destinations().GetModulationsOfSource(kLfo1).empty());
        ASSERT_TRUE(mDest->isInterestedInDragSource(Drag()));
        mDest->itemDragEnter(Drag());
        // The route is previewed on entering and the editor lists it.
        EXPECT_FLOAT_EQ(Value(cell), 0.625f);
        ASSERT_EQ(mEditor->GetEntries().size(), 1u);
        EXPECT_EQ(mEditor->GetEntries()[0].mInfo.sourceIndex, kLfo1);
        EXPECT_EQ(mEditor->GetEntries()[0].mInfo.amountParamId, static_cast<int>(cell));
        EXPECT_TRUE(mEditor->GetEntries()[0].mIsPending);
        EXPECT_TRUE(mEditor->isVisible());
        // Its knob edits the route, in LFO 1's colour.
        EXPECT_EQ(mKnobs[0]->GetParamIdFromIdx(0), cell);
        EXPECT_EQ(mKnobs[0]->GetForeground().GetColour(), juce::Colour(0xffe88723u));
        EXPECT_FALSE(mKnobs[1]->isVisible());
        mDest->itemDropped(Drag());
        EXPECT_FALSE(mEditor->mPendingModulation.mPresent);
        // The source's destination editor lists the new route.
        const std::vector<lib::DestModulationInfo> routes = Destinations().GetModulationsOfSource(kLfo1);
        ASSERT_EQ(routes.size(), 1u);
        EXPECT_EQ(routes[0].destIndex, static_cast<int>(kLayerACutoff));
        EXPECT_EQ(routes[0].amountParamId, static_cast<int>(cell));
        EXPECT_EQ(routes[0].switchParamId, static_cast<int>(Id(CellName(kLfo1, kLayerACutoff, "Activated"))));
        EXPECT_EQ(routes[0].name, "Destination 46");
        EXPECT_FALSE(mEditor->GetEntries()[0].mIsPending);
    });
    EXPECT_FLOAT_EQ(Value(cell), 0.625f);
    EXPECT_TRUE(controllertest::WaitFor([&] { return undo.GetTransactionCount() == steps + 1; }))
        << undo.GetTransactionCount() - steps;
    EXPECT_FALSE(undo.IsTransactionOpen());
    CallOnMessageThread([&] { ASSERT_TRUE(undo.Undo()); });
    EXPECT_TRUE(controllertest::WaitFor([&] { return !undo.IsBusy(); }));
    EXPECT_FLOAT_EQ(Value(cell), 0.5f);
}

TEST_F(ModulationDropOnContents, LeavingTheDestinationTakesThePreviewBackAndClosesTheEditor)
{
    const unsigned cell = Id(CellName(kLfo1, kLayerACutoff, "Amount"));
    CallOnMessageThread([&] {
        mDest->itemDragEnter(Drag());
        ASSERT_FLOAT_EQ(Value(cell), 0.625f);
        mDest->itemDragExit(Drag());
        EXPECT_FLOAT_EQ(Value(cell), 0.5f);
        EXPECT_FALSE(mEditor->mPendingModulation.mPresent);
        EXPECT_FALSE(mEditor->isVisible());
        EXPECT_TRUE(mEditor->GetEntries().empty());
    });
}

TEST_F(ModulationDropOnContents, ASourceThatAlreadyModulatesTheDestinationAddsAndRemovesNothing)
{
    const unsigned cell = Id(CellName(kLfo1, kLayerACutoff, "Amount"));
    CallOnMessageThread([&] {
        mBuilder->CreateParameterController(cell, 0, nullptr)->SetNormalizedValue(0.8f);
        mDest->itemDragEnter(Drag());
        EXPECT_FLOAT_EQ(Value(cell), 0.8f);
        EXPECT_FALSE(mEditor->mPendingModulation.mPresent);
        EXPECT_TRUE(mEditor->isVisible());
        mDest->itemDragExit(Drag());
        EXPECT_FLOAT_EQ(Value(cell), 0.8f);
        mBuilder->CreateParameterController(cell, 0, nullptr)->SetNormalizedValue(0.5f);
    });
}

namespace
{
/** The engine's packet of the destinations that receive modulation: a byte each. */
constexpr std::int32_t kAssignedDestinationsPacket = 20175;

/** What the engine played of a held note and what it reported. */
struct HeldNote
{
    std::vector<float> left;
    /** The last assigned-destinations packet, empty when none came. */
    std::vector<std::uint8_t> assignedDestinations;
};

/** The value the model holds for a plain parameter of this name, when it has one. */
using ModelValue = std::function<std::optional<float>(const std::string&)>;
/** The block the model holds for a data parameter of this name. */
using ModelData = std::function<std::string(const std::string&)>;

/** The real engine, from a fresh start, given every value the model holds
    for its plain parameters and its blocks of the data parameters named,
    then holding A4 for about a second, its editor open. */
void PlayHeldNote(const ModelValue& model, const ModelData& data, const std::vector<std::string>& blocks,
                  HeldNote& heard)
{
    constexpr std::uint32_t kFrames = 256;
    RealProcessorHandler engine;
    ASSERT_NO_FATAL_FAILURE(engine.Load());
    Quilvane::WrapperLib::PlugInHandler& handler = *engine.mHandler;
    ASSERT_TRUE(handler.Initialize(false));
    const float rate = 48000.0f;
    ASSERT_TRUE(handler.SetUpProcessing(&rate));
    StereoBlock block(handler);
    auto* processor = static_cast<Quilvane::Processor::IProcessor_V9*>(handler.GetProcessor());
    for (const auto& [name, engineId] : handler.GetNameIndex())
        if (const std::optional<float> value = model(std::string(name)))
            processor->SetParameterValue(static_cast<std::uint32_t>(engineId), *value);
    const auto id = [&](const std::string& name) { return handler.GetNameIndex().at(name); };
    for (const std::string& name : blocks)
    {
        const std::string bytes = data(name);
        auto size = static_cast<std::uint32_t>(bytes.size());
        ASSERT_TRUE(processor->SetDataParameter(static_cast<std::uint32_t>(id(name)), bytes.data(), &size)) << name;
    }
    ASSERT_NO_FATAL_FAILURE(RenderBlock(handler, block, kFrames, {{id("PresetLoading"), 1.0f}}));
    ASSERT_NO_FATAL_FAILURE(
        RenderBlock(handler, block, kFrames, {{id("PresetLoading"), 0.0f}, {id("GUI Visible"), 1.0f}}));
    block.mRecord.MidiInputStorage()[0] = Quilvane::WrapperLib::MakeMidiRecord(0x90, 69, 110, 0);
    block.mRecord.midiIn.count = 1;
    for (int round = 0; round < 190; ++round)
    {
        ASSERT_NO_FATAL_FAILURE(RenderBlock(handler, block, kFrames));
        block.mRecord.midiIn.count = 0;
        heard.left.insert(heard.left.end(), block.mOutput[0].begin(), block.mOutput[0].begin() + kFrames);
        for (std::uint32_t k = 0; k < block.mRecord.dataOut.count; ++k)
        {
            const Quilvane::WrapperLib::DataPacket& packet = block.mRecord.dataOut.records[k];
            if (packet.id == kAssignedDestinationsPacket && packet.data != nullptr)
            {
                const auto* bytes = static_cast<const std::uint8_t*>(packet.data);
                heard.assignedDestinations.assign(bytes, bytes + packet.size);
            }
        }
    }
}

/** The level of each 20 ms of a render. */
std::vector<double> Levels(const std::vector<float>& samples)
{
    constexpr std::size_t kWindow = 960;
    std::vector<double> levels;
    for (std::size_t start = 0; start + kWindow <= samples.size(); start += kWindow)
    {
        double energy = 0.0;
        for (std::size_t k = start; k < start + kWindow; ++k)
            energy += static_cast<double>(samples[k]) * samples[k];
        levels.push_back(std::sqrt(energy / kWindow));
    }
    return levels;
}
} // namespace

TEST_F(ModulationDropOnContents, ADroppedRouteMakesTheEngineMarkItsDestinationAndPlayTheHeldNoteModulated)
{
    if (!RealProcessorHandler::IsBuilt())
        GTEST_SKIP() << "the processor library is not part of this build";
    const std::string name = CellName(kLfo1, kLayerACutoff, "Amount");
    const unsigned cell = Id(name);
    CallOnMessageThread([&] {
        mDest->itemDragEnter(Drag());
        mDest->itemDropped(Drag());
    });
    const float dropped = Value(cell);
    ASSERT_FLOAT_EQ(dropped, 0.625f);

    // The engine plays what the model holds: the route or none, on a patch
    // whose synth parts play in Layer A, whose LFO 1 runs on at a few hertz
    // and whose Layer A filter is on and half open.
    const std::string synthsInLayerA("\x02\x03\x00\x01", 4);
    CallOnMessageThread([&] {
        mBuilder->CreateParameterController(Id("LayerPartsRouting"), 0, nullptr)->SetData(synthsInLayerA, true);
        for (const auto& [setting, value] : {std::pair<const char*, float>{"LFO1_TrigMode", 0.5f}, // retriggered
                                             std::pair<const char*, float>{"LFO1_LFO_RateUnSynced", 0.5f},
                                             std::pair<const char*, float>{"LayerA_FilterOn1", 1.0f},
                                             std::pair<const char*, float>{"LayerA_Filter_Cutoff", 0.5f}})
            mBuilder->CreateParameterController(Id(setting), 0, nullptr)->SetNormalizedValue(value);
    });
    const ModelValue model = [&](const std::string& parameter) -> std::optional<float> {
        bool found = false;
        const unsigned id = mBuilder->GetParamIdFromName("test", parameter, found);
        if (!found)
            return std::nullopt;
        const auto controller = mBuilder->CreateParameterController(id, 0, nullptr);
        if (controller == nullptr || controller->IsData())
            return std::nullopt;
        return controller->GetNormalizedValue();
    };
    const ModelData data = [&](const std::string& parameter) {
        return mBuilder->CreateParameterController(Id(parameter), 0, nullptr)->GetDataAsString();
    };
    const std::vector<std::string> blocks{"LayerPartsRouting"};
    ASSERT_EQ(data("LayerPartsRouting"), synthsInLayerA);
    HeldNote plain, routed;
    ASSERT_NO_FATAL_FAILURE(PlayHeldNote(model, data, blocks, routed));
    CallOnMessageThread([&] { mBuilder->CreateParameterController(cell, 0, nullptr)->SetNormalizedValue(0.5f); });
    ASSERT_NO_FATAL_FAILURE(PlayHeldNote(model, data, blocks, plain));
    // The engine reports the destination as modulated, and only with the route.
    ASSERT_EQ(routed.assignedDestinations.size(), kDests);
    EXPECT_EQ(routed.assignedDestinations[kLayerACutoff], 1);
    EXPECT_TRUE(plain.assignedDestinations.empty() || plain.assignedDestinations[kLayerACutoff] == 0);

    // Heard: the cutoff's swing moves the held note's level, which stays
    // put without the route.
    const std::vector<double> plainLevels = Levels(plain.left), routedLevels = Levels(routed.left);
    ASSERT_EQ(plainLevels.size(), routedLevels.size());
    ASSERT_GT(plainLevels.size(), 40u);
    double largest = 0.0;
    double plainSwing = 0.0;
    for (std::size_t k = 10; k < plainLevels.size(); ++k)
    {
        ASSERT_GT(plainLevels[k], 1e-4) << "the note is silent at " << k;
        largest = std::max(largest, std::abs(routedLevels[k] / plainLevels[k] - 1.0));
        plainSwing = std::max(plainSwing, std::abs(plainLevels[k] / plainLevels[10] - 1.0));
    }
    EXPECT_LT(plainSwing, 0.02) << "the note's level moves without the route";
    EXPECT_GT(largest, 0.1) << "the route changed the note's level by no more than " << largest;
}
