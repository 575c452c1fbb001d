// The tags controller's view updates: posted to the message thread when the
// current tag changes or the tags are reloaded and a view is set, run in
// order, and harmless when the view or the controller is gone before they run.

#include "PresetFolderTestSupport.h"

#include "PresetBrowser/TagsAndPlaylists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::ITagsView;
using Quilvane::JuceQuilvaneLib::TagsController;

namespace
{
/** Records each update with the controller's current tag when it runs. */
class RecordingView : public ITagsView
{
public:
    explicit RecordingView(const TagsController*& tags) : mController(tags) {}
    void UpdateTags(bool rebuild) override
    {
        mTags.push_back((rebuild ? "rebuild " : "") + mController->GetTagDisplayName());
    }
    void SetHighlightedRow(std::int32_t row, bool found) override
    {
        mTags.push_back("highlight " + std::to_string(row) + (found ? " found" : " not found"));
    }
    const TagsController*& mController;
    std::vector<std::string> mTags;
};

class TagsListenerTest : public MessageManagerTest
{
protected:
    /** Runs the jobs queued so far: a marker job posted last has run. */
    void RunQueuedJobs()
    {
        bool done = false;
        juce::MessageManager::callAsync([&done] { done = true; });
        ASSERT_TRUE(PumpUntil([&done] { return done; }, 30000));
    }
};
} // namespace

TEST_F(TagsListenerTest, ATagChangeIsToldOnTheMessageThreadInOrder)
{
    TagsController tags(nullptr);
    const TagsController* controller = &tags;
    RecordingView view(controller);
    tags.SetCurrentTag("Before");
    tags.SetView(&view); // a current tag: one update
    tags.SetCurrentTag("Liked");
    tags.Reload();
    // Stored at once, told later; highlighting is told at once.
    EXPECT_EQ(tags.GetCurrentTag(), "Liked");
    tags.HighlightTag("Red");
    EXPECT_EQ(view.mTags, (std::vector<std::string>{"highlight 0 not found"}));
    RunQueuedJobs();
    EXPECT_EQ(view.mTags, (std::vector<std::string>{"highlight 0 not found", "Liked", "Liked", "rebuild Liked"}));
}

TEST_F(TagsListenerTest, AJobQueuedForAViewOrControllerThatLeftTellsNobody)
{
    const TagsController* controller = nullptr;
    RecordingView view(controller);
    {
        TagsController tags(nullptr);
        tags.SetView(&view);
        tags.SetCurrentTag("gone with the controller");
        tags.Reload();
    }
    auto tags = std::make_unique<TagsController>(nullptr);
    controller = tags.get();
    tags->SetView(&view);
    tags->SetCurrentTag("view left");
    tags->SetView(nullptr);
    RunQueuedJobs();
    EXPECT_TRUE(view.mTags.empty());
}
