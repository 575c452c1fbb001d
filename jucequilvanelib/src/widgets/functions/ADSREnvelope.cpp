#include "widgets/functions/ADSREnvelope.h"
#include "widgets/functions/FunctionTracer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace adsr
{
const std::vector<std::string> kRoles = {"attack",
                                         "decay",
                                         "sustain",
                                         "release",
                                         "delay",
                                         "att_curve",
                                         "dec_curve",
                                         "rel_curve",
                                         "peak",
                                         "initialPeak",
                                         "releaseLevel",
                                         "feedback_current_phase",
                                         "feedback_phase_position",
                                         "edited_point",
                                         "amplitudeStart",
                                         "feedback_value"};

constexpr int kTickMs = 33;

bool IsTimeSlot(int slot)
{
    return slot == ADSREnvelope::kAttack || slot == ADSREnvelope::kDecay || slot == ADSREnvelope::kRelease ||
           slot == ADSREnvelope::kDelay;
}

bool IsLevelSlot(int slot)
{
    return slot == ADSREnvelope::kSustain || slot == ADSREnvelope::kPeak || slot == ADSREnvelope::kInitialPeak ||
           slot == ADSREnvelope::kReleaseLevel || slot == ADSREnvelope::kAmplitudeStart ||
           slot == ADSREnvelope::kFeedbackValue;
}

bool IsCurveSlot(int slot)
{
    return slot >= ADSREnvelope::kAttackCurve && slot <= ADSREnvelope::kReleaseCurve;
}

/** A hexadecimal colour text; transparent white when it does not parse. */
juce::Colour HexColour(const std::string& text)
{
    try
    {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, 16);
        if (used == text.size())
            return juce::Colour(static_cast<juce::uint32>(value));
    }
    catch (const std::exception&)
    {
    }
    return juce::Colour(0x00FFFFFFu);
}

/** The grid's vertical line i of n: its share of the grid colour's alpha. */
float VerticalLineAlpha(std::uint64_t i, std::uint64_t n)
{
    if (n <= 11)
        return 1.0f;
    if (n == 32)
        return i % 8 == 4 ? 0.675f : (i % 4 != 0 ? 0.35f : 1.0f);
    if (n == 16)
        return i % 4 == 0 ? 1.0f : 0.35f;
    if (n == 12)
        return i % 3 == 0 ? 1.0f : 0.35f;
    return i % 8 == 0 ? 1.0f : 0.35f;
}

juce::Colour ScaledAlpha(juce::Colour colour, float factor)
{
    const long alpha = std::lround(static_cast<float>(colour.getAlpha()) * factor);
    return colour.withAlpha(static_cast<juce::uint8>(std::clamp(alpha, 0L, 255L)));
}

juce::uint8 AlphaByte(float opacity)
{
    if (opacity >= 1.0f)
        return 255;
    if (opacity <= 0.0f)
        return 0;
    return static_cast<juce::uint8>(std::lround(opacity * 255.0f));
}

} // namespace adsr

float EnvelopeCurveAt(float y0, float y1, float tension, float u)
{
    if (!std::isfinite(tension) || std::abs(tension) < 1e-5f)
        return y0 + (y1 - y0) * u;
    // expm1 ratios of -|T|: a positive tension is the same curve measured
    // from the end point, which keeps large tensions finite.
    const float t = std::abs(tension);
    const float f =
        tension < 0.0f ? std::expm1(-t * u) / std::expm1(-t) : 1.0f - std::expm1(-t * (1.0f - u)) / std::expm1(-t);
    const float y = y0 + (y1 - y0) * f;
    return std::clamp(y, std::min(y0, y1), std::max(y0, y1));
}

ADSREnvelope::ADSREnvelope(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, adsr::kRoles, this),
      mGesture(*this)
{
    for (int slot : {kAttack, kDecay, kSustain, kRelease})
        RequireParameter(name, static_cast<std::size_t>(slot));
    if (IsBound(kFeedbackPosition) && IsBound(kFeedbackValue))
        QUILVANE_THROW("(" + name + ") can't use both feedback_value and feedback_phase_position");
    using DeclarativeUI::SlotFunction;
    RegisterSlot("adsrenvelope_status", DeclarativeUI::e_void_int_int,
                 SlotFunction<void(int, int)>([this](int envelope, int status) {
                     if (envelope + 1 == mEnvelopeIndex)
                         SetStatus(status);
                 }));
    RegisterSignal("SendLastPtPosition", DeclarativeUI::e_void_double, &mLastPointSignal);
    RegisterSlot("LastPtPositionAsked", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if ((mStatus == 2 || mStatus == 3) && isVisible())
                         EmitLastPointPosition();
                 }));
    RegisterSlot("SetPointInnerDotColor", DeclarativeUI::e_void_string,
                 SlotFunction<void(const std::string&)>([this](const std::string& text) {
                     const juce::Colour colour = adsr::HexColour(text);
                     for (auto& point : mPoints)
                     {
                         point->mStyle.mDotColour = colour;
                         point->mStyle.mDotSize = mPointStyle.mDotSize;
                         point->repaint();
                     }
                 }));
    SetTextDisplayed(false);
    mHasDelay = IsBound(kDelay);
    mHasAmplitudeStart = mHasDelay && IsBound(kAmplitudeStart);
    mParamPositions.fill(kUnplaced);
    for (int i = 0; i < 5; ++i)
    {
        mPoints[static_cast<std::size_t>(i)] =
            std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, juce::Point<int>(), 26);
        addAndMakeVisible(*mPoints[static_cast<std::size_t>(i)]);
    }
    mPoints[1]->setVisible(IsBound(kDelay) || IsBound(kInitialPeak));
    if (!mHasAmplitudeStart)
    {
        mPoints[0]->setVisible(false);
        mPoints[0]->setEnabled(false);
    }
    if (const auto* stage = GetParamController(kFeedbackStage); stage != nullptr && stage->GetNbDiscreteValues() <= 0)
        QUILVANE_THROW("[ADSR] Feedback Current Phase must be discrete");
}

