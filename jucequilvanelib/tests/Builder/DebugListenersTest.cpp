// The builder's debug and tutorial-editor listeners (attached to every built
// component, the debug one marking them), the mode marker files and the
// about panel.

#include "DebugToolsSupport.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/UIBuilder.h"
#include "widgets/frame/AboutPanel.h"

#include "ScratchFolder.h"
#include "SpecialFilePlaces.h"

#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::AboutPanel;
using std::pair;

/** A debug listener that keeps the editor's base view and counts its writes. */
class InspectingListener : public ui::ISmartComponentListener, public ui::IInspectingListener
{
public:
    InspectingListener() : ISmartComponentListener("inspector") {}
    ui::BaseView* GetBaseView() const override { return mView; }
    void SetBaseView(ui::BaseView* view) override
    {
        mView = view;
        ++mViewWrites;
    }
    ui::BaseView* mView = nullptr;
    int mViewWrites = 0;
};

/** A tutorial-editor listener that receives the shared record. */
class SharedListener : public ui::ISmartComponentListener, public ui::ISharedRecordListener
{
public:
    SharedListener() : ISmartComponentListener("tuto") {}
    void SetShared(ui::SShared& shared) override
    {
        // Handed over once the listener watches every component.
        mWatchedWhenHanded = GetComponents().size();
        mShared = &shared;
    }
    ui::SShared* mShared = nullptr;
    std::size_t mWatchedWhenHanded = 0;
};

using DebugListeners = DebugToolsFixture;

TEST_F(DebugListeners, TheDebugListenerWatchesAndMarksEveryComponent)
{
    const auto components = BuildComponents();
    const std::size_t all = components.size();
    InspectingListener first, second;

    mBuilder->DebugTools().SetDebugListener(&first);
    EXPECT_EQ(Attached(components, &first), pair(all, all));
    EXPECT_EQ(first.GetComponents().size(), all);

    // The same listener again: nothing leaves or comes back.
    components.front()->RemoveListener(&first);
    mBuilder->DebugTools().SetDebugListener(&first);
    EXPECT_EQ(Attached(components, &first), pair(all - 1, all));

    // Another listener replaces it on every component.
    mBuilder->DebugTools().SetDebugListener(&second);
    EXPECT_EQ(Attached(components, &first).first, 0u);
    EXPECT_EQ(Attached(components, &second), pair(all, all));
    EXPECT_EQ(mBuilder->DebugTools().GetDebugListener(), &second);

    // None: detached, every mark cleared.
    mBuilder->DebugTools().SetDebugListener(nullptr);
    EXPECT_EQ(Attached(components, &second), pair(std::size_t{0}, std::size_t{0}));
    EXPECT_TRUE(second.GetComponents().empty());
    EXPECT_EQ(mBuilder->DebugTools().GetDebugListener(), nullptr);
}

TEST_F(DebugListeners, TheDebugListenerIsGivenTheBaseViewOnlyWhenItDiffers)
{
    BuildComponents();
    ui::BaseView view(mBuilder.get(), nullptr, true);
    mBuilder->SetBaseView(&view);
    InspectingListener listener;
    listener.mView = &view;
    mBuilder->DebugTools().SetDebugListener(&listener);
    EXPECT_EQ(listener.mViewWrites, 0);
    mBuilder->DebugTools().SetDebugListener(nullptr);
    listener.mView = nullptr;
    mBuilder->DebugTools().SetDebugListener(&listener);
    EXPECT_EQ(listener.mView, &view);
    EXPECT_EQ(listener.mViewWrites, 1);
    mBuilder->DebugTools().SetDebugListener(nullptr);
}

TEST_F(DebugListeners, AComponentDestroyedMeanwhileIsLeftAlone)
{
    BuildComponents();
    auto& table = mBuilder->GetShared().mComponents;
    auto extra = std::make_unique<ui::SmartComponent>("extra");
    table["extra"] = extra.get();
    InspectingListener listener;
    mBuilder->DebugTools().SetDebugListener(&listener);
    EXPECT_EQ(listener.GetComponents().count(extra.get()), 1u);
    // The table still names the component after it went: detaching must not touch it.
    extra.reset();
    mBuilder->DebugTools().SetDebugListener(nullptr);
    EXPECT_TRUE(listener.GetComponents().empty());
    table.erase("extra");
}

