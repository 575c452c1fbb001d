// The copy block menu against the controller's edit history: the edits that
// the copy request causes form one undo transaction, named after the two
// blocks, and one undo step takes them all back.

#include "UndoTestSupport.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/SignalType.h"
#include "Undo/UndoSystem.h"
#include "widgets/buttons/CopyBlockComponent.h"

#include <boost/any.hpp>

#include <array>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
namespace ui = JuceQuilvaneLib::DeclarativeUI;
using JuceQuilvaneLib::CopyBlockComponent;

/** The preset manager's face as the GUI sees it, with the real edit history. */
class Presets : public ui::IUIPresetManager
{
public:
    bool GetSlotPreference(int, const std::string&, std::string&) override { return false; }
    void SetSlotPreference(int, const std::string&, const std::string&, bool) override {}
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return false; }
    JuceQuilvaneLib::IUndoSystem* GetUndoSystem() override { return &mUndo; }

    WrapperLib::UndoSystem mUndo;
};

class CopyBlockUndoTest : public undotest::MessageLoopTest
{
protected:
    CopyBlockUndoTest() : mMenu("Copy", nullptr, {}, CopyBlockComponent::Settings{"Layer", 2, 4, true, {}}, &mPresets)
    {
        ui::SignalInfo info;
        EXPECT_TRUE(mMenu.GetSignal("PerformCopyPaste", info));
        // What the copy action does: every parameter of the source block into the target block.
        boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject)->connect([this](int source, int target) {
            for (std::size_t p = 0; p < kParams; ++p)
                Set(target, p, mBlocks[static_cast<std::size_t>(source)][p]);
        });
    }

    static constexpr std::size_t kParams = 3;

    /** Writes one parameter of a block and records the edit. */
    void Set(int block, std::size_t param, int value)
    {
        int& slot = mBlocks[static_cast<std::size_t>(block)][param];
        const int from = slot;
        slot = value;
        mPresets.mUndo.AddChange(
            [&slot, value] {
                slot = value;
                return true;
            },
            [&slot, from] {
                slot = from;
                return true;
            },
            "param");
    }

    Presets mPresets;
    std::array<std::array<int, kParams>, 4> mBlocks{{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}}};
    CopyBlockComponent mMenu;
};

TEST_F(CopyBlockUndoTest, ACopyIsOneUndoStepNamedAfterTheBlocks)
{
    WrapperLib::UndoSystem& undo = mPresets.mUndo;
    // An earlier edit of its own.
    undo.BeginTransaction("earlier", true);
    Set(0, 0, 100);
    undo.EndTransaction(false);
    ASSERT_EQ(undo.GetTransactionCount(), 1u);

    mMenu.PerformItem(3);
    EXPECT_EQ(mBlocks[2], (std::array<int, kParams>{4, 5, 6}));
    ASSERT_EQ(undo.GetTransactionCount(), 2u);
    EXPECT_EQ(undo.GetTransactionName(2), "Copy Layer B into Layer C");
    EXPECT_FALSE(undo.IsTransactionOpen());

    ASSERT_TRUE(undo.Undo());
    PumpUntil([&undo] { return !undo.IsBusy(); });
    EXPECT_EQ(mBlocks[2], (std::array<int, kParams>{7, 8, 9}));
    EXPECT_EQ(mBlocks[0][0], 100);
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 1);
}

TEST_F(CopyBlockUndoTest, ACopyInsideAnOpenTransactionJoinsIt)
{
    WrapperLib::UndoSystem& undo = mPresets.mUndo;
    undo.BeginTransaction("caller", true);
    Set(0, 0, 100);
    mMenu.PerformItem(1);
    EXPECT_TRUE(undo.IsTransactionOpen());
    undo.EndTransaction(false);
    ASSERT_EQ(undo.GetTransactionCount(), 1u);
    EXPECT_EQ(undo.GetTransactionName(1), "caller");
    EXPECT_EQ(mBlocks[0], (std::array<int, kParams>{4, 5, 6}));
}
} // namespace