ADSREnvelope::~ADSREnvelope()
{
    stopTimer();
    mGesture.End();
    // The points go before the segments, which the child table owns.
    for (int i = 4; i >= 0; --i)
        mPoints[static_cast<std::size_t>(i)].reset();
}

std::unique_ptr<DeclarativeUI::SmartComponent> ADSREnvelope::Create(const rapidxml::xml_node<>* element,
                                                                    const std::string& name,
                                                                    DeclarativeUI::IUIPresetManager* presets,
                                                                    DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto editor = std::make_unique<ADSREnvelope>(name, declared);
    editor->SetPresetManager(presets);
    editor->ReadAttributes(element, shared);
    return editor;
}

void ADSREnvelope::ReadAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    constexpr double kNoLimit = std::numeric_limits<double>::max();
    const auto flag = [&](const char* name, bool current) {
        return XMLUtils::GetBoolAttribute(name, node, style, shared, current);
    };
    const auto number = [&](const char* name, float current) {
        return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, node, style, shared, current, kNoLimit));
    };
    const auto colour = [&](const char* name, juce::Colour current) {
        const auto found = AColour::FindColourAttribute(name, node, style, shared);
        return found ? *found : current;
    };
    const auto text = [&](const char* name) { return XMLUtils::GetExpandedAttribute(node, name, shared, {}, style); };
    if (XMLUtils::FindAttributeWithFallback("index", node, style) != nullptr)
        mEnvelopeIndex =
            XMLUtils::GetIntAttributeMax("index", node, style, shared, -1, std::numeric_limits<int>::max());
    const std::string sustain = text("sustain-style");
    mSustainStyle =
        sustain == "img" ? SustainStyle::Image : (sustain == "line" ? SustainStyle::Line : SustainStyle::None);
    mSustainSize = mSustainStyle == SustainStyle::Line ? number("sustain-size", 1.0f) : 0.0f;
    mUsingRates = flag("using-rates", false);
    mLinearTime = flag("linear-time", true);
    mShiftDragEnabled = flag("shift-drag-enable", false);
    mDrawGlow = flag("draw-glow", true);
    mFillBelow = flag("fill-below", true);
    mPrettyAlpha = flag("pretty-alpha", false);
    mBipolar = flag("bipolar", false);
    mLineThickness = number("line-thickness", 4.0f);
    mPrettyAlphaAmount = number("pretty-alpha-amount", 0.3f);
    mStagesWithoutDelay = flag("stages-without-delay", false);
    mPointStyle.LoadFromXml(node, shared);
    mDefaultColour = colour("default-color", mDefaultColour);
    mHighlightColour = colour("hl-color", mHighlightColour);
    mFakeDecayReleaseCurve = number("fake-decay-release-curve", 0.0f);
    mFakeReleaseCurve = number("fake-release-curve", 0.0f);
    mWidgetsScale = number("widgets-scale", 1.0f);
    mAllowCurveEdition = flag("allow-curve-edition", false);
    mGridColour = colour("grid-color", mGridColour);
    // The drawing counts grid lines with one byte: larger counts are clamped.
    const auto grid = [&](const char* name, std::uint64_t maximum) {
        const int value = XMLUtils::GetIntAttributeMax(name, node, style, shared, 1, std::numeric_limits<int>::max());
        return value <= 0 ? std::uint64_t{1} : std::min<std::uint64_t>(static_cast<std::uint64_t>(value), maximum);
    };
    mHorizontalGrid = grid("horizontal-grid", kMaxHorizontalGrid);
    mVerticalGrid = grid("vertical-grid", kMaxVerticalGrid);
    mSegmentPointColour = colour("seg-pt-color", mSegmentPointColour);
    mFeedbackColour = colour("feedback-color", mFeedbackColour);
    mFeedbackWidth = number("feedback-width", -1.0f);
    mFeedbackPointSize = number("feedback-point-size", 25.6f * mWidgetsScale);
    mPointSize = number("point-size", 64.0f * mWidgetsScale);
    // The envelope has no point marker: its fourth style is none.
    mFeedbackType = static_cast<FeedbackType>(FeedbackTypeOf(text("feedback-type"), NoFeedback, "ADSR", false));
}

