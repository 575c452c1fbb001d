#pragma once
// A panel that shows the process log as it is written, one line per entry,
// each coloured by its level. While it exists it is the logger's attached
// receiver. A thread that logs only hands its line to a lock-free queue; a
// message-thread timer moves the queued lines into the view, so no thread
// that logs ever waits for the message thread.

#include "DeclarativeUI/SmartComponent.h"

#include "CLog.h"
#include "LockFreeRing.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <atomic>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class LoggerOutputView : public DeclarativeUI::SmartComponent, public CLog::Output, private juce::Timer
{
public:
    /** One token per line, of the level the line names ("debug" 0 ...
        "assert" 6; the last of those words found in that order wins); a
        line naming none keeps the level of the line before. */
    class CodeTok : public juce::CodeTokeniser
    {
    public:
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
        int GetLevel() const { return mLevel; }

    private:
        int mLevel = 0;
    };

    /** Lines kept in the queue between two drains; a line that finds it full is counted as lost. */
    static constexpr std::size_t kQueueCapacity = 8192;
    /** The drain period. */
    static constexpr int kDrainMs = 20;

    explicit LoggerOutputView(const std::string& name);
    /** Detaches from the logger first: no write is in progress once it returns. */
    ~LoggerOutputView() override;

    /** "logger_output": the view, attached as the logger's receiver
        (replacing any receiver attached before). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    /** Any thread: queues the line; never blocks, never waits for the message thread. */
    void Write(const std::string& line) override;
    /** Message thread: moves every queued line into the editor at its caret. */
    void Drain();

    void LayoutChildren() override;
    void resized() override;

    juce::CodeDocument& GetDocument() { return mDocument; }
    juce::CodeEditorComponent& GetEditor() { return mEditor; }
    CodeTok& GetTokeniser() { return mTokeniser; }
    /** Lines that found the queue full. */
    std::size_t GetLostLineCount() const { return mLost.load(std::memory_order_relaxed); }

private:
    void timerCallback() override { Drain(); }

    CodeTok mTokeniser;
    juce::CodeDocument mDocument;
    juce::CodeEditorComponent mEditor;
    LockFreeRing<std::string*, kQueueCapacity> mQueue;
    /** Writers take turns at the queue's producer side (the logger already
        calls one at a time); a writer never waits for the reader. */
    std::atomic_flag mWriting = ATOMIC_FLAG_INIT;
    std::atomic<std::size_t> mLost{0};
    std::size_t mReportedLost = 0;
};

/** Registers "logger_output". */
void RegisterLoggerOutputView(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
