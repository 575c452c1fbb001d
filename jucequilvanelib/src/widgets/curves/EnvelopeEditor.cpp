#include "widgets/curves/EnvelopeEditor.h"

#include "ALookAndFeel.h"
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
constexpr std::size_t kEnvelopeLevelEntry[5] = {0, 2, 4, 6, 8};
constexpr std::size_t kEnvelopeTimeEntry[4] = {1, 3, 5, 7};
constexpr std::size_t kEnvelopeModeTimeEntry = 9;
constexpr std::size_t kEnvelopeModeEntry = 10;
} // namespace

EnvelopeEditor::EnvelopeEditor(const std::string& name, const std::vector<unsigned>& paramIds,
                               const SPointDragAttributes& drag, bool lockLastLevel,
                               DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mDrag(*this, drag),
      mLockLastLevel(lockLastLevel)
{
    ReadAll();
}

EnvelopeEditor::~EnvelopeEditor() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> EnvelopeEditor::Create(const rapidxml::xml_node<>* element,
                                                                      const std::string& name,
                                                                      DeclarativeUI::IUIPresetManager* presets,
                                                                      DeclarativeUI::SShared& shared)
{
    const std::string what = "EnvelopeEditor " + name;
    const std::vector<unsigned> ids = RequireParams(element, what, shared, kParamCount);
    const SPointDragAttributes drag = SPointDragAttributes::Read(element, what, shared);
    bool locked = false;
    if (const auto* lock = XMLUtils::FindAttributeWithFallback("y5-locked", element, drag.mStyle))
        locked = xml_tools::ParseBool(lock->value(), element->name(), "y5-locked");
    auto editor = std::make_unique<EnvelopeEditor>(name, ids, drag, locked, shared.mParamGenerator);
    editor->SetPresetManager(presets);
    return editor;
}

std::size_t EnvelopeEditor::TimeEntry(int point) const
{
    // The mode picks the last stage's time; a drag edits the time shown, so
    // the dragged point follows the pointer in either mode.
    if (point == 4 && mLastStageMode != 0)
        return kEnvelopeModeTimeEntry;
    return kEnvelopeTimeEntry[point - 1];
}

void EnvelopeEditor::ReadAll()
{
    mLastStageMode = static_cast<int>(BoundValue(*this, kEnvelopeModeEntry));
    for (int k = 1; k <= 4; ++k)
        mStageTimes[static_cast<std::size_t>(k - 1)] = BoundValue(*this, TimeEntry(k));
    for (std::size_t k = 0; k < 5; ++k)
        mLevels[k] = BoundValue(*this, kEnvelopeLevelEntry[k]);
    PlacePoints();
}

void EnvelopeEditor::PlacePoints()
{
    mPointTimes[0] = 0.0f;
    mPointTimes[1] = mStageTimes[0];
    mPointTimes[2] = mPointTimes[1] + mStageTimes[1];
    mPointTimes[3] = mPointTimes[2] + mStageTimes[2];
    mPointTimes[4] = mPointTimes[3] + kLastStageGap + mStageTimes[3];
    // The paths are kept between paints: a paint draws them as they are.
    mLinePath.clear();
    mFillPath.clear();
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    juce::Point<float> p[5];
    for (int k = 0; k < 5; ++k)
        p[k] = PointPixel(k).toFloat();
    const juce::Point<float> control(p[3].x + 0.3f * std::abs(p[4].x - p[3].x), p[3].y + 0.92f * (p[4].y - p[3].y));
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    mLinePath.startNewSubPath(p[0]);
    mFillPath.startNewSubPath(0.0f, h);
    mFillPath.lineTo(0.0f, p[0].y);
    mFillPath.lineTo(p[0]);
    for (int k = 1; k < 4; ++k)
    {
        mLinePath.lineTo(p[k]);
        mFillPath.lineTo(p[k]);
    }
    mLinePath.quadraticTo(control, p[4]);
    mFillPath.quadraticTo(control, p[4]);
    mFillPath.lineTo(w, p[4].y);
    mFillPath.lineTo(w, h);
    mFillPath.closeSubPath();
}

namespace
{
/** Time across from kMinX, level up from kMaxY - kRangeY. */
constexpr PixelMap kEnvelopeMap{{EnvelopeEditor::kMinX, EnvelopeEditor::kRangeX},
                                {EnvelopeEditor::kMaxY, -EnvelopeEditor::kRangeY}};
} // namespace

juce::Point<float> EnvelopeEditor::PointValue(int point) const
{
    return {mPointTimes[static_cast<std::size_t>(point)], mLevels[static_cast<std::size_t>(point)]};
}

juce::Point<int> EnvelopeEditor::PointPixel(int point) const
{
    return kEnvelopeMap.Pixel(PointValue(point), *this);
}

juce::Point<float> EnvelopeEditor::ValueAt(juce::Point<int> pixel) const
{
    return kEnvelopeMap.Value(pixel, *this);
}

int EnvelopeEditor::PointAt(juce::Point<int> pixel) const
{
    juce::Point<float> points[5];
    for (int k = 0; k < 5; ++k)
        points[k] = PointValue(k);
    return NearestPoint(points, 5, ValueAt(pixel), kReach2);
}

void EnvelopeEditor::UpdateViewFromModel(int /*index*/)
{
    ReadAll();
    repaint();
}

void EnvelopeEditor::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
    LayoutChildren();
}