TEST_F(DebugListeners, TheTutorialEditorListenerWatchesWithoutMarks)
{
    const auto components = BuildComponents();
    const std::size_t all = components.size();
    SharedListener listener;
    mBuilder->DebugTools().SetTutoEditorListener(&listener);
    EXPECT_EQ(Attached(components, &listener), pair(all, std::size_t{0}));
    EXPECT_EQ(listener.mShared, &mBuilder->GetShared());
    EXPECT_EQ(listener.mWatchedWhenHanded, all);
    EXPECT_EQ(mBuilder->DebugTools().GetTutoEditorListener(), &listener);

    mBuilder->DebugTools().SetTutoEditorListener(nullptr);
    EXPECT_EQ(Attached(components, &listener).first, 0u);
}

TEST_F(DebugListeners, ModeFilesAreLookedUpInTheMakersDataFolder)
{
    const std::string data = testsupport::FreshScratchFolder("mode-files");
    std::filesystem::create_directories(data + "/Quilvane");
    std::ofstream(data + "/Quilvane/debugmode.txt"); // empty
    std::ofstream(data + "/nks2mode.txt") << "outside the maker folder";
    // A FIFO is found without being opened (an open would wait for a writer).
    ASSERT_EQ(::mkfifo((data + "/Quilvane/pipemode.txt").c_str(), 0600), 0);
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);

    const struct
    {
        const char* mMode;
        bool mFound;
    } cases[] = {{"debug", true}, {"tutoeditor", false}, {"nks2", false}, {"../Quilvane/debug", false}, {"pipe", true}};
    for (const auto& row : cases)
    {
        bool found = !row.mFound;
        ASSERT_TRUE(testsupport::EndsWithin(std::chrono::seconds(3),
                                            [&] { found = ui::BuilderDebugTools::HasModeFile(row.mMode); },
                                            {data + "/Quilvane/pipemode.txt"}))
            << row.mMode;
        EXPECT_EQ(found, row.mFound) << row.mMode;
    }

    if (previous != nullptr)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST_F(DebugListeners, TheAboutBoxShowsOnlyAnAboutPanel)
{
    BuildComponents();
    auto& table = mBuilder->GetShared().mComponents;
    const std::string logged = "[OpenAboutBox] No component called AboutPanel";

    mBuilder->DebugTools().OpenAboutBox();
    EXPECT_EQ(mLog.LinesWith(logged).size(), 1u);

    ui::SmartComponent other("AboutPanel");
    other.setVisible(false);
    table["AboutPanel"] = &other;
    mBuilder->DebugTools().OpenAboutBox();
    EXPECT_EQ(mLog.LinesWith(logged).size(), 2u);
    EXPECT_FALSE(other.isVisible());

    AboutPanel panel("AboutPanel");
    panel.setVisible(false);
    table["AboutPanel"] = &panel;
    mBuilder->DebugTools().OpenAboutBox();
    EXPECT_EQ(mLog.LinesWith(logged).size(), 2u);
    EXPECT_TRUE(panel.isVisible());
    table.erase("AboutPanel");
}
} // namespace

namespace
{
/** A listener whose own handling of a destroyed component keeps its set as it is. */
class QuietListener : public ui::ISmartComponentListener
{
public:
    QuietListener() : ISmartComponentListener("quiet") {}
    void OnComponentDeleted(ui::SmartComponent* /*component*/) override { ++mDeleted; }
    void Watch(ui::SmartComponent& component)
    {
        component.AddListener(this);
        GetComponents().insert(&component);
    }
    int mDeleted = 0;
};
} // namespace

TEST(ComponentListeners, AListenerThatGoesLeavesItsComponentsWhichLeaveItWhenTheyGoOrDropIt)
{
    ui::SmartComponent kept("kept"), dropped("dropped");
    auto gone = std::make_unique<ui::SmartComponent>("gone");
    {
        QuietListener listener;
        for (ui::SmartComponent* component : {&kept, &dropped, gone.get()})
            listener.Watch(*component);
        dropped.RemoveListener(&listener);
        EXPECT_EQ(listener.GetComponents().count(&dropped), 0u) << "removing the listener takes the component out";
        gone.reset();
        EXPECT_EQ(listener.mDeleted, 1);
        EXPECT_EQ(listener.GetComponents(), (std::set<ui::SmartComponent*>{&kept}))
            << "a destroyed component leaves the set whatever the listener does";
        EXPECT_EQ(kept.GetListeners().count(&listener), 1u);
    }
    // The listener went: no component still names it.
    EXPECT_TRUE(kept.GetListeners().empty());
    EXPECT_TRUE(dropped.GetListeners().empty());
}
