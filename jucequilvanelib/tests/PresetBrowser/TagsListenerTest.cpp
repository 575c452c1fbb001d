// The tags controller's tag-change job: posted to the message thread when the
// current tag changes and a listener is set, run in order, and harmless when
// the listener or the controller is gone before it runs.

#include "BrowserControllerTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::ITagsListener;
using Quilvane::JuceQuilvaneLib::TagsController;

namespace
{
class RecordingListener : public ITagsListener
{
public:
    void OnCurrentTagChanged(const std::string& tag) override { mTags.push_back(tag); }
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
    RecordingListener listener;
    tags.SetCurrentTag("Before");
    tags.SetListener(&listener);
    tags.SetCurrentTag("Liked");
    tags.SetCurrentTag("blue");
    // Stored at once, told later.
    EXPECT_EQ(tags.GetCurrentTag(), "blue");
    EXPECT_TRUE(listener.mTags.empty());
    RunQueuedJobs();
    EXPECT_EQ(listener.mTags, (std::vector<std::string>{"Liked", "blue"}));
}

TEST_F(TagsListenerTest, AJobQueuedForAListenerOrControllerThatLeftTellsNobody)
{
    RecordingListener listener;
    {
        TagsController tags(nullptr);
        tags.SetListener(&listener);
        tags.SetCurrentTag("gone with the controller");
    }
    auto tags = std::make_unique<TagsController>(nullptr);
    tags->SetListener(&listener);
    tags->SetCurrentTag("listener left");
    tags->SetListener(nullptr);
    RunQueuedJobs();
    EXPECT_TRUE(listener.mTags.empty());
}