bool ADSREnvelope::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetSegmentPointColor")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>([this](const std::string& text) {
                         const juce::Colour colour = adsr::HexColour(text);
                         for (BendableSegment* segment : mSegments)
                             if (segment != nullptr)
                                 segment->mColour = colour;
                         repaint();
                     }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ------------------------------------------------------------- life cycle

void ADSREnvelope::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (auto& point : mPoints)
        point->ApplyPointStyle(mPointStyle);
    if (mSustainStyle == SustainStyle::Image && !mPoints[3]->mStyle.mDisplayImage)
    {
        mPoints[3]->mStyle.mDisplayImage = true;
        mPoints[3]->repaint();
    }
    if (mAllowCurveEdition)
    {
        if (mSegmentPointColour == juce::Colour(0x00FFFFFFu))
            mSegmentPointColour = mPointStyle.mColour;
        for (int i = 0; i < 3; ++i)
        {
            if (!IsBound(kAttackCurve + i) || mSegments[static_cast<std::size_t>(i)] != nullptr)
                continue;
            auto segment = std::make_unique<BendableSegment>(GetName() + " Segments " + std::to_string(i), this, i);
            segment->setVisible(true);
            addAndMakeVisible(*segment);
            segment->setSize(50, 50);
            segment->mColour = mSegmentPointColour;
            segment->mArrowsOnHoverOnly = true;
            mSegments[static_cast<std::size_t>(i)] = segment.get();
            AddChildEntry(segment.get());
            AdoptChild(std::move(segment));
        }
    }
    mRendersWithOpenGL = mFeedbackType != NoFeedback;
    if (mRendersWithOpenGL && GetRenderingContext() != nullptr)
        MarkOpenGLDrawing();
    mReferenceHeight = std::max(1, getHeight());
    SetStatus(3);
    LayoutChildren();
}

void ADSREnvelope::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void ADSREnvelope::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    mSustainWidth = w * mSustainSize / static_cast<float>(TimeSegmentCount());
    const float scaled = mPointSize * GetRenderScale();
    const int size = static_cast<int>(scaled);
    for (auto& point : mPoints)
        point->setSize(size, size);
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        if (IsBound(slot))
            ComputeParamPosition(slot);
        else if (slot == kPeak)
            mParamPositions[static_cast<std::size_t>(slot)] = h - scaled / 2.0f;
        else
            mParamPositions[static_cast<std::size_t>(slot)] = mBipolar ? h / 2.0f : 0.0f;
    }
    PlaceHandles();
    MarkCurveDirty();
}

void ADSREnvelope::SetStatus(int status)
{
    mStatus = status;
    if (status >= 1 && status <= 3)
        toFront(false);
    else if (status == 0)
        toBack();
    if (status == 3 && isVisible())
        EmitLastPointPosition();
    for (auto& point : mPoints)
    {
        point->setVisible(status == 3);
        point->setEnabled(status == 3);
    }
    if (!mHasAmplitudeStart)
    {
        mPoints[0]->setVisible(false);
        mPoints[0]->setEnabled(false);
    }
    if (!mHasDelay)
        mPoints[1]->setVisible(false);
    MarkCurveDirty();
}

void ADSREnvelope::EmitLastPointPosition()
{
    const DraggablePoint& last = *mPoints[4];
    const juce::Component* parent = getParentComponent();
    double value = 0.3;
    if (last.getX() > 0 && parent != nullptr && parent->getWidth() > 0)
        value = static_cast<double>(last.getRight()) / static_cast<double>(parent->getWidth());
    mLastPointSignal(value);
}

float ADSREnvelope::GetHorizontalFraction()
{
    const juce::Component* parent = getParentComponent();
    if ((mStatus != 2 && mStatus != 3) || !isVisible() || mPoints[4]->getX() <= 0 || parent == nullptr ||
        parent->getWidth() <= 0)
        return 0.0f;
    return static_cast<float>(mPoints[4]->getRight()) / static_cast<float>(parent->getWidth());
}

// ------------------------------------------------------------- geometry

float ADSREnvelope::Unit() const
{
    return (static_cast<float>(getWidth()) - mSustainWidth) / static_cast<float>(TimeSegmentCount());
}

float ADSREnvelope::Plain(int slot, float position) const
{
    const auto* controller = GetParamController(static_cast<std::size_t>(slot));
    return controller != nullptr ? controller->GetMapping().GetValue(position) : position;
}

float ADSREnvelope::PlainEnd(int slot) const
{
    const auto* controller = GetParamController(static_cast<std::size_t>(slot));
    if (controller == nullptr)
        return 1.0f;
    const auto mapping = controller->GetMapping();
    return mapping.GetValue(mapping.IsInverted() ? 0.0f : 1.0f);
}

float ADSREnvelope::LevelOffset(bool top) const
{
    // a: the offset of level 0 from the bottom edge; b: the room the levels leave.
    const auto s = static_cast<float>(mPoints[0]->getHeight());
    if (top)
        return mBipolar ? s : s / 2.0f;
    return mBipolar ? s / 2.0f : 0.0f;
}

