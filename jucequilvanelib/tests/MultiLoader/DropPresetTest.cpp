// The "droppresetcomponent" widget built from GUI XML: drags of presets from
// a preset list entering, leaving and dropping on it, its highlight painted
// into a snapshot, the fade after a drag starts, and its attributes.

#include "MultiLoaderTestSupport.h"

#include "DeclarativeUI/SmartComponentMouseGroup.h"
#include "PresetBrowser/gui/DropPresetComponent.h"
#include "PresetBrowser/gui/PresetsResultListDragSource.h"

namespace droppresettest
{
using namespace multiloadertest;
using Drop = qj::DropPresetComponent;

/** A list component that drags `mCount` presets, the first read from `mPath`. */
class DragSource : public juce::Component, public qj::IPresetDragSource
{
public:
    std::string GetFirstDraggedPresetPath() const override { return mPath; }
    std::vector<qj::DraggedPreset> GetDraggedPresets() const override { return {}; }
    int GetNumDraggedPresets() const override { return mCount; }

    std::string mPath;
    int mCount = 1;
};

class DropPresetTest : public GuiFixture
{
protected:
    DropPresetTest() : mFolder(testsupport::FreshScratchFolder("drop-preset")), mManager(nullptr) {}

    Drop& BuildDrop(const std::string& name)
    {
        EXPECT_TRUE(Build("droptarget.xml", &mManager)) << mBuilder->GetBuildError();
        Drop& drop = Find<Drop>(name);
        SignalOf<void(const std::string&, int)>(drop, "SlotToLoad").connect([this](const std::string& path, int slot) {
            mDrops.emplace_back(path, slot);
        });
        SignalOf<void()>(drop, "DragEnter").connect([this] { mEvents.push_back("enter"); });
        SignalOf<void()>(drop, "DragExit").connect([this] { mEvents.push_back("exit"); });
        SignalOf<void(int)>(drop, "DragIsOver").connect([this](int over) {
            mEvents.push_back("over " + std::to_string(over));
        });
        SignalOf<void(int)>(drop, "DragEnteredOnDragOnly").connect([this](int on) {
            mEvents.push_back("drag only " + std::to_string(on));
        });
        return drop;
    }

    juce::DragAndDropTarget::SourceDetails Details(juce::Point<int> position = {5, 5})
    {
        return juce::DragAndDropTarget::SourceDetails("ROW_PRESET_DRAG", &mSource, position);
    }

    /** The red pixels of the target's snapshot. */
    static int RedPixels(Drop& drop)
    {
        const juce::Image image = drop.createComponentSnapshot(drop.getLocalBounds(), false, 1.0f);
        int red = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const juce::Colour pixel = image.getPixelAt(x, y);
                red += pixel.getAlpha() > 0 && pixel.getRed() > 100 && pixel.getGreen() < 50 ? 1 : 0;
            }
        return red;
    }

    std::string mFolder;
    MultiPresetManager mManager;
    DragSource mSource;
    std::vector<std::pair<std::string, int>> mDrops;
    std::vector<std::string> mEvents;
};

TEST_F(DropPresetTest, OneDroppedPresetIsAnnouncedForTheTargetsSlotAndLoads)
{
    const fs::path file = WritePreset(mFolder, "Orvella/Factory", "Tidal Glass", "Glass Keys");
    mSource.mPath = file.string();
    Drop& drop = BuildDrop("Drop");
    EXPECT_EQ(drop.mSlot, 2);
    EXPECT_EQ(drop.mDragColour.getARGB(), 0x80FF0000u);
    auto& group = Find<ui::DropComponentMouseGroup>("Group");

    // Whatever the slot connected to loads the announced file.
    PresetData loaded;
    SignalOf<void(const std::string&, int)>(drop, "SlotToLoad").connect([&loaded](const std::string& path, int) {
        EXPECT_TRUE(qj::ReadPresetFile(loaded, path, 0)) << path;
    });

    EXPECT_EQ(RedPixels(drop), 0);
    ASSERT_TRUE(drop.isInterestedInDragSource(Details()));
    drop.itemDragEnter(Details());
    EXPECT_EQ(mEvents, (std::vector<std::string>{"enter", "over 1"}));
    EXPECT_TRUE(group.IsDragEntered());
    EXPECT_GT(RedPixels(drop), 100) << "the drag colour while the drag hovers";

    testsupport::LogLinesCapture log({"gui"});
    drop.itemDropped(Details());
    EXPECT_EQ(mDrops, (std::vector<std::pair<std::string, int>>{{file.string(), 2}}));
    EXPECT_EQ(loaded.id.name, "Glass Keys");
    EXPECT_EQ(loaded.id.packName, "Tidal Glass");
    EXPECT_EQ(RedPixels(drop), 0);
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("drop on slot 2 preset " + file.string()).empty());
    }

    // Leaving away from the corner keeps the group entered; at (0, 0) it leaves.
    drop.itemDragExit(Details({5, 5}));
    EXPECT_TRUE(group.IsDragEntered());
    drop.itemDragExit(Details({0, 0}));
    EXPECT_FALSE(group.IsDragEntered());

    // An empty path is logged but announces nothing.
    mSource.mPath.clear();
    drop.itemDropped(Details());
    EXPECT_EQ(mDrops.size(), 1u);
}

