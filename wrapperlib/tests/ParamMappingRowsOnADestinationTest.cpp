// The rows on a mapped destination as a change of it walks them: the rows of every source
// of the three slots whose selector holds the destination, slot by slot in the order of the
// sources' ids (a source's own rows in their order), gathered into a buffer that is kept;
// and the buffers of calls that nest inside each other, each its own.

#include "ControllerModelSupport.h"
#include "Macros/MappingRecords.h"
#include "Macros/ParamMappingMgr.h"
#include "Resources.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace ParamMappingRowsOnADestinationTest
{
/** Four destinations; a pedal declared before the macro (its id lies below the macro's, though
    the macros are listed first), a macro of four rows, a knob of one row with its settings and
    a second pedal. */
void Install()
{
    controllertest::InstallProduct(
        "mapping-rows-on-a-destination",
        "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
        "<param name=\"Colour\" defaultvalnorm=\"0\"/>\n<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
        "<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n<param name=\"Drive\" defaultvalnorm=\"0\"/>\n",
        "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
        "<param name=\"MapAssignModeOn\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
        "<param name=\"Macro Edited\" transmittedtoprocessor=\"0\" default_item=\"0\"><item text=\"Macro "
        "1\"/></param>\n"
        "<param name=\"__Macro1_Name\" datasize=\"32\" transmittedtoprocessor=\"0\" is_macro_name_param=\"1\"/>\n"
        "<param name=\"Pedal0_Mapped1\" transmittedtoprocessor=\"0\" is_mapping_param=\"1\" "
        "mappable_param=\"__Pedal0\"/>\n" +
            controllertest::MappingRows("__Macro1", "Macro1_Mapped", 4, 4) +
            controllertest::MappingRows("__Knob1", "Knob1_Mapped", 1) +
            "<param name=\"Pedal1_Mapped1\" transmittedtoprocessor=\"0\" is_mapping_param=\"1\" "
            "mappable_param=\"__Pedal1\"/>\n",
        "", "",
        "<param name=\"__Pedal0\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" "
        "nb_mapping=\"1\" map_assignable=\"0\" mapping_param=\"Pedal0_Mapped\"/>\n"
        "<param name=\"__Macro1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"4\" "
        "mapping_param=\"Macro1_Mapped\"/>\n"
        "<param name=\"__Knob1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "map_assignable=\"0\" mapping_param=\"Knob1_Mapped\"/>\n"
        "<param name=\"__Pedal1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" "
        "nb_mapping=\"1\" map_assignable=\"0\" mapping_param=\"Pedal1_Mapped\"/>\n");
    std::ofstream(Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml")
        << "<rootnode><block name=\"Macro\" nbblock=\"1\"><param name=\"Mapped\" dest_slot=\"current\">"
           "<dest name=\"Colour\"/><dest name=\"Level\"/></param></block></rootnode>\n";
}

using Rows = std::vector<std::pair<std::uint32_t, const MappingRow*>>;

/** The plain walk: every row of every source of the slots, in SourcesOfAllSlots' order. */
Rows PlainRowsOn(const MappingRecords& records, std::int32_t destination)
{
    Rows rows;
    if (destination < 0)
        return rows;
    for (const MacroMappings* source : records.SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
            if (records.GetSourceRowDestination(*source, row) == destination)
                rows.emplace_back(source->mSourceId, &row);
    return rows;
}

Rows AsRows(const std::vector<MappingRecords::DrivingRow>& collected)
{
    Rows rows;
    for (const MappingRecords::DrivingRow& each : collected)
        rows.emplace_back(each.mSource->mSourceId, each.mRow);
    return rows;
}

class MappingRowsOnADestination : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Install();
        mController = std::make_unique<controllertest::ModelController>("Mapping Host");
    }
    ParamMappingMgr& Mappings() { return *mController->Face().FindParamMappingMgr(); }
    std::uint32_t Id(const std::string& name)
    {
        const std::uint32_t id = Mappings().Records().FindParam(name);
        EXPECT_NE(id, MappingRow::kNoParam) << name;
        return id;
    }
    void Map(const std::string& source, const std::string& destination, std::int32_t row)
    {
        const std::int32_t to = destination.empty() ? -1 : static_cast<std::int32_t>(Id(destination));
        const std::uint32_t from = Id(source);
        Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappedParameterModel(from, to, row); });
    }
    std::unique_ptr<controllertest::ModelController> mController;
};

