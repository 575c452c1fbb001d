// The copy selector over three real copy icons: modes, glyphs, statuses,
// the flash of the source and the copy and paste signals.

#include "BlockFixture.h"

#include "actions/CopySelector.h"
#include "widgets/controls/CopyIcon.h"

namespace
{
using namespace actionsmore;
using namespace Quilvane::JuceQuilvaneLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class CopySelection : public BlockFixture
{
protected:
    CopySelection() : BlockFixture(0)
    {
        for (int i = 1; i <= 3; ++i)
        {
            auto icon = std::make_unique<CopyIcon>("Icon" + std::to_string(i), i, false, false);
            mIcons.push_back(icon.get());
            Shared().mComponents[icon->GetName()] = icon.get();
            mWidgets.push_back(std::move(icon));
        }
        EXPECT_EQ(BuildActions(ParseActions(R"(<actions><copyselector title="S" copy-glyph="c" paste-glyph="v">
            <icon name="Icon1"/><icon name="Icon2"/><icon name="Icon3"/></copyselector></actions>)")),
                  "");
        mSelector = dynamic_cast<CopySelector*>(Action("S"));
        Listen(*mSelector, "Copy");
        Listen(*mSelector, "Paste");
        ui::SignalInfo info;
        EXPECT_TRUE(mSelector->GetSignal("PasteFrom", info));
        boost::any_cast<ui::SignalOf<void(int, int)>*>(info.mObject)->connect([this](int from, int to) {
            mSignals.push_back("PasteFrom(" + std::to_string(from) + "," + std::to_string(to) + ")");
        });
    }
    std::vector<int> Modes() const { return {mIcons[0]->GetMode(), mIcons[1]->GetMode(), mIcons[2]->GetMode()}; }
    std::vector<int> Statuses() const
    {
        return {mIcons[0]->GetStatus(), mIcons[1]->GetStatus(), mIcons[2]->GetStatus()};
    }
    std::vector<std::string> Glyphs() const
    {
        return {mIcons[0]->GetText(), mIcons[1]->GetText(), mIcons[2]->GetText()};
    }

    std::vector<CopyIcon*> mIcons;
    CopySelector* mSelector = nullptr;
};

TEST_F(CopySelection, AClickInCopyModeTakesTheSourceAndTurnsTheOthersToPaste)
{
    ASSERT_NE(mSelector, nullptr);
    EXPECT_THAT(Modes(), ElementsAre(0, 0, 0));
    EXPECT_THAT(Glyphs(), ElementsAre("c", "c", "c"));
    mSelector->OnClick(mIcons[1]); // what the icon's mouse-up tells its listeners
    EXPECT_EQ(mSelector->GetSource(), 1);
    EXPECT_THAT(Modes(), ElementsAre(1, 1, 1));
    EXPECT_THAT(Glyphs(), ElementsAre("v", "c", "v"));
    EXPECT_THAT(Statuses(), ElementsAre(CopySelector::kTarget, CopySelector::kSource, CopySelector::kTarget));
    EXPECT_TRUE(mIcons[1]->IsFlashing());
    EXPECT_FALSE(mIcons[0]->IsFlashing());

    mSelector->OnClick(mIcons[2]);
    EXPECT_EQ(mSelector->GetMode(), 0);
    EXPECT_THAT(Modes(), ElementsAre(0, 0, 0));
    EXPECT_THAT(Statuses(), ElementsAre(0, 0, 0));
    EXPECT_THAT(mSignals, ElementsAre("Copy(1)", "Paste(2)", "PasteFrom(1,2)"));
}

TEST_F(CopySelection, ClickingTheSourceAgainOrResetCancelsWithoutPasting)
{
    ASSERT_NE(mSelector, nullptr);
    CallSlot<void(int)>(*mSelector, "Click", 0);
    CallSlot<void(int)>(*mSelector, "Click", 0);
    EXPECT_EQ(mSelector->GetMode(), 0);
    CallSlot<void(int)>(*mSelector, "Click", 2);
    CallSlot<void()>(*mSelector, "Reset");
    CallSlot<void(int)>(*mSelector, "Click", 9); // no such icon
    EXPECT_EQ(mSelector->GetMode(), 0);
    EXPECT_THAT(mSignals, ElementsAre("Copy(0)", "Copy(2)"));
    EXPECT_THAT(BuildActions(ParseActions(R"(<actions><copyselector title="T"/></actions>)")),
                HasSubstr("copyselector T: no icon"));
}
} // namespace
