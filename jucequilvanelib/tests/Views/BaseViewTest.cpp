// The editor's base view: its log lines, the list of GUI XML copies read from
// "xml_files.txt" and the copies a rebuild makes in debug mode, the deferred rebuild
// and the error overlay without a builder.

#include "ViewsTestSupport.h"

#include "DeclarativeUI/ISmartComponentListener.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace viewstest
{
namespace
{
namespace fs = std::filesystem;
using XmlFiles = std::map<std::string, std::set<std::string>>;

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

XmlFiles Ordered(const std::unordered_map<std::string, std::set<std::string>>& list)
{
    return XmlFiles(list.begin(), list.end());
}

class BaseViewTest : public ::testing::Test
{
protected:
    BaseViewTest() : mLog({"gui"}) {}
    ~BaseViewTest() override { Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder()); }

    /** A fresh resources folder whose "tmp/xml_files.txt" holds the text
        (no file for a null text). */
    std::string UseXmlFilesText(const char* text)
    {
        const std::string resources = testsupport::FreshScratchFolder("resources");
        Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);
        if (text != nullptr)
            WriteFile(fs::path(resources) / "tmp" / "xml_files.txt", text);
        return resources;
    }

    testsupport::LogLinesCapture mLog;
};

TEST_F(BaseViewTest, ConstructionAndDestructionAreLogged)
{
    UseXmlFilesText(nullptr);
    {
        ui::BaseView view(nullptr, nullptr, true);
        EXPECT_EQ(view.getName(), "JUCE_BASE_VIEW");
        EXPECT_EQ(mLog.LinesWith("CTOR BaseView").size(), 1u);
        EXPECT_TRUE(view.GetXmlFiles().empty());
    }
    EXPECT_EQ(mLog.LinesWith("DTOR BaseView").size(), 1u);
}

