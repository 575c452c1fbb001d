// The matrix binding over the widgets' recorded parameters: the cell ids of
// every block, the refusal of out-of-range cells with their error line, the
// spare entry that reads and writes any cell as one edit, the preset-loading
// report and the refusal of blocks that overlap or leave the model.

#include "ModulationTestSupport.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "widgets/modulation/ModulationMatrixParamController.h"

#include "CException.h"
#include "LogLinesCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace modulationmatrixtest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;
using Matrix = lib::ModulationMatrixParamController;
using modulationtest::Param;

class RecordingMatrix : public Matrix
{
public:
    using Matrix::Matrix;
    void PresetLoadingChanged(bool loading) override { mLoading.push_back(loading); }
    std::vector<bool> mLoading;
};

class ModulationMatrixTest : public WidgetFixture
{
protected:
    std::unique_ptr<RecordingMatrix> Make(const std::vector<std::pair<std::string, int>>& declared,
                                          std::uint32_t nbDest, std::uint32_t nbSrc)
    {
        ui::ParametersAttributes attributes;
        for (const auto& [title, id] : declared)
        {
            attributes.mParamTitles.push_back(title);
            attributes.mParamIds.push_back(id);
        }
        return std::make_unique<RecordingMatrix>(mBuilder.get(), &mOwner, attributes, std::vector<std::string>{},
                                                 nbDest, nbSrc);
    }

    ui::SmartComponent mOwner{"Matrix"};
};

TEST_F(ModulationMatrixTest, TheCellOfSourceSAndDestinationDIsTheFirstIdPlusSourcesTimesDPlusS)
{
    struct Row
    {
        std::size_t role;
        std::uint32_t src;
        std::uint32_t dest;
        int id;
    };
    auto eight = Make({{"first-amount", 1000}, {"first-activated", 2000}}, 4, 8);
    for (const Row& row : {Row{Matrix::kFirstAmount, 2, 3, 1026}, Row{Matrix::kFirstActivated, 2, 3, 2026},
                           Row{Matrix::kFirstAmount, 0, 0, 1000}, Row{Matrix::kFirstAmount, 7, 0, 1007},
                           Row{Matrix::kFirstAmount, 0, 1, 1008}})
        EXPECT_EQ(eight->GetCellParamId(row.role, row.src, row.dest), row.id) << row.src << " " << row.dest;

    // Thirty sources by 172 destinations, the three blocks one after the other.
    auto product =
        Make({{"first-amount", 10}, {"first-activated", 10 + 5160}, {"first-curve", 10 + 2 * 5160}}, 172, 30);
    for (std::size_t role : {Matrix::kFirstAmount, Matrix::kFirstActivated, Matrix::kFirstCurve})
    {
        const int first = 10 + static_cast<int>(role) * 5160;
        for (const auto& [s, d] : {std::pair<std::uint32_t, std::uint32_t>{0, 0}, {29, 0}, {0, 1}, {3, 36}, {29, 171}})
            EXPECT_EQ(product->GetCellParamId(role, s, d), first + 30 * static_cast<int>(d) + static_cast<int>(s))
                << role << ": " << s << " " << d;
    }
}

TEST_F(ModulationMatrixTest, OutOfRangeCellsAreRefusedWithAnErrorLine)
{
    testsupport::LogLinesCapture log({"param"});
    REQUIRE_LOG_LINES(log);
    auto matrix = Make({{"first-amount", 1000}}, 4, 8);
    EXPECT_EQ(matrix->GetCellParamId(Matrix::kFirstAmount, 8, 0), -1);
    EXPECT_EQ(log.LinesWith("ModulationMatrixParamController: out of range src index.").size(), 1u);
    EXPECT_EQ(matrix->GetCellParamId(Matrix::kFirstAmount, 0, 4), -1);
    EXPECT_EQ(log.LinesWith("ModulationMatrixParamController: out of range dest index.").size(), 1u);
    // A block that is not declared has no cells, and that is no error.
    log.Clear();
    EXPECT_EQ(matrix->GetCellParamId(Matrix::kFirstCurve, 9, 9), -1);
    EXPECT_TRUE(log.LinesWith("out of range").empty());
    // Nothing is read or written for a refused cell.
    const std::size_t calls = mCalls.size();
    EXPECT_FALSE(matrix->WriteCell(matrix->GetCellParamId(Matrix::kFirstAmount, 8, 0), 0.625f));
    EXPECT_EQ(mCalls.size(), calls);
    EXPECT_FLOAT_EQ(matrix->ReadCell(-1, 0.5f), 0.5f);
}

