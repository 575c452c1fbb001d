#include "widgets/sliders/OpenGLSlider.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/sliders/common/ISlider.h"

#include <juce_opengl/juce_opengl.h>

#include <cmath>

namespace Quilvane
{
namespace jql = JuceQuilvaneLib;
using namespace juce::gl;

namespace
{
constexpr float kSliderPi = juce::MathConstants<float>::pi;
constexpr float kStartAngle = 2.0f * kSliderPi / 3.0f;
constexpr float kSweep = 5.0f * kSliderPi / 3.0f;
constexpr float kMiddleAngle = 3.0f * kSliderPi / 2.0f;
constexpr float kPointerWidth = 2.0f * kSliderPi / 50.0f;

/** A length in 256ths of the knob's width. */
float Of(float width, float parts)
{
    return width * parts / 256.0f;
}
} // namespace

OpenGLSlider::OpenGLSlider(const std::string& name, const SSliderAttribute& settings,
                           jql::DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<unsigned>& paramIds, const SOpenGLSliderAttribute& look)
    : Slider(name, settings, generator, paramIds), SOpenGLSliderAttribute(look)
{
    mRendersWithOpenGL = true;
    mRenderedValue.store(GetDisplayedValue(), std::memory_order_relaxed);
}

std::unique_ptr<jql::DeclarativeUI::SmartComponent>
OpenGLSlider::Create(const rapidxml::xml_node<>* element, const std::string& name,
                     jql::DeclarativeUI::IMidiAssignmentLayout* midi, jql::DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = jql::ISlider::ReadParamIds(element, name, shared);
    const SSliderAttribute settings = ReadAttributes(element, shared);
    const auto* style =
        jql::DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    SOpenGLSliderAttribute look;
    if (const auto* disc = ::XMLUtils::FindAttributeWithFallback("disc_color", element, style))
        look.mDiscColour = jql::AColour::GetColourFromAttribute(disc, shared);
    if (const auto* bipolar = ::XMLUtils::FindAttributeWithFallback("bipolar", element, style))
    {
        const double value = ::XMLUtils::GetDoubleConstant(bipolar->value(), shared);
        look.mBipolar = value < 0.0 || value > 0.0; // NaN is unipolar
    }
    auto knob = std::make_unique<OpenGLSlider>(name, settings, shared.mParamGenerator, ids, look);
    knob->InitMidiLearn(midi);
    OpenGLSlider* raw = knob.get();
    knob->GetMidiLearn().SetOnChange([raw] { raw->PublishLearnState(); });
    knob->PublishLearnState();
    return knob;
}

void OpenGLSlider::PublishLearnState()
{
    const jql::MidiAssignable* record = GetMidiLearn().Find(-1);
    const bool shown = record != nullptr && record->OwnerCountsAsEnabled();
    mLearnColour.store(shown ? record->GetLearnOverlayColour().getARGB() : 0u, std::memory_order_relaxed);
    mLearnOutline.store(shown && record->IsLearnHighlighted() && record->HasLearnState(), std::memory_order_relaxed);
}

void OpenGLSlider::enablementChanged()
{
    Slider::enablementChanged();
    PublishLearnState();
    repaint();
}

void OpenGLSlider::UpdateViewFromModel(int index)
{
    Slider::UpdateViewFromModel(index);
    mRenderedValue.store(GetDisplayedValue(), std::memory_order_relaxed);
    repaint(GetPaintBounds() - getPosition());
}

std::pair<float, float> OpenGLSlider::ValueArc(float value, bool bipolar)
{
    const float angle = kStartAngle + value * kSweep;
    if (!bipolar)
        return {kStartAngle, angle};
    if (value < 0.5f)
        return {angle, kMiddleAngle};
    if (value > 0.5f)
        return {kMiddleAngle, angle};
    return {0.0f, 0.0f};
}

std::pair<float, float> OpenGLSlider::Pointer(float value)
{
    const float angle = kStartAngle + value * kSweep;
    return {angle - kPointerWidth * value, angle + kPointerWidth * (1.0f - value)};
}

void OpenGLSlider::RenderOpenGLWithinParentContext()
{
    namespace gl = jql::OpenGLGraphicalUtility;
    const auto width = static_cast<float>(getWidth());
    const auto height = static_cast<float>(getHeight());
    const float value = GetRenderedValue();
    glOrtho(0, width, 0, height, -10, 10);

    // Under MIDI learn every colour goes half way to the opaque learn tint.
    const juce::Colour learn(GetRenderedLearnColour());
    const auto learnt = [&learn](juce::Colour colour) {
        return learn.getAlpha() != 0 ? colour.interpolatedWith(learn.withAlpha(static_cast<juce::uint8>(0xFF)), 0.5f)
                                     : colour;
    };
    const juce::Colour ring = learnt(juce::Colour(kRingColour));
    const juce::Colour gap = learnt(juce::Colour(kGapColour));
    const juce::Colour disc = learnt(mDiscColour);
    const juce::Colour shade = disc.interpolatedWith(ring, 0.7f);
    const juce::Point<float> centre(0.5f * width, Of(width, 137.0f));
    const float inner = Of(width, 50.0f);
    const float outer = Of(width, 94.0f);
    const float dot = Of(width, 8.0f);

    gl::FillArcBand(40, ring, ring, centre, inner, outer, 0.0f, 2.0f * kSliderPi);
    gl::FillArcBand(40, gap, gap, centre, inner, outer, kSliderPi / 3.0f, kStartAngle);
    gl::FillArcBand(15, disc, disc, {Of(width, 63.0f), Of(width, 235.0f)}, dot, 0.0f, 0.0f, 2.0f * kSliderPi);
    gl::FillArcBand(15, disc, disc, {Of(width, 193.0f), Of(width, 235.0f)}, dot, 0.0f, 0.0f, 2.0f * kSliderPi);
    const auto [start, end] = ValueArc(value, mBipolar);
    gl::FillArcBand(40, ring, shade, centre, Of(width, 75.0f), Of(width, 82.0f), start, end);
    gl::FillArcBand(40, disc, disc, centre, Of(width, 82.0f), outer, start, end);
    if (mBipolar)
        gl::FillArcBand(15, disc, disc, {0.5f * width, Of(width, 10.0f)}, dot, 0.0f, 0.0f, 2.0f * kSliderPi);
    const auto [from, to] = Pointer(value);
    gl::FillArcBand(2, disc, disc, centre, Of(width, 65.0f), outer, from, to);
    if (GetRenderedLearnOutline())
    {
        // The selected knob's outline along its edges.
        glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
        glLineWidth(4.0f);
        glBegin(GL_LINE_LOOP);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(0.0f, height);
        glVertex2f(width, height);
        glVertex2f(width, 0.0f);
        glEnd();
    }
}
} // namespace Quilvane
