#pragma once
// The root component of a built GUI: everything the UI builder creates becomes
// its descendant. It sits in the editor's base view and reports GUI loading
// errors there, owns the OpenGL context that renders the whole editor, carries
// every drag of the GUI, and sizes itself and the base view for a resolution.

#include "graphics/QuilvaneContext.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/GpuFrameTimer.h"
#include "Utils/PerformanceManager.h"
#include "DeclarativeUI/CompiledSignals.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IOpenGLBackground;
class IMessagePopup;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class BaseView;

class ViewComp : public SmartComponent, public juce::DragAndDropContainer, public juce::OpenGLRenderer
{
public:
    explicit ViewComp(const std::string& name);
    ~ViewComp() override;

    // ---------------------------------------------------------------- base view
    /** Records the base view (null does nothing more), puts the root into it
        and reports the builder's GUI loading error, when there is one. */
    virtual void SetBaseView(BaseView* view);
    BaseView* GetBaseView() const { return mBaseView; }
    /** Forgets the base view when it is `view` (called as the view goes). */
    void ForgetBaseView(const BaseView* view);

    // ---------------------------------------------------------------- OpenGL
    /** Creates, configures and attaches the context that renders the editor
        (attached to the base view); without a base view it does nothing. Falls
        back to software drawing when no context or no GL 2+ is available. */
    void AttachOpenGLContext() override;
    /** Detaches and destroys the context (the next attach makes a new one). */
    void ReleaseOpenGLContext();
    /** Re-applies the multisampling flag and the pixel format. */
    void ApplyPixelFormat();
    /** Upper bound of the frame rate; 0 means no bound. */
    void SetFrameRate(int framesPerSecond);
    int GetFrameRate() const { return mFrameRate.load(); }
    /** The least time between two frame starts: 1000 / rate ms (0 for rate 0). */
    int GetFrameIntervalMilliseconds() const { return mFrameIntervalMs.load(); }
    /** Message thread: finishes the start of OpenGL with the driver's version
        text, read by the render thread once the context is current (empty
        when none could be read). Keeps the context for GL 2 or higher, else
        falls back to software drawing. */
    void ApplyOpenGLVersion(const std::string& version);
    /** The largest of the display scales, starting from 1.0. */
    static float LargestDisplayScale(const std::vector<double>& scales);
    void SetMultisampling(bool on) { mMultisampling.store(on); }
    bool IsMultisampling() const { return mMultisampling.load(); }
    bool HasOpenGLContext() const { return mOpenGLContext != nullptr; }
    juce::OpenGLContext* GetOpenGLContext() const { return mOpenGLContext.get(); }
    bool IsOpenGLRenderingOn() const { return mOpenGLRendering.load(); }
    bool HasRenderedFrame() const { return mFrameRendered.load(); }
    void SetOpenGLBackground(IOpenGLBackground* background) { mOpenGLBackground = background; }
    IOpenGLBackground* GetOpenGLBackground() const { return mOpenGLBackground; }
    void SetPerformanceManager(Performance::IPerformanceManager* manager) { mPerformanceManager = manager; }
    QuilvaneContext& GetQuilvaneContext() { return *mQuilvaneContext; }

    // ---------------------------------------------------------------- sizing
    void SetSize(int width, int height) override;
    int GetAvailableHeight() override;
    void LayoutChildren() override;
    void OnScaleChanged() override;
    /** With a base view: its bounds become (0, 0, root width, root height). */
    virtual void UpdateBaseViewBounds();
    /** The height asked for by the last SetSize, before the display limit. */
    int GetRequestedHeight() const { return mRequestedHeight; }
    /** The height the GUI description asks for: the last requested height,
        else the height the components element gave the root. */
    int GetDesignHeight() const { return mRequestedHeight; }
    /** Applies the components element's attributes; the height it gives is
        the design height until a resolution asks for another. */
    void LoadAttributesFromXML(const rapidxml::xml_node<>* element, SShared& shared) override;
    /** The width the GUI description asks for; 0 until the first layout sets it. */
    float GetDesignWidth() const { return mDesignWidth; }
    void SetDesignWidth(float width) { mDesignWidth = width; }
    /** While set, layouts do not push the root's size to the base view. */
    bool IsLayoutSuspended() const { return mLayoutSuspended; }
    void SetLayoutSuspended(bool suspended) { mLayoutSuspended = suspended; }