bool ADSREnvelope::ComputeParamPosition(int slot)
{
    const auto* controller = GetParamController(static_cast<std::size_t>(slot));
    float v = controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
    if (!std::isfinite(v))
        v = 0.0f;
    const auto h = static_cast<float>(getHeight());
    float p = 0.0f;
    if (adsr::IsLevelSlot(slot))
    {
        p = (h - LevelOffset(true)) * v + LevelOffset(false);
    }
    else if (adsr::IsTimeSlot(slot))
    {
        float f = mUsingRates ? 1.0f - v : v;
        if (mLinearTime)
        {
            const float end = PlainEnd(slot);
            const float plain = Plain(slot, v);
            if (end != 0.0f && std::isfinite(end) && std::isfinite(plain))
                f = mUsingRates ? (end - plain) / end : plain / end;
        }
        p = Unit() * f;
    }
    else if (adsr::IsCurveSlot(slot))
    {
        p = Plain(slot, v);
        if (!std::isfinite(p) || std::abs(p) < 0.00001f)
            p = 0.0f;
    }
    else if (slot == kFeedbackStage)
    {
        int stage = controller != nullptr ? controller->GetDiscreteIndex() : 0;
        if (stage != 0 && (!mHasDelay || mStagesWithoutDelay))
            ++stage;
        p = static_cast<float>(stage);
    }
    else if (slot == kFeedbackPosition)
    {
        p = v;
    }
    float& cached = mParamPositions[static_cast<std::size_t>(slot)];
    const bool changed = !(cached == p) && !(std::isnan(cached) && std::isnan(p));
    cached = p;
    return changed;
}

juce::Point<int> ADSREnvelope::PointCentre(int index) const
{
    const DraggablePoint& point = *mPoints[static_cast<std::size_t>(index)];
    return {point.getX() + point.getWidth() / 2, point.getY() + point.getHeight() / 2};
}

void ADSREnvelope::PlacePoint(int index, juce::Point<int> centre)
{
    DraggablePoint& point = *mPoints[static_cast<std::size_t>(index)];
    point.setTopLeftPosition(centre.x - point.getWidth() / 2, centre.y - point.getHeight() / 2);
    if (getWidth() > 0 && getHeight() > 0)
        point.mRelativePosition = {static_cast<float>(centre.x) / static_cast<float>(getWidth()),
                                   static_cast<float>(centre.y) / static_cast<float>(getHeight())};
}

void ADSREnvelope::PlaceHandles()
{
    const auto h = static_cast<float>(getHeight());
    const auto at = [this](int slot) {
        const float p = mParamPositions[static_cast<std::size_t>(slot)];
        return p == kUnplaced || !std::isfinite(p) ? 0.0f : p;
    };
    const auto y = [&](int slot) { return static_cast<int>(h - at(slot)); };
    const int x1 = static_cast<int>(at(kDelay));
    const int x2 = x1 + static_cast<int>(at(kAttack));
    const int x3 = x2 + static_cast<int>(at(kDecay));
    const int x4 = x3 + static_cast<int>(at(kRelease) + mSustainWidth);
    PlacePoint(0, {0, y(mHasAmplitudeStart ? kAmplitudeStart : kReleaseLevel)});
    PlacePoint(1, {x1, y(kInitialPeak)});
    PlacePoint(2, {x2, y(kPeak)});
    PlacePoint(3, {x3, y(kSustain)});
    PlacePoint(4, {x4, y(kReleaseLevel)});
    for (int i = 0; i < 3; ++i)
        OnSegmentChanged(i);
    repaint();
}

float ADSREnvelope::SegmentTension(int segment) const
{
    const auto cached = [this](int slot) {
        const float p = mParamPositions[static_cast<std::size_t>(slot)];
        return p == kUnplaced || !std::isfinite(p) ? 0.0f : p;
    };
    switch (segment)
    {
    case 0:
        return IsBound(kAttackCurve) ? cached(kAttackCurve) : 0.0f;
    case 1:
        return IsBound(kDecayCurve) ? cached(kDecayCurve) : mFakeDecayReleaseCurve;
    case 2:
        if (IsBound(kReleaseCurve))
            return cached(kReleaseCurve);
        return mFakeReleaseCurve != 0.0f ? mFakeReleaseCurve : mFakeDecayReleaseCurve;
    default:
        return 0.0f;
    }
}

void ADSREnvelope::BuildCurve(std::vector<juce::Point<float>>& out) const
{
    out.clear();
    juce::Point<float> end = PointCentre(0).toFloat();
    out.push_back(end);
    for (int j = 1; j <= 4; ++j)
    {
        const juce::Point<float> target = PointCentre(j).toFloat();
        if (j == 4 && mSustainStyle == SustainStyle::Line)
        {
            end = {PointCentre(3).toFloat().x + mSustainWidth, PointCentre(3).toFloat().y};
            out.push_back(end);
        }
        const float tension = j >= 2 ? SegmentTension(j - 2) : 0.0f;
        const float d = target.x - end.x;
        if (tension != 0.0f && d >= 1.0f)
        {
            const int m = static_cast<int>(d);
            const juce::Point<float> start = end;
            for (int k = 1; k <= m; ++k)
            {
                const float u = static_cast<float>(k) / d;
                end = {start.x + static_cast<float>(k), EnvelopeCurveAt(start.y, target.y, tension, u)};
                out.push_back(end);
            }
        }
        else
        {
            end = target;
            out.push_back(end);
        }
    }
}

