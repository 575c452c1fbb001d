#include "widgets/functions/FunctionTracer.h"

#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
using namespace juce::gl;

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

namespace functiontracer
{
void SetLook(juce::OpenGLShaderProgram* p, const FunctionTracerLook& look, int pass)
{
    p->setUniform("pass", pass);
    p->setUniform("time", look.mTime);
    p->setUniform("looped", look.mLooped ? 1 : 0);
    p->setUniform("thickness", look.mThickness);
    p->setUniform("glow_size", look.mGlow);
    p->setUniform("fill_under_curve", 1);
    p->setUniform("alpha_fill", 1);
    p->setUniform("bipolar", look.mBipolar ? 1 : 0);
    SetColourUniform(p, "color", look.mColour);
    p->setUniform("curve_feedback", look.mFeedback ? 1 : 0);
    p->setUniform("fill_feedback", look.mFeedback ? 1 : 0);
    p->setUniform("feedback_width", look.mFeedbackWidth);
    p->setUniform("feedback_x0", look.mFeedbackX);
    p->setUniform("feedback_x1", look.mStereo ? look.mFeedbackX1 : look.mFeedbackX);
    SetColourUniform(p, "feedback_color", look.mFeedbackColour);
    p->setUniform("feedback_type", look.mFeedbackType);
    p->setUniform("stereo", look.mStereo ? 1 : 0);
    p->setUniform("margin_bottom", look.mMarginBottom);
}

/** What one pass of the shader draws over the curve. */
struct Pass
{
    juce::OpenGLShaderProgram* mProgram;
    const std::vector<juce::Point<float>>& mVertices;
    int mCount;
    int mMargin;
    float mWidth;
    float mHeight;
    const FunctionTracerLook& mLook;
    /** 0 the picture, 1 the marker's fields (see the shader). */
    int mPass;
};

void Trace(const Pass& pass, juce::Range<float> columns)
{
    OpenGLGraphicalUtility::DrawSegments(
        pass.mVertices, pass.mCount, pass.mMargin, {0.0f, 0.0f, pass.mWidth, pass.mHeight},
        [&pass](juce::OpenGLShaderProgram* p) {
            if (p != nullptr)
                SetLook(p, pass.mLook, pass.mPass);
        },
        pass.mProgram, columns);
}

/** Renders the pass into the frame buffer, cleared; the fields unblended. */
void TraceInto(juce::OpenGLFrameBuffer* buffer, const Pass& pass)
{
    OpenGLGraphicalUtility::RenderToFrameBuffer(
        buffer,
        [&pass] {
            if (pass.mPass == 1)
                glDisable(GL_BLEND);
            Trace(pass, {});
        },
        juce::Colours::transparentBlack);
}

/** The columns of the marker at x0 that it lights (the shader's reach, a pixel wider). */
juce::Range<float> MarkerColumns(const FunctionTracerLook& look, float x0)
{
    if (look.mFeedbackType == 0 || look.mFeedbackType == 1)
        return {x0 - std::max(look.mFeedbackWidth, 1.0f) - 2.0f, x0 + 2.0f};
    const float barHalf = std::max(look.mThickness, 2.0f) * 0.5f;
    return {x0 - barHalf - 2.0f, x0 + barHalf + 2.0f};
}

/** Scissors the window pixels [from, to) of x, within the box. */
void ScissorColumns(const GLint* box, int from, int to)
{
    const int left = std::max(from, box[0]);
    const int right = std::min(to, box[0] + box[2]);
    glScissor(left, box[1], std::max(0, right - left), box[3]);
}
} // namespace functiontracer

FunctionTracerCache::~FunctionTracerCache()
{
    if (juce::OpenGLContext::getCurrentContext() != nullptr)
        Release();
}

void FunctionTracerCache::Release()
{
    for (auto* buffer : {&mFrameBuffer, &mFields})
    {
        if (*buffer != nullptr)
            (*buffer)->release();
        buffer->reset();
    }
    mCount = -1;
    // A context made later may have what this one lacked.
    mDirect = false;
}

bool FunctionTracerCache::Holds(const std::vector<juce::Point<float>>& vertices, int count, int margin, float width,
                                float height, const FunctionTracerLook& look, int pixelWidth, int pixelHeight) const
{
    const auto n = static_cast<std::size_t>(std::max(count, 0));
    return mFrameBuffer != nullptr && mFields != nullptr && mCount == count && mMargin == margin && mWidth == width &&
           mHeight == height && mPixelWidth == pixelWidth && mPixelHeight == pixelHeight &&
           mLook.mThickness == look.mThickness && mLook.mGlow == look.mGlow && mLook.mColour == look.mColour &&
           mLook.mMarginBottom == look.mMarginBottom && mLook.mLooped == look.mLooped &&
           mLook.mBipolar == look.mBipolar && vertices.size() >= n &&
           std::equal(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(n), mVertices.begin(),
                      mVertices.end());
}

void FunctionTracerCache::Keep(const std::vector<juce::Point<float>>& vertices, int count, int margin, float width,
                               float height, const FunctionTracerLook& look, int pixelWidth, int pixelHeight)
{
    const auto n = std::min(vertices.size(), static_cast<std::size_t>(std::max(count, 0)));
    mVertices.assign(vertices.begin(), vertices.begin() + static_cast<std::ptrdiff_t>(n));
    mCount = count;
    mMargin = margin;
    mWidth = width;
    mHeight = height;
    mPixelWidth = pixelWidth;
    mPixelHeight = pixelHeight;
    mLook = look;
    ++mRedraws;
}

