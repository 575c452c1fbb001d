#include "qz11common/src/gui/ArpRhythmVisualizer.h"

#include "qz11common/src/gui/ArpIndex.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
namespace
{
constexpr const char* kArpRhythmVisualizerSource = "qzcommon/qz11common/src/gui/ArpRhythmVisualizer";
constexpr float kPi = juce::MathConstants<float>::pi;
constexpr std::size_t kPositions = 8;
constexpr std::size_t kFirstPosition = 2;
constexpr std::size_t kFirstEnable = 6;
constexpr std::size_t kFirstSolo = 10;
} // namespace

const std::vector<std::string>& ArpRhythmVisualizer::ExpectedParams()
{
    static const std::vector<std::string> names = {
        "pattern",        "length",       "current-step-1", "current-step-2", "current-step-3",
        "current-step-4", "enable-arp-1", "enable-arp-2",   "enable-arp-3",   "enable-arp-4",
        "solo-arp-1",     "solo-arp-2",   "solo-arp-3",     "solo-arp-4"};
    return names;
}

std::unique_ptr<DeclarativeUI::SmartComponent> ArpRhythmVisualizer::Create(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    return std::make_unique<ArpRhythmVisualizer>(name, shared.mParamGenerator, declared);
}

ArpRhythmVisualizer::ArpRhythmVisualizer(const std::string& name,
                                         DeclarativeUI::IParameterControllerGenerator* generator,
                                         const DeclarativeUI::ParametersAttributes& declared)
    : RhythmicPatternEditor(name, generator, declared, ExpectedParams())
{
}

ArpRhythmVisualizer::~ArpRhythmVisualizer()
{
    stopTimer();
}

void ArpRhythmVisualizer::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                                 DeclarativeUI::SShared& shared)
{
    ReadArpIndex(element, style, shared, "[ArpRhythmVisualizer] " + SmartComponent::GetName(), mIndex,
                 kArpRhythmVisualizerSource);
    const std::vector<std::string> sizes =
        DeclarativeUI::UIBuilderUtils::GetAttributeList(shared, "circle-sizes", element, style, ",");
    // One circle per arpeggiator: a fifth would stand for none.
    if (sizes.size() > mCircleSizes.size())
        throw CException("[ArpRhythmVisualizer] " + SmartComponent::GetName() + " : " + std::to_string(sizes.size()) +
                             " circle sizes for four arpeggiators",
                         kArpRhythmVisualizerSource, __LINE__);
    for (std::size_t k = 0; k < sizes.size(); ++k)
        mCircleSizes[k] = std::trunc(static_cast<float>(XMLUtils::GetDoubleConstant(sizes[k], shared)));
    const auto colour = [&](const char* attribute, juce::Colour& target) {
        if (auto found = AColour::FindColourAttribute(attribute, element, style, shared))
            target = *found;
    };
    colour("rail-color", mRailColour);
    colour("current-rail-color", mCurrentRailColour);
    colour("step-on-color", mStepOnColour);
    colour("step-off-color", mStepOffColour);
    colour("step-on-hover-color", mStepOnHoverColour);
    colour("step-off-hover-color", mStepOffHoverColour);
    colour("current-step-color", mCurrentStepColour);
    mStepSize =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("step-size", element, style, shared, mStepSize, 1.0e30));
    mGeometryDirty = true;
}

bool ArpRhythmVisualizer::IsShown(std::size_t arp) const
{
    const bool anySolo = std::any_of(mSolo.begin(), mSolo.end(), [](bool solo) { return solo; });
    return mEnabled[arp] && (mSolo[arp] || !anySolo);
}

void ArpRhythmVisualizer::UpdateViewFromModel(int index)
{
    RhythmicPatternEditor::UpdateViewFromModel(index);
    DeclarativeUI::RunGuarded("Arpeggiator rhythm parameter change", [this, index] {
        if (index < 0 || static_cast<std::size_t>(index) >= ExpectedParams().size())
            return;
        const auto p = static_cast<std::size_t>(index);
        const float value = GetRoleValue(p);
        if (p <= kLength)
            mGeometryDirty = true;
        else if (p < kFirstEnable)
            UpdatePosition(p - kFirstPosition, value);
        else if (p < kFirstSolo)
            mEnabled[p - kFirstEnable] = value == 1.0f;
        else
            mSolo[p - kFirstSolo] = value == 1.0f;
        repaint();
    });
}

