// The widget factory: tag hashes, the registered plain widgets, the fallback
// order for unknown tags and the registry's per-tag rules.

#include "BuilderTestSupport.h"
#include "KnownWidgetTags.h"

#include "DeclarativeUI/SmartComponentMouseGroup.h"
#include "DeclarativeUI/WidgetFactory.h"

#include "CException.h"

#include <boost/signals2/signal.hpp>
#include <gmock/gmock.h>

#include <set>
#include <typeinfo>

namespace
{
using namespace buildertest;

TEST(WidgetTags, KnownTagsHaveDistinctHashes)
{
    std::set<std::string> tags;
    std::set<std::int64_t> hashes;
    for (const char* tag : kKnownTags)
    {
        EXPECT_TRUE(tags.insert(tag).second) << tag;
        EXPECT_TRUE(hashes.insert(ui::HashTag(tag)).second) << tag;
    }
    EXPECT_EQ(tags.size(), 230u);
    EXPECT_NE(ui::HashTag("Button"), ui::HashTag("button"));
}

TEST(WidgetTags, EveryKnownTagHasItsEntryInTheRegistry)
{
    const ui::WidgetRegistry& registry = ui::WidgetRegistry::Get();
    for (const char* tag : kKnownTags)
        EXPECT_NE(registry.Find(ui::HashTag(tag)), nullptr) << tag;
    // The screens go by these names alone: a GUI file written with other names
    // fails on them, as on any unknown tag.
    for (const char* former : {"multimodefilterscreen", "semfilterscreen", "surgeonfilterscreen", "ms20filterscreen",
                               "clusterfilterscreen", "combfilterscreen", "phaserfilterscreen", "formantfilterscreen",
                               "lofifilterscreen", "distortionscreen", "reverbboxscreen"})
        EXPECT_EQ(registry.Find(ui::HashTag(former)), nullptr) << former;
}

/** A builder whose hooks record the order in which the factory asks them. */
class HookBuilder : public ui::UIBuilder
{
public:
    using UIBuilder::UIBuilder;

    bool CreateSlider(ui::SmartComponent*& out, const Node* /*element*/, const std::string& tag,
                      const std::string& name) override
    {
        mCalls.push_back("slider:" + tag);
        if (tag != "softknob")
            return false;
        out = new ui::SmartComponent(name);
        return true;
    }
    ui::SmartComponent* CreateProductWidget(const Node* element, const std::string& name, bool& buildChildren) override
    {
        mCalls.push_back("product:" + name);
        return UIBuilder::CreateProductWidget(element, name, buildChildren);
    }

    std::vector<std::string> mCalls;
};

class WidgetFactory : public BuilderFixture
{
protected:
    /** Asks the builder's factory for the tag; the flag starts true. */
    std::unique_ptr<ui::SmartComponent> Create(ui::UIBuilder& builder, const std::string& tag,
                                               const std::string& name = "w")
    {
        mBuildChildren = true;
        return std::unique_ptr<ui::SmartComponent>(builder.WidgetFactory(&mElement, tag, name, mBuildChildren));
    }

