#pragma once
// "velocitycurveeditor" of the first-generation layouts: the curve editor
// bound to 128 velocity-monitor parameters (a fading marker under the curve
// at each played velocity), a point-count parameter and an x and a y
// parameter per point. Every edit writes the count and all points; the
// parameters' changes move the handles. y is exchanged upwards: 0 at the
// bottom, 1 at the top.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/curves/EditGesture.h"
#include "widgets/firstgeneration/DeprecatedBasicCurveEditor.h"

#include <memory>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

class DeprecatedVelocityCurveEditor : public DeprecatedBasicCurveEditor,
                                      public DeclarativeUI::IViewControlled,
                                      public juce::Timer
{
public:
    static constexpr int kVelocitySlots = 128;

    /** Creation function; throws CException for a parameter list that is
        too short or has an odd number of curve entries. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    DeprecatedVelocityCurveEditor(const std::string& name, Options options,
                                  DeclarativeUI::IParameterControllerGenerator* generator,
                                  const std::vector<unsigned>& ids, DeclarativeUI::IUIPresetManager* presets);
    ~DeprecatedVelocityCurveEditor() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void MovePoint(int index, juce::Point<int> position) override;
    void PointMouseDown(int index, const juce::MouseEvent& event) override;
    void PointMouseUp(int index) override;
    /** `index` is the entry of the bound parameter that changed. */
    void UpdateViewFromModel(int index) override;
    void timerCallback() override;

    /** Writes the point count and every point (one edit step per gesture). */
    void UpdateModelFromView();
    /** The handles' positions, y upwards, each in [0, 1]. */
    std::vector<juce::Point<float>> GetPoints() const;
    /** Replaces the handles by `loaded` (y upwards, clamped to [0, 1]);
        throws CException, changing nothing, for more than maxPoints. */
    void SetPoints(const std::vector<juce::Point<float>>& loaded);

    int pointCountParamId = 0;
    std::vector<int> pointParamIds;
    std::vector<int> velocityParamIds;
    std::vector<int> markerCounters;
    std::vector<float> markerVelocities;

private:
    float ValueOfEntry(std::size_t entry) const;
    void MoveFromModel(int point);
    EditGesture mGesture;
    bool mDragging = false;
};
} // namespace Quilvane::JuceQuilvaneLib
