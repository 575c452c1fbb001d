#include "widgets/curves/GraduationComponent.h"

#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/sliders/common/ISlider.h"

#include "CException.h"
#include "PotardMappingUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kGraduationFloatMax = 3.4028235e38f;
/** Steps further than this many are not counted (a step far below the range). */
constexpr int kGraduationMostSteps = 100000;

const char* const kGraduationStyleNames[] = {"bottom-to-top", "top-to-bottom", "left-to-right", "right-to-left"};
} // namespace

GraduationComponent::GraduationComponent(const std::string& name) : SmartComponent(name)
{
}

GraduationComponent::~GraduationComponent() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> GraduationComponent::Create(const std::string& name)
{
    return std::make_unique<GraduationComponent>(name);
}

void GraduationComponent::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                                 DeclarativeUI::SShared& shared)
{
    const std::string name = GetName();
    const std::string context = "Graduation component " + name;
    mPadding = XMLUtils::GetIntAttributeMax("padding", element, style, shared, mPadding, INT_MAX);
    const auto* param = XMLUtils::FindAttributeWithFallback("param", element, style);
    if (param != nullptr)
    {
        const std::string text = shared.Substitute(std::string(param->value(), param->value_size()));
        const int id = DeclarativeUI::ResolveParamName(shared, name, text);
        if (id != DeclarativeUI::kNoParamId && shared.mParamGenerator != nullptr)
            if (auto controller =
                    shared.mParamGenerator->CreateParameterController(static_cast<unsigned>(id), 0, nullptr))
                mMapping = controller->GetMapping();
    }
    const bool hasType = XMLUtils::FindAttributeWithFallback("mapping-type", element, style) != nullptr;
    const auto minimum =
        XMLUtils::GetOptionalFloatAttributeMax("mapping-min", element, style, shared, kGraduationFloatMax);
    const auto maximum =
        XMLUtils::GetOptionalFloatAttributeMax("mapping-max", element, style, shared, kGraduationFloatMax);
    if (hasType || minimum || maximum)
    {
        if (param != nullptr)
            QUILVANE_THROW(context + ": can't define mapping-type, mapping-min or mapping-max if param is defined.");
        mMapping = MappingTools::CreatePotardMappingFromText(
            XMLUtils::GetExpandedAttribute(element, "mapping-type", shared, "linear", style), -1,
            minimum.value_or(0.0f), maximum.value_or(1.0f));
    }
    if (const auto precision =
            XMLUtils::GetOptionalIntAttributeMax("mapping-precision", element, style, shared, INT_MAX))
        mMapping.SetUserValues(*precision, mMapping.GetSecondUserValue());
    mGraduationStep = static_cast<float>(XMLUtils::GetDoubleAttributeMax("graduation-step", element, style, shared,
                                                                         mGraduationStep, kGraduationFloatMax));
    if (!(mGraduationStep > 0.0f))
        QUILVANE_THROW(context + ": graduation-step must be greater than 0.");
    const auto sub =
        XMLUtils::GetOptionalFloatAttributeMax("sub-graduation-step", element, style, shared, kGraduationFloatMax);
    mHasSubGraduations = sub.has_value();
    if (sub)
    {
        if (!(*sub > 0.0f))
            QUILVANE_THROW(context + ": sub-graduation-step must be greater than 0.");
        mSubGraduationStep = *sub;
    }
    mFactor = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("factor", element, style, shared, mFactor, kGraduationFloatMax));
    mMinDistance = XMLUtils::GetIntAttributeMax("min-distance", element, style, shared, mMinDistance, INT_MAX);
    mSubMinDistance =
        XMLUtils::GetIntAttributeMax("sub-graduation-min-distance", element, style, shared, mSubMinDistance, INT_MAX);
    if (const auto* styleText = XMLUtils::FindAttributeWithFallback("style", element, style))
    {
        const std::string text(styleText->value(), styleText->value_size());
        const auto found = std::find(std::begin(kGraduationStyleNames), std::end(kGraduationStyleNames), text);
        if (found == std::end(kGraduationStyleNames))
            QUILVANE_THROW(context + ": unknown style '" + text + "'.");
        mStyle = static_cast<GraduationStyle>(found - std::begin(kGraduationStyleNames));
    }
    mDrawText = XMLUtils::GetBoolAttribute("draw-text", element, style, shared, mDrawText);
    mGraduationLineWidth = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        "graduation-line-width", element, style, shared, mGraduationLineWidth, kGraduationFloatMax));
    mSubGraduationLineWidth = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        "sub-graduation-line-width", element, style, shared, mSubGraduationLineWidth, kGraduationFloatMax));
    mGraduationLineDistance = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        "graduation-line-distance", element, style, shared, 0.5 * mGraduationLineWidth, kGraduationFloatMax));
    if (const auto* colour = XMLUtils::FindAttributeWithFallback("graduation-color", element, style))
    {
        mGraduationColour = AColour::GetColourFromAttribute(colour, shared).getARGB();
        mGraduationColourSet = true;
    }
    else
    {
        mGraduationColour = 0;
        mGraduationColourSet = false;
    }
}