void EnvelopeEditor::LayoutChildren()
{
    mPointSize = static_cast<int>(static_cast<float>(getHeight()) * 0.05f);
    UpdateViewFromModel(-1);
}

void EnvelopeEditor::PaintBackground(juce::Graphics& g)
{
    if (mReferenceHeight <= 0)
        return;
    const auto h = static_cast<float>(getHeight());
    const juce::Colour line(mDrag.mAttributes.mLineColour);
    ALookAndFeel::GetInstance()->StrokePathWithGlow(g, mLinePath, line, h * 0.007f, h * 0.03f);
    g.setGradientFill(juce::ColourGradient(line.withAlpha(static_cast<juce::uint8>(0x21)), 0.0f, 0.0f,
                                           line.withAlpha(static_cast<juce::uint8>(0)), 0.0f, h, false));
    g.fillPath(mFillPath);
    const int d = mPointSize;
    const int r = d / 2;
    for (int k = 0; k < 5; ++k)
    {
        const juce::Point<int> p = PointPixel(k);
        g.setColour(line);
        g.drawEllipse(juce::Rectangle<int>(p.x - r, p.y - r, d, d).toFloat(), h * 0.005f);
        g.setColour(line.withAlpha(static_cast<juce::uint8>(0x80)));
        g.fillEllipse(juce::Rectangle<int>(p.x - r + 1, p.y - r + 1, d - 2, d - 2).toFloat());
    }
}

void EnvelopeEditor::mouseDown(const juce::MouseEvent& event)
{
    if (!TakesMouse(*this, false))
        return;
    const int point = PointAt(event.getPosition());
    if (point >= 0)
    {
        const juce::Point<float> start(point == 0 ? 0.0f : mStageTimes[static_cast<std::size_t>(point - 1)],
                                       mLevels[static_cast<std::size_t>(point)]);
        const std::size_t level = kEnvelopeLevelEntry[point];
        if (point == 0)
            mDrag.Press(point, start, ValueAt(event.getPosition()), event.mods, {level});
        else
            mDrag.Press(point, start, ValueAt(event.getPosition()), event.mods, {TimeEntry(point), level});
        repaint();
    }
    SmartComponent::mouseDown(event);
}

void EnvelopeEditor::mouseDrag(const juce::MouseEvent& event)
{
    if (!TakesMouse(*this, false))
        return;
    if (const int point = mDrag.Point(); point >= 0)
    {
        const juce::Point<float> moved = mDrag.Moved(ValueAt(event.getPosition()));
        if (point > 0)
            mDrag.Write(TimeEntry(point), moved.x);
        // A locked last level moves sideways only: its level is not written.
        if (point != 4 || !mLockLastLevel)
            mDrag.Write(kEnvelopeLevelEntry[point], moved.y);
        UpdateViewFromModel(-1);
    }
    SmartComponent::mouseDrag(event);
}

void EnvelopeEditor::mouseUp(const juce::MouseEvent& event)
{
    // A drag disabled midway still closes its edit.
    mDrag.Release();
    if (TakesMouse(*this, false))
        SmartComponent::mouseUp(event);
}
} // namespace Quilvane::JuceQuilvaneLib