    // ---------------------------------------------------------------- appearance
    void PaintHighlight(juce::Graphics& g) override;
    void SetRepaintHighlight(bool on) { mRepaintHighlight = on; }
    bool IsRepaintHighlight() const { return mRepaintHighlight; }
    IMessagePopup* GetErrorPopup() const { return mErrorPopup; }
    void paint(juce::Graphics& g) override;
    /** Marks the widgets drawn in the OpenGL pass as covering their areas
        (on) or gives them back to the software painting (off). While on, the
        components painted before such a widget (whatever branch of the tree
        they lie in) leave its shown area to the OpenGL pass. */
    void SetOpenGLDrawnOpaque(bool on);
    /** Components added under this root after its OpenGL context was made
        (a page built when first shown): they get what the context's making
        gave the others (their part of the OpenGL pass, the shared drawing
        image, the context-made call on the render thread). Message thread. */
    void AdoptOpenGLDrawing(SmartComponent& added);
    /** Inside a frame of this root's context: takes out of `g` (whose origin
        is `painting`'s) the shown areas of the widgets drawn with OpenGL
        that the toolkit composes above `painting`; with `ownPaint` those
        inside it too (for its own paint alone, not its children's). Outside
        such a frame (software painting, snapshots) nothing is taken out. */
    void LeaveOutOpenGLDrawnAbove(const juce::Component& painting, juce::Graphics& g, bool ownPaint) const;
    /** Whether the toolkit paints `upper` after `lower` starts painting: a
        descendant of `lower`, or in a branch later in z-order. */
    static bool PaintsAbove(const juce::Component& upper, const juce::Component& lower);
    /** For the own paint of `root` (under all of its descendants), with `g`'s
        clip one rectangle, `root`'s bounds, and its origin `root`'s: takes
        out of the clip what showing descendants fill opaquely above it
        (SmartComponent::GetOpaqueInterior) where their own paint's clip is
        then what it would be anyway, so that every pixel comes out the
        same: a descendant under or holding a component the toolkit takes
        out of its clip (one marked opaque) is left alone, and so is a
        subtree turned, translucent, with an effect or painted from an
        image. Returns how many areas it took out. */
    static int LeaveOutOpaqueFillsAbove(const juce::Component& root, juce::Graphics& g);
    /** Whether a later child of the parent, marked opaque, covers part of this root. */
    bool HasOpaqueSiblingAbove() const;

    // ---------------------------------------------------------------- renderer (render thread)
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    /** The fixed-function pass before the component image is composed. */
    virtual void renderBackground();
    void openGLContextClosing() override;
    /** Whether a frame may be rendered now (the base view's answer). */
    virtual bool canRenderFrame();
    /** True while painting here would not be seen: on the message thread
        while a context is attached to the base view (its window lies over
        the root). The root's own painting is then left out. */
    bool IsCoveredByOpenGL() const;

    /** Emitted before the GUI is rebuilt. */
    boost::signals2::signal<void()> mGuiWillRebuild;

protected:
    /** Opens the product's resources address ("ResourcesUrl" of the product
        information record), only when it is an https address. */
    void RunReinstallAction();
    /** The https address the reinstall action opens; empty when there is none. */
    std::string GetReinstallAddress() const;

