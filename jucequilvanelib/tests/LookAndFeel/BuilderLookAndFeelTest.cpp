// The GUI build hands the root's "lookandfeel" node to the application
// look-and-feel, and widgets with their own node get a private one.

#include "LookAndFeelTestSupport.h"

#include <gmock/gmock.h>

namespace builderlookandfeeltest
{
using namespace lookandfeeltest;

class BuilderLookAndFeel : public buildertest::BuilderFixture
{
protected:
    BuilderLookAndFeel()
    {
        CSingleton<ALookAndFeel>::DestroyInstance();
        CSingleton<AColour>::DestroyInstance();
    }
    ~BuilderLookAndFeel() override
    {
        mBuilder.reset();
        mRoot.reset();
        CSingleton<ALookAndFeel>::DestroyInstance();
        CSingleton<AColour>::DestroyInstance();
    }
};

TEST_F(BuilderLookAndFeel, TheRootNodeWritesTheRegistryAndWidgetsGetTheirOwnLookAndFeel)
{
    ASSERT_TRUE(Build("gui.xml")) << mBuilder->GetBuildError();
    ALookAndFeel& application = *CSingleton<ALookAndFeel>::GetInstance();
    EXPECT_EQ(AColour::GetInstance()->GetColour("window-bg").getARGB(), 0xFF0A0B0Cu);
    EXPECT_EQ(application.findColour(juce::ScrollBar::thumbColourId).getARGB(), 0xFF0D0E0Fu);

    ui::SmartComponent* own = Find("own");
    ASSERT_NE(own, nullptr);
    auto* ownLook = dynamic_cast<BaseLookAndFeel*>(&own->getLookAndFeel());
    ASSERT_NE(ownLook, nullptr);
    EXPECT_NE(ownLook, static_cast<BaseLookAndFeel*>(&application));
    EXPECT_EQ(ownLook->findColour(juce::ScrollBar::thumbColourId).getARGB(), 0xFF112233u);
    // Laying out its children scales the private popup-menu font (scale 1 without a rendering context).
    own->LayoutChildren();
    EXPECT_FLOAT_EQ(ownLook->getPopupMenuFont().getHeight(), 32.0f);
    // The private node leaves the registry as the root's node set it.
    EXPECT_EQ(AColour::GetInstance()->GetColour("scrollbar-thumb").getARGB(), 0xFF0D0E0Fu);

    ui::SmartComponent* styled = Find("styled");
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->getLookAndFeel().findColour(juce::ComboBox::backgroundColourId).getARGB(), 0xFF445566u);
    ui::SmartComponent* plain = Find("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<BaseLookAndFeel*>(&plain->getLookAndFeel()), nullptr);
}

TEST_F(BuilderLookAndFeel, AConstantsFileCarriesTheLookAndFeelForTheFirstSlotOnly)
{
    ASSERT_TRUE(Build("gui-constants-file.xml", 1)) << mBuilder->GetBuildError();
    EXPECT_EQ(AColour::GetInstance()->GetColour("label-passive").getARGB(), 0xFF7AACDEu);
    ASSERT_TRUE(Build("gui-constants-file.xml", 0)) << mBuilder->GetBuildError();
    EXPECT_EQ(AColour::GetInstance()->GetColour("label-passive").getARGB(), 0xFF0C0B0Au);
}

TEST_F(BuilderLookAndFeel, APrivateNodeCannotNameARegistryOnlyColour)
{
    EXPECT_FALSE(Build("gui-private-window-bg.xml"));
    EXPECT_THAT(mBuilder->GetBuildError(),
                ::testing::HasSubstr("Colour window-bg is not a part of the colors available for look'n'feel "
                                     "customization."));
}
} // namespace builderlookandfeeltest
