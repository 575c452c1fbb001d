// Presets dragged out of the browser's result list inside a drag-and-drop
// container: the signals of one and of several rows, the dragged presets read
// from their files (an unreadable one logged and left out), the first path,
// and the drop target's callback run once on the message thread after the
// release.

#include "BrowserListFixture.h"

#include "LogLinesCapture.h"

namespace resultlistdragtest
{
using namespace browserlisttest;

/** The editor's top component, which drags start from. */
class DragHost : public juce::Component, public juce::DragAndDropContainer
{
};

class ResultListDragTest : public BrowserListTest
{
protected:
    qj::PresetBrowserResultList& Hosted()
    {
        EXPECT_TRUE(Build(BrowserXml())) << mBuilder->GetBuildError();
        mHost.setSize(400, 300);
        mHost.addAndMakeVisible(*mRoot);
        auto& list = List();
        list.SetRows(RowsFromResults());
        return list;
    }
    ~ResultListDragTest() override { mHost.removeAllChildren(); }

    /** A press on a row's text and a drag of `distance` pixels downwards. */
    void Drag(qj::PresetsResultList& list, int row, int distance)
    {
        const int x = TextX(list);
        const int y = RowY(list, row);
        const juce::Point<float> down(static_cast<float>(x), static_cast<float>(y));
        list.mouseDown(At(list, x, y));
        list.mouseDrag(At(list, x, y + distance, {}, down));
    }

    DragHost mHost;
};

TEST_F(ResultListDragTest, OneRowOrSeveralRowsAreDraggedAndTheReleaseDropsThem)
{
    auto& list = Hosted();
    int& single = Count(list, "StartDraggingPreset");
    int& dropped = Count(list, "PresetDropped");
    ui::SignalInfo info;
    ASSERT_TRUE(list.GetSignal("StartDraggingPresetList", info));
    std::vector<int> counts;
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&counts](int n) { counts.push_back(n); });

    Drag(list, 2, 4);
    EXPECT_FALSE(list.IsDraggingRows()) << "six pixels or less is no drag";
    list.mouseDrag(At(list, TextX(list), RowY(list, 2) + 7, {},
                      {static_cast<float>(TextX(list)), static_cast<float>(RowY(list, 2))}));
    EXPECT_TRUE(list.IsDraggingRows());
    EXPECT_EQ(list.GetDraggedRows(), std::vector<int>{2});
    EXPECT_EQ(counts, std::vector<int>{1});
    EXPECT_EQ(single, 1);
    EXPECT_EQ(list.GetDragDescription(), "ROW_PRESET_DRAG");
    list.mouseUp(At(list, TextX(list), RowY(list, 5)));
    EXPECT_EQ(dropped, 1);
    EXPECT_FALSE(list.IsDraggingRows());
    EXPECT_TRUE(list.GetSelectedRows().empty()) << "the release was no click";

    // A drag from a row of the selection takes the selection, sorted.
    list.SetSelection({4, 1, 3}, false);
    Drag(list, 3, 20);
    EXPECT_EQ(list.GetDraggedRows(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(counts, (std::vector<int>{1, 3}));
    EXPECT_EQ(single, 1);
    EXPECT_EQ(list.GetSelectedRows(), (std::vector<int>{4, 1, 3})) << "the selection stays as it was";
    EXPECT_EQ(list.GetFirstDraggedPresetPath(), mBrowser->GetModel().mRows[1].mFilePath);
    list.mouseUp(At(list, TextX(list), RowY(list, 0)));
    EXPECT_EQ(dropped, 2);
}

TEST_F(ResultListDragTest, DraggedPresetsAreReadFromTheirFilesAndAnUnreadableOneIsLogged)
{
    testsupport::LogLinesCapture log({"internal"});
    auto& list = Hosted();
    list.SetSelection({0, 1, 2}, false);
    Drag(list, 0, 20);
    const std::string broken = mBrowser->GetModel().mRows[1].mFilePath;
    std::ofstream(broken, std::ios::trunc) << "not a preset";
    EXPECT_EQ(list.GetNumDraggedPresets(), 3);
    const std::vector<qj::DraggedPreset> presets = list.GetDraggedPresets();
    ASSERT_EQ(presets.size(), 2u);
    EXPECT_EQ(presets[0].mPath, mBrowser->GetModel().mRows[0].mFilePath);
    EXPECT_EQ(presets[0].mData.id.name, mBrowser->GetModel().mRows[0].mId.name);
    EXPECT_EQ(presets[1].mData.id.name, mBrowser->GetModel().mRows[2].mId.name);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Preset " + broken + " could not be read").size(), 1u);
    }
    list.mouseUp(At(list, 0, 0));
}

TEST_F(ResultListDragTest, TheDropTargetsCallbackRunsOnceAfterTheRelease)
{
    auto& list = Hosted();
    int runs = 0;
    Drag(list, 0, 20);
    list.mDragEndedCallback = [&runs] { ++runs; };
    list.mouseUp(At(list, TextX(list), RowY(list, 1)));
    EXPECT_EQ(runs, 0) << "posted, not called at the release";
    EXPECT_TRUE(PumpUntil([&runs] { return runs > 0; }, 2000));
    Drag(list, 1, 20);
    list.mouseUp(At(list, TextX(list), RowY(list, 1)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(runs, 1) << "a second drag runs it no more";
}
} // namespace resultlistdragtest