TEST_F(DropPresetTest, SeveralPresetsOrADisabledTargetDoNothing)
{
    mSource.mPath = "/somewhere/preset";
    Drop& drop = BuildDrop("Drop");
    mSource.mCount = 2;
    EXPECT_FALSE(drop.isInterestedInDragSource(Details()));
    drop.itemDragEnter(Details());
    drop.itemDropped(Details());
    EXPECT_TRUE(mEvents.empty());
    EXPECT_TRUE(mDrops.empty());
    EXPECT_EQ(RedPixels(drop), 0);

    // A pre-filled list counts instead of the source's own count.
    mSource.mUsePrefilled = true;
    mSource.mPrefilledPresets.resize(1);
    EXPECT_TRUE(drop.isInterestedInDragSource(Details()));
    mSource.mUsePrefilled = false;

    mSource.mCount = 1;
    SlotOf<void(int)>(drop, "DisableDropPreset")(1);
    drop.itemDragEnter(Details());
    drop.itemDropped(Details());
    EXPECT_TRUE(mEvents.empty());
    EXPECT_TRUE(mDrops.empty());
    SlotOf<void(int)>(drop, "DisableDropPreset")(0);
    drop.itemDropped(Details());
    EXPECT_EQ(mDrops.size(), 1u);

    // A drag from something that is no preset list is not taken.
    juce::Component other;
    EXPECT_FALSE(drop.isInterestedInDragSource(juce::DragAndDropTarget::SourceDetails("x", &other, {1, 1})));
}

TEST_F(DropPresetTest, ADragOnlyTargetReportsHoveringAndTakesNoDrop)
{
    mSource.mPath = "/somewhere/preset";
    mSource.mCount = 2;
    Drop& drop = BuildDrop("DragOnly");
    EXPECT_TRUE(drop.mDragOnly);
    drop.itemDragEnter(Details());
    EXPECT_EQ(mEvents, (std::vector<std::string>{"enter", "over 1", "drag only 1"}));
    EXPECT_EQ(RedPixels(drop), 0) << "a drag-only target paints no highlight";
    drop.itemDropped(Details());
    EXPECT_TRUE(mDrops.empty());
}

TEST_F(DropPresetTest, AStartedDragFlashesTheColourAndFadesItOut)
{
    Drop& drop = BuildDrop("Drop");
    SlotOf<void()>(drop, "StartDraggingPreset")();
    EXPECT_TRUE(drop.isTimerRunning());
    EXPECT_EQ(drop.getTimerInterval(), 10);
    std::vector<int> alphas;
    while (drop.isTimerRunning() || alphas.empty())
    {
        drop.timerCallback();
        if (!drop.isTimerRunning())
            break;
        EXPECT_EQ(drop.getTimerInterval(), 100);
        alphas.push_back(drop.mHighlightColour.getAlpha());
        EXPECT_EQ(drop.mHighlightColour.withAlpha(1.0f).getARGB(), 0xFFFF0000u);
        ASSERT_LE(alphas.size(), 20u);
    }
    EXPECT_EQ(alphas, (std::vector<int>{128, 115, 102, 90, 77, 64, 51, 38, 26, 13, 0}));

    // A drag entering stops the fade.
    SlotOf<void()>(drop, "StartDraggingPreset")();
    mSource.mPath = "/somewhere/preset";
    drop.itemDragEnter(Details());
    EXPECT_FALSE(drop.isTimerRunning());

    // The default colour paints nothing, hovered or fading.
    Drop& plain = Find<Drop>("Plain");
    plain.itemDragEnter(Details());
    EXPECT_EQ(RedPixels(plain), 0);
    EXPECT_EQ(plain.mHighlightColour.getARGB(), Drop::kNoColour);
}

TEST_F(DropPresetTest, ASlotThatIsNoNumberFailsTheCreation)
{
    testsupport::LogLinesCapture log({"gui", "init"});
    EXPECT_FALSE(Build("droptarget-bad-slot.xml", &mManager));
    EXPECT_EQ(mBuilder->FindComponent("Drop"), nullptr);
}
} // namespace droppresettest