juce::Colour GraduationComponent::TextColour() const
{
    return GetTextPart().GetColour();
}

void GraduationComponent::UpdateAfterChildrenLoading()
{
    if (!mGraduationColourSet)
    {
        mGraduationColour = TextColour().getARGB();
        mGraduationColourSet = true;
    }
    ComputeGraduations();
}

void GraduationComponent::LayoutChildren()
{
    ComputeGraduations();
}

float GraduationComponent::ValueAt(float q) const
{
    return mMapping.GetValue(q);
}

float GraduationComponent::Pos(float value) const
{
    return mBase + mDirection * mMapping.GetPosition(value) * mSpan;
}

void GraduationComponent::AddSubTick(float position, bool checked)
{
    if (!checked || mSubGraduations.empty() ||
        std::abs(position - mSubGraduations.back()) > static_cast<float>(mSubMinDistance) * mScale)
        mSubGraduations.push_back(position);
}

void GraduationComponent::ComputeGraduations()
{
    mGraduations.clear();
    mSubGraduations.clear();
    if (!(mGraduationStep > 0.0f) || (mHasSubGraduations && !(mSubGraduationStep > 0.0f)))
        return;
    mScale = GetRenderScale() > 0.0f ? GetRenderScale() : 1.0f;
    const auto length = static_cast<float>(IsVertical() ? getHeight() : getWidth());
    const float pad = static_cast<float>(mPadding) * mScale;
    mSpan = length - 2.0f * pad;
    const bool forward = mStyle == GraduationStyle::TopToBottom || mStyle == GraduationStyle::LeftToRight;
    mBase = forward ? pad : mSpan + pad;
    mDirection = forward ? 1.0f : -1.0f;

    const float vStart = ValueAt(0.0f);
    const float vEnd = ValueAt(1.0f);
    const bool descending = vEnd < vStart;
    const float st = descending ? -mGraduationStep : mGraduationStep;
    const float ss = descending ? -mSubGraduationStep : mSubGraduationStep;
    // Steps are counted, not summed, so that the ticks do not drift.
    const auto within = [&](float o) { return descending ? o > st * 1.000001f : o < st * 0.999999f; };
    const float first = std::round(vStart / st) * st;
    mGraduations.push_back({mBase, mFactor * vStart});
    if (mHasSubGraduations)
        for (int k = 1; k < kGraduationMostSteps && within(static_cast<float>(k) * ss); ++k)
            AddSubTick(Pos(static_cast<float>(k) * ss), true);
    const float lo = std::min(vStart, vEnd);
    const float hi = std::max(vStart, vEnd);
    int step = mMapping.GetPosition(first) == 0.0f ? 1 : 0;
    float v = first + static_cast<float>(step) * st;
    const float minDistance = static_cast<float>(mMinDistance) * mScale;
    for (; lo < v && v < hi && step < kGraduationMostSteps; ++step, v = first + static_cast<float>(step) * st)
    {
        const float p = Pos(v);
        if (std::abs(p - mGraduations.back().mPosition) > minDistance)
        {
            mGraduations.push_back({p, mFactor * v});
            if (mHasSubGraduations)
                for (int k = 1; k < kGraduationMostSteps && within(static_cast<float>(k) * ss); ++k)
                    AddSubTick(Pos(v + static_cast<float>(k) * ss), true);
        }
        else if (mHasSubGraduations)
        {
            AddSubTick(p, false);
        }
    }
    const float e = Pos(v);
    if (mGraduations.size() >= 2 && std::abs(e - mGraduations.back().mPosition) < minDistance)
        mGraduations.pop_back();
    mGraduations.push_back({e, mFactor * vEnd});
}