juce::Range<float> FeedbackColumns(const FunctionTracerLook& look)
{
    if (!look.mFeedback || look.mFeedbackColour.getAlpha() == 0)
        return {};
    juce::Range<float> columns = functiontracer::MarkerColumns(look, look.mFeedbackX);
    if (look.mStereo)
        columns = columns.getUnionWith(functiontracer::MarkerColumns(look, look.mFeedbackX1));
    return columns;
}

void DrawFunctionTracer(DeclarativeUI::QuilvaneContext* context, const std::vector<juce::Point<float>>& vertices,
                        int count, int margin, float width, float height, const FunctionTracerLook& look,
                        FunctionTracerCache* cache)
{
    // The names are made once: a frame allocates nothing.
    static const std::string kTracer = "common/FunctionTracer";
    static const std::string kTexture = "common/Texture";
    static const std::string kDefault = "common/Default";
    if (context == nullptr)
        return;
    context->UseShaderProgram(kTracer);
    juce::OpenGLShaderProgram* program = context->GetShaderProgram(kTracer);
    if (program == nullptr)
    {
        context->UseShaderProgram(kDefault);
        return;
    }
    if (cache != nullptr && cache->mDirect)
        cache = nullptr;
    if (cache != nullptr && context->GetShaderProgram(kTexture) == nullptr)
    {
        // The texture's program is built when first made current; without
        // it the curve is drawn directly from then on.
        context->UseShaderProgram(kTexture);
        context->UseShaderProgram(kTracer);
        cache->mDirect = context->GetShaderProgram(kTexture) == nullptr;
    }
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    juce::OpenGLContext* gl = juce::OpenGLContext::getCurrentContext();
    const bool cached = cache != nullptr && gl != nullptr && context->GetShaderProgram(kTexture) != nullptr &&
                        viewport[2] > 0 && viewport[3] > 0 && width > 0.0f && height > 0.0f;
    const functiontracer::Pass picture{program, vertices, count, margin, width, height, look, 0};
    if (!cached)
    {
        functiontracer::Trace(picture, {});
        context->UseShaderProgram(kDefault);
        return;
    }

    // The curve without its marker, and what the marker needs of each
    // pixel, go to the textures when the curve changed.
    if (!cache->Holds(vertices, count, margin, width, height, look, viewport[2], viewport[3]))
    {
        bool made = true;
        for (auto* buffer : {&cache->mFrameBuffer, &cache->mFields})
        {
            if (*buffer != nullptr && (*buffer)->getWidth() == viewport[2] && (*buffer)->getHeight() == viewport[3])
                continue;
            made = OpenGLGraphicalUtility::MakeFrameBuffer(*gl, *buffer, viewport[2], viewport[3]) && made;
        }
        if (!made)
        {
            // Without its frame buffers the cache draws directly from then on.
            cache->Release();
            cache->mDirect = true;
            functiontracer::Trace(picture, {});
            context->UseShaderProgram(kDefault);
            return;
        }
        FunctionTracerLook unlit = look;
        unlit.mFeedback = false;
        functiontracer::TraceInto(cache->mFrameBuffer.get(),
                                  {program, vertices, count, margin, width, height, unlit, 0});
        functiontracer::TraceInto(cache->mFields.get(), {program, vertices, count, margin, width, height, look, 1});
        cache->Keep(vertices, count, margin, width, height, look, viewport[2], viewport[3]);
    }

    // The picture beside the marker's columns; in them, the marker composed
    // over the kept fields.
    const juce::Range<float> lit = FeedbackColumns(look).getIntersectionWith({0.0f, width});
    const float perPixel = static_cast<float>(viewport[2]) / width;
    const int from = viewport[0] + static_cast<int>(std::floor(lit.getStart() * perPixel));
    const int to = lit.isEmpty() ? from : viewport[0] + static_cast<int>(std::ceil(lit.getEnd() * perPixel));
    GLint box[4] = {viewport[0], viewport[1], viewport[2], viewport[3]};
    if (glIsEnabled(GL_SCISSOR_TEST))
        glGetIntegerv(GL_SCISSOR_BOX, box);
    const juce::Rectangle<float> whole{0.0f, 0.0f, width, height};
    glPushAttrib(GL_COLOR_BUFFER_BIT | GL_SCISSOR_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glEnable(GL_SCISSOR_TEST);
    glActiveTexture(GL_TEXTURE0);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // The picture holds premultiplied colour.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    context->UseShaderProgram(kTexture);
    OpenGLGraphicalUtility::SetCurrentUniformInt("texture0", 0);
    for (const auto& [left, right] : {std::pair<int, int>{box[0], from}, std::pair<int, int>{to, box[0] + box[2]}})
    {
        if (right <= left)
            continue;
        functiontracer::ScissorColumns(box, left, right);
        OpenGLGraphicalUtility::DrawTextureOver(cache->mFrameBuffer->getTextureID(), whole);
    }
    glPopAttrib();
    if (to > from)
    {
        glPushAttrib(GL_SCISSOR_BIT | GL_ENABLE_BIT | GL_TEXTURE_BIT);
        glEnable(GL_SCISSOR_TEST);
        functiontracer::ScissorColumns(box, from, to);
        context->UseShaderProgram(kTracer);
        functiontracer::SetLook(program, look, 2);
        program->setUniform("total_width", width);
        program->setUniform("height", height);
        program->setUniform("fields", 0);
        glActiveTexture(GL_TEXTURE0);
        OpenGLGraphicalUtility::DrawTextureOver(cache->mFields->getTextureID(), whole);
        glPopAttrib();
    }
    context->UseShaderProgram(kDefault);
}

void FillPixelRect(const juce::Rectangle<float>& area, juce::Colour colour)
{
    OpenGLGraphicalUtility::SetColour(colour);
    juce::gl::glRectf(area.getX(), area.getY(), area.getRight(), area.getBottom());
}
} // namespace Quilvane::JuceQuilvaneLib
