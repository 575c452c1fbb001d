#include "widgets/curves/EnvelopeMixer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kMixerAngle = 0.785379f;
constexpr float kMixerViewScale = 0.707107f;
constexpr float kMixerSquareScale = 1.414214f;

juce::Point<float> TurnInMixer(juce::Point<float> p, float angle, float scale)
{
    const juce::Point<float> d = p - juce::Point<float>(0.5f, 0.5f);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {0.5f + scale * (c * d.x - s * d.y), 0.5f + scale * (s * d.x + c * d.y)};
}

std::string MixerImageKey(int index)
{
    return "img-path" + std::to_string(index);
}
} // namespace

EnvelopeMixer::EnvelopeMixer(const std::string& name, const SEnvelopeMixerAttribute& attributes,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mAttributes(attributes),
      mDrag(*this, attributes.mDrag)
{
    for (int segment = 1; segment <= kSegments; ++segment)
        for (const bool on : {true, false})
            RegisterSlot("segment-" + std::to_string(segment) + (on ? "-hl" : "-no-hl"), DeclarativeUI::e_void_void,
                         DeclarativeUI::SlotFunction<void()>([this, segment, on] {
                             mSegmentHighlight[static_cast<std::size_t>(segment - 1)] = on;
                             repaint();
                         }));
    UpdateViewFromModel(-1);
}

EnvelopeMixer::~EnvelopeMixer() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> EnvelopeMixer::Create(const rapidxml::xml_node<>* element,
                                                                     const std::string& name,
                                                                     DeclarativeUI::IUIPresetManager* presets,
                                                                     DeclarativeUI::SShared& shared)
{
    const std::string what = "EnvelopeMixer " + name;
    SEnvelopeMixerAttribute attributes;
    attributes.mDrag = SPointDragAttributes::Read(element, what, shared);
    if (const auto* compute = XMLUtils::FindAttributeWithFallback("compute-coeff", element, attributes.mDrag.mStyle))
        attributes.mComputeCoefficients = xml_tools::ParseBool(compute->value(), element->name(), "compute-coeff");
    const std::size_t needed = kCoordinateCount + (attributes.mComputeCoefficients ? kWeightCount : 0);
    // The declarations in their places, those that name no parameter included: a coordinate
    // bound to nothing stops the build rather than moving the next ones up a place.
    const DeclarativeUI::ParametersAttributes declared = DeclarativeUI::AddMultipleParameterNodes(
        element, std::string(element->name(), element->name_size()), shared, "param");
    std::vector<int> places;
    if (!declared.mParamName.empty())
        places.push_back(declared.mMainParamId);
    places.insert(places.end(), declared.mParamIds.begin(), declared.mParamIds.end());
    for (std::size_t i = 0; i < std::min(places.size(), needed); ++i)
        if (places[i] == -1)
            QUILVANE_THROW(i < kCoordinateCount
                               ? "EnvelopeMixer::Create : unable to find parameter attached to " +
                                     std::string(i % 2 == 0 ? "X" : "Y") + std::to_string(i / 2)
                               : "EnvelopeMixer::Create : unable to find parameter attached to weight " +
                                     std::to_string(i - kCoordinateCount));
    const std::vector<unsigned> ids = RequireParams(element, what, shared, needed);
    const std::string path = XMLUtils::GetExpandedAttribute(element, "img-path", shared, {}, attributes.mDrag.mStyle);
    if (!path.empty())
        for (int point = 0; point < kPoints; ++point)
            for (const char* state : {"Off.png", "On.png"})
                attributes.mImageFiles.push_back(path + std::to_string(point) + state);
    auto mixer = std::make_unique<EnvelopeMixer>(name, attributes, shared.mParamGenerator, ids);
    for (std::size_t j = 0; j < attributes.mImageFiles.size(); ++j)
        if (!mixer->GetImages().SetImageAttribute(MixerImageKey(static_cast<int>(j)), attributes.mImageFiles[j]))
            QUILVANE_THROW("Can't find image " + attributes.mImageFiles[j] + " for envelopemixer " + name);
    mixer->SetPresetManager(presets);
    return mixer;
}

std::array<float, 4> EnvelopeMixer::CornerWeights(juce::Point<float> p)
{
    return {(1.0f - p.x) * (1.0f - p.y), p.x * (1.0f - p.y), p.x * p.y, (1.0f - p.x) * p.y};
}

juce::Point<float> EnvelopeMixer::ToView(juce::Point<float> square)
{
    return TurnInMixer(square, -kMixerAngle, kMixerViewScale);
}

juce::Point<float> EnvelopeMixer::ToSquare(juce::Point<float> view)
{
    return TurnInMixer(view, kMixerAngle, kMixerSquareScale);
}

namespace
{
constexpr PixelMap kMixerMap{{EnvelopeMixer::kMin, EnvelopeMixer::kRange},
                             {EnvelopeMixer::kMin, EnvelopeMixer::kRange}};
} // namespace

juce::Point<int> EnvelopeMixer::PointPixel(int point) const
{
    return kMixerMap.Pixel(ToView(PointValue(point)), *this);
}

juce::Point<float> EnvelopeMixer::SquareAt(juce::Point<int> pixel) const
{
    return ToSquare(kMixerMap.Value(pixel, *this));
}

int EnvelopeMixer::PointAt(juce::Point<int> pixel) const
{
    return NearestPoint(mPoints.data(), mPoints.size(), SquareAt(pixel), kReach2);
}

int EnvelopeMixer::HighlightedSegment() const
{
    for (int segment = 1; segment <= kSegments; ++segment)
        if (mSegmentHighlight[static_cast<std::size_t>(segment - 1)])
            return segment;
    return 0;
}

void EnvelopeMixer::UpdateViewFromModel(int /*index*/)
{
    for (std::size_t point = 0; point < mPoints.size(); ++point)
        mPoints[point] = {BoundValue(*this, 2 * point), BoundValue(*this, 2 * point + 1)};
    repaint();
}

void EnvelopeMixer::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    int w = 0;
    int h = 0;
    if (getWidth() > 0 && getHeight() > 0 && GetImages().GetImageSize(MixerImageKey(0), w, h))
    {
        mImageScaleX = static_cast<float>(w) / static_cast<float>(getWidth());
        mImageScaleY = static_cast<float>(h) / static_cast<float>(getHeight());
    }
}

