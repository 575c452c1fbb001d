#include "widgets/text/LoggerOutputView.h"

#include "DeclarativeUI/WidgetFactory.h"

#include <array>
#include <string_view>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::array<std::string_view, 7> kLevelWords = {"debug", "info",   "notice", "warning",
                                                         "error", "except", "assert"};
constexpr std::array<juce::uint32, 7> kLevelColours = {0xFF0000FF, 0xFF000000, 0xFF000000, 0xFFFFA500,
                                                       0xFFFF0000, 0xFF800080, 0xFFFF0000};
} // namespace

int LoggerOutputView::CodeTok::readNextToken(juce::CodeDocument::Iterator& source)
{
    std::string line;
    while (!source.isEOF() && source.peekNextChar() != '\n')
    {
        const juce::juce_wchar c = source.nextChar();
        line += juce::String::charToString(c).toStdString();
    }
    for (std::size_t level = 0; level < kLevelWords.size(); ++level)
        if (line.find(kLevelWords[level]) != std::string::npos)
            mLevel = static_cast<int>(level);
    if (!source.isEOF())
        source.skip();
    return mLevel;
}

juce::CodeEditorComponent::ColourScheme LoggerOutputView::CodeTok::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    for (std::size_t level = 0; level < kLevelWords.size(); ++level)
        scheme.set(juce::String(std::string(kLevelWords[level])), juce::Colour(kLevelColours[level]));
    return scheme;
}

LoggerOutputView::LoggerOutputView(const std::string& name) : SmartComponent(name), mEditor(mDocument, &mTokeniser)
{
    addAndMakeVisible(mEditor);
    startTimer(kDrainMs);
}

LoggerOutputView::~LoggerOutputView()
{
    stopTimer();
    // Once the logger lets go, no thread is inside Write any more.
    CLog* log = CLog::GetInstance();
    log->SetOutput(nullptr);
    std::string* line = nullptr;
    while (mQueue.Pop(line))
        delete line;
}

std::unique_ptr<DeclarativeUI::SmartComponent> LoggerOutputView::Create(const std::string& name)
{
    auto view = std::make_unique<LoggerOutputView>(name);
    CLog::GetInstance()->SetOutput(view.get());
    return view;
}

void LoggerOutputView::Write(const std::string& line)
{
    auto* copy = new std::string(line);
    while (mWriting.test_and_set(std::memory_order_acquire))
    {
    }
    const bool queued = mQueue.Push(copy);
    mWriting.clear(std::memory_order_release);
    if (!queued)
    {
        delete copy;
        mLost.fetch_add(1, std::memory_order_relaxed);
    }
}

void LoggerOutputView::Drain()
{
    std::string* line = nullptr;
    juce::String text;
    while (mQueue.Pop(line))
    {
        text += juce::String::fromUTF8(line->data(), static_cast<int>(line->size()));
        delete line;
    }
    const std::size_t lost = mLost.load(std::memory_order_relaxed);
    if (lost != mReportedLost)
    {
        text += juce::String(static_cast<juce::int64>(lost - mReportedLost)) + " log lines lost (log view full)\n";
        mReportedLost = lost;
    }
    if (text.isNotEmpty())
        mEditor.insertTextAtCaret(text);
}

void LoggerOutputView::LayoutChildren()
{
    mEditor.setBounds(0, 0, getWidth(), getHeight());
}

void LoggerOutputView::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void RegisterLoggerOutputView(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("logger_output", {DeclarativeUI::WidgetRegistry::Adapt(&LoggerOutputView::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
