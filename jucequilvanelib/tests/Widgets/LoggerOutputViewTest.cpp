// The log view: every line the logger writes shows up, lines are coloured by
// the level they name (a line without one keeps the colour of the line before),
// and a thread that logs while the message thread is busy is never held up.

#include "ParamFixture.h"

#include "widgets/text/LoggerOutputView.h"

#include "CLog.h"

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::LoggerOutputView;

/** The token type of every line of a text. */
std::vector<int> TokenTypes(const std::string& text)
{
    juce::CodeDocument document;
    document.replaceAllContent(juce::String::fromUTF8(text.c_str()));
    LoggerOutputView::CodeTok tokeniser;
    juce::CodeDocument::Iterator source(document);
    std::vector<int> types;
    while (!source.isEOF())
        types.push_back(tokeniser.readNextToken(source));
    return types;
}

class LoggerOutputViewTest : public WidgetFixture
{
protected:
    std::string Text(LoggerOutputView& view) { return view.GetDocument().getAllContent().toStdString(); }
};

TEST_F(LoggerOutputViewTest, EveryLoggedLineAppearsInTheView)
{
    ASSERT_TRUE(mLog.Active());
    auto view = LoggerOutputView::Create("Log");
    auto& log = static_cast<LoggerOutputView&>(*view);
    for (int i = 0; i < 300; ++i)
        CLog::LogParts("gui", i % 2 == 0 ? CLog::kError : CLog::kInfo, "line number ", i, " of the test");
    log.Drain();
    const std::string text = Text(log);
    for (int i = 0; i < 300; ++i)
        EXPECT_NE(text.find("line number " + std::to_string(i) + " of the test"), std::string::npos) << i;
    EXPECT_EQ(log.GetLostLineCount(), 0u);
}

TEST_F(LoggerOutputViewTest, TheTagBuildsTheView)
{
    ASSERT_TRUE(mLog.Active());
    ASSERT_TRUE(Build("logger.xml")) << mBuilder->GetBuildError();
    auto& view = BuiltAs<LoggerOutputView>("Log");
    EXPECT_EQ(view.GetEditor().getBounds(), juce::Rectangle<int>(0, 0, 300, 100));
    CLog::LogParts("gui", CLog::kError, "after the build");
    view.Drain();
    EXPECT_NE(Text(view).find("after the build"), std::string::npos);
}

TEST_F(LoggerOutputViewTest, LinesTakeTheTypeOfTheLevelTheyName)
{
    const struct
    {
        const char* mText;
        std::vector<int> mTypes;
    } cases[] = {
        {"plain start", {0}},    {"an error here\nand its continuation", {4, 4}}, {"info then warning", {3}},
        {"info and error", {4}}, {"except\nassert\ndebug\nnotice", {5, 6, 0, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TokenTypes(c.mText), c.mTypes) << c.mText;

    LoggerOutputView::CodeTok tokeniser;
    const auto scheme = tokeniser.getDefaultColourScheme();
    ASSERT_EQ(scheme.types.size(), 7);
    EXPECT_EQ(scheme.types[4].name, "error");
    EXPECT_EQ(scheme.types[4].colour, juce::Colour(0xFFFF0000));
    EXPECT_EQ(scheme.types[3].colour, juce::Colour(0xFFFFA500));
}

TEST_F(LoggerOutputViewTest, ARenderThreadThatLogsWhileTheMessageThreadIsBusyIsNotHeldUp)
{
    ASSERT_TRUE(mLog.Active());
    auto view = LoggerOutputView::Create("Log");
    auto& log = static_cast<LoggerOutputView&>(*view);
    // This thread is the message thread; it holds the toolkit's lock and does
    // not run its loop until the render thread is done. A writer that waited
    // for the message thread would never finish.
    const juce::MessageManagerLock busy;
    ASSERT_TRUE(busy.lockWasGained());
    std::promise<void> finished;
    std::future<void> done = finished.get_future();
    std::thread render([&finished] {
        for (int i = 0; i < 500; ++i)
            CLog::LogParts("gui", CLog::kError, "render line ", i);
        finished.set_value();
    });
    const auto status = done.wait_for(std::chrono::seconds(30));
    EXPECT_EQ(status, std::future_status::ready);
    render.join();
    log.Drain();
    const std::string text = Text(log);
    for (int i = 0; i < 500; ++i)
        EXPECT_NE(text.find("render line " + std::to_string(i) + "\n"), std::string::npos) << i;
}

TEST_F(LoggerOutputViewTest, ADestroyedViewReceivesNothing)
{
    ASSERT_TRUE(mLog.Active());
    auto first = LoggerOutputView::Create("First");
    auto second = LoggerOutputView::Create("Second");
    CLog::LogParts("gui", CLog::kError, "to the second");
    auto& secondView = static_cast<LoggerOutputView&>(*second);
    secondView.Drain();
    EXPECT_NE(Text(secondView).find("to the second"), std::string::npos);
    auto& firstView = static_cast<LoggerOutputView&>(*first);
    firstView.Drain();
    EXPECT_EQ(Text(firstView), "");
    second.reset();
    // Detached: this line reaches no view (and no freed one).
    CLog::LogParts("gui", CLog::kError, "after the second went");
    firstView.Drain();
    EXPECT_EQ(Text(firstView), "");
}
} // namespace