    rapidxml::xml_node<> mElement{rapidxml::node_element};
    bool mBuildChildren = true;
};

TEST_F(WidgetFactory, PlainTagsCreateTheirClasses)
{
    MakeBuilder();
    struct Case
    {
        const char* mTag;
        const std::type_info& mType;
    };
    for (const Case& row :
         {Case{"label", typeid(ui::SmartComponent)}, Case{"smartcomponent", typeid(ui::SmartComponent)},
          Case{"tuto_title", typeid(ui::SmartComponent)},
          Case{"smartcomponentmousegroup", typeid(ui::SmartComponentMouseGroup)},
          Case{"smartcomponentover", typeid(ui::SmartComponentOver)},
          Case{"dropcomponentmousegroup", typeid(ui::DropComponentMouseGroup)}})
    {
        const auto widget = Create(*mBuilder, row.mTag, "named");
        ASSERT_NE(widget, nullptr) << row.mTag;
        const auto& built = *widget;
        EXPECT_EQ(typeid(built), row.mType) << row.mTag;
        EXPECT_EQ(widget->GetName(), "named");
        EXPECT_TRUE(mBuildChildren) << row.mTag;
    }
}

TEST_F(WidgetFactory, UnknownTagsGoToTheSliderThenTheProductHook)
{
    HookBuilder builder(&mPresets, &mMidi, mRoot.get(), 0);
    EXPECT_EQ(Create(builder, "Button", "capital"), nullptr);
    EXPECT_TRUE(mBuildChildren);
    EXPECT_EQ(Create(builder, "", "empty"), nullptr);
    const auto slider = Create(builder, "softknob", "soft");
    ASSERT_NE(slider, nullptr);
    EXPECT_FALSE(mBuildChildren);
    // A registered tag asks no hook.
    EXPECT_NE(Create(builder, "label"), nullptr);
    EXPECT_THAT(builder.mCalls, ::testing::ElementsAre("slider:Button", "product:capital", "slider:", "product:empty",
                                                       "slider:softknob"));
}

TEST_F(WidgetFactory, RegisteredRulesForChildrenAndSlots)
{
    auto& registry = ui::WidgetRegistry::Get();
    ui::WidgetEntry reader{
        ui::WidgetRegistry::Adapt(+[](const rapidxml::xml_node<>*, const std::string& name, ui::SShared&) {
            return std::make_unique<ui::SmartComponentOver>(name);
        })};
    reader.mClearsBuildChildren = true;
    registry.Register("test-reads-its-children", reader);
    ui::WidgetEntry mainOnly{reader.mCreate};
    mainOnly.mMainSlotOnly = true;
    registry.Register("test-main-slot-only", mainOnly);

    MakeBuilder(0);
    EXPECT_NE(dynamic_cast<ui::SmartComponentOver*>(Create(*mBuilder, "test-reads-its-children").get()), nullptr);
    EXPECT_FALSE(mBuildChildren);
    EXPECT_NE(dynamic_cast<ui::SmartComponentOver*>(Create(*mBuilder, "test-main-slot-only").get()), nullptr);
    EXPECT_TRUE(mBuildChildren);

    MakeBuilder(1);
    const auto substitute = Create(*mBuilder, "test-main-slot-only", "slot-one");
    ASSERT_NE(substitute, nullptr);
    const auto& built = *substitute;
    EXPECT_EQ(typeid(built), typeid(ui::SmartComponent));
    EXPECT_EQ(substitute->GetName(), "slot-one");
    EXPECT_FALSE(mBuildChildren);
}

/** What the last creation through "test-conventions" received. */
struct Received
{
    ui::IUIPresetManager* mPresets = nullptr;
    ui::IMidiAssignmentLayout* mMidi = nullptr;
    ui::UIBuilder* mBuilder = nullptr;
    std::string mName;
};
Received gReceived;

TEST_F(WidgetFactory, CreationFunctionsReceiveWhatTheirParametersName)
{
    ui::WidgetRegistry::Get().Register(
        "test-conventions", {ui::WidgetRegistry::Adapt(+[](ui::IUIPresetManager* presets, const std::string& name,
                                                           ui::IMidiAssignmentLayout* midi, ui::UIBuilder& builder) {
            gReceived = {presets, midi, &builder, name};
            return std::make_unique<ui::SmartComponent>(name);
        })});
    MakeBuilder();
    EXPECT_NE(Create(*mBuilder, "test-conventions", "conv"), nullptr);
    EXPECT_EQ(gReceived.mPresets, &mPresets);
    EXPECT_EQ(gReceived.mMidi, &mMidi);
    EXPECT_EQ(gReceived.mBuilder, mBuilder.get());
    EXPECT_EQ(gReceived.mName, "conv");
}

TEST_F(WidgetFactory, TagsOfTheSameHashCannotBothRegister)
{
    static_assert(ui::HashTag("Ab") == ui::HashTag("BA"));
    auto& registry = ui::WidgetRegistry::Get();
    registry.Register("Ab", {ui::WidgetRegistry::Adapt(&ui::SmartComponentOver::Create)});
    EXPECT_THROW(registry.Register("BA", {ui::WidgetRegistry::Adapt(&ui::SmartComponentOver::Create)}),
                 Quilvane::CException);
}

TEST_F(WidgetFactory, ChildrenOfPlainContainersAreBuilt)
{
    ASSERT_TRUE(Build("widgets-plain.xml")) << mBuilder->GetBuildError();
    for (const char* child : {"in-group", "in-over", "in-drop"})
        ASSERT_NE(Find(child), nullptr) << child;
    EXPECT_EQ(Find("in-group")->getParentComponent(), Find("group"));
    EXPECT_EQ(Find("in-drop")->getParentComponent(), Find("drop"));
}

TEST_F(WidgetFactory, DropGroupSignalsEnterAndExitOnce)
{
    ui::DropComponentMouseGroup group("drop");
    std::vector<std::string> events;
    ui::SignalInfo info;
    for (const char* name : {"DragEnter", "DragExit"})
    {
        ASSERT_TRUE(group.GetSignal(name, info));
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&events, name] { events.push_back(name); });
    }
    ASSERT_TRUE(group.GetSignal("DragIsOver", info));
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&events](int over) {
        events.push_back("over" + std::to_string(over));
    });

    group.SetDragEntered(true);
    group.SetDragEntered(true);
    group.SetDragEntered(false);
    EXPECT_THAT(events, ::testing::ElementsAre("DragEnter", "over1", "DragExit", "over0"));
    EXPECT_FALSE(group.IsDragEntered());
}
} // namespace
