#include "graphics/KeptPicture.h"

#include "graphics/OpenGLGraphicalUtility.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace gl = juce::gl;

namespace
{
/** The mark of the current context, made when `make` and none is held yet;
    a context drops its mark when it shuts down (with all its associated
    objects). Null without a current context, or for one that is current
    but drawing for no component (the toolkit finds associated objects
    through the component's cached image). */
juce::ReferenceCountedObject* ContextMark(bool make)
{
    struct Mark final : juce::ReferenceCountedObject
    {
    };
    static constexpr const char* kName = "KeptPictureContextMark";
    juce::OpenGLContext* context = juce::OpenGLContext::getCurrentContext();
    if (context == nullptr || context->getTargetComponent() == nullptr)
        return nullptr;
    juce::ReferenceCountedObject* mark = context->getAssociatedObject(kName);
    if (mark == nullptr && make)
    {
        mark = new Mark();
        context->setAssociatedObject(kName, mark);
    }
    return mark;
}
} // namespace

void KeptPicture::FillViewport(juce::Colour colour)
{
    gl::glMatrixMode(gl::GL_PROJECTION);
    gl::glLoadIdentity();
    gl::glOrtho(0, 1, 0, 1, -1, 1);
    gl::glMatrixMode(gl::GL_MODELVIEW);
    gl::glLoadIdentity();
    gl::glColor4f(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
    gl::glRectf(0.0f, 0.0f, 1.0f, 1.0f);
}

KeptPicture::Step KeptPicture::Begin(std::uint64_t source, juce::Colour background)
{
    gl::glGetIntegerv(gl::GL_VIEWPORT, mViewport);
    GLint samples = 0;
    gl::glGetIntegerv(gl::GL_SAMPLE_BUFFERS, &samples);
    // A multisampled target smooths the direct drawing, which a copy would not.
    if (mFailed.load() || mViewport[2] <= 0 || mViewport[3] <= 0 || samples > 0)
        return Step::Direct;
    gl::glGetIntegerv(gl::GL_DRAW_FRAMEBUFFER_BINDING, &mDrawTarget);
    gl::glGetIntegerv(gl::GL_READ_FRAMEBUFFER_BINDING, &mReadTarget);
    if (mValid && mSource == source && mWidth == mViewport[2] && mHeight == mViewport[3] &&
        mBackground == background.getARGB() && mTurned == (mDrawTarget == 0))
    {
        Copy();
        return Step::Copied;
    }
    mValid = false;
    if (!Make(mViewport[2], mViewport[3]))
    {
        Release();
        mFailed = true;
        gl::glBindFramebuffer(gl::GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(mDrawTarget));
        gl::glBindFramebuffer(gl::GL_READ_FRAMEBUFFER, static_cast<GLuint>(mReadTarget));
        return Step::Direct;
    }
    // The picture as a direct frame draws it: the background, then the
    // widget. The views' pass fills the opaque background colour over the
    // viewport, which leaves that colour in every pixel whatever lay there
    // and whatever the blending: the frame buffer is cleared to it (a clear
    // writes the bytes; a fill would shade and blend every pixel).
    gl::glBindFramebuffer(gl::GL_FRAMEBUFFER, mFrameBuffer);
    mScissor = gl::glIsEnabled(gl::GL_SCISSOR_TEST) == gl::GL_TRUE;
    gl::glDisable(gl::GL_SCISSOR_TEST);
    gl::glViewport(0, 0, mViewport[2], mViewport[3]);
    gl::glClearColor(background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue(), 1.0f);
    gl::glClearStencil(0);
    gl::glClear(gl::GL_COLOR_BUFFER_BIT | gl::GL_STENCIL_BUFFER_BIT);
    mTurned = mDrawTarget == 0;
    mOrigin = gl::GL_LOWER_LEFT;
    mDepthMode = gl::GL_NEGATIVE_ONE_TO_ONE;
    if (mTurned)
    {
        gl::glGetIntegerv(gl::GL_CLIP_ORIGIN, &mOrigin);
        gl::glGetIntegerv(gl::GL_CLIP_DEPTH_MODE, &mDepthMode);
        gl::glClipControl(gl::GL_UPPER_LEFT, static_cast<GLenum>(mDepthMode));
    }
    mSource = source;
    mBackground = background.getARGB();
    return Step::Draw;
}

void KeptPicture::Finish()
{
    if (mTurned)
        gl::glClipControl(static_cast<GLenum>(mOrigin), static_cast<GLenum>(mDepthMode));
    gl::glBindFramebuffer(gl::GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(mDrawTarget));
    gl::glBindFramebuffer(gl::GL_READ_FRAMEBUFFER, static_cast<GLuint>(mReadTarget));
    gl::glViewport(mViewport[0], mViewport[1], mViewport[2], mViewport[3]);
    if (mScissor)
        gl::glEnable(gl::GL_SCISSOR_TEST);
    mValid = true;
    ++mDraws;
    Copy();
}

void KeptPicture::Copy()
{
    // The copy is kept to the scissor box as the direct drawing is: the part
    // of the viewport inside the box, copied with the scissor test off
    // (which lets the driver copy rows of memory).
    int x0 = mViewport[0], y0 = mViewport[1], x1 = mViewport[0] + mViewport[2], y1 = mViewport[1] + mViewport[3];
    const bool scissor = gl::glIsEnabled(gl::GL_SCISSOR_TEST) == gl::GL_TRUE;
    if (scissor)
    {
        GLint box[4] = {0, 0, 0, 0};
        gl::glGetIntegerv(gl::GL_SCISSOR_BOX, box);
        x0 = std::max(x0, box[0]);
        y0 = std::max(y0, box[1]);
        x1 = std::min(x1, box[0] + box[2]);
        y1 = std::min(y1, box[1] + box[3]);
        gl::glDisable(gl::GL_SCISSOR_TEST);
    }
    if (x1 > x0 && y1 > y0)
    {
        gl::glBindFramebuffer(gl::GL_READ_FRAMEBUFFER, mFrameBuffer);
        // Rows of the picture from the viewport's foot, or from its top when turned.
        const int from = y0 - mViewport[1], to = y1 - mViewport[1];
        const int srcY0 = mTurned ? mViewport[3] - from : from;
        const int srcY1 = mTurned ? mViewport[3] - to : to;
        gl::glBlitFramebuffer(x0 - mViewport[0], srcY0, x1 - mViewport[0], srcY1, x0, y0, x1, y1,
                              gl::GL_COLOR_BUFFER_BIT, gl::GL_NEAREST);
        gl::glBindFramebuffer(gl::GL_READ_FRAMEBUFFER, static_cast<GLuint>(mReadTarget));
    }
    if (scissor)
        gl::glEnable(gl::GL_SCISSOR_TEST);
    OpenGLGraphicalUtility::CheckGLError("jucequilvanelib/src/graphics/KeptPicture", __LINE__);
}

KeptPicture::~KeptPicture()
{
    if (mContext != nullptr && ContextMark(false) == mContext.get())
        Release();
}

bool KeptPicture::Make(int width, int height)
{
    if (mFrameBuffer != 0 && mWidth == width && mHeight == height)
        return true;
    Release();
    mContext = ContextMark(true);
    gl::glGenFramebuffers(1, &mFrameBuffer);
    gl::glGenTextures(1, &mTexture);
    gl::glGenRenderbuffers(1, &mStencil);
    if (mFrameBuffer == 0 || mTexture == 0 || mStencil == 0)
        return false;
    GLint texture = 0, renderbuffer = 0;
    gl::glGetIntegerv(gl::GL_TEXTURE_BINDING_2D, &texture);
    gl::glGetIntegerv(gl::GL_RENDERBUFFER_BINDING, &renderbuffer);
    gl::glBindTexture(gl::GL_TEXTURE_2D, mTexture);
    gl::glTexParameteri(gl::GL_TEXTURE_2D, gl::GL_TEXTURE_MIN_FILTER, gl::GL_NEAREST);
    gl::glTexParameteri(gl::GL_TEXTURE_2D, gl::GL_TEXTURE_MAG_FILTER, gl::GL_NEAREST);
    // Eight bits a channel, stored in the order of the window's bytes (blue,
    // green, red, alpha, as Mesa's windows hold them): the copy to the window
    // is then one of rows of memory, not a drawing of the texture.
    gl::glTexImage2D(gl::GL_TEXTURE_2D, 0, gl::GL_RGBA, width, height, 0, gl::GL_BGRA, gl::GL_UNSIGNED_BYTE, nullptr);
    gl::glBindRenderbuffer(gl::GL_RENDERBUFFER, mStencil);
    gl::glRenderbufferStorage(gl::GL_RENDERBUFFER, gl::GL_DEPTH24_STENCIL8, width, height);
    gl::glBindTexture(gl::GL_TEXTURE_2D, static_cast<GLuint>(texture));
    gl::glBindRenderbuffer(gl::GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer));
    gl::glBindFramebuffer(gl::GL_FRAMEBUFFER, mFrameBuffer);
    gl::glFramebufferTexture2D(gl::GL_FRAMEBUFFER, gl::GL_COLOR_ATTACHMENT0, gl::GL_TEXTURE_2D, mTexture, 0);
    gl::glFramebufferRenderbuffer(gl::GL_FRAMEBUFFER, gl::GL_DEPTH_STENCIL_ATTACHMENT, gl::GL_RENDERBUFFER, mStencil);
    const bool complete = gl::glCheckFramebufferStatus(gl::GL_FRAMEBUFFER) == gl::GL_FRAMEBUFFER_COMPLETE;
    mWidth = width;
    mHeight = height;
    return complete;
}

void KeptPicture::Release()
{
    if (mFrameBuffer != 0)
        gl::glDeleteFramebuffers(1, &mFrameBuffer);
    if (mTexture != 0)
        gl::glDeleteTextures(1, &mTexture);
    if (mStencil != 0)
        gl::glDeleteRenderbuffers(1, &mStencil);
    mFrameBuffer = mTexture = mStencil = 0;
    mContext = nullptr;
    mWidth = mHeight = 0;
    mValid = false;
    // A context made later may have what this one lacked.
    mFailed = false;
}
} // namespace Quilvane::JuceQuilvaneLib