int ADSREnvelope::FeedbackStage() const
{
    const float s = mParamPositions[kFeedbackStage];
    return IsBound(kFeedbackStage) && std::isfinite(s) && s != kUnplaced ? static_cast<int>(s) : 0;
}

bool ADSREnvelope::FeedbackPosition(juce::Point<float>& position) const
{
    const int s = FeedbackStage();
    if (s < 1 || s > 5)
        return false;
    const int startPoint = s <= 3 ? s - 1 : 3;
    const int endPoint = s <= 3 ? s : (s == 4 ? 3 : 4);
    const float plateau = s == 5 && mSustainStyle == SustainStyle::Line ? mSustainWidth : 0.0f;
    // The piece bends as the segment ending at its end point.
    const float tension = endPoint >= 2 ? SegmentTension(endPoint - 2) : 0.0f;
    const juce::Point<float> a = PointCentre(startPoint).toFloat();
    const juce::Point<float> b = PointCentre(endPoint).toFloat();
    const float w = b.x - a.x - plateau;
    if (!IsBound(kFeedbackValue))
    {
        float u = mParamPositions[kFeedbackPosition];
        u = std::isfinite(u) && u != kUnplaced ? std::clamp(u, 0.0f, 1.0f) : 0.0f;
        position = {a.x + plateau + w * u, EnvelopeCurveAt(a.y, b.y, tension, u)};
    }
    else
    {
        const float level = mParamPositions[kFeedbackValue];
        float y = static_cast<float>(getHeight()) - (std::isfinite(level) ? level : 0.0f);
        y = std::clamp(y, std::min(a.y, b.y), std::max(a.y, b.y));
        float x = b.x;
        if (b.y == a.y)
        {
            // A flat piece (the sustain): every x has that level; the start is the one shown.
            x = a.x + plateau;
        }
        else if (tension == 0.0f)
        {
            x = a.x + plateau + w * (y - a.y) / (b.y - a.y);
        }
        else
        {
            const int m = static_cast<int>(std::max(0.0f, w));
            for (int k = 1; k <= m; ++k)
            {
                const float yk = EnvelopeCurveAt(a.y, b.y, tension, static_cast<float>(k) / w);
                if ((b.y > a.y && yk >= y) || (b.y < a.y && yk <= y))
                {
                    x = a.x + plateau + static_cast<float>(k);
                    break;
                }
            }
        }
        position = {x, y};
    }
    return std::isfinite(position.x) && std::isfinite(position.y);
}

// ------------------------------------------------------------- parameters

void ADSREnvelope::UpdateViewFromModel(int index)
{
    if (index < 0 || index >= kSlotCount)
        return;
    if (ComputeParamPosition(index))
        PlaceHandles();
    if (index == kFeedbackStage || index == kFeedbackPosition || index == kFeedbackValue)
    {
        if (mFeedbackType != NoFeedback && FeedbackStage() != 0 && !isTimerRunning())
            startTimer(adsr::kTickMs);
    }
    MarkCurveDirty();
}

void ADSREnvelope::MarkCurveDirty()
{
    mCurveDirty = true;
    // The text (never drawn) names the stage the marker shows and its x, for
    // the readers of the editor's texts.
    static const char* const kStages[] = {"Idle", "Delay", "Attack", "Decay", "Sustain", "Release"};
    const int stage = FeedbackStage();
    juce::Point<float> marker;
    const bool shown = FeedbackPosition(marker);
    const std::string text = std::string(stage >= 0 && stage <= 5 ? kStages[stage] : "Idle") +
                             (shown ? " " + std::to_string(juce::roundToInt(marker.x)) : std::string());
    if (text != GetText())
        SetText(text);
    if (mFeedbackType != NoFeedback)
    {
        PublishFrame();
        RequestOpenGLRepaint();
    }
    repaint();
}

void ADSREnvelope::timerCallback()
{
    // The marker's animation runs while a voice is shown.
    if (FeedbackStage() == 0)
        stopTimer();
    RequestOpenGLRepaint();
}

