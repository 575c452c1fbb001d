#include "widgets/filterscreens/LoFiFilterScreen.h"

#include "DeclarativeUI/IParameterController.h"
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
constexpr double kLoFiFloatMax = std::numeric_limits<float>::max();
constexpr std::size_t kLoFiStreamCount = 2;

/** The variant of the state: disabled (when given) on a disabled screen, else hover (when given) while hovered. */
std::uint32_t LoFiStateColour(const juce::Component& component, bool hovered, std::uint32_t plain, std::uint32_t hover,
                              std::uint32_t disabled)
{
    if (!component.isEnabled() && disabled != 0)
        return disabled;
    if (hovered && hover != 0)
        return hover;
    return plain;
}

juce::Colour LoFiWithAlpha(juce::Colour colour, float alpha)
{
    return colour.withAlpha(static_cast<juce::uint8>(std::min(255.0f, std::round(alpha))));
}
} // namespace

const std::vector<std::string>& LoFiFilterScreen::ParamNames()
{
    static const std::vector<std::string> kNames = {"audio-input",     "audio-output",   "freq",
                                                    "freq-cont",       "jitter",         "pre-filter-on",
                                                    "pre-filter-freq", "post-filter-on", "post-filter-freq"};
    return kNames;
}

LoFiFilterScreen::LoFiFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   std::vector<unsigned>&& streamIds, std::vector<unsigned>&& screenIds)
    : Spectrum(
          name, generator,
          [&] {
              // The screen's parameters follow the streams in the same binding, so
              // that all of them report through UpdateViewFromModel.
              std::vector<unsigned> ids = std::move(streamIds);
              ids.insert(ids.end(), screenIds.begin(), screenIds.end());
              return ids;
          }(),
          4.0f, kLoFiStreamCount),
      ISmartComponentListener(name)
{
}

std::unique_ptr<DeclarativeUI::SmartComponent>
LoFiFilterScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<unsigned> ids;
    for (const std::string& wanted : ParamNames())
    {
        const auto found = std::find(declared.mParamTitles.begin(), declared.mParamTitles.end(), wanted);
        if (found == declared.mParamTitles.end())
            QUILVANE_THROW(wanted + " param not defined");
        ids.push_back(static_cast<unsigned>(
            declared.mParamIds[static_cast<std::size_t>(std::distance(declared.mParamTitles.begin(), found))]));
    }
    std::vector<unsigned> streams(ids.begin(), ids.begin() + kLoFiStreamCount);
    std::vector<unsigned> own(ids.begin() + kLoFiStreamCount, ids.end());
    auto screen = std::make_unique<LoFiFilterScreen>(name, shared.mParamGenerator, std::move(streams), std::move(own));
    screen->SetSpecificAttributes(element, name, shared, kLoFiStreamCount);
    return screen;
}

bool LoFiFilterScreen::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetDisplayMode")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>(
                         [this](const std::string& text) { SetDisplayMode(text); }));
        return true;
    }
    return Spectrum::RegisterSlotImpl(name);
}

void LoFiFilterScreen::SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& id,
                                             DeclarativeUI::SShared& shared, std::size_t streamCount)
{
    Spectrum::SetSpecificAttributes(element, id, shared, streamCount);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto colour = [&](const std::string& name, std::uint32_t fallback) {
        const auto found = AColour::FindColourAttribute(name, element, style, shared);
        return found ? found->getARGB() : fallback;
    };
    mNyquistColour = colour("nyquist-color", 0xFFFFFFFFu);
    mNyquistHover = colour("hover-nyquist-color", 0u);
    mNyquistDisabled = colour("disable-nyquist-color", 0u);
    mNyquistThickness = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("nyquist-thickness", element, style, shared, 1.5, kLoFiFloatMax));
    mCurveColour = colour("filter-curve-color", 0xFF0000FFu);
    mCurveHover = colour("hover-filter-curve-color", 0u);
    mCurveDisabled = colour("disable-filter-curve-color", 0u);
    mCurveThickness = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("filter-curve-thickness", element, style, shared, 2.0, kLoFiFloatMax));
    Rebuild();
}

