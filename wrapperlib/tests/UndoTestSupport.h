#pragma once
// A message loop on the test thread for the undo tests: the undo system
// continues moves through juce::MessageManager::callAsync.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// JUCE's own one-turn dispatch (declared by its message manager, not in a header):
// runs what is ready on the message queue, without waiting when nothing is.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace undotest
{
/** Makes the test thread JUCE's message thread for the test's duration. */
class MessageLoopTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI mJuce;

    /** Runs the message loop one turn at a time until `done` holds (at most `maxTurns`
        turns, a turn being one dispatch of what is ready); gives the number of turns. */
    static int PumpUntil(const std::function<bool()>& done, int maxTurns = 5000)
    {
        int turns = 0;
        while (!done() && turns < maxTurns)
        {
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
            ++turns;
        }
        return turns;
    }
};
} // namespace undotest
