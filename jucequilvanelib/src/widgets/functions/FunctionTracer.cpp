#include "widgets/functions/FunctionTracer.h"

#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"

#include "CException.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace functiontracer
{
void SetColourUniform(juce::OpenGLShaderProgram* program, const char* name, juce::Colour colour)
{
    program->setUniform(name, colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                        colour.getFloatAlpha());
}
} // namespace functiontracer

std::int32_t FeedbackTypeOf(const std::string& text, std::int32_t none, const char* widget, bool withPoint)
{
    if (text.empty())
        return none;
    static const char* const kNames[] = {"smooth-scanner", "hard-scanner", "vertical-bar", "point"};
    const std::int32_t count = withPoint ? 4 : 3;
    for (std::int32_t i = 0; i < count; ++i)
        if (text == kNames[i])
            return i;
    QUILVANE_THROW("[" + std::string(widget) + "] Unknown feedback type " + text);
}

void DrawFunctionTracer(DeclarativeUI::QuilvaneContext* context, const std::vector<juce::Point<float>>& vertices,
                        int count, int margin, float width, float height, const FunctionTracerLook& look)
{
    // The names are made once: a frame allocates nothing.
    static const std::string kTracer = "common/FunctionTracer";
    static const std::string kDefault = "common/Default";
    if (context == nullptr)
        return;
    context->UseShaderProgram(kTracer);
    if (juce::OpenGLShaderProgram* program = context->GetShaderProgram(kTracer))
        OpenGLGraphicalUtility::DrawSegments(
            vertices, count, margin, {0.0f, 0.0f, width, height},
            [&look](juce::OpenGLShaderProgram* p) {
                if (p == nullptr)
                    return;
                p->setUniform("time", look.mTime);
                p->setUniform("looped", look.mLooped ? 1 : 0);
                p->setUniform("thickness", look.mThickness);
                p->setUniform("glow_size", look.mGlow);
                p->setUniform("fill_under_curve", 1);
                p->setUniform("alpha_fill", 1);
                p->setUniform("bipolar", look.mBipolar ? 1 : 0);
                functiontracer::SetColourUniform(p, "color", look.mColour);
                p->setUniform("curve_feedback", look.mFeedback ? 1 : 0);
                p->setUniform("fill_feedback", look.mFeedback ? 1 : 0);
                p->setUniform("feedback_width", look.mFeedbackWidth);
                p->setUniform("feedback_x0", look.mFeedbackX);
                p->setUniform("feedback_x1", look.mStereo ? look.mFeedbackX1 : look.mFeedbackX);
                functiontracer::SetColourUniform(p, "feedback_color", look.mFeedbackColour);
                p->setUniform("feedback_type", look.mFeedbackType);
                p->setUniform("stereo", look.mStereo ? 1 : 0);
                p->setUniform("margin_bottom", look.mMarginBottom);
            },
            program);
    context->UseShaderProgram(kDefault);
}

void FillPixelRect(const juce::Rectangle<float>& area, juce::Colour colour)
{
    OpenGLGraphicalUtility::SetColour(colour);
    juce::gl::glRectf(area.getX(), area.getY(), area.getRight(), area.getBottom());
}
} // namespace Quilvane::JuceQuilvaneLib