float ADSREnvelope::TimeValue(int slot, float fraction) const
{
    if (!mLinearTime)
        return std::clamp(fraction, 0.0f, 1.0f);
    const auto* controller = GetParamController(static_cast<std::size_t>(slot));
    if (controller == nullptr)
        return std::clamp(fraction, 0.0f, 1.0f);
    const float value = controller->GetMapping().GetPosition(PlainEnd(slot) * fraction);
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

void ADSREnvelope::WriteSlot(int slot, float value)
{
    if (!IsBound(slot))
        return;
    if (!mGesture.IsOpen())
        mGesture.Begin(kSlotCount);
    mGesture.Write(static_cast<std::size_t>(slot), value);
    // The view follows its own edits whether or not the model reports them.
    if (ComputeParamPosition(slot))
        PlaceHandles();
    MarkCurveDirty();
}

// ------------------------------------------------------------- interaction

bool ADSREnvelope::hitTest(int x, int y)
{
    if (mStatus != 3)
        return false;
    for (const auto& point : mPoints)
        if (point->isVisible() && point->getBounds().contains(x, y))
            return true;
    if (mAllowCurveEdition)
        for (const BendableSegment* segment : mSegments)
            if (segment != nullptr && segment->getBounds().contains(x, y))
                return true;
    return false;
}

void ADSREnvelope::OnPointPressed(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent&)
{
    if (index == 0 && !mHasAmplitudeStart)
        return;
    const int shown = index + (mHasAmplitudeStart ? 1 : 0) - 1;
    if (IsBound(kEditedPoint))
        SetParamValue(kEditedPoint, static_cast<float>(shown) / static_cast<float>(TimeSegmentCount()));
    if (index >= 1)
        mSegmentOriginX = static_cast<float>(PointCentre(index - 1).x);
    mGesture.Begin(kSlotCount);
}

void ADSREnvelope::OnPointReleased(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& event)
{
    mGesture.End();
    if (index >= 1)
        SmartComponent::mouseUp(event.getEventRelativeTo(this));
}

void ADSREnvelope::OnPointDragged(DraggablePoint*, int index, juce::Point<int> position, const juce::MouseEvent& event)
{
    if (index < 0 || index > 4 || (index == 0 && !mHasAmplitudeStart))
        return;
    const bool shift = mShiftDragEnabled && event.mods.isShiftDown();
    const int w = getWidth();
    const float width = static_cast<float>(w) - mSustainWidth;
    const auto n = static_cast<float>(TimeSegmentCount());
    int x = 0;
    float t = 0.0f;
    float t2 = 0.0f;
    if (index >= 1)
    {
        const int limit = shift && index <= 3 ? PointCentre(index + 1).x : w;
        x = position.x >= limit ? limit : std::max(position.x, PointCentre(index - 1).x);
        if (shift)
        {
            const int u = static_cast<int>(Unit());
            int lower = 0;
            int upper = 0;
            switch (index)
            {
            case 1:
                lower = PointCentre(2).x - u;
                upper = u;
                break;
            case 2:
                lower = PointCentre(3).x - u;
                upper = PointCentre(1).x + u;
                break;
            case 3:
                lower = PointCentre(4).x - u;
                upper = PointCentre(2).x + u;
                break;
            default:
                lower = PointCentre(3).x;
                upper = PointCentre(3).x + u;
                break;
            }
            upper = std::clamp(upper, 0, w);
            x = x >= upper ? upper : std::clamp(std::max(x, lower), 0, w);
        }
        const float j = index == 4 && mSustainStyle == SustainStyle::Line ? mSustainWidth : 0.0f;
        if (width > 0.0f)
        {
            t = std::clamp((static_cast<float>(x) - j - mSegmentOriginX) * n / width, 0.0f, 1.0f);
            if (shift && index <= 3)
                t2 = std::clamp(static_cast<float>(PointCentre(index + 1).x - x) * n / width, 0.0f, 1.0f);
        }
    }
    RecordDrag(index,
               static_cast<int>(static_cast<float>(w) * 0.25f * t +
                                (index >= 1 ? static_cast<float>(PointCentre(index - 1).x) : 0.0f)),
               event);
    if (mUsingRates)
    {
        t = 1.0f - t;
        t2 = 1.0f - t2;
    }
    const auto h = static_cast<float>(getHeight());
    const float room = h - LevelOffset(true);
    const float level =
        room > 0.0f ? std::clamp((h - static_cast<float>(position.y) - LevelOffset(false)) / room, 0.0f, 1.0f) : 0.0f;
    static constexpr int kTimeOf[] = {-1, kDelay, kAttack, kDecay, kRelease};
    static constexpr int kLevelOf[] = {kAmplitudeStart, kInitialPeak, kPeak, kSustain, kReleaseLevel};
    if (index >= 1)
    {
        const int time = kTimeOf[index];
        if (shift && index <= 3)
            WriteSlot(kTimeOf[index + 1], TimeValue(kTimeOf[index + 1], t2));
        WriteSlot(time, TimeValue(time, t));
    }
    WriteSlot(kLevelOf[index], level);
    TellDragListeners(*this, event);
}

void ADSREnvelope::OnSegmentPressed(BendableSegment* segment, int, juce::Point<int>, const juce::MouseEvent& event)
{
    segment->mLastDragY = static_cast<float>(juce::roundToInt(event.position.y - event.mouseDownPosition.y));
    mSegmentHeld = true;
    mGesture.Begin(kSlotCount);
}

void ADSREnvelope::OnSegmentReleased(BendableSegment*, int, juce::Point<int>, const juce::MouseEvent&)
{
    mSegmentHeld = false;
    mGesture.End();
}

void ADSREnvelope::OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int>,
                                    const juce::MouseEvent& event)
{
    const bool fine = event.mods.isPopupMenu() || event.mods.isCtrlDown();
    segment->ApplyBendDrag(fine, static_cast<float>(juce::roundToInt(event.position.y - event.mouseDownPosition.y)));
    OnSegmentTensionChanged(index);
}

