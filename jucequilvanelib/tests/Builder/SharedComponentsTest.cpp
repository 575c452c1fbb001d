// Shared components: the message manager and its attachment, the tooltip
// managers, sample memories, the colour selector, and their failures.

#include "BuilderTestSupport.h"
#include "ExternalTool.h"
#include "ScratchFolder.h"

#include "DeclarativeUI/ColorSelector.h"
#include "DeclarativeUI/SharedComponents.h"
#include "DeclarativeUI/WidgetFactory.h"

#include <boost/signals2/signal.hpp>
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using namespace buildertest;
using ::testing::HasSubstr;

class SharedComponents : public BuilderFixture
{
protected:
    bool IsListening(ui::SmartComponent* component, ui::ISmartComponentListener* listener)
    {
        return component->GetListeners().count(listener) != 0;
    }
};

TEST_F(SharedComponents, NoneDeclaredLeavesNothingShared)
{
    ASSERT_TRUE(Build("shared-none.xml")) << mBuilder->GetBuildError();
    const ui::SShared& shared = mBuilder->GetShared();
    EXPECT_EQ(shared.mMessageManager, nullptr);
    EXPECT_EQ(shared.mParamTooltipManager, nullptr);
    EXPECT_EQ(shared.mTextTooltipManager, nullptr);
    EXPECT_TRUE(Find("tipped")->GetListeners().empty());
    EXPECT_EQ(Find("Message Manager"), nullptr);
}

TEST_F(SharedComponents, MessageManagerIsSharedRegisteredAndAttached)
{
    ASSERT_TRUE(Build("shared-messagemanager.xml")) << mBuilder->GetBuildError();
    const ui::SShared& shared = mBuilder->GetShared();
    ui::SmartComponent* manager = Find("Message Manager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(shared.mMessageManager, manager);
    EXPECT_EQ(manager->getParentComponent(), mRoot.get());
    EXPECT_EQ(mRoot->GetChildEntries().back().mName, "Message Manager");
    EXPECT_EQ(manager->getBounds(), juce::Rectangle<int>(0, 280, 400, 20));

    // Both tooltip managers show through the message manager; components
    // with a tooltip text are watched by the text tooltip manager.
    auto* params = dynamic_cast<ui::TooltipManagerBase*>(shared.mParamTooltipManager);
    auto* texts = dynamic_cast<ui::TooltipManagerBase*>(shared.mTextTooltipManager);
    ASSERT_NE(params, nullptr);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(params->GetDisplay(), manager);
    EXPECT_EQ(texts->GetDisplay(), manager);
    EXPECT_EQ(texts->GetName(), "Tooltip_Listener");
    EXPECT_TRUE(IsListening(Find("tipped"), texts));
    EXPECT_FALSE(IsListening(Find("plain"), texts));

    // Sample memories are chosen by "memory-index".
    ASSERT_EQ(shared.mSampleMemories.size(), 2u);
    rapidxml::xml_document<> document;
    char text[] = "<sampleviewer memory-index=\"7\"/>";
    document.parse<0>(text);
    const auto* memory =
        dynamic_cast<ui::SwappableSampleMemory*>(mBuilder->GetMultiSampleMemory(document.first_node()));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->GetName(), "mem-b");
    char none[] = "<sampleviewer/>";
    document.parse<0>(none);
    EXPECT_EQ(mBuilder->GetMultiSampleMemory(document.first_node()), nullptr);
}

/** A widget that keeps the sample memory its creation received. */
class MemoryViewer : public ui::SmartComponent
{
public:
    MemoryViewer(const std::string& name, ui::ISampleMemory* memory) : SmartComponent(name), mMemory(memory) {}
    ui::ISampleMemory* mMemory;
};

TEST_F(SharedComponents, SampleViewersReceiveTheMemoryOfTheirIndex)
{
    ui::WidgetRegistry::Get().Register(
        "test-memory-viewer",
        {ui::WidgetRegistry::Adapt(+[](const rapidxml::xml_node<>*, const std::string& name, ui::ISampleMemory* memory,
                                       ui::SShared&) { return std::make_unique<MemoryViewer>(name, memory); })});
    ASSERT_TRUE(Build("shared-memory-viewer.xml")) << mBuilder->GetBuildError();
    ASSERT_EQ(mBuilder->GetShared().mSampleMemories.size(), 1u);
    EXPECT_EQ(dynamic_cast<MemoryViewer&>(*Find("bound")).mMemory, mBuilder->GetShared().mSampleMemories.front());
    // No memory of that index: the viewer is still made, without memory.
    EXPECT_EQ(dynamic_cast<MemoryViewer&>(*Find("unbound")).mMemory, nullptr);
}

TEST_F(SharedComponents, TooltipManagersLeaveComponentsThatOutliveThem)
{
    ASSERT_TRUE(Build("shared-messagemanager.xml")) << mBuilder->GetBuildError();
    ui::SmartComponent* tipped = Find("tipped");
    ASSERT_FALSE(tipped->GetListeners().empty());
    // The tree outlives its builder: the managers must not stay listeners.
    mBuilder.reset();
    EXPECT_TRUE(tipped->GetListeners().empty());
}

