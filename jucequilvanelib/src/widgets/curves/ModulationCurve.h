#pragma once
// A modulation shape on four bound parameters: a quadratic curve from a start
// level through a movable bend point to an end level, drawn over a level and
// a time arrow, with three round handles. The start and end handles move up
// and down, the bend handle anywhere; each follows the pointer. A drag is one
// step of the edit history.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/curves/EditGesture.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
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

class ModulationCurve : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** The start level, the bend point's x and y, the end level. */
    static constexpr std::size_t kParamCount = 4;
    /** The squared reach of a press around a handle, in curve units. */
    static constexpr float kReach2 = 0.02f;

    struct SColours
    {
        std::uint32_t mLine = 0;
        std::uint32_t mArrow = 0;
        std::uint32_t mBackground = 0;
    };

    ModulationCurve(const std::string& name, const std::vector<unsigned>& paramIds, const SColours& colours,
                    DeclarativeUI::IParameterControllerGenerator* generator);
    ~ModulationCurve() override;

    /** The widget factory's creator for "modulation-curve": throws
        CException with fewer than four parameters. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** Handle k's place in curve units: 1 start, 2 bend, 3 end. */
    juce::Point<float> HandleValue(int handle) const;
    juce::Point<int> Pixel(juce::Point<float> value) const;
    juce::Point<float> ValueAt(juce::Point<int> pixel) const;
    /** The handle a press there takes (1..3); -1 when none is within reach. */
    int HandleAt(juce::Point<int> pixel) const;
    int GetGrabbedHandle() const { return mGrabbed; }

    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }
    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    void MoveHandle(juce::Point<float> to);
    void BuildPaths();

    SColours mColours;
    float mStart = 0.0f;
    float mBendX = 0.0f;
    float mBendY = 0.0f;
    float mEnd = 0.0f;
    int mGrabbed = -1;
    int mReferenceHeight = 0;
    juce::Path mCurvePath;
    juce::Path mLevelArrow;
    juce::Path mTimeArrow;
    EditGesture mGesture;
};
} // namespace Quilvane::JuceQuilvaneLib