TEST_F(BaseViewTest, XmlFilesLinesAreCutAtTheFirstSemicolon)
{
    struct Case
    {
        const char* mText;
        XmlFiles mList;
    };
    const Case cases[] = {
        {"/a/gui.xml;/b/gui.xml\n", {{"/a/gui.xml", {"/b/gui.xml"}}}},
        {"src;dst;more\n", {{"src", {"dst;more"}}}},
        {";dst\n", {{"", {"dst"}}}},
        {"src;\n", {{"src", {""}}}},
        {"no separator\n\nsrc;dst", {{"src", {"dst"}}}},
        {"src;b\nsrc;a\nsrc;b\nother;c\n", {{"src", {"a", "b"}}, {"other", {"c"}}}},
        {"src;dst\r\nsrc2;dst2\r\n", {{"src", {"dst"}}, {"src2", {"dst2"}}}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        UseXmlFilesText(c.mText);
        ui::BaseView view(nullptr, nullptr, true);
        EXPECT_EQ(Ordered(view.GetXmlFiles()), c.mList) << c.mText;
    }
}

TEST_F(BaseViewTest, RefreshCopiesEverySourceAndGoesOnAfterAFailure)
{
    const fs::path folder = testsupport::FreshScratchFolder("copies");
    const fs::path source = folder / "source.xml";
    const fs::path missing = folder / "missing.xml";
    const fs::path first = folder / "out" / "first.xml";
    const fs::path second = folder / "second.xml";
    const fs::path blocked = folder / "blocked";
    const fs::path third = folder / "third.xml";
    WriteFile(source, "<new/>");
    WriteFile(second, "<old/>");
    WriteFile(blocked / "inside.txt", "keep");
    fs::create_directories(first.parent_path());
    const std::string list = missing.string() + ";" + third.string() + "\n" + source.string() + ";" + first.string() +
                             "\n" + source.string() + ";" + blocked.string() + "\n" + source.string() + ";" +
                             second.string() + "\n";
    UseXmlFilesText(list.c_str());
    ui::BaseView view(nullptr, nullptr, true);
    mLog.Clear();

    view.RefreshXmlCopies();
    EXPECT_EQ(ReadFile(first), "<new/>");
    EXPECT_EQ(ReadFile(second), "<new/>");
    EXPECT_FALSE(fs::exists(third));
    EXPECT_EQ(ReadFile(blocked / "inside.txt"), "keep");
    const auto missingLines = mLog.LinesWith(missing.string() + " to " + third.string());
    ASSERT_EQ(missingLines.size(), 1u);
    EXPECT_NE(missingLines[0].find("Error while copying xml file"), std::string::npos);
    EXPECT_EQ(mLog.LinesWith(source.string() + " to " + blocked.string()).size(), 1u);

    // Each rebuild copies again.
    WriteFile(source, "<newer/>");
    view.RefreshXmlCopies();
    EXPECT_EQ(ReadFile(first), "<newer/>");
    EXPECT_EQ(ReadFile(second), "<newer/>");
}

/** A base view that records when the GUI is built again. */
class CountingBaseView : public ui::BaseView
{
public:
    using BaseView::BaseView;
    int ReloadGUI() override
    {
        mReloads.push_back(std::chrono::steady_clock::now());
        return 0;
    }
    std::vector<std::chrono::steady_clock::time_point> mReloads;
};

TEST_F(BaseViewTest, RequestsCloserThan200MsLeadToOneRebuild200MsAfterTheLast)
{
    UseXmlFilesText(nullptr);
    CountingBaseView view(nullptr, nullptr, true);
    ui::UIBuilder::RequestRebuild(&view);
    RunMessageLoop(100);
    ui::UIBuilder::RequestRebuild(&view);
    RunMessageLoop(100);
    const auto third = std::chrono::steady_clock::now();
    ui::UIBuilder::RequestRebuild(&view);
    ASSERT_TRUE(RunMessageLoopUntil([&view] { return !view.mReloads.empty(); }, 5000));
    RunMessageLoop(300);
    ASSERT_EQ(view.mReloads.size(), 1u);
    EXPECT_GE(view.mReloads[0] - third, std::chrono::milliseconds(195));
    EXPECT_FALSE(view.IsRebuildPending());
}

TEST_F(BaseViewTest, ARebuildRequestCopiesTheListedFilesOnlyInDebugMode)
{
    const fs::path folder = testsupport::FreshScratchFolder("debug-copies");
    const fs::path source = folder / "source.xml";
    const fs::path destination = folder / "destination.xml";
    WriteFile(source, "<new/>");
    WriteFile(destination, "<old/>");
    UseXmlFilesText((source.string() + ";" + destination.string() + "\n").c_str());
    const fs::path data = folder / "data";
    fs::create_directories(data / "Quilvane");
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    {
        CountingBaseView view(nullptr, nullptr, true);
        ui::UIBuilder::RequestRebuild(&view);
        EXPECT_EQ(ReadFile(destination), "<old/>");
        std::ofstream(data / "Quilvane" / "debugmode.txt").put('\n');
        ui::UIBuilder::RequestRebuild(&view);
        EXPECT_EQ(ReadFile(destination), "<new/>");
        // Both requests still lead to the rebuild.
        EXPECT_TRUE(RunMessageLoopUntil([&view] { return !view.mReloads.empty(); }, 5000));
    }
    if (previous != nullptr)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

class NamedListener : public ui::ISmartComponentListener
{
public:
    NamedListener() : ISmartComponentListener("debug") {}
};

TEST_F(BaseViewTest, RebuildDetachesTheDebugListenerBeforeReloading)
{
    UseXmlFilesText(nullptr);
    FakePresetManager presets;
    FakeMidiLayout midi;
    ui::ViewComp root("View Component");
    ui::UIBuilder builder(&presets, &midi, &root, 0);
    ASSERT_TRUE(builder.BuildUI(DataFolder() + "plain.xml", "", "", true, nullptr)) << builder.GetBuildError();
    ui::SmartComponent* panel = builder.FindComponent("panel");
    ASSERT_NE(panel, nullptr);
    NamedListener listener;
    panel->AddListener(&listener);
    panel->SetInspected(true);
    builder.DebugTools().SetDebugListener(&listener);

    CountingBaseView view(&builder, &root, true);
    EXPECT_EQ(builder.GetBaseView(), &view);
    int heardBefore = -1;
    root.mGuiWillRebuild.connect([&] { heardBefore = static_cast<int>(view.mReloads.size()); });
    ui::UIBuilder::RequestRebuild(&view);
    EXPECT_EQ(heardBefore, 0);
    ASSERT_TRUE(RunMessageLoopUntil([&view] { return !view.mReloads.empty(); }, 5000));
    EXPECT_EQ(panel->GetListeners().count(&listener), 0u);
    EXPECT_FALSE(panel->IsInspected());
    EXPECT_EQ(builder.DebugTools().GetDebugListener(), nullptr);
    EXPECT_EQ(builder.DebugTools().GetDebugWindow(), nullptr);
}

TEST_F(BaseViewTest, RebuildWithTheDebugWindowOpenReopensItWhereItWas)
{
    UseXmlFilesText(nullptr);
    FakePresetManager presets;
    FakeMidiLayout midi;
    ui::ViewComp root("View Component");
    root.setSize(400, 300);
    ui::UIBuilder builder(&presets, &midi, &root, 0);
    ASSERT_TRUE(builder.BuildUI(DataFolder() + "plain.xml", "", "", true, nullptr)) << builder.GetBuildError();
    CountingBaseView view(&builder, &root, true);
    view.setSize(400, 300);
    root.SetBaseView(&view);
    view.addToDesktop(0);
    view.setVisible(true);
    builder.DebugTools().OpenDebugWindow(false);
    juce::Component* window = builder.DebugTools().GetDebugWindow();
    ASSERT_NE(window, nullptr);
    window->setBounds(40, 50, 320, 240);
    const juce::Rectangle<int> bounds = window->getBounds();

    ui::UIBuilder::RequestRebuild(&view);
    ASSERT_TRUE(RunMessageLoopUntil([&view] { return !view.mReloads.empty(); }, 5000));
    ASSERT_NE(builder.DebugTools().GetDebugWindow(), nullptr);
    EXPECT_EQ(builder.DebugTools().GetDebugWindow()->getBounds(), bounds);
    EXPECT_NE(builder.DebugTools().GetDebugListener(), nullptr);
    builder.DebugTools().CloseDebugWindow();
}

TEST_F(BaseViewTest, OverlayWithoutBuilderNamesAnUnknownError)
{
    UseXmlFilesText(nullptr);
    ui::BaseView view(nullptr, nullptr, false);
    view.setSize(400, 300);
    const juce::Image failed = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(failed.getPixelAt(200, 200).getARGB(), 0xFF000000u);
    EXPECT_EQ(failed.getPixelAt(100, 150).getARGB(), 0xFFFFFFFFu);
    // Some text is drawn in white inside the box's title band and below it.
    const auto whiteIn = [&failed](juce::Rectangle<int> area) {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX() + 2; x < area.getRight() - 2; ++x)
                count += failed.getPixelAt(x, y).getBrightness() > 0.5f ? 1 : 0;
        return count;
    };
    EXPECT_GT(whiteIn({100, 77, 200, 35}), 20);
    EXPECT_GT(whiteIn({125, 98, 150, 18}), 5);

    view.SetGuiLoaded(true);
    const juce::Image loaded = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(loaded.getPixelAt(200, 200).getAlpha(), 0);
}

TEST_F(BaseViewTest, SoftwarePaintIsNeededWithoutRootOrFrame)
{
    UseXmlFilesText(nullptr);
    ui::ViewComp root("View Component");
    ui::BaseView view(nullptr, nullptr, true);
    EXPECT_TRUE(view.NeedsSoftwarePaint(1.0f));
    view.SetRoot(&root);
    EXPECT_TRUE(view.NeedsSoftwarePaint(1.0f));
    EXPECT_TRUE(view.CanRenderOpenGL());
    EXPECT_EQ(view.ReloadGUI(), 0);
}
} // namespace
} // namespace viewstest