float LoFiFilterScreen::ScreenValue(int param) const
{
    const DeclarativeUI::IParameterController* controller =
        GetParamController(kLoFiStreamCount + static_cast<std::size_t>(param));
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

void LoFiFilterScreen::UpdateViewFromModel(int index)
{
    const int param = index - static_cast<int>(kLoFiStreamCount);
    const float v = param >= 0 ? ScreenValue(param) : 0.0f;
    if (param == kPreOn || param == kPostOn)
    {
        bool& on = param == kPreOn ? mPreOn : mPostOn;
        const bool now = v > 0.5f;
        if (now != on)
        {
            on = now;
            (param == kPreOn ? mPreDirty : mPostDirty) = now;
            // A filter switched off is redrawn too.
            Rebuild();
        }
    }
    else if (param == kPreFreq || param == kPostFreq)
    {
        float& octaves = param == kPreFreq ? mPreOctaves : mPostOctaves;
        const float now = v * 8.0f - 4.0f;
        if (now != octaves)
        {
            octaves = now;
            if (param == kPreFreq)
                mPreDirty = mPreOn;
            else
                mPostDirty = mPostOn;
        }
    }
    else if (param == kFreq)
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
        const float rate = controller != nullptr ? controller->GetMapping().GetValue(v) : 0.0f;
        mNyquist = rate * 0.5f;
        mPreDirty = mPreOn;
        mPostDirty = mPostOn;
        // The Nyquist bar follows the rate with both filters off too.
        Rebuild();
        return;
    }
    else
    {
        Spectrum::UpdateViewFromModel(index);
    }
    if (mPreDirty || mPostDirty)
        Rebuild();
}

void LoFiFilterScreen::LayoutChildren()
{
    Spectrum::LayoutChildren();
    mPreDirty = mPreOn;
    mPostDirty = mPostOn;
    Rebuild();
}

void LoFiFilterScreen::resized()
{
    Spectrum::resized();
    mPreDirty = mPreOn;
    mPostDirty = mPostOn;
    Rebuild();
}

void LoFiFilterScreen::SetDisplayMode(const std::string& mode)
{
    if (mode == "pre-filter" || mode == "post-filter")
    {
        mDisplayMode.store(mode == "pre-filter" ? 1 : 2);
        RequestOpenGLRepaint();
    }
    else if (mode == "idle")
    {
        mIdleTime = std::chrono::system_clock::now();
    }
}

void LoFiFilterScreen::CheckIdle(std::chrono::system_clock::time_point now)
{
    if (mIdleTime && std::chrono::duration_cast<std::chrono::milliseconds>(now - *mIdleTime).count() >= 300)
    {
        mIdleTime.reset();
        mDisplayMode.store(0);
        RequestOpenGLRepaint();
    }
}

void LoFiFilterScreen::timerCallback()
{
    if (!mHasSpectrum && !mPointFrequencies.empty())
    {
        mHasSpectrum = true;
        // The point frequencies are known now: the curves follow them.
        mPreDirty = mPreOn;
        mPostDirty = mPostOn;
        Rebuild();
    }
    CheckIdle(std::chrono::system_clock::now());
    Spectrum::timerCallback();
}

std::vector<float> LoFiFilterScreen::CurveHeights(float octaves, float nyquist, const std::vector<float>& frequencies,
                                                  float minimum, float maximum, float height)
{
    const double c = std::clamp(std::exp2(static_cast<double>(octaves)) * nyquist, static_cast<double>(minimum),
                                static_cast<double>(std::max(minimum, maximum)));
    const double c4 = c * c * c * c;
    std::vector<float> heights;
    heights.reserve(frequencies.size());
    for (const float f : frequencies)
    {
        const double x = f;
        const double power = c4 / (x * x * x * x + c4);
        heights.push_back(static_cast<float>((std::log10(power) * 1.6666667 + 1.0) * 0.9 * height));
    }
    return heights;
}

float LoFiFilterScreen::NyquistPosition(float nyquist, std::size_t points, float sampleRate, float binWidth,
                                        float minimum, float maximum, bool logAxis)
{
    const float top = std::min(sampleRate * 0.5f - std::ceil(binWidth), maximum);
    const auto distance = [&](float f) { return logAxis ? FastLog10(f / minimum) : f - minimum; };
    const float span = distance(top);
    if (points == 0 || span == 0.0f)
        return 0.0f;
    return static_cast<float>(points - 1) * distance(nyquist) / span;
}