void ArpRhythmVisualizer::UpdatePosition(std::size_t arp, float position)
{
    std::vector<float>& history = mPositionHistory[arp];
    if (!history.empty() && (position < history.back() || position >= 1.0f))
        history.clear();
    else if (history.size() == kPositions)
        history.erase(history.begin());
    history.push_back(position);
    const int step = static_cast<int>(position * 16.0f);
    if (step >= 0 && step <= 15 && step != mLastFlashedStep && arp == mIndex)
    {
        mSteps[static_cast<std::size_t>(step)].mFlash = 1.0f;
        mLastFlashedStep = step;
        if (!isTimerRunning())
            startTimer(30);
    }
}

void ArpRhythmVisualizer::timerCallback()
{
    if (std::none_of(mSteps.begin(), mSteps.end(), [](const Step& step) { return step.mFlash > 0.0f; }))
    {
        stopTimer();
        return;
    }
    for (Step& step : mSteps)
        if (step.mFlash > 0.0f)
            step.mFlash -= 1.0f / 6.0f;
    mGeometryDirty = true;
    repaint();
}

void ArpRhythmVisualizer::LayoutChildren()
{
    RhythmicPatternEditor::LayoutChildren();
    mGeometryDirty = true;
    repaint();
}

void ArpRhythmVisualizer::RebuildGeometry()
{
    const float s = GetRenderScale();
    const float a = s * mCircleSizes[static_cast<std::size_t>(mIndex)] / 2.0f;
    const float d = s * mStepSize;
    const auto cx = static_cast<float>(getWidth() / 2);
    const auto cy = static_cast<float>(getHeight() / 2);
    const bool ownShown = IsShown(static_cast<std::size_t>(mIndex));
    const juce::Rectangle<float> band(static_cast<float>(getWidth()) / 2.0f - (a + d),
                                      static_cast<float>(getHeight()) / 2.0f - (a + d), 2.0f * (a + d), 2.0f * (a + d));
    for (std::size_t i = 0; i < mSteps.size(); ++i)
    {
        Step& step = mSteps[i];
        const float theta = static_cast<float>(i) * kPi / 8.0f;
        step.mCircle.clear();
        if (i < PatternLength())
        {
            float x = cx - d / 2.0f + a * std::sin(theta);
            float y = cy - d / 2.0f - a * std::cos(theta);
            float size = d;
            if (ownShown && mPattern[1 + i] != 0 && step.mFlash > 0.0f)
            {
                const float r = step.mFlash * d;
                size = std::max(d + 0.4f * r, 0.0f);
                x -= 0.2f * r;
                y -= 0.2f * r;
            }
            step.mCircle.addEllipse(x, y, size, size);
        }
        step.mSegment.clear();
        if (a + d > 0.0f)
            step.mSegment.addPieSegment(band, theta - kPi / 16.0f, theta + kPi / 16.0f, (a - d) / (a + d));
    }
    mGeometryDirty = false;
}

const juce::Path& ArpRhythmVisualizer::GetStepCircle(std::size_t step)
{
    if (mGeometryDirty)
        RebuildGeometry();
    return mSteps[step].mCircle;
}

const juce::Path& ArpRhythmVisualizer::GetStepSegment(std::size_t step)
{
    if (mGeometryDirty)
        RebuildGeometry();
    return mSteps[step].mSegment;
}

int ArpRhythmVisualizer::StepUnder(juce::Point<float> point) const
{
    for (std::size_t i = 0; i < mSteps.size(); ++i)
        if (mSteps[i].mSegment.contains(point, 1.0f))
            return static_cast<int>(i);
    return -1;
}

bool ArpRhythmVisualizer::hitTest(int x, int y)
{
    if (mGeometryDirty)
        RebuildGeometry();
    return StepUnder(juce::Point<int>(x, y).toFloat()) >= 0;
}

void ArpRhythmVisualizer::mouseMove(const juce::MouseEvent& event)
{
    if (event.mods.isAnyMouseButtonDown())
        return;
    const int step = StepUnder(event.position);
    const bool hover = step >= 0;
    if (hover != mHoverValid || (hover && step != mHover))
    {
        mHoverValid = hover;
        mHover = hover ? step : 0;
        repaint();
    }
}