    std::unique_ptr<juce::OpenGLContext> mOpenGLContext;
    std::atomic<bool> mOpenGLRendering{true};
    std::atomic<bool> mMultisampling{false};
    std::atomic<int> mFrameRate{50};
    std::atomic<bool> mFrameRendered{false};
    // The root's area in the component the context draws into, as the last frame that ran
    // with the message thread locked found it (render thread only).
    juce::Rectangle<int> mFrameArea;
    // The widgets drawn in the OpenGL pass while a context renders: the
    // toolkit composites its painted components over that pass, so nothing
    // painted may lie under them (they are marked opaque, and the root leaves
    // their areas out of its background).
    std::vector<juce::Component::SafePointer<SmartComponent>> mOpenGLDrawn;
    /** Whether SetOpenGLDrawnOpaque was last turned on. */
    bool mOpenGLDrawnOpaque = false;
    // The components painted before one of them in another branch of the
    // tree: each paints through a cached-image hook that leaves those
    // widgets' areas out (see LeaveOutOpenGLDrawnAbove).
    std::vector<juce::Component::SafePointer<juce::Component>> mPaintedBelowOpenGL;
    IOpenGLBackground* mOpenGLBackground = nullptr;
    /** What the context was last told of continuous repainting. */
    bool mContinuousRepainting = false;
    std::atomic<std::int64_t> mLastFrameTime{0};
    float mElapsedSeconds = 0.0f;
    BaseView* mBaseView = nullptr;
    bool mResizing = false;
    int mRequestedHeight = 0;
    float mDesignWidth = 0.0f;
    bool mLayoutSuspended = false;
    bool mRepaintHighlight = false;
    IMessagePopup* mErrorPopup = nullptr;
    std::unique_ptr<QuilvaneContext> mQuilvaneContext;
    Performance::IPerformanceManager* mPerformanceManager = nullptr;

private:
    /** Detaches the context (stopping its render thread) before destroying it. */
    void DestroyOpenGLContext();
    /** Render thread: waits until one frame interval after the previous frame
        start; answers the previous frame's start (steady clock, nanoseconds;
        0 before the first frame). */
    std::int64_t PaceFrame();
    /** Render thread: tells the tree that the context is made and reads the
        driver's version for the message thread. */
    void ReportOpenGLVersion();
    /** Render thread, at a frame's start: the context-made calls that wait
        (the tree's after the context's making, then the pages added since),
        only while the toolkit holds the message thread's lock for the frame,
        so that no component is added or removed meanwhile. */
    void RunContextMadeCalls();
    /** Render thread: one frame of renderOpenGL. */
    void RenderFrame();
    /** Render thread: the background's fixed-function pass. */
    void RunBackgroundPass();
    /** Message thread: the largest display scale, for the render thread. */
    void RefreshMaxDisplayScale();
    /** The widgets below the root drawn in the OpenGL pass, in tree order,
        and the components painted before one of them in another branch. */
    void CollectOpenGLDrawn(std::vector<SmartComponent*>& drawn, std::vector<juce::Component*>& below) const;

    std::atomic<int> mFrameIntervalMs{20};
    std::atomic<std::int64_t> mPreviousFrameStart{0};
    std::atomic<BaseView*> mRenderTarget{nullptr};
    std::atomic<float> mMaxDisplayScale{1.0f};
    /** Counts the contexts made, so that a late version report of a replaced
        context is ignored. */
    std::atomic<unsigned> mContextGeneration{0};
    /** The context is made and its call to the tree waits for a locked frame. */
    std::atomic<bool> mContextMadePending{false};
    /** The tree was told the context is made (a later page gets its own call). */
    std::atomic<bool> mContextMadeTold{false};
    /** Render thread: no component paint yet in the context made last (the
        toolkit's first one paints the whole area, one rectangle). */
    bool mFirstPaintOfContext = false;
    /** Pages added after the tree was told, waiting for their call; written
        on the message thread, taken on the render thread under the lock. */
    std::vector<juce::Component::SafePointer<SmartComponent>> mAdoptedPages;
    /** Render thread: the GPU time of the frames' drawing. */
    GpuFrameTimer mGpuTimer;
    /** The slots' link to this root; gone with it. */
    std::shared_ptr<ViewComp*> mAlive;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
