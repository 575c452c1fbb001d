#pragma once
// The toolkit's message manager, set up once for a whole GUI test program
// (no display needed) and shut down after its last test.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace guitest
{
class ToolkitEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { mToolkit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { mToolkit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> mToolkit;
};

inline const bool kToolkitRegistered = (::testing::AddGlobalTestEnvironment(new ToolkitEnvironment), true);
} // namespace guitest