void ADSREnvelope::OnSegmentTensionChanged(int index)
{
    if (index < 0 || index > 2 || mSegments[static_cast<std::size_t>(index)] == nullptr)
        return;
    const int slot = kAttackCurve + index;
    const auto* controller = GetParamController(static_cast<std::size_t>(slot));
    if (controller == nullptr)
        return;
    const float value = controller->GetMapping().GetPosition(mSegments[static_cast<std::size_t>(index)]->mTension);
    WriteSlot(slot, std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f);
    if (!mGesture.IsOpen())
        return;
    // A bend outside a press (a double click's reset) is a whole edit of its own.
    if (!mSegmentHeld)
        mGesture.End();
}

void ADSREnvelope::SyncSegmentTension(int index)
{
    OnSegmentTensionChanged(index);
}

void ADSREnvelope::OnSegmentChanged(int index)
{
    if (index < 0 || index > 2)
        return;
    BendableSegment* segment = mSegments[static_cast<std::size_t>(index)];
    if (segment == nullptr)
        return;
    const float limit = GetMaxTension();
    float tension = mParamPositions[static_cast<std::size_t>(kAttackCurve + index)];
    tension = std::isfinite(tension) && tension != kUnplaced ? std::clamp(tension, -limit, limit) : 0.0f;
    segment->mTension = tension;
    const juce::Point<int> a = PointCentre(index + 1);
    const juce::Point<int> b = PointCentre(index + 2);
    const int xm = a.x + (b.x - a.x) / 2;
    float ym = 0.0f;
    if (b.x == a.x)
        ym = static_cast<float>(a.y + b.y) / 2.0f;
    else if (tension >= 1000.0f)
        ym = static_cast<float>(a.y);
    else if (tension <= -1000.0f)
        ym = static_cast<float>(b.y);
    else
        ym = EnvelopeCurveAt(static_cast<float>(a.y), static_cast<float>(b.y), tension,
                             static_cast<float>(xm - a.x) / static_cast<float>(b.x - a.x));
    segment->setCentrePosition(xm, static_cast<int>(ym));
    segment->repaint();
}

int ADSREnvelope::GetPointScreenY(int pointIndex)
{
    if (pointIndex >= 0 && pointIndex <= 2)
        return PointCentre(pointIndex + 1).y;
    return getHeight();
}

float ADSREnvelope::GetMaxTension()
{
    for (int slot : {kAttackCurve, kDecayCurve, kReleaseCurve})
        if (const auto* controller = GetParamController(static_cast<std::size_t>(slot)))
        {
            const auto mapping = controller->GetMapping();
            return std::max(mapping.GetMinimum(), mapping.GetMaximum());
        }
    return 0.95f;
}

DraggablePoint* ADSREnvelope::GetDraggedHandle(int index)
{
    return index >= 1 && index <= 4 ? mPoints[static_cast<std::size_t>(index)].get() : nullptr;
}

// ------------------------------------------------------------- drawing

juce::Colour ADSREnvelope::MainColour() const
{
    return GetForeground().GetColour();
}

bool ADSREnvelope::DisabledColour(juce::Colour& colour) const
{
    if (isEnabled())
        return false;
    const juce::Colour disabled = const_cast<ADSREnvelope*>(this)->GetDisableDrawable().GetForeground().GetColour();
    if (disabled.isTransparent())
        return false;
    colour = disabled;
    return true;
}

juce::Colour ADSREnvelope::CurveColour(bool software) const
{
    juce::Colour colour;
    if (DisabledColour(colour))
        return colour;
    if (!software)
        return MainColour();
    switch (mStatus)
    {
    case 3:
        return MainColour();
    case 2:
        return mHighlightColour.withAlpha(static_cast<juce::uint8>(0x99));
    case 1:
        return MainColour().withAlpha(static_cast<juce::uint8>(0x4C));
    default:
        return mDefaultColour;
    }
}

