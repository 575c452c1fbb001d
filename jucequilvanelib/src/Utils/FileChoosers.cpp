#include "Utils/FileChoosers.h"

#include "CLog.h"

#include <deque>
#include <mutex>
#include <optional>

namespace Quilvane::JuceQuilvaneLib::FileChoosers
{
namespace
{
struct Answers
{
    std::mutex mMutex;
    std::deque<std::vector<std::string>> mQueue;
};

Answers& TheAnswers()
{
    static Answers answers;
    return answers;
}

juce::Array<juce::File> RunNativeDialog(const Request& request)
{
    juce::Array<juce::File> chosen;
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::FileChooser chooser(juce::String::fromUTF8(request.mTitle.c_str()), request.mStart,
                              juce::String::fromUTF8(request.mPatterns.c_str()), true, false, nullptr);
    if (chooser.showDialog(request.mFlags, nullptr))
        chosen = chooser.getResults();
#else
    juce::ignoreUnused(request);
#endif
    return chosen;
}
} // namespace

juce::Array<juce::File> Choose(const Request& request)
{
    std::optional<std::vector<std::string>> answer;
    {
        Answers& answers = TheAnswers();
        const std::lock_guard<std::mutex> lock(answers.mMutex);
        if (!answers.mQueue.empty())
        {
            answer = std::move(answers.mQueue.front());
            answers.mQueue.pop_front();
        }
    }
    if (!answer)
        return RunNativeDialog(request);
    juce::Array<juce::File> chosen;
    for (const std::string& path : *answer)
        chosen.add(juce::File(juce::String::fromUTF8(path.c_str())));
    CLog::LogParts("gui", CLog::kInfo, "File chooser \"", request.mTitle, "\" answered by the test host with ",
                   chosen.size(), " file(s)");
    return chosen;
}

void AnswerNextWith(const std::vector<std::vector<std::string>>& answers)
{
    Answers& held = TheAnswers();
    const std::lock_guard<std::mutex> lock(held.mMutex);
    held.mQueue.assign(answers.begin(), answers.end());
}

std::size_t AnswersLeft()
{
    Answers& held = TheAnswers();
    const std::lock_guard<std::mutex> lock(held.mMutex);
    return held.mQueue.size();
}
} // namespace Quilvane::JuceQuilvaneLib::FileChoosers
