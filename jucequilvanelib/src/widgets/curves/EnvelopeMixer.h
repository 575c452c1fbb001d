#pragma once
// A path of five points in a unit square, shown turned by 45 degrees as a
// diamond: ten bound coordinates, four segments between consecutive points
// (one of them optionally highlighted through the "segment-N-hl" slots) and
// a picture at each point. Dragging a point moves its two coordinates and,
// with "compute-coeff", writes the point's four bilinear corner weights; a
// drag is one step of the edit history.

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

class EnvelopeMixer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr int kPoints = 5;
    static constexpr int kSegments = 4;
    /** Ten coordinates, then with "compute-coeff" the four corner weights. */
    static constexpr std::size_t kCoordinateCount = 10;
    static constexpr std::size_t kWeightCount = 4;
    static constexpr float kMin = -0.08f;
    static constexpr float kRange = 1.16f;
    /** The squared reach of a press around a point, in square units. */
    static constexpr float kReach2 = 0.013f;

    struct SEnvelopeMixerAttribute
    {
        /** Point 0 "Off", point 0 "On", ... point 4 "On" (empty without "img-path"). */
        std::vector<std::string> mImageFiles;
        SPointDragAttributes mDrag;
        bool mComputeCoefficients = false;
    };

    EnvelopeMixer(const std::string& name, const SEnvelopeMixerAttribute& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);
    ~EnvelopeMixer() override;

    /** The widget factory's creator for "envelopemixer": throws CException
        with fewer than ten parameters (fourteen with "compute-coeff"), a
        precision of 0 or a picture that is not found. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    /** The bilinear weights of the corners (0, 0), (1, 0), (1, 1), (0, 1) at a point. */
    static std::array<float, 4> CornerWeights(juce::Point<float> point);
    /** The view's place (0..1, turned) of a square point, and back. */
    static juce::Point<float> ToView(juce::Point<float> square);
    static juce::Point<float> ToSquare(juce::Point<float> view);

    juce::Point<float> PointValue(int point) const { return mPoints[static_cast<std::size_t>(point)]; }
    juce::Point<int> PointPixel(int point) const;
    juce::Point<float> SquareAt(juce::Point<int> pixel) const;
    int PointAt(juce::Point<int> pixel) const;
    int GetDraggedPoint() const { return mDrag.Point(); }
    /** The segment drawn in the highlight colour (1..4), 0 when none is. */
    int HighlightedSegment() const;

    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mDrag.SetPresetManager(presets); }
    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    float mImageScaleX = 0.0f;
    float mImageScaleY = 0.0f;

private:
    SEnvelopeMixerAttribute mAttributes;
    std::array<juce::Point<float>, kPoints> mPoints{};
    std::array<bool, kSegments> mSegmentHighlight{};
    int mReferenceHeight = 0;
    PointDrag mDrag;
};
} // namespace Quilvane::JuceQuilvaneLib