void EnvelopeMixer::PaintBackground(juce::Graphics& g)
{
    if (mReferenceHeight <= 0)
        return;
    const float thickness = static_cast<float>(getHeight()) * 0.007f;
    const int highlighted = HighlightedSegment();
    for (int segment = 1; segment <= kSegments; ++segment)
    {
        g.setColour(juce::Colour(segment == highlighted ? mAttributes.mDrag.mHighlightLineColour
                                                        : mAttributes.mDrag.mLineColour));
        g.drawLine(juce::Line<int>(PointPixel(segment - 1), PointPixel(segment)).toFloat(), thickness);
    }
    const int iw = static_cast<int>(static_cast<float>(getWidth()) * mImageScaleX);
    const int ih = static_cast<int>(static_cast<float>(getHeight()) * mImageScaleY);
    for (int point = 0; point < kPoints; ++point)
    {
        // The dragged point shows its "Off" picture, the others their "On" pictures.
        const std::string key = MixerImageKey(2 * point + (point == mDrag.Point() ? 0 : 1));
        if (!GetImages().HasImage(key))
            continue;
        const juce::Image image = GetImages().GetKeyImage(key);
        const juce::Point<int> p = PointPixel(point);
        g.drawImage(image, p.x - iw / 2, p.y - ih / 2, iw, ih, 0, 0, image.getWidth(), image.getHeight());
    }
}

void EnvelopeMixer::mouseDown(const juce::MouseEvent& event)
{
    if (!TakesMouse(*this, false))
        return;
    const int point = PointAt(event.getPosition());
    if (point >= 0)
    {
        const auto entry = static_cast<std::size_t>(2 * point);
        mDrag.Press(point, PointValue(point), SquareAt(event.getPosition()), event.mods, {entry, entry + 1});
        repaint();
    }
    SmartComponent::mouseDown(event);
}

void EnvelopeMixer::mouseDrag(const juce::MouseEvent& event)
{
    if (!TakesMouse(*this, false))
        return;
    if (const int point = mDrag.Point(); point >= 0)
    {
        const juce::Point<float> moved = mDrag.Moved(SquareAt(event.getPosition()));
        const auto entry = static_cast<std::size_t>(2 * point);
        mDrag.Write(entry, moved.x);
        mDrag.Write(entry + 1, moved.y);
        // The weights of the place the point goes to.
        if (mAttributes.mComputeCoefficients)
        {
            const std::array<float, 4> weights = CornerWeights(moved);
            for (std::size_t k = 0; k < weights.size(); ++k)
                mDrag.Write(kCoordinateCount + k, weights[k]);
        }
        UpdateViewFromModel(-1);
    }
    SmartComponent::mouseDrag(event);
}

void EnvelopeMixer::mouseUp(const juce::MouseEvent& event)
{
    // A drag disabled midway still closes its edit.
    if (mDrag.Release())
        repaint();
    if (TakesMouse(*this, false))
        SmartComponent::mouseUp(event);
}
} // namespace Quilvane::JuceQuilvaneLib