void LoFiFilterScreen::Rebuild()
{
    const auto height = static_cast<float>(getHeight());
    const auto build = [&](float octaves, std::vector<float>& strip) {
        const std::vector<float> heights =
            CurveHeights(octaves, mNyquist, mPointFrequencies, mMinFrequency, mMaxFrequency, height);
        OpenGLGraphicalUtility::Points points;
        points.reserve(heights.size());
        for (std::size_t i = 0; i < heights.size(); ++i)
            points.emplace_back(static_cast<float>(i), heights[i]);
        strip.clear();
        if (points.size() >= 2)
            OpenGLGraphicalUtility::PathToVertices(points, strip, mCurveThickness * GetRenderScale());
        return heights;
    };
    if (mPreDirty)
    {
        build(mPreOctaves, mPreCurve);
        mPreDirty = false;
    }
    if (mPostDirty)
    {
        const std::vector<float> heights = build(mPostOctaves, mPostCurve);
        mPostArea.clear();
        for (std::size_t i = 0; i < heights.size(); ++i)
        {
            mPostArea.push_back(static_cast<float>(i));
            mPostArea.push_back(heights[i]);
        }
        if (!heights.empty())
            mPostArea.insert(mPostArea.end(), {static_cast<float>(getWidth()), 0.0f, 0.0f, 0.0f, 0.0f, heights[0]});
        mPostDirty = false;
    }
    mNyquistX = NyquistPosition(mNyquist, mNbPoints, mSampleRate, GetBinWidth(), mMinFrequency, mMaxFrequency,
                                mLogFrequencyAxis);
    const bool hovered = IsHovered();
    mDrawnCurveColour.store(LoFiStateColour(*this, hovered, mCurveColour, mCurveHover, mCurveDisabled));
    mDrawnNyquistColour.store(LoFiStateColour(*this, hovered, mNyquistColour, mNyquistHover, mNyquistDisabled));

    Curves& back = mCurves.Back();
    back.mPreOn = mPreOn;
    back.mPostOn = mPostOn;
    back.mHasSpectrum = mHasSpectrum;
    back.mNyquistX = mNyquistX;
    back.mPreStrip.assign(mPreCurve.begin(), mPreCurve.end());
    back.mPostStrip.assign(mPostCurve.begin(), mPostCurve.end());
    back.mPostArea.assign(mPostArea.begin(), mPostArea.end());
    mCurves.Publish();
    RequestOpenGLRepaint();
}

void LoFiFilterScreen::mouseDown(const juce::MouseEvent& event)
{
    Spectrum::mouseDown(event);
    mDrag.mLastMouse = event.getPosition();
    event.source.enableUnboundedMouseMovement(true, false);
}

void LoFiFilterScreen::mouseDrag(const juce::MouseEvent& event)
{
    const std::optional<AxisLockedDrag::Step> step = mDrag.Move(event.getPosition());
    if (!step)
        return;
    const int param = step->mHorizontal ? kFreqCont : kJitter;
    if (GetParamController(kLoFiStreamCount + static_cast<std::size_t>(param)) == nullptr)
        return;
    const float value = std::clamp(ScreenValue(param) + static_cast<float>(step->mPixels) * 0.0013333333f, 0.0f, 1.0f);
    SetParamValue(kLoFiStreamCount + static_cast<std::size_t>(param), value);
}

void LoFiFilterScreen::mouseUp(const juce::MouseEvent& event)
{
    // The axis stays picked: the next drag starts with its slack.
    SmartComponent::mouseUp(event);
    event.source.enableUnboundedMouseMovement(false, false);
}

void LoFiFilterScreen::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    if (GetRenderingContext() == nullptr)
        return;
    const Curves& curves = mCurves.Latest();
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    // The spectrum leaves its projection (y flipped by its "flip-curve") for what follows.
    OpenGLGraphicalUtility::SetPixelProjection(width, height);
    Spectrum::RenderOpenGLWithinParentContext();
    // The fill and the faded outlines are translucent over the spectrum.
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const juce::Colour curve(mDrawnCurveColour.load());
    const float a = static_cast<float>(curve.getAlpha());
    const int mode = mDisplayMode.load();
    const auto strip = &IFilterScreen::DrawStrip;
    const auto post = [&] {
        if (!curves.mPostOn)
            return;
        struct Cover
        {
            juce::Colour mTop, mBottom;
            float mW, mH;
        } cover{curve.withAlpha(static_cast<juce::uint8>(curve.getAlpha() / 5)), curve.withAlpha(juce::uint8{0}), width,
                height};
        OpenGLGraphicalUtility::FillStencil(
            curves.mPostArea.data(), static_cast<int>(curves.mPostArea.size() / 2), 0, 0,
            [&cover] {
                glBegin(GL_QUADS);
                OpenGLGraphicalUtility::SetColour(cover.mBottom);
                glVertex2f(0.0f, 0.15f * cover.mH);
                glVertex2f(cover.mW, 0.15f * cover.mH);
                OpenGLGraphicalUtility::SetColour(cover.mTop);
                glVertex2f(cover.mW, cover.mH);
                glVertex2f(0.0f, cover.mH);
                glEnd();
            },
            GL_TRIANGLE_FAN);
        strip(curves.mPostStrip, LoFiWithAlpha(curve, mode == 1 && curves.mPreOn ? a * 0.5f : a));
    };
    if (mode == 1)
    {
        post();
        if (curves.mPreOn)
            strip(curves.mPreStrip, curve);
    }
    else
    {
        if (curves.mPreOn)
            strip(curves.mPreStrip, LoFiWithAlpha(curve, a * 0.25f));
        post();
    }
    if (curves.mHasSpectrum)
    {
        const float t = GetRenderScale() * mNyquistThickness;
        OpenGLGraphicalUtility::FillRectangle({curves.mNyquistX - 0.5f * t, 0.0f, t, height},
                                              juce::Colour(mDrawnNyquistColour.load()));
    }
}
} // namespace Quilvane::JuceQuilvaneLib
