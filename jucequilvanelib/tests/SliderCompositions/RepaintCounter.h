#pragma once
// A stand-in for a component's image cache that counts the repaints asked for.

#include <juce_gui_basics/juce_gui_basics.h>

namespace compositionstest
{
class RepaintCounter : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override
    {
        ++mRepaints;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override
    {
        ++mRepaints;
        return true;
    }
    void releaseResources() override {}

    int mRepaints = 0;
};
} // namespace compositionstest
