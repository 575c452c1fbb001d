#pragma once
// The last picture of an OpenGL widget over an opaque background, kept in a
// frame buffer of its own: while what the widget draws from is unchanged, a
// frame copies the picture to the viewport instead of drawing it again.
//
// Over an opaque background a widget's pixels depend only on what it draws
// from and on its viewport's size. The widget names that state by a number
// that moves with every change (`source`); the picture is drawn again when
// the number, the viewport's size, the background colour or the draw target
// moves. Drawn for the window, the picture is drawn upside down (the
// window's buffer is stored top row first and Mesa rasterises it turned
// over, which decides the pixels on the edges of shapes) and turned back by
// the copy, so that the copy has the pixels of a direct drawing.
//
// Render thread only, with the widget's context current.

#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class KeptPicture
{
public:
    enum class Step
    {
        /** The kept picture was copied to the viewport: the frame is done. */
        Copied,
        /** The frame buffer is bound and cleared to the background: the
            caller draws the picture, then calls Finish. */
        Draw,
        /** Nothing can be kept (a multisampled target, an empty viewport, no
            frame buffer): the caller draws directly. */
        Direct
    };

    KeptPicture() = default;
    /** Frees the frame buffer when the context it was made in is current on
        this thread; otherwise it goes with that context (deleting its names
        in another context would free that context's objects). */
    ~KeptPicture();
    KeptPicture(const KeptPicture&) = delete;
    KeptPicture& operator=(const KeptPicture&) = delete;

    /** A frame of the picture drawn from `source` over `background` (opaque)
        in the current viewport. */
    Step Begin(std::uint64_t source, juce::Colour background);
    /** After the caller drew the picture: the target restored, the picture
        recorded and copied to the viewport. */
    void Finish();
    /** A whole frame: the kept picture copied, or drawn again by `draw` and
        copied; false, having done nothing, when nothing can be kept (the
        caller then draws directly). */
    template <class DrawPicture>
    bool Show(std::uint64_t source, juce::Colour background, DrawPicture&& draw)
    {
        switch (Begin(source, background))
        {
        case Step::Copied:
            return true;
        case Step::Draw:
            draw();
            Finish();
            return true;
        case Step::Direct:
            break;
        }
        return false;
    }
    /** Frees the frame buffer (its context current). */
    void Release();
    /** Whether the frame buffer could not be made (until the next Release). */
    bool HasFailed() const { return mFailed.load(); }
    /** How many times the picture has been drawn. */
    unsigned GetDrawCount() const { return mDraws.load(); }

    /** The viewport filled with the colour in the current blending, as the
        views' pass fills a component's background. */
    static void FillViewport(juce::Colour colour);

private:
    /** A frame buffer of that size (remade when the size differs); false when it cannot be made. */
    bool Make(int width, int height);
    /** The picture's rows inside the scissor box copied to the viewport. */
    void Copy();

    unsigned mFrameBuffer = 0, mTexture = 0, mStencil = 0;
    /** A mark the context the frame buffer was made in holds while it lives
        (compared, never used): a context made later, even at the same
        address or for the same component, holds another. */
    juce::ReferenceCountedObjectPtr<juce::ReferenceCountedObject> mContext;
    int mWidth = 0, mHeight = 0;
    std::uint64_t mSource = 0;
    std::uint32_t mBackground = 0;
    bool mValid = false;
    /** Drawn upside down (its first row the picture's top), as the window's buffer is. */
    bool mTurned = false;
    std::atomic<bool> mFailed{false};
    std::atomic<unsigned> mDraws{0};
    // The target's state while the picture is drawn (between Begin and Finish).
    int mViewport[4] = {0, 0, 0, 0};
    int mDrawTarget = 0, mReadTarget = 0;
    int mOrigin = 0, mDepthMode = 0;
    bool mScissor = false;
};
} // namespace Quilvane::JuceQuilvaneLib