void ADSREnvelope::PaintBackground(juce::Graphics& g)
{
    if (mFeedbackType != NoFeedback)
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float k = h / static_cast<float>(std::max(1, mReferenceHeight));
    g.fillAll(GetBackground().GetColour());
    const std::uint64_t n = mHorizontalGrid;
    for (std::uint64_t i = 0; i <= n; ++i)
    {
        g.setColour(adsr::ScaledAlpha(mGridColour, adsr::VerticalLineAlpha(i, n)));
        g.fillRect(1.0f + static_cast<float>(i) * (w - 2.0f) / static_cast<float>(n), 1.0f, 2.0f, h - 2.0f);
    }
    g.setColour(adsr::ScaledAlpha(mGridColour, 0.35f));
    for (std::uint64_t i = 1; i < mVerticalGrid; ++i)
        g.fillRect(1.0f, 1.0f + static_cast<float>(i) * (h - 2.0f) / static_cast<float>(mVerticalGrid), w - 2.0f, 2.0f);

    std::vector<juce::Point<float>> curve;
    BuildCurve(curve);
    juce::Path path;
    path.startNewSubPath(curve.front());
    for (std::size_t i = 1; i < curve.size(); ++i)
        path.lineTo(curve[i]);
    const juce::Colour colour = CurveColour(true);
    if (mFillBelow && mStatus >= 1 && mStatus <= 3)
    {
        juce::Path fill(path);
        fill.lineTo(static_cast<float>(PointCentre(4).x), h);
        fill.lineTo(0.0f, h);
        fill.closeSubPath();
        const juce::Colour rgb = mStatus == 2 ? mHighlightColour : MainColour();
        const float opacity = mPrettyAlpha ? mPrettyAlphaAmount : (mStatus == 3 ? 0.1f : 0.2f);
        const juce::Colour top = rgb.withAlpha(adsr::AlphaByte(opacity));
        if (mPrettyAlpha)
            g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, rgb.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                                   0.9f * h, false));
        else
            g.setColour(top);
        g.fillPath(fill);
    }
    const float thickness = mLineThickness * k;
    if (mStatus == 3 && mDrawGlow)
    {
        const float glow = 32.0f * k;
        const juce::PathStrokeType round(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        for (const auto& [width, alpha] : {std::pair{1.0f, 0.02f}, {0.8f, 0.04f}, {0.65f, 0.06f}, {0.4f, 0.1f}})
        {
            g.setColour(colour.withMultipliedAlpha(alpha));
            g.strokePath(
                path, juce::PathStrokeType(glow * width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    juce::Point<float> marker;
    if (FeedbackPosition(marker))
    {
        const float d = mFeedbackPointSize * k;
        juce::Colour dot = mStatus == 2 ? mHighlightColour.withMultipliedAlpha(0.4f) : MainColour();
        if (mStatus != 2 && mStatus != 3)
            dot = dot.withMultipliedAlpha(0.4f);
        g.setColour(dot);
        g.fillEllipse(marker.x - d / 2.0f, marker.y - d / 2.0f, d, d);
    }
}

void ADSREnvelope::PublishFrame()
{
    Frame& frame = mFrame.Back();
    const float scale = GetRenderScale();
    frame.Begin(*this, scale);
    const float w = frame.mWidth;
    const float h = frame.mHeight;
    BuildCurve(frame.mVertices);
    // The shader's orientation: y up from the bottom edge, x shifted by half
    // the line so that the stroke starts inside the widget.
    const float ht = scale * 0.5f * mLineThickness;
    for (auto& vertex : frame.mVertices)
        vertex = {vertex.x + ht, h - vertex.y};
    frame.EndVertices();
    juce::Point<float> marker;
    if (FeedbackPosition(marker))
        frame.mFeedbackPosition = marker;
    else
        frame.mFeedbackPosition = FeedbackStage() == 0 ? PointCentre(0).toFloat() : juce::Point<float>();
    frame.mBackground = GetBackground().GetColour();
    frame.mCurve = CurveColour(false);
    frame.mFeedback = FeedbackStage() == 0 ? juce::Colour(0x00000000u) : mFeedbackColour;
    frame.mGrid = mGridColour;
    frame.mHorizontalGrid = mHorizontalGrid;
    frame.mVerticalGrid = mVerticalGrid;
    frame.mThickness = scale * mLineThickness;
    frame.mGlow = mDrawGlow ? scale * 6.0f : 0.0f;
    frame.mFeedbackWidth = mFeedbackWidth < 0.0f ? w * 0.25f : scale * mFeedbackWidth;
    frame.mFeedbackType = mFeedbackType;
    mFrame.Publish();
    mCurveDirty = false;
}

void ADSREnvelope::OnOpenGLContextClosing()
{
    mTracerCache.Release();
    SmartComponent::OnOpenGLContextClosing();
}

void ADSREnvelope::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Frame& frame = mFrame.Latest();
    if (frame.mFeedbackType == NoFeedback || frame.mWidth <= 0.0f || frame.mHeight <= 0.0f)
        return;
    const float w = frame.mWidth;
    const float h = frame.mHeight;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(w), 0.0, static_cast<double>(h), -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    FillPixelRect({0.0f, 0.0f, w, h}, frame.mBackground);
    if (frame.mGrid.getAlpha() != 0)
    {
        const std::uint64_t n = frame.mHorizontalGrid;
        for (std::uint64_t i = 0; i <= n; ++i)
        {
            const float x = static_cast<float>(i) * w / static_cast<float>(n);
            FillPixelRect({x, 0.0f, 2.0f, h}, adsr::ScaledAlpha(frame.mGrid, adsr::VerticalLineAlpha(i, n)));
        }
        for (std::uint64_t i = 1; i < frame.mVerticalGrid; ++i)
        {
            const float y = static_cast<float>(i) * h / static_cast<float>(frame.mVerticalGrid);
            FillPixelRect({0.0f, y, w, 2.0f}, adsr::ScaledAlpha(frame.mGrid, 0.35f));
        }
    }
    FunctionTracerLook look;
    look.mTime = mFeedbackClock.Advance();
    look.mThickness = frame.mThickness;
    look.mGlow = frame.mGlow;
    look.mColour = frame.mCurve;
    look.mFeedbackWidth = frame.mFeedbackWidth;
    look.mFeedbackX = frame.mFeedbackPosition.x;
    look.mFeedbackColour = frame.mFeedback;
    look.mFeedbackType = frame.mFeedbackType;
    look.mMarginBottom = 1.0f;
    DrawFunctionTracer(GetRenderingContext(), frame.mVertices, frame.mVertexCount,
                       static_cast<int>(std::ceil(std::max(frame.mThickness, frame.mGlow))), w, h, look, &mTracerCache);
}
} // namespace Quilvane::JuceQuilvaneLib
