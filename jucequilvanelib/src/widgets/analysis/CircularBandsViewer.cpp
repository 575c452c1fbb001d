#include "widgets/analysis/CircularBandsViewer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kBandsSource = "jucequilvanelib/src/widgets/CircularBandsViewer";
constexpr double kMaxBands = 4096.0;
constexpr float kBandsPi = 3.14159265358979f;

std::vector<std::string> BandRoles(std::size_t bands)
{
    std::vector<std::string> roles;
    for (std::size_t i = 0; i < bands; ++i)
        roles.push_back("Band" + std::to_string(i));
    return roles;
}

juce::Colour AtAlpha(juce::Colour colour, float alpha)
{
    return colour.withAlpha(std::clamp(alpha, 0.0f, 1.0f));
}
} // namespace

CircularBandsViewer::CircularBandsViewer(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const DeclarativeUI::ParametersAttributes& declared, std::size_t bands,
                                         juce::Colour colour)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, BandRoles(bands), this),
      mCurveColour(colour), mNbBands(bands)
{
    mRendersWithOpenGL = true;
    for (std::size_t i = 0; i < bands; ++i)
        mBandAngles.push_back(kBandsPi / static_cast<float>(bands) +
                              static_cast<float>(i) * 2.0f * kBandsPi / static_cast<float>(bands));
}

std::unique_ptr<DeclarativeUI::SmartComponent> CircularBandsViewer::Create(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const double bands =
        XMLUtils::GetDoubleAttributeMax("nb-bands", element, style, shared, 0.0, std::numeric_limits<float>::max());
    if (!(bands >= 4.0))
        throw CException(name + ": You must have at least 4 bands", kBandsSource, __LINE__);
    if (!(bands <= kMaxBands))
        throw CException(name + ": nb-bands must be at most " + std::to_string(static_cast<int>(kMaxBands)) + ".",
                         kBandsSource, __LINE__);
    // The curve's colour is the element's own (a style does not give it).
    const juce::Colour colour =
        AColour::FindColourAttribute("curve-color", element, nullptr, shared).value_or(juce::Colour(0xFFFF0000u));
    return std::make_unique<CircularBandsViewer>(name, shared.mParamGenerator, declared,
                                                 static_cast<std::size_t>(bands), colour);
}

void CircularBandsViewer::UpdateViewFromModel(int /*index*/)
{
    Rebuild();
    repaint();
}

void CircularBandsViewer::LayoutChildren()
{
    UpdateViewFromModel(-1);
}

void CircularBandsViewer::resized()
{
    SmartComponent::resized();
    Rebuild();
}

void CircularBandsViewer::Rebuild()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const std::size_t n = mNbBands;
    const float k = 4.0f / 3.0f * std::tan(kBandsPi / (2.0f * static_cast<float>(n)));
    const float cx = w / 2.0f;
    const float cy = h / 2.0f;
    const float side = std::min(w, h);
    mBandPoints.resize(n);
    std::vector<float> handles(n);
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        const float v = GetRoleValue(i);
        sum += v;
        const float r = (0.425f * v + 0.035f) * side;
        handles[i] = k * r;
        const float a = mBandAngles[i];
        mBandPoints[i] = {cx + r * std::sin(a), cy - r * std::cos(a)};
    }
    const float mean = sum / static_cast<float>(n);
    mLevel = 1.0f + std::pow(mean - 1.0f, 3.0f);
    mSegments.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t j = (i + 1) % n;
        const juce::Point<float> ti{std::cos(mBandAngles[i]), std::sin(mBandAngles[i])};
        const juce::Point<float> tj{std::cos(mBandAngles[j]), std::sin(mBandAngles[j])};
        mSegments[i] = {mBandPoints[i], mBandPoints[i] + ti * handles[i], mBandPoints[j] - tj * handles[j],
                        mBandPoints[j]};
    }
    mPolyline.clear();
    OpenGLGraphicalUtility::SampleCubicSegments(mSegments, mPolyline);
    Frame& frame = mFrame.Back();
    frame.mOutline.clear();
    for (const juce::Point<float>& point : mPolyline)
        OpenGLGraphicalUtility::AddVertex(frame.mOutline, point);
    frame.mStrip.clear();
    OpenGLGraphicalUtility::PathToVertices(mPolyline, frame.mStrip, 2.0f * GetRenderScale());
    frame.mLevel = mLevel;
    frame.mWidth = getWidth();
    frame.mHeight = getHeight();
    mFrame.Publish();
    RequestOpenGLRepaint();
}

void CircularBandsViewer::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    if (GetRenderingContext() == nullptr)
        return;
    const Frame& frame = mFrame.Latest();
    if (frame.mWidth <= 0 || frame.mHeight <= 0 || frame.mOutline.empty())
        return;
    const auto w = static_cast<float>(frame.mWidth);
    const auto h = static_cast<float>(frame.mHeight);
    OpenGLGraphicalUtility::SetPixelProjection(w, h);
    const float level = frame.mLevel;
    const float e = level < 0.5f ? 4.0f * level * level * level : std::pow(2.0f * level - 2.0f, 3.0f) / 2.0f + 1.0f;
    // The inside of the curve, shaded from the centre to the edge.
    const juce::Point<float> centre{w / 2.0f, h / 2.0f};
    const juce::Colour inner = AtAlpha(mCurveColour, 0.1f * e);
    const juce::Colour outer = AtAlpha(mCurveColour, 0.8f * e);
    OpenGLGraphicalUtility::FillStencil(
        frame.mOutline.data(), static_cast<int>(frame.mOutline.size() / 2), 0, 0,
        [&] {
            OpenGLGraphicalUtility::FillArcBand(40, inner, outer, centre, 0.0f, std::min(w, h) / 2.0f, 0.0f,
                                                2.0f * kBandsPi);
        },
        GL_TRIANGLE_FAN);
    OpenGLGraphicalUtility::DrawStrip(frame.mStrip, AtAlpha(mCurveColour, level));
}
} // namespace Quilvane::JuceQuilvaneLib
