// The message manager's own drawable: its text colour, font and
// justification become the tooltip panel's (its font size is the panel
// font's height); "popup-text-color" wins over the
// drawable's colour; without a text colour in the drawable the panel's text
// is white.

#include "FrameWindowFixture.h"

#include "DeclarativeUI/MessageManager.h"
#include "widgets/frame/TooltipComponent.h"

#include <string>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::TooltipComponent;

struct LookRow
{
    std::string mFile;
    juce::uint32 mTextColour;
    float mFontHeight; // the drawable's font size, 14 when none is given
};

class MessageManagerLookTest : public FrameWindowFixture
{
};

TEST_F(MessageManagerLookTest, ThePanelTakesTheManagersOwnTextLook)
{
    const std::vector<LookRow> rows{
        {"messagemanager-look.xml", 0xFF00FF00u, 20.0f},
        {"messagemanager-popup-colour.xml", 0xFF0000FFu, 14.0f},
        {"messagemanager-plain.xml", 0xFFFFFFFFu, 14.0f},
    };
    for (const LookRow& row : rows)
    {
        MakeBuilder();
        ASSERT_TRUE(Build(row.mFile)) << row.mFile << ": " << mBuilder->GetBuildError();
        ui::MessageManager* manager = mBuilder->GetMessageManager();
        ASSERT_NE(manager, nullptr) << row.mFile;
        auto* panel = dynamic_cast<TooltipComponent*>(&manager->GetPopup());
        ASSERT_NE(panel, nullptr) << row.mFile;
        EXPECT_EQ(panel->GetTextColour(), juce::Colour(row.mTextColour)) << row.mFile;
        EXPECT_FLOAT_EQ(panel->GetFont().getHeight(), row.mFontHeight) << row.mFile;
    }
}

TEST_F(MessageManagerLookTest, ThePanelIsLaidOutByTheManagersJustification)
{
    ASSERT_TRUE(Build("messagemanager-look.xml")) << mBuilder->GetBuildError();
    auto& panel = dynamic_cast<TooltipComponent&>(mBuilder->GetMessageManager()->GetPopup());
    EXPECT_EQ(panel.GetJustification(), juce::Justification(juce::Justification::centredLeft));
    MakeBuilder();
    ASSERT_TRUE(Build("messagemanager-plain.xml")) << mBuilder->GetBuildError();
    auto& plain = dynamic_cast<TooltipComponent&>(mBuilder->GetMessageManager()->GetPopup());
    EXPECT_EQ(plain.GetJustification(), juce::Justification(juce::Justification::centred));
}
} // namespace