TEST_F(ModulationMatrixTest, TheSpareEntryReadsAndWritesAnyCellAsOneEdit)
{
    auto matrix = Make({{"first-amount", static_cast<int>(Param(0))}}, 3, 2);
    const int cell = matrix->GetCellParamId(Matrix::kFirstAmount, 1, 2);
    ASSERT_EQ(cell, static_cast<int>(Param(5)));
    ASSERT_TRUE(matrix->WriteCell(cell, 0.625f));
    EXPECT_EQ(Kinds(Param(5)), (std::vector<std::string>{"begin", "perform", "end"}));
    EXPECT_EQ(Performed(Param(5)), std::vector<float>{0.625f});
    EXPECT_FLOAT_EQ(matrix->ReadCell(cell, 0.5f), 0.625f);
    mBuilder->Controller(Param(5))->Change(0.25f);
    EXPECT_FLOAT_EQ(matrix->ReadCell(cell, 0.5f), 0.25f);
    // Another cell through the same entry; a parameter the model lacks reads as the fallback.
    EXPECT_FLOAT_EQ(matrix->ReadCell(static_cast<int>(Param(4)), 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(matrix->ReadCell(5000, 0.5f), 0.5f);
    EXPECT_FALSE(matrix->WriteCell(5000, 0.625f));
}

TEST_F(ModulationMatrixTest, APresetLoadingChangeIsReportedBothWays)
{
    auto matrix =
        Make({{"first-amount", static_cast<int>(Param(0))}, {"preset-loading", static_cast<int>(Param(50))}}, 3, 2);
    FakeController* loading = mBuilder->Controller(Param(50));
    ASSERT_NE(loading, nullptr);
    loading->Change(1.0f);
    loading->Change(0.0f);
    EXPECT_EQ(matrix->mLoading, (std::vector<bool>{true, false}));
    // Reading a cell notifies the spare entry, which is no preset loading.
    matrix->ReadCell(static_cast<int>(Param(1)), 0.5f);
    EXPECT_EQ(matrix->mLoading.size(), 2u);
}

TEST_F(ModulationMatrixTest, BlocksThatOverlapOrLeaveTheModelAreRefused)
{
    // Two sources by three destinations: blocks of six.
    auto fine = Make({{"first-amount", static_cast<int>(Param(0))},
                      {"first-activated", static_cast<int>(Param(6))},
                      {"first-source-activated", static_cast<int>(Param(12))},
                      {"preset-loading", static_cast<int>(Param(14))}},
                     3, 2);
    EXPECT_NO_THROW(fine->CheckCellBlocks("Matrix"));

    struct Row
    {
        std::vector<std::pair<std::string, int>> declared;
        std::uint32_t nbDest;
        const char* text;
    };
    const std::vector<Row> rows = {
        {{{"first-amount", static_cast<int>(Param(0))}, {"first-activated", static_cast<int>(Param(5))}},
         3,
         "\"first-amount\" and \"first-activated\" overlap"},
        {{{"first-amount", static_cast<int>(Param(0))}, {"preset-loading", static_cast<int>(Param(3))}},
         3,
         "\"first-amount\" and \"preset-loading\" overlap"},
        // 400 cells from id 100 run past the model's last parameter.
        {{{"first-amount", static_cast<int>(Param(0))}}, 200, "are not all parameters of the model"},
    };
    for (const Row& row : rows)
    {
        auto matrix = Make(row.declared, row.nbDest, 2);
        try
        {
            matrix->CheckCellBlocks("Matrix");
            ADD_FAILURE() << row.text;
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find(row.text), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find("Matrix: "), std::string::npos) << error.what();
        }
    }
}

TEST_F(ModulationMatrixTest, AnUnexpectedRoleIsRefused)
{
    EXPECT_THROW(Make({{"first-sidechain", 100}}, 3, 2), Quilvane::CException);
}
} // namespace modulationmatrixtest
