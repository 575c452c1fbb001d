#pragma once
// A curve the engine and the editor share through a data parameter (one
// 32-bit float per point, 1 at the top, -1 at the bottom), drawn as a line,
// optionally in steps of several points, with the trails of the engine's play
// positions along it. Parameters by role: "Curve" (required), "Remanence",
// "Quantization", "Tracking" and "Active".

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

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
class SShared;
}

class CurveSmallView : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    CurveSmallView(const std::string& name, const std::vector<unsigned>& paramIds,
                   const std::vector<std::string>& paramNames, std::uint32_t colour,
                   DeclarativeUI::IParameterControllerGenerator* generator);
    ~CurveSmallView() override;

    /** The widget factory's creator for "curve-small-view". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Fixes the point count from the curve block; throws CException
        without a "Curve" parameter. */
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;
    void PaintBackground(juce::Graphics& g) override;

    /** Whether the curve block holds the point count's floats (logged when not). */
    bool IsCurveParamDataValid() const;
    /** The curve values (empty when the block is not valid). */
    std::vector<float> ReadCurve() const;
    void UpdateRemanence();
    /** Ages the points, refreshes those the play position swept and builds
        the fade of the line from their ages (when "Tracking" is bound). */
    void UpdateTracking();
    /** The age of each point since the play position last passed it (0..100). */
    const std::vector<int>& GetPointAges() const { return mPointAges; }
    const juce::ColourGradient& GetTrackingGradient() const { return mTrackingGradient; }

    /** The pixel row of a value. */
    int RowOf(float value) const;
    /** The point shown at index k (the first of its step when quantised). */
    int Quantised(int k) const;
    /** The point index of a position in -1..1. */
    int IndexOf(float position) const;

    int GetPointCount() const { return mPointCount; }
    const juce::Path& GetCurvePath() const { return mCurvePath; }

protected:
    /** The quantisation divisions from the "Quantization" parameter, when bound. */
    void ReadQuantization();
    std::size_t EntryOf(int paramId) const;

    int mCurveParamId = -1;
    int mTrackingParamId = -1;
    int mRemanenceParamId = -1;
    int mQuantizationParamId = -1;
    int mActiveParamId = -1;
    juce::Colour mColour;
    juce::Colour mBrightColour;
    int mPointCount = 0;
    float mHalfSpan = 0.0f;
    int mRemanenceColumns = 0;
    int mQuantizationDivisions = 0;
    int mInitialHeight = 0;
    juce::Path mCurvePath;
    juce::Path mDotsPath;
    std::vector<juce::Path> mTrailPaths;
    std::vector<int> mPointAges;
    int mLastPlayIndex = 0;
    int mTrackingDirection = 0;
    juce::ColourGradient mTrackingGradient;
    bool mGradientEnabled = true;
};
} // namespace Quilvane::JuceQuilvaneLib