// A table of mappings, edited between the looks: one destination under several sources'
// rows (the pedal whose id lies below the macro's first among them), a destination under
// one row, one no row drives, rows moved from one destination to another and emptied. Each
// look, of every destination, of none and of a parameter no row can drive, into one buffer
// kept from look to look, gives what the plain walk gives.
TEST_F(MappingRowsOnADestination, EveryDestinationsRowsAreThoseOfThePlainWalkInItsOrderThroughEdits)
{
    struct Edit
    {
        const char* mSource;
        const char* mDestination; // empty: the row drives nothing
        std::int32_t mRow;
    };
    const std::vector<std::vector<Edit>> rounds = {
        {},
        {{"__Macro1", "Colour", 0},
         {"__Knob1", "Colour", 0},
         {"__Pedal0", "Colour", 0},
         {"__Pedal1", "Colour", 0},
         {"__Macro1", "Cutoff", 2}},
        {{"__Macro1", "Level", 3}, {"__Pedal1", "Cutoff", 0}},
        {{"__Macro1", "Colour", 1}, {"__Pedal0", "Level", 0}, {"__Knob1", "Level", 0}},
        {{"__Macro1", "", 0}, {"__Pedal0", "Colour", 0}, {"__Macro1", "Cutoff", 3}},
        {{"__Pedal1", "", 0}, {"__Knob1", "", 0}, {"__Macro1", "Drive", 2}},
    };
    const std::vector<std::string> names = {"Colour", "Cutoff", "Level", "Drive", "__Macro1", "__Pedal1"};
    std::vector<MappingRecords::DrivingRow> kept;
    std::size_t largest = 0;
    for (std::size_t round = 0; round < rounds.size(); ++round)
    {
        for (const Edit& edit : rounds[round])
            Map(edit.mSource, edit.mDestination, edit.mRow);
        const MappingRecords& records = Mappings().Records();
        std::vector<std::int32_t> destinations = {-1, 0x7FFFFFF0};
        for (const std::string& name : names)
            destinations.push_back(static_cast<std::int32_t>(Id(name)));
        for (const std::int32_t destination : destinations)
        {
            records.CollectRowsDriving(destination, kept);
            const Rows plain = PlainRowsOn(records, destination);
            EXPECT_EQ(plain, AsRows(kept)) << "round " << round << ", destination " << destination;
            EXPECT_EQ(plain, AsRows(records.RowsDriving(destination))) << "round " << round;
            largest = std::max(largest, plain.size());
        }
    }
    // The table did put several sources' rows on one destination, ordered apart from the
    // lists' order.
    EXPECT_EQ(4u, largest);
    Map("__Pedal0", "Colour", 0);
    Map("__Macro1", "Colour", 0);
    const Rows onColour = PlainRowsOn(Mappings().Records(), static_cast<std::int32_t>(Id("Colour")));
    ASSERT_GE(onColour.size(), 2u);
    EXPECT_EQ(Id("__Pedal0"), onColour[0].first);
    EXPECT_EQ(Id("__Macro1"), onColour[1].first);
}

// Buffers leased inside each other are apart: an inner lease's rows leave the outer's as
// they were; a lease of a depth met before takes that depth's buffer again, with its room.
TEST_F(MappingRowsOnADestination, NestedLeasesHoldTheirOwnRowsAndALaterLeaseReusesTheBuffer)
{
    Map("__Macro1", "Colour", 0);
    Map("__Knob1", "Colour", 0);
    Map("__Macro1", "Cutoff", 1);
    const MappingRecords& records = Mappings().Records();
    const auto colour = static_cast<std::int32_t>(Id("Colour"));
    const auto cutoff = static_cast<std::int32_t>(Id("Cutoff"));
    MappingRecords::RowBuffers buffers;
    const std::vector<MappingRecords::DrivingRow>* outerBuffer = nullptr;
    {
        MappingRecords::RowBuffers::Lease outer(buffers);
        records.CollectRowsDriving(colour, outer.Rows());
        outerBuffer = &outer.Rows();
        {
            MappingRecords::RowBuffers::Lease inner(buffers);
            EXPECT_NE(&outer.Rows(), &inner.Rows());
            records.CollectRowsDriving(cutoff, inner.Rows());
            EXPECT_EQ(PlainRowsOn(records, cutoff), AsRows(inner.Rows()));
            EXPECT_EQ(PlainRowsOn(records, colour), AsRows(outer.Rows()));
        }
        EXPECT_EQ(2u, outer.Rows().size());
    }
    MappingRecords::RowBuffers::Lease again(buffers);
    EXPECT_EQ(outerBuffer, &again.Rows());
    EXPECT_GE(again.Rows().capacity(), 2u);
}
} // namespace ParamMappingRowsOnADestinationTest
