#pragma once
// A five-point envelope on eleven bound parameters: four stage times and five
// levels (the last stage's time from one of two parameters, chosen by a mode
// parameter), drawn as a glowing line over a fading fill with a handle at
// each point. Dragging a point moves its level and its own stage time, so
// every later point moves with it; a drag is one step of the edit history.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/PointDrag.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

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

class EnvelopeEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** Levels L0..L4 at 0, 2, 4, 6, 8; times T1..T3 at 1, 3, 5; the last
        stage's time at 7 (mode 0) or 9; the mode at 10. */
    static constexpr std::size_t kParamCount = 11;
    /** The gap in time units between point 3 and the last stage (display only). */
    static constexpr float kLastStageGap = 0.2f;
    static constexpr float kMinX = -0.05f;
    static constexpr float kRangeX = 4.29f;
    static constexpr float kMaxY = 1.03f;
    static constexpr float kRangeY = 1.06f;
    /** The squared reach of a press around a point, in value units. */
    static constexpr float kReach2 = 0.01f;

    EnvelopeEditor(const std::string& name, const std::vector<unsigned>& paramIds, const SPointDragAttributes& drag,
                   bool lockLastLevel, DeclarativeUI::IParameterControllerGenerator* generator);
    ~EnvelopeEditor() override;

    /** The widget factory's creator for "envelopeeditor": throws CException
        with fewer than eleven parameters or a precision of 0. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** Point k's (time, level) in value units. */
    juce::Point<float> PointValue(int point) const;
    /** Point k's pixel. */
    juce::Point<int> PointPixel(int point) const;
    /** Value units of a pointer position. */
    juce::Point<float> ValueAt(juce::Point<int> pixel) const;
    /** The point a press there takes; -1 when none is within reach. */
    int PointAt(juce::Point<int> pixel) const;
    int GetDraggedPoint() const { return mDrag.Point(); }

    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mDrag.SetPresetManager(presets); }
    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    void ReadAll();
    void PlacePoints();
    /** The time entry of point k (1..4): the mode picks the last one's. */
    std::size_t TimeEntry(int point) const;

    PointDrag mDrag;
    bool mLockLastLevel = false;
    std::array<float, 4> mStageTimes{};
    std::array<float, 5> mLevels{};
    std::array<float, 5> mPointTimes{};
    int mLastStageMode = 0;
    int mPointSize = 0;
    /** The height when the children were loaded: nothing is drawn before. */
    int mReferenceHeight = 0;
    juce::Path mLinePath;
    juce::Path mFillPath;
};
} // namespace Quilvane::JuceQuilvaneLib
