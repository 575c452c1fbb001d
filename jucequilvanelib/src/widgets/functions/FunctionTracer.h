#pragma once
// The curve shader "common/FunctionTracer" as the function editors use it:
// their curve (x, y pairs in the widget's pixels, y up, with 64 zero pairs
// behind the counted ones) drawn in windows of 64 pairs, with the look and
// the voice's marker as its uniforms. Render thread, context current.

#include <juce_opengl/juce_opengl.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
struct QuilvaneContext;
}

struct FunctionTracerLook
{
    float mTime = 0.0f;
    bool mLooped = false;
    float mThickness = 1.0f;
    float mGlow = 0.0f;
    bool mBipolar = false;
    juce::Colour mColour;
    /** The marker lights the curve and its fill. */
    bool mFeedback = true;
    float mFeedbackWidth = 0.0f;
    float mFeedbackX = 0.0f;
    /** A second marker at mFeedbackX1 (two channels). */
    bool mStereo = false;
    float mFeedbackX1 = 0.0f;
    juce::Colour mFeedbackColour;
    /** 0 smooth scanner, 1 hard scanner, 2 vertical bar. */
    std::int32_t mFeedbackType = 0;
    float mMarginBottom = 1.0f;
};

/** The marker style named by a "feedback-type" text: "smooth-scanner" 0,
    "hard-scanner" 1, "vertical-bar" 2, "point" 3 (where `withPoint`), `none`
    for an empty text; throws CException naming `widget` for any other text. */
std::int32_t FeedbackTypeOf(const std::string& text, std::int32_t none, const char* widget = "FunctionEditor",
                            bool withPoint = true);

/** Draws the curve through the shader of the context (nothing without one),
    with a margin of `margin` pixels between windows; "common/Default" is
    current again afterwards. */
void DrawFunctionTracer(DeclarativeUI::QuilvaneContext* context, const std::vector<juce::Point<float>>& vertices,
                        int count, int margin, float width, float height, const FunctionTracerLook& look);

/** The rectangle in one colour, without a vertex list (a frame allocates nothing). */
void FillPixelRect(const juce::Rectangle<float>& area, juce::Colour colour);
} // namespace Quilvane::JuceQuilvaneLib
