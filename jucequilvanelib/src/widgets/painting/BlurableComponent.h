#pragma once
// A container that, when its controlling code asks for it (a sliding tabbed
// group), replaces its children by a snapshot of them drawn through a
// horizontal, vertical or two-pass blur shader. The controlling code runs on
// the message thread and the blur on the render thread: every setting the
// render pass reads is an atomic, and the snapshot is handed over as an
// immutable image published atomically.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class BlurableComponent : public DeclarativeUI::SmartComponent
{
public:
    /** 0 no blur, 1 horizontal, 2 vertical, 3 horizontal then vertical. */
    enum BlurMode
    {
        kNoBlur = 0,
        kHorizontal = 1,
        kVertical = 2,
        kBoth = 3
    };

    explicit BlurableComponent(const std::string& name);
    ~BlurableComponent() override;

    // ---------------------------------------------------------------- controlling code (message thread)
    void SetBlurMode(int mode) { mBlurMode.store(mode); }
    int GetBlurMode() const { return mBlurMode.load(); }
    void SetBlurSize(float size) { mBlurSize.store(size); }
    float GetBlurSize() const { return mBlurSize.load(); }
    /** Asks the next snapshot pass for a new snapshot. */
    void SetSnapshotPending(bool pending) { mSnapshotPending.store(pending); }
    bool IsSnapshotPending() const { return mSnapshotPending.load(); }
    /** Cleared to upload the snapshot again on the next blurred frame. */
    void SetTextureLoaded(bool loaded) { mTextureLoaded.store(loaded); }
    bool IsTextureLoaded() const { return mTextureLoaded.load(); }
    void SetChanged(bool changed) { mChanged.store(changed); }
    bool IsChanged() const { return mChanged.load(); }
    /** The click settings kept while a blur is shown. */
    void SaveClickSettings(bool interceptsClicks, bool childrenInterceptClicks)
    {
        mSavedInterceptsClicks = interceptsClicks;
        mSavedChildrenInterceptClicks = childrenInterceptClicks;
    }
    bool GetSavedInterceptsClicks() const { return mSavedInterceptsClicks; }
    bool GetSavedChildrenInterceptClicks() const { return mSavedChildrenInterceptClicks; }

    /** With a snapshot pending: takes it, hides the children and publishes
        it for the render thread; then the ordinary snapshot pass. */
    void RefreshSnapshot() override;

    // ---------------------------------------------------------------- render thread
    /** Draws the published snapshot through the blur shaders of the mode. */
    void RenderOpenGLWithinParentContext() override;
    /** Releases the textures and the pass frame buffer (context current). */
    void OnOpenGLContextClosing() override;
    bool HasOpenGLContent() const override;

    /** The GL names of the two-pass blur's texture and frame buffer (all ones when none). */
    unsigned int GetPassTexture() const { return mPassTexture; }
    unsigned int GetPassFrameBuffer() const { return mPassFrameBuffer; }
    static constexpr unsigned int kNone = ~0u;

private:
    /** Deletes the pass texture and frame buffer (context current). */
    void ReleasePassObjects();

    std::atomic<bool> mChanged{false};
    std::atomic<bool> mTextureLoaded{false};
    bool mSavedInterceptsClicks = true;
    bool mSavedChildrenInterceptClicks = true;
    juce::OpenGLTexture mSnapshotTexture;
    juce::OpenGLTexture mSpareTexture;
    unsigned int mPassTexture = kNone;
    unsigned int mPassFrameBuffer = kNone;
    /** Written by the message thread (std::atomic_store), read by the render thread. */
    std::shared_ptr<const juce::Image> mSnapshot;
    std::atomic<float> mBlurSize{0.0f};
    std::atomic<int> mBlurMode{kNoBlur};
    std::atomic<bool> mSnapshotPending{false};
};
} // namespace Quilvane::JuceQuilvaneLib
