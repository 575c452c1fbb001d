#pragma once
// "env-follower-visualizer": the display of an envelope follower, a stream
// tracer of one audio stream (the follower's input, drawn as a band), one
// value stream (its envelope, drawn as a line) over 4 seconds, and a
// horizontal threshold bar taken from a third, ordinary parameter (in dB).

#include "widgets/analysis/StreamFeedbackTracer.h"

#include <atomic>

namespace Quilvane::JuceQuilvaneLib
{
class EnvFollowerVisualizer : public StreamFeedbackTracer
{
public:
    EnvFollowerVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParametersAttributes& declared);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;
    void RenderOpenGLWithinParentContext() override;

    float GetThresholdGain() const { return mThresholdGain; }
    bool IsThresholdShown() const { return mDisplayThreshold.load(); }
    void DisplayThreshold(int show);

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    float mThresholdGain = 0.0f;
    std::atomic<float> mDrawnGain{0.0f};
    std::atomic<bool> mDisplayThreshold{true};
    juce::Colour mThresholdColour{0xFFFFFFFFu};
};
} // namespace Quilvane::JuceQuilvaneLib
