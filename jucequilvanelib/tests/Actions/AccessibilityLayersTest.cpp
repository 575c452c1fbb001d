// Accessibility layers declared in a GUI document: nesting, resolution
// against the built components, focus order, first and last focusable
// components, positions and insertions, and the refused declarations.

#include "BlockFixture.h"

#include "actions/AccessibilityLayers.h"

namespace
{
using namespace actionsmore;
using namespace Quilvane::JuceQuilvaneLib;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

class Accessibility : public ActionsFixture
{
protected:
    AccessibilityLayer* Layer(const std::string& name)
    {
        return AccessibilityLayersManager::FindLayer(mBuilder->GetShared(), name);
    }
};

TEST_F(Accessibility, TheBuiltDocumentsLayersListItsComponentsInNavigationOrder)
{
    ASSERT_TRUE(Build("accessibility.xml"));
    AccessibilityLayer* main = Layer("Main");
    AccessibilityLayer* inner = Layer("Inner");
    ASSERT_NE(main, nullptr);
    ASSERT_NE(inner, nullptr);
    ui::SmartComponent *a = Find("A"), *b = Find("B"), *c = Find("C"), *d = Find("D"), *e = Find("E");
    EXPECT_THAT(main->GetComponents(), ElementsAre(a, c, b, d));
    EXPECT_EQ(inner->GetParentName(), "Main");
    // Tab follows the layer: the resolved order is the explicit focus order.
    EXPECT_EQ(a->getExplicitFocusOrder(), 1);
    EXPECT_EQ(c->getExplicitFocusOrder(), 2);
    EXPECT_EQ(b->getExplicitFocusOrder(), 3);
    EXPECT_EQ(d->getExplicitFocusOrder(), 4);
    EXPECT_EQ(AccessibilityLayer::GetLayerOf(c), inner);
    EXPECT_EQ(AccessibilityLayer::GetLayerOf(d), main);
    EXPECT_EQ(AccessibilityLayer::GetLayerOf(e), nullptr);
    EXPECT_FALSE(mLog.LinesWith("[AccessibilityLayer] Main: component Ghost not found").empty());

    EXPECT_EQ(main->GetFirstOrLastComponent(true), a);
    EXPECT_EQ(main->GetFirstOrLastComponent(false), d);
    a->setVisible(false);
    d->setEnabled(false);
    EXPECT_EQ(main->GetFirstOrLastComponent(true), c); // descends into the nested layer
    EXPECT_EQ(main->GetFirstOrLastComponent(false), b);
    b->setVisible(false);
    c->setVisible(false);
    EXPECT_EQ(main->GetFirstOrLastComponent(true), nullptr);
}

TEST_F(Accessibility, PositionsAndInsertions)
{
    ASSERT_TRUE(Build("accessibility.xml"));
    AccessibilityLayer* main = Layer("Main");
    ASSERT_NE(main, nullptr);
    ui::SmartComponent* e = Find("E");
    EXPECT_EQ(main->GetPosition(Find("A")), std::optional<std::size_t>(0));
    EXPECT_EQ(main->GetPosition(Find("D")), std::optional<std::size_t>(2)); // the nested layer is item 1
    EXPECT_EQ(main->GetPosition(Find("B")), std::nullopt);                  // it is the inner layer's
    EXPECT_FALSE(main->Insert(e, 9));
    EXPECT_TRUE(main->Insert(e, 1));
    EXPECT_FALSE(main->Insert(e, 0)); // already listed
    EXPECT_FALSE(main->Insert(nullptr, 0));
    EXPECT_EQ(main->GetPosition(e), std::optional<std::size_t>(1));
    EXPECT_EQ(AccessibilityLayer::GetLayerOf(e), main);
    EXPECT_THAT(main->GetComponents(), ElementsAre(Find("A"), e, Find("C"), Find("B"), Find("D")));
    EXPECT_TRUE(main->Remove(e));
    EXPECT_EQ(AccessibilityLayer::GetLayerOf(e), nullptr);
    EXPECT_FALSE(main->Remove(e));
}

TEST_F(Accessibility, BadDeclarationsAreRefused)
{
    MakeParamBuilder();
    struct Case
    {
        const char* mXml;
        const char* mText;
    };
    const Case cases[] = {
        {R"(<actions><accessibilitylayer title="L"><component/></accessibilitylayer></actions>)",
         "[AccessibilityLayer] L: component without name"},
        {R"(<actions><accessibilitylayer title="L"><button name="x"/></accessibilitylayer></actions>)",
         "[AccessibilityLayer] L: unknown node button"},
        {R"(<actions><accessibilitylayer title="M"/><accessibilitylayer title="M"/></actions>)",
         "[AccessibilityLayer] layer M already defined"},
    };
    for (const Case& bad : cases)
    {
        MakeParamBuilder();
        EXPECT_THAT(BuildActions(ParseActions(bad.mXml)), HasSubstr(bad.mText)) << bad.mXml;
    }
    // A layer is not an action: nothing is registered under its name.
    MakeParamBuilder();
    ASSERT_EQ(BuildActions(ParseActions(R"(<actions><accessibilitylayer title="N"/></actions>)")), "");
    EXPECT_EQ(Action("N"), nullptr);
    EXPECT_NE(Layer("N"), nullptr);
}
} // namespace