TEST_F(SharedComponents, ParentAttributeAndTextTooltipBubble)
{
    ASSERT_TRUE(Build("shared-messagemanager-parent.xml")) << mBuilder->GetBuildError();
    ui::SmartComponent* area = Find("status-area");
    ui::SmartComponent* manager = Find("Message Manager");
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getParentComponent(), area);
    EXPECT_EQ(area->FindChild("Message Manager", false), manager);

    // "text_tooltip" after "messagemanager" replaces the text tooltip
    // manager with one that shows a bubble; parameter tooltips stay with the
    // message manager.
    const ui::SShared& shared = mBuilder->GetShared();
    auto* texts = dynamic_cast<ui::TooltipManagerBase*>(shared.mTextTooltipManager);
    ASSERT_NE(texts, nullptr);
    EXPECT_NE(dynamic_cast<ui::Tooltip*>(texts->GetDisplay()), nullptr);
    EXPECT_EQ(dynamic_cast<ui::TooltipManagerBase*>(shared.mParamTooltipManager)->GetDisplay(), manager);
    EXPECT_TRUE(IsListening(Find("tipped"), texts));
}

class SharedComponentFailures : public SharedComponents, public ::testing::WithParamInterface<BuildErrorCase>
{
};

TEST_P(SharedComponentFailures, BuildErrorNamesTheFault)
{
    ExpectBuildError(GetParam().mFile, GetParam().mText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SharedComponentFailures,
    ::testing::Values(
        BuildErrorCase{"shared-tooltip-first.xml", "Can't have both \"text_tooltip\" and \"messagemanager\"."},
        BuildErrorCase{"shared-two-messagemanagers.xml", "Can't have both \"text_tooltip\" and \"messagemanager\"."},
        BuildErrorCase{"shared-bad-parent.xml", "Couldn't find component nowhere (parent of messagemanager)"}));

/** A builder that handles no shared component of its own. */
class StrictBuilder : public ui::UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    bool BuildCustomSharedComponent(Node* /*element*/) override { return false; }
};

TEST_F(SharedComponents, UnhandledTagFailsWhenTheBuilderRefusesIt)
{
    StrictBuilder builder(&mPresets, &mMidi, mRoot.get(), 0);
    EXPECT_FALSE(builder.BuildUI(DataFolder() + "shared-messagemanager.xml", "", "", true, nullptr));
    EXPECT_THAT(builder.GetBuildError(), HasSubstr(" : sharedcomponent - Node not existing custom_thing"));
}

TEST(ColorFile, OneLinePerEntryInHexadecimal)
{
    using Selector = Quilvane::JuceQuilvaneLib::ColorSelector;
    EXPECT_EQ(Selector::FormatEntries({{juce::Colour(0xFFFF0000u), "MyColor"}}), "MyColor : ffff0000\n");
    EXPECT_EQ(Selector::FormatEntries({{juce::Colour(0x0000ff00u), "a"}, {juce::Colour(0x80000001u), "b"}}),
              "a : ff00\nb : 80000001\n");
    EXPECT_EQ(Selector::FormatEntries({}), "");
}

TEST_F(SharedComponents, ColorSelectorWritesItsColoursAndSignals)
{
    // The colour selector is a desktop window: its test runs on a virtual X server.
    SKIP_WITHOUT(juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr, "an X display (Xvfb)");
    const auto home = std::filesystem::path(testsupport::FreshScratchFolder("uibuilder-color-home"));
    std::filesystem::create_directories(home / "Desktop");
    const char* savedHome = std::getenv("HOME");
    const std::string previousHome = savedHome != nullptr ? savedHome : "";
    setenv("HOME", home.c_str(), 1);

    {
        Quilvane::JuceQuilvaneLib::ColorSelector selector;
        EXPECT_EQ(selector.getName(), "Color Selector : MyColor");
        EXPECT_EQ(selector.GetCurrentIndex(), 0);
        int changes = 0;
        ui::SignalInfo info;
        ASSERT_TRUE(selector.GetSignal("ColorChanged", info));
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&changes] { ++changes; });

        selector.GetPicker().setCurrentColour(juce::Colour(0x8000ff00u), juce::dontSendNotification);
        selector.changeListenerCallback(&selector.GetPicker());
        EXPECT_EQ(selector.GetEntries().front().mColour.getARGB(), 0x8000ff00u);
        EXPECT_EQ(changes, 1);
        // Keys other than space and backspace move nothing but are handled.
        EXPECT_TRUE(selector.keyStateChanged(true));
        EXPECT_EQ(selector.GetCurrentIndex(), 0);
    }
    std::ifstream file(home / "Desktop" / "color.txt");
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "MyColor : 8000ff00\n");

    if (savedHome != nullptr)
        setenv("HOME", previousHome.c_str(), 1);
    else
        unsetenv("HOME");
    std::filesystem::remove_all(home);
}
} // namespace