void GraduationComponent::DrawVerticalTick(juce::Graphics& g, bool main, float value, float y, float scale, float width,
                                           const juce::Font& font, int justification)
{
    const int len = static_cast<int>(main ? mGraduationLineWidth : mSubGraduationLineWidth);
    const int half = static_cast<int>((mGraduationLineWidth - mSubGraduationLineWidth) * 0.5f);
    const int dist = static_cast<int>(mGraduationLineDistance);
    const int horizontal = justification & (juce::Justification::left | juce::Justification::right);
    float tickX = 0.0f;
    float textX = 0.0f;
    float textW = width;
    if (horizontal == juce::Justification::left)
    {
        tickX = main ? 0.0f : static_cast<float>(half);
        textX = static_cast<float>(len + dist);
        textW = width - static_cast<float>(len + dist);
    }
    else if (horizontal == juce::Justification::right)
    {
        tickX = width - static_cast<float>(len) - (main ? 0.0f : static_cast<float>(half));
        textW = tickX - static_cast<float>(dist);
    }
    else
    {
        g.setColour(juce::Colour(mGraduationColour));
        g.fillRect(juce::Rectangle<float>(0.0f, y, static_cast<float>(len) * scale, 2.0f * scale));
        tickX = width - static_cast<float>(len);
    }
    g.setColour(juce::Colour(mGraduationColour));
    g.fillRect(juce::Rectangle<float>(tickX * scale, y, static_cast<float>(len) * scale, 2.0f * scale));
    if (main && mDrawText)
    {
        g.setColour(TextColour());
        g.drawText(FormatValue(value, mMapping.GetFirstUserValue()),
                   juce::Rectangle<int>(static_cast<int>(textX * scale), static_cast<int>(y - 0.5f * font.getHeight()),
                                        static_cast<int>(scale * textW), static_cast<int>(font.getHeight())),
                   juce::Justification(justification), false);
    }
}

void GraduationComponent::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    const juce::Font font = GetTextPart().GetFont();
    const int justification = GetTextPart().GetJustification();
    g.setFont(font);
    const float s = mScale;
    const float width = static_cast<float>(getWidth()) / s;
    if (IsVertical())
    {
        for (const Tick& tick : mGraduations)
            DrawVerticalTick(g, true, tick.mValue, tick.mPosition, s, width, font, justification);
        for (const float position : mSubGraduations)
            DrawVerticalTick(g, false, 0.0f, position, s, width, font, justification);
        return;
    }
    for (const Tick& tick : mGraduations)
    {
        g.setColour(juce::Colour(mGraduationColour));
        g.fillRect(juce::Rectangle<float>(tick.mPosition, 0.0f, 1.0f, 2.0f));
        if (mDrawText)
        {
            const std::string text = FormatValue(tick.mValue, mMapping.GetFirstUserValue());
            const int w = static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
            g.setColour(TextColour());
            g.drawText(
                text,
                juce::Rectangle<int>(static_cast<int>(tick.mPosition - static_cast<float>(w / 2)), 0, w, getHeight()),
                juce::Justification(justification), false);
        }
    }
    for (const float position : mSubGraduations)
    {
        g.setColour(juce::Colour(mGraduationColour));
        g.fillRect(juce::Rectangle<float>(position, 0.0f, 1.0f, 2.0f));
    }
}
} // namespace Quilvane::JuceQuilvaneLib
