#include "widgets/curves/ModulationCurve.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/curves/PointDrag.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kModCurveMinX = -0.055f;
constexpr float kModCurveRangeX = 1.1f;
constexpr float kModCurveMaxY = 1.1f;
constexpr float kModCurveRangeY = 1.2f;
constexpr PixelMap kModCurveMap{{kModCurveMinX, kModCurveRangeX}, {kModCurveMaxY, -kModCurveRangeY}};
constexpr std::size_t kModCurveStart = 0;
constexpr std::size_t kModCurveBendX = 1;
constexpr std::size_t kModCurveBendY = 2;
constexpr std::size_t kModCurveEnd = 3;
} // namespace

ModulationCurve::ModulationCurve(const std::string& name, const std::vector<unsigned>& paramIds,
                                 const SColours& colours, DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mColours(colours), mGesture(*this)
{
    UpdateViewFromModel(-1);
}

ModulationCurve::~ModulationCurve() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> ModulationCurve::Create(const rapidxml::xml_node<>* element,
                                                                       const std::string& name,
                                                                       DeclarativeUI::IUIPresetManager* presets,
                                                                       DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = RequireParams(element, "ModulationCurve " + name, shared, kParamCount);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    SColours colours;
    for (const auto& [attribute, colour] : {std::pair<const char*, std::uint32_t*>{"line-color", &colours.mLine},
                                            {"arrow-color", &colours.mArrow},
                                            {"background-color", &colours.mBackground}})
        if (const auto* text = XMLUtils::FindAttributeWithFallback(attribute, element, style))
            *colour = AColour::GetColourFromAttribute(text, shared).getARGB();
    auto curve = std::make_unique<ModulationCurve>(name, ids, colours, shared.mParamGenerator);
    curve->SetPresetManager(presets);
    return curve;
}

juce::Point<float> ModulationCurve::HandleValue(int handle) const
{
    switch (handle)
    {
    case 1:
        return {0.0f, mStart};
    case 2:
        return {mBendX, mBendY};
    default:
        return {1.0f, mEnd};
    }
}

juce::Point<int> ModulationCurve::Pixel(juce::Point<float> value) const
{
    return kModCurveMap.Pixel(value, *this);
}

juce::Point<float> ModulationCurve::ValueAt(juce::Point<int> pixel) const
{
    return kModCurveMap.Value(pixel, *this);
}

int ModulationCurve::HandleAt(juce::Point<int> pixel) const
{
    const juce::Point<float> handles[3] = {HandleValue(1), HandleValue(2), HandleValue(3)};
    const int nearest = NearestPoint(handles, 3, ValueAt(pixel), kReach2);
    return nearest < 0 ? -1 : nearest + 1;
}

void ModulationCurve::UpdateViewFromModel(int /*index*/)
{
    mStart = BoundValue(*this, kModCurveStart);
    mBendX = BoundValue(*this, kModCurveBendX);
    mBendY = BoundValue(*this, kModCurveBendY);
    mEnd = BoundValue(*this, kModCurveEnd);
    BuildPaths();
    repaint();
}

void ModulationCurve::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    UpdateViewFromModel(-1);
}

void ModulationCurve::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    BuildPaths();
}

void ModulationCurve::BuildPaths()
{
    // Kept between paints: a paint draws them as they are.
    mCurvePath.clear();
    mLevelArrow.clear();
    mTimeArrow.clear();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    const auto h = static_cast<float>(getHeight());
    const juce::Point<float> origin = Pixel({0.0f, 0.0f}).toFloat();
    mLevelArrow.addArrow({origin, Pixel({0.0f, 1.0f}).toFloat()}, 0.01f * h, 0.04f * h, 0.08f * h);
    mTimeArrow.addArrow({Pixel({0.0f, 0.5f}).toFloat(), Pixel({1.0f, 0.5f}).toFloat()}, 0.01f * h, 0.04f * h,
                        0.08f * h);
    mCurvePath.startNewSubPath(Pixel(HandleValue(1)).toFloat());
    mCurvePath.quadraticTo(Pixel(HandleValue(2)).toFloat(), Pixel(HandleValue(3)).toFloat());
}

void ModulationCurve::PaintBackground(juce::Graphics& g)
{
    if (mReferenceHeight <= 0)
        return;
    const auto h = static_cast<float>(getHeight());
    g.fillAll(juce::Colour(mColours.mBackground));
    g.setColour(juce::Colour(mColours.mArrow));
    g.fillPath(mLevelArrow);
    g.fillPath(mTimeArrow);
    g.setColour(juce::Colour(mColours.mLine));
    const float d = 0.04f * h;
    for (int handle = 1; handle <= 3; ++handle)
        g.fillEllipse(juce::Rectangle<float>(d, d).withCentre(Pixel(HandleValue(handle)).toFloat()));
    g.strokePath(mCurvePath,
                 juce::PathStrokeType(0.01f * h, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ModulationCurve::MoveHandle(juce::Point<float> to)
{
    if (mGrabbed == 2)
        mGesture.Write(kModCurveBendX, std::clamp(to.x, 0.0f, 1.0f));
    mGesture.Write(mGrabbed == 1 ? kModCurveStart : (mGrabbed == 2 ? kModCurveBendY : kModCurveEnd),
                   std::clamp(to.y, 0.0f, 1.0f));
    UpdateViewFromModel(-1);
}

void ModulationCurve::mouseDown(const juce::MouseEvent& event)
{
    if (!TakesMouse(*this, false))
        return;
    mGrabbed = HandleAt(event.getPosition());
    if (mGrabbed > 0)
    {
        if (mGrabbed == 2)
            mGesture.BeginFor({kModCurveBendX, kModCurveBendY});
        else
            mGesture.BeginFor({mGrabbed == 1 ? kModCurveStart : kModCurveEnd});
        MoveHandle(ValueAt(event.getPosition()));
    }
    SmartComponent::mouseDown(event);
}

void ModulationCurve::mouseDrag(const juce::MouseEvent& event)
{
    if (!TakesMouse(*this, false))
        return;
    if (mGrabbed > 0)
        MoveHandle(ValueAt(event.getPosition()));
    SmartComponent::mouseDrag(event);
}

void ModulationCurve::mouseUp(const juce::MouseEvent& event)
{
    // A drag disabled midway still closes its edit.
    if (mGrabbed > 0)
        mGesture.End();
    mGrabbed = -1;
    if (TakesMouse(*this, false))
        SmartComponent::mouseUp(event);
}
} // namespace Quilvane::JuceQuilvaneLib
