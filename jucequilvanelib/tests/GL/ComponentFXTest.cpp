// The component effects: the "fx" attribute list, the shadow description's
// reader, paint areas, cached drawing and copying, painted in software and
// checked by their pixels.

#include "../Builder/BuilderTestSupport.h"

#include "graphics/QuilvaneContext.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "DeclarativeUI/ComponentFXStack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fxtest
{
namespace
{
namespace jql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

class ComponentFX : public ::testing::Test
{
protected:
    ComponentFX() : mLog({"gui"}), mComponent("panel")
    {
        mComponent.setBounds(10, 10, 100, 20);
        mComponent.SetRenderingContext(&mRecord);
    }

    /** The stack of an element whose attributes are `attributes`. */
    std::unique_ptr<jql::ComponentFXStack> Read(const std::string& attributes)
    {
        mText = "<panel " + attributes + "/>";
        mText.push_back('\0');
        mDocument.clear();
        mDocument.parse<0>(mText.data());
        return jql::ComponentFXStack::CreateFromXML(mComponent, mDocument.first_node(), nullptr, mShared);
    }

    /** The message of what reading `attributes` throws ("" when nothing). */
    std::string ReadError(const std::string& attributes)
    {
        try
        {
            Read(attributes);
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return {};
    }

    testsupport::LogLinesCapture mLog;
    ui::SShared mShared;
    ui::QuilvaneContext mRecord;
    ui::SmartComponent mComponent;
    std::string mText;
    rapidxml::xml_document<> mDocument;
};

TEST_F(ComponentFX, TheListEndsAtTheFirstMissingNumber)
{
    EXPECT_EQ(Read("x=\"1\""), nullptr);
    const auto stack = Read("fx1=\"drop-shadow\" fx3=\"inner-shadow\"");
    ASSERT_NE(stack, nullptr);
    ASSERT_EQ(stack->mEffects.size(), 1u);
    EXPECT_EQ(stack->mEffects[0]->GetTypeName(), "drop-shadow");
    EXPECT_EQ(stack->mEffects[0]->GetLayer(), 0);

    const auto layered =
        Read("fx1=\"inner-shadow\" fx2=\"dual-inner-shadow\" fx2-dual-inner-shadow-over-children=\"1\" "
             "fx2-on=\"false\"");
    ASSERT_EQ(layered->mEffects.size(), 2u);
    EXPECT_EQ(layered->mEffects[0]->GetLayer(), 1);
    EXPECT_EQ(layered->mEffects[1]->GetLayer(), 2);
    EXPECT_FALSE(layered->mEffects[1]->IsEnabled());
}

TEST_F(ComponentFX, OffsetsAndTypesAreChecked)
{
    const std::string offsetError = "[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"";
    EXPECT_NE(ReadError("fx1=\"drop-shadow\" fx1-drop-shadow-offset=\"3\"").find(offsetError + "3\"."),
              std::string::npos);
    EXPECT_NE(ReadError("fx1=\"drop-shadow\" fx1-drop-shadow-offset=\"1,2,3\"").find(offsetError + "1,2,3\"."),
              std::string::npos);
    EXPECT_NE(ReadError("fx1=\"drop-shadow\" fx1-drop-shadow-offset=\"1,2@\"").find("Unknown character"),
              std::string::npos);
    EXPECT_NE(ReadError("fx1=\"glow\"").find("[ComponentFXStack] Unknown fx type : glow"), std::string::npos);

    const auto stack = Read("fx1=\"drop-shadow\" fx1-drop-shadow-offset=\"4,1\" fx1-drop-shadow-radius=\"2.5\" "
                            "fx1-drop-shadow-color=\"80FF0000\"");
    const auto& drop = dynamic_cast<const jql::ComponentDropShadow&>(*stack->mEffects[0]);
    EXPECT_EQ(drop.mShadow.mOffset, juce::Point<int>(4, 1));
    EXPECT_FLOAT_EQ(drop.mShadow.mRadius, 2.5f);
    EXPECT_EQ(drop.mShadow.mColour, juce::Colour(0x80FF0000));
    EXPECT_TRUE(drop.mShadow.mEnabled);
}

TEST_F(ComponentFX, DropShadowAreaCoversTheOffsetBlur)
{
    const auto stack = Read("fx1=\"drop-shadow\" fx1-drop-shadow-radius=\"4\" fx1-drop-shadow-offset=\"2,3\"");
    EXPECT_EQ(stack->mEffects[0]->GetPaintArea(), juce::Rectangle<int>(8, 9, 108, 28));
    EXPECT_EQ(stack->UnionWithPaintAreas(mComponent.getBounds()), juce::Rectangle<int>(8, 9, 108, 28));
    const auto inner = Read("fx1=\"inner-shadow\" fx1-inner-shadow-radius=\"4\"");
    EXPECT_EQ(inner->mEffects[0]->GetPaintArea(), mComponent.getBounds());
}

/** The image of the stack's layer painted over the area. */
juce::Image PaintLayer(jql::ComponentFXStack& stack, int layer, const juce::Rectangle<int>& area)
{
    juce::Image image(juce::Image::ARGB, 140, 60, true);
    juce::Graphics g(image);
    g.setOrigin({20, 20});
    stack.PaintLayer(g, layer, area);
    return image;
}

TEST_F(ComponentFX, RadiusIsScaledAndTruncatedAndTransparentColoursDrawNothing)
{
    const juce::Rectangle<int> area(-10, -10, 120, 40);
    const auto small = Read("fx1=\"drop-shadow\" fx1-drop-shadow-radius=\"0.4\" fx1-drop-shadow-offset=\"0,5\"");
    // Below the component's bottom edge (y 20), where the moved shadow lies.
    EXPECT_EQ(PaintLayer(*small, 0, area).getPixelAt(70, 43).getAlpha(), 0);
    mRecord.mUiScale = 3.0f;
    small->mEffects[0]->DropCache();
    EXPECT_GT(PaintLayer(*small, 0, area).getPixelAt(70, 43).getAlpha(), 0);
    const auto clear = Read("fx1=\"drop-shadow\" fx1-drop-shadow-radius=\"4\" fx1-drop-shadow-offset=\"0,5\" "
                            "fx1-drop-shadow-color=\"00000000\"");
    EXPECT_EQ(PaintLayer(*clear, 0, area).getPixelAt(70, 43).getAlpha(), 0);
}

TEST_F(ComponentFX, InnerShadowDarkensTheInsideNearItsEdge)
{
    const auto stack = Read("fx1=\"inner-shadow\" fx1-inner-shadow-radius=\"4\" fx1-inner-shadow-offset=\"0,2\"");
    const juce::Image image = PaintLayer(*stack, 1, mComponent.getLocalBounds());
    EXPECT_GT(image.getPixelAt(70, 21).getAlpha(), 0); // just inside the top edge
    EXPECT_EQ(image.getPixelAt(70, 18).getAlpha(), 0); // outside
    EXPECT_EQ(PaintLayer(*stack, 0, mComponent.getLocalBounds()).getPixelAt(70, 21).getAlpha(), 0);
}

TEST_F(ComponentFX, MovingDropsTheCachedImagesARepaintKeepsThem)
{
    const auto stack = Read("fx1=\"drop-shadow\" fx1-drop-shadow-radius=\"4\" fx2=\"inner-shadow\" "
                            "fx2-inner-shadow-radius=\"2\" fx2-use-cache=\"false\"");
    const juce::Rectangle<int> area(-10, -10, 120, 40);
    PaintLayer(*stack, 0, area);
    PaintLayer(*stack, 1, area);
    EXPECT_TRUE(stack->mEffects[0]->HasCache());
    EXPECT_FALSE(stack->mEffects[1]->HasCache());
    mComponent.repaint();
    EXPECT_TRUE(stack->mEffects[0]->HasCache());
    mComponent.setTopLeftPosition(12, 10);
    EXPECT_FALSE(stack->mEffects[0]->HasCache());
}

TEST_F(ComponentFX, CopyingAppendsEffectsOfTheSameClass)
{
    const auto stack = Read("fx1=\"dual-inner-shadow\" fx1-dual-inner-shadow-radius=\"3\" "
                            "fx1-dual-inner-shadow-offset=\"1,1\" fx1-use-cache=\"false\"");
    ui::SmartComponent target("target");
    jql::ComponentFXStack::CopyTo(*stack, target);
    ASSERT_NE(target.GetFXStack(), nullptr);
    ASSERT_EQ(target.GetFXStack()->mEffects.size(), 1u);
    const auto& copy = dynamic_cast<const jql::ComponentDualInnerShadow&>(*target.GetFXStack()->mEffects[0]);
    EXPECT_FLOAT_EQ(copy.mOuterOutlineShadow.mRadius, 3.0f);
    EXPECT_FALSE(copy.mInnerOutlineShadow.mInside);
    EXPECT_FALSE(copy.UsesCache());

    jql::ComponentInnerShadow other(target);
    EXPECT_EQ(stack->mEffects[0]->CopyToImpl(other), nullptr);
    EXPECT_EQ(mLog.LinesWith("Trying to copy an ComponentDualInnerShadow into a component FX that is not a "
                             "ComponentDualInnerShadow.")
                  .size(),
              1u);
}

TEST_F(ComponentFX, StateColoursReadTheirVariants)
{
    mText = "<panel tint=\"FF102030\" hover-tint=\"FF405060\"/>";
    mText.push_back('\0');
    mDocument.parse<0>(mText.data());
    jql::ComponentFXStack::StateColour colour;
    jql::ComponentFXStack::ParseStateVariants(colour, "tint", mDocument.first_node(), nullptr, mShared, &mComponent);
    EXPECT_EQ(colour.mNormal, juce::Colour(0xFF102030));
    EXPECT_TRUE(colour.mHasHover);
    EXPECT_EQ(colour.mHover, juce::Colour(0xFF405060));
    EXPECT_FALSE(colour.mHasDisabled);
    EXPECT_EQ(colour.mComponent, &mComponent);
}
} // namespace
} // namespace fxtest
