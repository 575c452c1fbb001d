#pragma once
// The basic curve editor bound to parameters: the curve maps an input
// velocity (across) to an output value (up); the number of points and each
// point's coordinates are parameters, written back after every edit (128
// steps each) and followed whenever they change. The velocities of notes just
// played show as short-lived lines under the curve, fed by 128 feedback
// parameters. An edit, from the press to the release, is one step of the
// edit history.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/curves/BasicCurveEditor.h"
#include "widgets/curves/EditGesture.h"

#include <juce_events/juce_events.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class VelocityCurveEditor : public BasicCurveEditor, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr std::size_t kFeedbackCount = 128;
    /** The timer ticks a feedback line lives. */
    static constexpr int kFeedbackLife = 20;
    static constexpr int kFeedbackPeriodMs = 60;

    /** `paramIds`: the 128 feedback parameters, the point count, then x/y pairs. */
    VelocityCurveEditor(const std::string& name, const SOptions& options, const std::vector<unsigned>& paramIds,
                        DeclarativeUI::IParameterControllerGenerator* generator);
    ~VelocityCurveEditor() override;

    /** The widget factory's creator for "velocitycurveeditor": throws
        CException with fewer than 133 parameters (the curve's two points)
        or an odd number after the first 129. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** The point count and every point's coordinates into the parameters. */
    void WriteParameters();
    int MaxPoints() const { return mMaxPoints; }
    int FeedbackCountdown(std::size_t k) const { return mFeedbackCountdown[k]; }
    /** One tick of the feedback lines' timer. */
    void FeedbackTick();
    bool IsFeedbackRunning() const { return isTimerRunning(); }

    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointReleased(DraggablePoint* point, int index, juce::Point<int> position,
                         const juce::MouseEvent& event) override;

private:
    void timerCallback() override { FeedbackTick(); }
    float Value(std::size_t entry) const;
    void Write(std::size_t entry, float value);
    /** The pair j's point centre for the current size. */
    juce::Point<int> Target(std::size_t pair, bool first, bool last) const;

    static constexpr std::size_t kCountEntry = kFeedbackCount;
    static constexpr std::size_t kFirstPairEntry = kFeedbackCount + 1;
    std::array<int, kFeedbackCount> mFeedbackCountdown{};
    std::array<float, kFeedbackCount> mFeedbackVelocity{};
    EditGesture mGesture;
};
} // namespace Quilvane::JuceQuilvaneLib
