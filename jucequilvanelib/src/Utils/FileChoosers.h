#pragma once
// The editor's file choosers: the toolkit's native dialog, run modally, or,
// when a test host has handed the process answers through the controller's
// editor probe, the next of those answers. Nothing else sets answers: a host
// that does not know the probe's private interface always gets the dialog.
// Message thread.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::FileChoosers
{
/** What a chooser asks for: its title, where it starts, its patterns
    ("*.wav;*.sfz") and the toolkit's browser flags. */
struct Request
{
    std::string mTitle;
    juce::File mStart;
    std::string mPatterns;
    int mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
};

/** The files chosen: the next test answer when there is one (an empty answer
    is a cancelled chooser), else the native dialog's; none when cancelled. */
juce::Array<juce::File> Choose(const Request& request);

/** The answers of the choosers that open next, one per opening, in order; each
    answer holds the files chosen (none: cancelled). Replaces earlier answers. */
void AnswerNextWith(const std::vector<std::vector<std::string>>& answers);

/** How many answers are left. */
std::size_t AnswersLeft();
} // namespace Quilvane::JuceQuilvaneLib::FileChoosers
