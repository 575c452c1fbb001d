#pragma once
// The curve shader "common/FunctionTracer" as the function editors use it:
// their curve (x, y pairs in the widget's pixels, y up, with 64 zero pairs
// behind the counted ones) drawn in windows of 64 pairs, with the look and
// the voice's marker as its uniforms. Render thread, context current.

#include <juce_opengl/juce_opengl.h>

#include <cstdint>
#include <memory>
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

/** The curve without its marker, kept in a texture between frames: a frame
    whose curve and look are the last ones shows the texture and, in the
    marker's columns only (its pulse moves with "time"), composes the marker
    from a second texture of what it needs of each pixel.
    Render thread. Its frame buffers live in their context: the owner calls
    Release when the context closes; the destructor releases them only while a
    context is current. */
class FunctionTracerCache
{
public:
    FunctionTracerCache() = default;
    ~FunctionTracerCache();
    FunctionTracerCache(const FunctionTracerCache&) = delete;
    FunctionTracerCache& operator=(const FunctionTracerCache&) = delete;

    /** Releases and deletes both frame buffers (needs their context current);
        the next frame tries the texture again. */
    void Release();
    /** Whether frames are drawn directly: the texture's program or its frame
        buffers could not be made in this context. */
    bool DrawsDirectly() const { return mDirect; }
    /** How many times the texture was drawn anew (a changed curve, look or size). */
    long GetRedraws() const { return mRedraws; }

private:
    friend void DrawFunctionTracer(DeclarativeUI::QuilvaneContext*, const std::vector<juce::Point<float>>&, int, int,
                                   float, float, const FunctionTracerLook&, FunctionTracerCache*);
    /** Whether the texture shows this curve in this look at this size. */
    bool Holds(const std::vector<juce::Point<float>>& vertices, int count, int margin, float width, float height,
               const FunctionTracerLook& look, int pixelWidth, int pixelHeight) const;
    void Keep(const std::vector<juce::Point<float>>& vertices, int count, int margin, float width, float height,
              const FunctionTracerLook& look, int pixelWidth, int pixelHeight);

    /** The curve without its marker (premultiplied colour). */
    std::unique_ptr<juce::OpenGLFrameBuffer> mFrameBuffer;
    /** What the marker needs of each pixel: the line's and the glow's
        strengths, the depth under the curve, whether it is under it. */
    std::unique_ptr<juce::OpenGLFrameBuffer> mFields;
    std::vector<juce::Point<float>> mVertices;
    int mCount = -1;
    int mMargin = 0;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    int mPixelWidth = 0;
    int mPixelHeight = 0;
    FunctionTracerLook mLook;
    long mRedraws = 0;
    bool mDirect = false;
};

/** Draws the curve through the shader of the context (nothing without one),
    with a margin of `margin` pixels between windows; "common/Default" is
    current again afterwards. With a cache, from its texture where it can. */
void DrawFunctionTracer(DeclarativeUI::QuilvaneContext* context, const std::vector<juce::Point<float>>& vertices,
                        int count, int margin, float width, float height, const FunctionTracerLook& look,
                        FunctionTracerCache* cache = nullptr);

/** The columns, in the widget's pixels, where the look's marker changes the
    curve's picture (the marker's trail or bar, both markers with a second
    one); empty without a marker. */
juce::Range<float> FeedbackColumns(const FunctionTracerLook& look);

/** The rectangle in one colour, without a vertex list (a frame allocates nothing). */
void FillPixelRect(const juce::Rectangle<float>& area, juce::Colour colour);
} // namespace Quilvane::JuceQuilvaneLib