void ArpRhythmVisualizer::mouseExit(const juce::MouseEvent& /*event*/)
{
    if (mHoverValid)
    {
        mHoverValid = false;
        repaint();
    }
}

void ArpRhythmVisualizer::mouseDown(const juce::MouseEvent& event)
{
    const int step = StepUnder(event.position);
    mPressedValid = step >= 0;
    mPressed = mPressedValid ? step : 0;
}

void ArpRhythmVisualizer::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Arpeggiator rhythm click", [this, &event] {
        // A click is a press and a release on the same step.
        const bool click = mPressedValid && StepUnder(event.position) == mPressed;
        mPressedValid = false;
        if (!click)
            return;
        const auto step = static_cast<std::size_t>(mPressed);
        mPattern[1 + step] = mPattern[1 + step] != 0 ? 0 : 1;
        if (step < PatternLength())
            StorePattern();
        mGeometryDirty = true;
        repaint();
    });
}

void ArpRhythmVisualizer::PaintBackground(juce::Graphics& g)
{
    if (mGeometryDirty)
        RebuildGeometry();
    const float s = GetRenderScale();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    for (std::size_t k = 0; k < 4; ++k)
    {
        const bool own = k == mIndex;
        const float d = s * mCircleSizes[k];
        const juce::Colour c0 = own ? mCurrentRailColour : mRailColour;
        const juce::Colour c1 = mCurrentStepColour.withAlpha(static_cast<std::uint8_t>(
            std::min(255.0f, std::round(static_cast<float>(mCurrentStepColour.getAlpha()) * (own ? 1.0f : 0.5f)))));
        const std::vector<float>& history = mPositionHistory[k];
        const bool shown = IsShown(k);
        const float m = shown && !history.empty() ? 2.0f * kPi * history.back() : 0.0f;
        const float travelled = shown && history.size() >= 2 ? history.back() - history.front() : 1.1920929e-7f;
        const juce::Point<float> centre(w / 2.0f, h / 2.0f);
        const juce::Rectangle<float> circle((w - d) / 2.0f, (h - d) / 2.0f, d, d);
        // The angular gradient: c0 all round but for the last `travelled`
        // turns before the position, which fade towards c1 as they reach it.
        const int segments = 96;
        const float thickness = s * (own ? 6.0f : 4.0f);
        for (int i = 0; i < segments; ++i)
        {
            const float from = static_cast<float>(i) / static_cast<float>(segments);
            const float to = static_cast<float>(i + 1) / static_cast<float>(segments);
            const float mid = (from + to) / 2.0f;
            const float start = 1.0f - travelled;
            const float t = mid <= start ? 0.0f : (mid - start) / std::max(travelled, 1.1920929e-7f);
            juce::Path arc;
            arc.addCentredArc(centre.x, centre.y, d / 2.0f, d / 2.0f, 0.0f, m + from * 2.0f * kPi, m + to * 2.0f * kPi,
                              true);
            g.setColour(c0.interpolatedWith(c1, std::clamp(t, 0.0f, 1.0f)));
            g.strokePath(arc, juce::PathStrokeType(thickness));
        }
    }
    const bool ownShown = IsShown(static_cast<std::size_t>(mIndex));
    for (std::size_t i = 0; i < mSteps.size() && i < PatternLength(); ++i)
    {
        const bool hovered = mHoverValid && static_cast<std::size_t>(mHover) == i;
        juce::Colour colour;
        if (mPattern[1 + i] != 0)
        {
            colour = hovered ? mStepOnHoverColour : mStepOnColour;
            const float c = std::max(mSteps[i].mFlash, 0.0f);
            if (ownShown)
                colour = colour.interpolatedWith(mCurrentStepColour, c * (2.0f - c));
        }
        else
            colour = hovered ? mStepOffHoverColour : mStepOffColour;
        g.setColour(colour);
        g.fillPath(mSteps[i].mCircle);
        g.setColour(mStepOnColour);
        g.strokePath(mSteps[i].mCircle,
                     juce::PathStrokeType(2.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
