// File drop targets on a virtual X server: the window's drag-and-drop
// dispatch asks the target under the pointer, which accepts or refuses the
// dragged paths by kind, count and name pattern, highlights while an accepted
// drag hovers, and emits the dropped paths through its signals.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "ParamFixture.h"
#include "ScratchFolder.h"

#include "widgets/files/FileDropTarget.h"

#include <boost/any.hpp>
#include <boost/signals2.hpp>

#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::FileDropTarget;
namespace dui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

class FileDropTargetTest : public WidgetFixture
{
protected:
    FileDropTargetTest() : mFolder(testsupport::FreshScratchFolder("droptarget"))
    {
        for (const char* name : {"a.WAV", "a.txt", "b.wav", "c.wav.bak", "d.aiff", "e(1)+.wav"})
            std::ofstream(mFolder + "/" + name) << "x";
    }

    std::string Path(const std::string& name) const { return mFolder + "/" + name; }

    juce::ComponentPeer::DragInfo Info(const std::vector<std::string>& names, juce::Point<int> at) const
    {
        juce::ComponentPeer::DragInfo info;
        for (const std::string& name : names)
            info.files.add(!name.empty() && name[0] == '/' ? name : Path(name));
        info.position = at;
        return info;
    }

    /** Whether the window's drag dispatch lets these paths be dropped at the point. */
    bool Accepts(juce::ComponentPeer& peer, const std::vector<std::string>& names, juce::Point<int> at)
    {
        auto info = Info(names, at);
        const bool accepted = peer.handleDragMove(info);
        peer.handleDragExit(info);
        return accepted;
    }

    template <class Signature>
    dui::SignalOf<Signature>& Signal(FileDropTarget& target, const std::string& name)
    {
        dui::SignalInfo info;
        EXPECT_TRUE(target.GetSignal(name, info)) << name;
        return *boost::any_cast<dui::SignalOf<Signature>*>(info.mObject);
    }

    std::string mFolder;
};

TEST_F(FileDropTargetTest, AWildcardAcceptsItsExtensionInAnyCaseAndNothingElse)
{
    ASSERT_TRUE(Build("droptarget.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<int> wav(50, 50);
    EXPECT_TRUE(Accepts(peer, {"a.WAV"}, wav));
    EXPECT_TRUE(Accepts(peer, {"b.wav"}, wav));
    EXPECT_FALSE(Accepts(peer, {"a.txt"}, wav));
    EXPECT_FALSE(Accepts(peer, {"c.wav.bak"}, wav));
    // One path at a time unless the target takes several.
    EXPECT_FALSE(Accepts(peer, {"a.WAV", "b.wav"}, wav));
    // A folder is no file.
    EXPECT_FALSE(Accepts(peer, {mFolder}, wav));

    const juce::Point<int> several(300, 50);
    EXPECT_TRUE(Accepts(peer, {"a.WAV", "b.wav", "d.aiff"}, several));
    EXPECT_FALSE(Accepts(peer, {"a.WAV", "a.txt"}, several));
}

TEST_F(FileDropTargetTest, FolderTargetsTakeFoldersOnly)
{
    ASSERT_TRUE(Build("droptarget.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    EXPECT_TRUE(Accepts(peer, {mFolder}, {50, 200}));
    EXPECT_FALSE(Accepts(peer, {"b.wav"}, {50, 200}));
}

TEST_F(FileDropTargetTest, ARegexMustDescribeTheWholePath)
{
    ASSERT_TRUE(Build("droptarget.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    EXPECT_FALSE(Accepts(peer, {"b.wav"}, {300, 200}));
    EXPECT_TRUE(Accepts(peer, {"b.wav"}, {300, 270}));
}

TEST_F(FileDropTargetTest, ADropEmitsEveryPathThenTheWholeList)
{
    ASSERT_TRUE(Build("droptarget.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    auto& target = BuiltAs<FileDropTarget>("Several");
    std::vector<std::string> events;
    Signal<void(const std::string&)>(target, "FileDropped").connect([&](const std::string& p) {
        events.push_back("path " + p);
    });
    Signal<void(const std::string&, int, int)>(target, "FileDroppedCoords")
        .connect([&](const std::string& /*p*/, int x, int y) {
            events.push_back("at " + std::to_string(x) + "," + std::to_string(y));
        });
    Signal<void()>(target, "FileDroppedVoid").connect([&] { events.push_back("dropped"); });
    Signal<void(const std::string&)>(target, "MultipleFilesDropped").connect([&](const std::string& all) {
        events.push_back("all " + all);
    });

    auto info = Info({"a.WAV", "b.wav", "e(1)+.wav"}, {210, 20});
    ASSERT_TRUE(peer.handleDragMove(info));
    EXPECT_TRUE(peer.handleDragDrop(info));
    // The toolkit hands the drop over on the next turn of the message loop.
    for (int i = 0; i < 20 && events.empty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    const std::vector<std::string> expected = {"path " + Path("a.WAV"),
                                               "at 10,20",
                                               "path " + Path("b.wav"),
                                               "at 10,20",
                                               "path " + Path("e(1)+.wav"),
                                               "at 10,20",
                                               "dropped",
                                               "all " + Path("a.WAV") + ";" + Path("b.wav") + ";" + Path("e(1)+.wav")};
    EXPECT_EQ(events, expected);
}

TEST_F(FileDropTargetTest, AnAcceptedDragHighlightsUntilItLeaves)
{
    ASSERT_TRUE(Build("droptarget.xml")) << mBuilder->GetBuildError();
    juce::ComponentPeer& peer = ShowInWindow();
    auto& target = BuiltAs<FileDropTarget>("Wav");
    auto info = Info({"b.wav"}, {50, 50});
    ASSERT_TRUE(peer.handleDragMove(info));
    EXPECT_TRUE(target.IsHighlighted());
    EXPECT_EQ(target.GetText(), "Drop it");
    const juce::Image during = target.createComponentSnapshot(target.getLocalBounds(), true, 1.0f);
    EXPECT_EQ(during.getPixelAt(5, 5), juce::Colour(0xFF00FF00));
    peer.handleDragExit(info);
    EXPECT_FALSE(target.IsHighlighted());
    // The text in force before the drag (the element's "text") comes back.
    EXPECT_EQ(target.GetText(), "idle");
}

TEST_F(FileDropTargetTest, PatternErrorsStopTheBuild)
{
    EXPECT_FALSE(Build("droptarget-bad-regex.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("Bad regex in filedroptarget: \"(a\" : "), std::string::npos)
        << mBuilder->GetBuildError();
    MakeBuilder();
    EXPECT_FALSE(Build("droptarget-both.xml"));
    EXPECT_NE(mBuilder->GetBuildError().find("filedroptarget: pattern and regex are mutually exclusive."),
              std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(FileDropTargetTest, WildcardsBecomeLiteralRegularExpressions)
{
    EXPECT_EQ(FileDropTarget::WildcardToRegex("*.wav;a?(b)+"), ".*\\.wav|a.\\(b\\)\\+");
}
} // namespace
