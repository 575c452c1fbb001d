#pragma once
// "circular-bands-view": the levels of n band parameters (n >= 4) as a
// smooth closed curve around the component's centre, one band per
// direction: a band at 0 lies near the centre, at 1 near the edge. The curve
// is filled with a radial gradient and outlined, both more opaque as the
// mean level rises. The message thread rebuilds the curve when a band moves
// and hands it to the OpenGL pass.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class CircularBandsViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    CircularBandsViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParametersAttributes& declared, std::size_t bands, juce::Colour colour);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void LayoutChildren() override;
    void resized() override;
    void RenderOpenGLWithinParentContext() override;

    /** The band points (GL pixels, y up) and the eased mean level of the last rebuild. */
    const std::vector<juce::Point<float>>& GetBandPoints() const { return mBandPoints; }
    float GetLevel() const { return mLevel; }
    const std::vector<float>& GetBandAngles() const { return mBandAngles; }

private:
    struct Frame
    {
        std::vector<float> mOutline;
        std::vector<float> mStrip;
        float mLevel = 0.0f;
        int mWidth = 0, mHeight = 0;
    };

    /** Rebuilds the curve from the bands' values and publishes it. */
    void Rebuild();

    juce::Colour mCurveColour;
    std::size_t mNbBands;
    std::vector<float> mBandAngles;
    float mLevel = 0.0f;
    std::vector<juce::Point<float>> mBandPoints;
    std::vector<juce::Point<float>> mPolyline;
    std::vector<std::array<juce::Point<float>, 4>> mSegments;
    PublishedFrame<Frame> mFrame{[](Frame&) {}};
};
} // namespace Quilvane::JuceQuilvaneLib
