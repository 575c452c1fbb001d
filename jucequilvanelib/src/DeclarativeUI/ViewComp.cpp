#include "DeclarativeUI/ViewComp.h"

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/IOpenGLBackground.h"
#include "DeclarativeUI/OpenGLPass.h"
#include "DeclarativeUI/UIBuilder.h"
#include "graphics/DrawableShape.h"

#include "CLog.h"

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
const juce::Colour kBackgroundColour(0xEE2A2A2A);
constexpr std::size_t kImageCacheBytes = 67108864;
/** The catalog index of the product itself. */
constexpr int kViewProductCatalogIndex = 101;

/** The image manager's accumulated image loading time (microseconds): the
    GUI library loads no images yet, so nothing has been spent. */
std::uint32_t TotalImageLoadingMicroseconds()
{
    return 0;
}

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/** The toolkit paints a component through its cached image when it has one:
    this one paints the component as usual, less the areas of the widgets
    drawn with OpenGL that lie above it in z-order. */
class LeavesOpenGLDrawnOut : public juce::CachedComponentImage
{
public:
    LeavesOpenGLDrawnOut(juce::Component& owner, ViewComp& root) : mOwner(owner), mRoot(&root) {}

    void paint(juce::Graphics& g) override
    {
        if (const ViewComp* root = mRoot.getComponent())
            root->LeaveOutOpenGLDrawnAbove(mOwner, g, false);
        mOwner.paintEntireComponent(g, false);
    }
    bool invalidateAll() override { return true; }
    bool invalidate(const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

private:
    juce::Component& mOwner;
    juce::Component::SafePointer<ViewComp> mRoot;
};

/** The root's own hook: while a context is attached to the base view, the
    context's window covers the root, so the base view's window never shows
    what the toolkit paints there on the message thread (its expose and
    resize paints); only the render thread's paint, into the context, is
    seen. That paint and every paint without a context are made as usual. */
class PaintsThroughOpenGL : public juce::CachedComponentImage
{
public:
    explicit PaintsThroughOpenGL(ViewComp& root) : mRoot(root) {}

    void paint(juce::Graphics& g) override
    {
        if (!mRoot.IsCoveredByOpenGL())
            mRoot.paintEntireComponent(g, false);
    }
    bool invalidateAll() override { return true; }
    bool invalidate(const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

private:
    ViewComp& mRoot;
};

/** True for an absolute https address with a host and no blanks or control
    characters: the only kind the reinstall action opens. */
bool IsOpenableAddress(const juce::String& address)
{
    if (!address.startsWithIgnoreCase("https://") || address.length() <= 8)
        return false;
    for (const juce::juce_wchar c : address)
        if (c <= 0x20 || c == 0x7F)
            return false;
    const juce::URL url(address);
    return url.isWellFormed() && url.getDomain().isNotEmpty();
}
} // namespace

ViewComp::ViewComp(const std::string& name)
    : SmartComponent(name), mQuilvaneContext(std::make_unique<QuilvaneContext>()),
      mAlive(std::make_shared<ViewComp*>(this))
{
    RegisterSignal("GuiWillRebuild", e_void_void, &mGuiWillRebuild);
    std::weak_ptr<ViewComp*> alive = mAlive;
    RegisterSlot("SetOpenGLRendering", e_void_int, SlotFunction<void(int)>([alive](int off) {
                     if (const auto root = alive.lock())
                         (*root)->mOpenGLRendering.store(off == 0);
                 }));
    SetRenderingContext(mQuilvaneContext.get());
    setOpaque(true);
    setCachedComponentImage(new PaintsThroughOpenGL(*this));
}

ViewComp::~ViewComp()
{
    // The render thread stops before anything it reads goes.
    DestroyOpenGLContext();
    if (mBaseView != nullptr)
        mBaseView->ForgetRoot(this);
    mBaseView = nullptr;
    ClearChildEntries();
    mAlive.reset();
}

void ViewComp::ForgetBaseView(const BaseView* view)
{
    if (mBaseView != view)
        return;
    DestroyOpenGLContext();
    mBaseView = nullptr;
}

// ---------------------------------------------------------------- base view

void ViewComp::SetBaseView(BaseView* view)
{
    mBaseView = view;
    if (view == nullptr)
        return;
    setVisible(true);
    view->addAndMakeVisible(this);
    setBounds(0, 0, getWidth(), getHeight());

    UIBuilder* builder = view->GetBuilder();
    if (builder == nullptr || builder->GetBuildError().empty())
    {
        view->SetGuiLoaded(true);
        return;
    }
    auto* popup = dynamic_cast<IMessagePopup*>(FindChild("MessagePopup", true));
    if (popup != nullptr && popup->GetTypeName() == "MessagePopup")
    {
        mErrorPopup = popup;
        popup->SetType(IMessagePopup::kError);
        popup->SetMessage("Error on GUI loading: " + builder->GetBuildError());
        popup->SetButton(
            0, "Ok", [] { return true; }, true);
        juce::Component::SafePointer<ViewComp> self(this);
        popup->SetButton(
            1, "Reinstall",
            [self] {
                if (ViewComp* root = self.getComponent())
                    root->RunReinstallAction();
                return true;
            },
            true);
        popup->SetCloseOnlyThroughButton(true);
        popup->Show();
        view->SetGuiLoaded(true);
        return;
    }
    mErrorPopup = nullptr;
    juce::Component::SafePointer<ViewComp> self(this);
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::InfoIcon, "Error while loading the plugin interface",
                                       "Something went wrong, we strongly recommend you to reinstall the product.",
                                       "Reinstall", "Cancel", nullptr,
                                       juce::ModalCallbackFunction::create([self](int result) {
                                           if (ViewComp* root = self.getComponent(); root != nullptr && result != 0)
                                               root->RunReinstallAction();
                                       }));
    view->SetGuiLoaded(false);
}

std::string ViewComp::GetReinstallAddress() const
{
    if (mBaseView == nullptr || mBaseView->GetBuilder() == nullptr)
        return {};
    IUIPresetManager* presets = mBaseView->GetBuilder()->GetPresetManager();
    std::string text;
    if (presets == nullptr || !presets->GetProductInfo(text, kViewProductCatalogIndex))
        return {};
    const juce::var record = juce::JSON::parse(juce::String::fromUTF8(text.c_str()));
    const juce::DynamicObject* object = record.getDynamicObject();
    if (object == nullptr || !object->hasProperty("ResourcesUrl"))
        return {};
    const juce::String address = object->getProperty("ResourcesUrl").toString();
    // Only a web address of our own kind is opened: the record comes from a
    // file, and a file or program path must never be launched from it.
    return IsOpenableAddress(address) ? address.toStdString() : std::string();
}

void ViewComp::RunReinstallAction()
{
    RunGuarded("Reinstall action", [this] {
        const std::string address = GetReinstallAddress();
        if (!address.empty())
            juce::URL(juce::String::fromUTF8(address.c_str())).launchInDefaultBrowser();
    });
}

// ---------------------------------------------------------------- OpenGL

bool ViewComp::IsCoveredByOpenGL() const
{
    // The render thread paints with its context current; a paint of another
    // thread, or of the message thread with some other context current, is
    // made as usual.
    return mOpenGLContext != nullptr && mOpenGLContext->isAttached() &&
           juce::OpenGLContext::getCurrentContext() == nullptr && juce::MessageManager::existsAndIsCurrentThread();
}

void ViewComp::DestroyOpenGLContext()
{
    if (mOpenGLContext == nullptr)
        return;
    SetOpenGLDrawnOpaque(false);
    mOpenGLContext->detach();
    mRenderTarget.store(nullptr);
    mOpenGLContext.reset();
    mContextMadePending.store(false);
    mContextMadeTold.store(false);
    mAdoptedPages.clear();
    mQuilvaneContext->mContext = nullptr;
}

void ViewComp::LoadAttributesFromXML(const rapidxml::xml_node<>* element, SShared& shared)
{
    SmartComponent::LoadAttributesFromXML(element, shared);
    mRequestedHeight = getHeight();
}

void ViewComp::ReleaseOpenGLContext()
{
    DestroyOpenGLContext();
}

void ViewComp::AttachOpenGLContext()
{
    if (mBaseView == nullptr)
        return;
    DestroyOpenGLContext();
    mOpenGLContext = std::make_unique<juce::OpenGLContext>();
    ++mContextGeneration;
    mFrameRendered.store(false);
    mPreviousFrameStart.store(0);
    mOpenGLContext->setContinuousRepainting(false);
    mContinuousRepainting = false;
    mOpenGLContext->setImageCacheSize(kImageCacheBytes);
    mOpenGLContext->setRenderer(this);
    ApplyPixelFormat();
    RefreshMaxDisplayScale();
    mRenderTarget.store(mBaseView);
    mOpenGLContext->attachTo(*mBaseView);
    SetFrameRate(mFrameRate.load());
    mQuilvaneContext->mContext = mOpenGLContext.get();
    if (mErrorPopup != nullptr)
        if (auto* popup = dynamic_cast<SmartComponent*>(&mErrorPopup->GetComponent()))
            popup->LayoutChildren();
    mQuilvaneContext->mOwner = this;

    // The context is made on the render thread once the base view shows on
    // the desktop; that thread reads the driver's version and reports it
    // (ApplyOpenGLVersion). A base view off the desktop has no context; one
    // the host has not sized or shown yet gets it when it shows.
    if (mBaseView->getPeer() == nullptr)
        ApplyOpenGLVersion({});
}

void ViewComp::ApplyOpenGLVersion(const std::string& version)
{
    if (mOpenGLContext == nullptr)
        return;
    if (version.empty())
    {
        CLog::LogParts("gui", CLog::kWarning, "glGetString returned nullptr");
        DestroyOpenGLContext();
        return;
    }
    if (mBaseView != nullptr)
        mBaseView->SetOpenGLVersion(version);
    // Setting it asks for a frame: only a change does (the first frame is
    // on its way; a frame more is a whole window copied in software GL).
    if (const bool continuous = mOpenGLBackground != nullptr; continuous != mContinuousRepainting)
    {
        mContinuousRepainting = continuous;
        mOpenGLContext->setContinuousRepainting(continuous);
    }
    const char major = version.front();
    if (major > '1')
    {
        mQuilvaneContext->FitSharedImage();
        SetOpenGLDrawnOpaque(true);
    }
    else
        DestroyOpenGLContext();
    CLog::LogParts("gui", CLog::kNotice, "Found OpenGl version : ", static_cast<int>(major - '0'));
    CLog::LogParts("timing", CLog::kNotice, "[Images] Total Loading time : ", TotalImageLoadingMicroseconds() / 1000,
                   " ms.");
}

void ViewComp::ApplyPixelFormat()
{
    if (mOpenGLContext == nullptr)
        return;
    const bool wasAttached = mOpenGLContext->isAttached();
    if (wasAttached)
        mOpenGLContext->detach();
    const bool multisampling = mMultisampling.load();
    mOpenGLContext->setMultisamplingEnabled(multisampling);
    juce::OpenGLPixelFormat format(8, 8, 16, 1);
    format.accumulationBufferRedBits = format.accumulationBufferGreenBits = 0;
    format.accumulationBufferBlueBits = format.accumulationBufferAlphaBits = 0;
    format.multisamplingLevel = multisampling ? 4 : 0;
    mOpenGLContext->setPixelFormat(format);
    if (wasAttached && mBaseView != nullptr)
    {
        mOpenGLContext->attachTo(*mBaseView);
        SetFrameRate(mFrameRate.load());
    }
}

void ViewComp::SetFrameRate(int framesPerSecond)
{
    mFrameRate.store(framesPerSecond);
    const int rate = framesPerSecond == 0 ? 100000 : framesPerSecond;
    mFrameIntervalMs.store(rate > 0 ? 1000 / rate : 0);
}

float ViewComp::LargestDisplayScale(const std::vector<double>& scales)
{
    double largest = 1.0;
    for (const double scale : scales)
        largest = std::max(largest, scale);
    return static_cast<float>(largest);
}

void ViewComp::RefreshMaxDisplayScale()
{
    std::vector<double> scales;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        scales.push_back(display.scale);
    mMaxDisplayScale.store(LargestDisplayScale(scales));
}

// ---------------------------------------------------------------- renderer (render thread)

void ViewComp::newOpenGLContextCreated()
{
    // The toolkit makes the context before it takes the message thread's
    // lock: the walk of the tree waits for the frame that holds it.
    DrawableShape::MarkOpenGLRenderThread();
    mFirstPaintOfContext = true;
    mContextMadeTold.store(false);
    mContextMadePending.store(true);
}

void ViewComp::RunContextMadeCalls()
{
    if (!juce::MessageManager::existsAndIsLockedByCurrentThread())
        return;
    if (mContextMadePending.exchange(false))
    {
        RunGuarded("OpenGL context created", [this] { ReportOpenGLVersion(); });
        mContextMadeTold.store(true);
    }
    if (mAdoptedPages.empty())
        return;
    std::vector<juce::Component::SafePointer<SmartComponent>> pages;
    pages.swap(mAdoptedPages);
    for (const auto& page : pages)
        RunGuarded("OpenGL context created", [&page] {
            if (SmartComponent* component = page.getComponent())
                component->OnOpenGLContextCreated();
        });
}

void ViewComp::ReportOpenGLVersion()
{
    OnOpenGLContextCreated();
    const auto* text = reinterpret_cast<const char*>(juce::gl::glGetString(juce::gl::GL_VERSION));
    std::string version = text != nullptr ? std::string(text) : std::string();
    const unsigned generation = mContextGeneration.load();
    juce::Component::SafePointer<ViewComp> self(this);
    juce::MessageManager::callAsync([self, generation, version = std::move(version)] {
        if (ViewComp* root = self.getComponent(); root != nullptr && root->mContextGeneration.load() == generation)
            root->ApplyOpenGLVersion(version);
    });
}

std::int64_t ViewComp::PaceFrame()
{
    std::int64_t now = SteadyNanoseconds();
    const std::int64_t previous = mPreviousFrameStart.load();
    const std::int64_t interval = static_cast<std::int64_t>(mFrameIntervalMs.load()) * 1000000;
    // A frame that carries a component repaint holds the message thread's
    // lock: it is not delayed, so the message thread never waits for a pause.
    if (interval > 0 && previous != 0 && now < previous + interval &&
        !juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        std::this_thread::sleep_for(std::chrono::nanoseconds(previous + interval - now));
        now = SteadyNanoseconds();
    }
    mPreviousFrameStart.store(now);
    return previous;
}

void ViewComp::RunBackgroundPass()
{
    using namespace juce::gl;
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    renderBackground();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

void ViewComp::renderOpenGL()
{
    RunGuarded("OpenGL frame", [this] { RenderFrame(); });
}

void ViewComp::RenderFrame()
{
    RunContextMadeCalls();
    const std::int64_t previousStart = PaceFrame();
    const std::int64_t frameStart = mPreviousFrameStart.load();
    if (!canRenderFrame())
        return;
    if (mOpenGLBackground != nullptr)
        RunBackgroundPass();
    if (!mOpenGLRendering.load() || !isVisible() || IsShowingSnapshot())
        return;

    QuilvaneContext& record = *mQuilvaneContext;
    const std::int64_t now = SteadyNanoseconds();
    const std::int64_t last = mLastFrameTime.exchange(now);
    // The first frame starts the shaders' clock at 0.
    if (last != 0)
        mElapsedSeconds += static_cast<float>(static_cast<double>((now - last) / 1000) * 1e-6);
    record.mTime = mElapsedSeconds;
    record.mTransform = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    if (mOpenGLContext != nullptr)
        if (const auto scale = static_cast<float>(mOpenGLContext->getRenderingScale());
            scale > 0.0f && scale != record.mRenderScale)
            record.mRenderScale = scale;
    if (const float largest = mMaxDisplayScale.load(); largest > 0.0f && largest != record.mMaxDisplayScale)
        record.mMaxDisplayScale = largest;

    mGpuTimer.Begin();
    using namespace juce::gl;
    // Under the widgets drawn here lies no painted component: they are drawn
    // over the root's background (its translucent colour over black).
    // (An OpenGL background has drawn there already.)
    if (mOpenGLBackground == nullptr)
    {
        const juce::Colour background = juce::Colours::black.overlaidWith(kBackgroundColour);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(background.getFloatRed(), background.getFloatGreen(), background.getFloatBlue(), 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    // The root's area in the component the context draws into: scaled by the root's own
    // transform when a GUI size is drawn that way (its children's areas are taken the same way).
    // The component tree is read only while the message thread is locked, as the children's
    // pass does; a frame without the lock draws no child and keeps the last area.
    if (juce::MessageManager::existsAndIsLockedByCurrentThread())
    {
        mFrameArea = getBoundsInParent();
        if (const juce::Component* target = mOpenGLContext != nullptr ? mOpenGLContext->getTargetComponent() : nullptr)
            mFrameArea = target->getLocalArea(this, getLocalBounds());
    }
    const juce::Rectangle<int> area = mFrameArea;
    record.SetClipRegion(area.getX(), area.getY(), area.getWidth(), area.getHeight());
    glEnable(GL_SCISSOR_TEST);
    record.ApplyClipRegion();
    RenderOpenGLChildren(0);
    record.UseShaderProgram("common/Default");
    record.ApplyClipRegion();
    record.PopClipRegion();
    glDisable(GL_SCISSOR_TEST);
    mFrameRendered.store(true);

    mGpuTimer.End();

    if (Performance::IPerformanceManager* manager = mPerformanceManager)
    {
        // The toolkit locks the message thread, paints the components and
        // swaps the buffers outside this callback: the record holds what the
        // view's own pass measures, the other steps stay 0.
        const auto milliseconds = [](std::int64_t nanoseconds) {
            return static_cast<float>(static_cast<double>(nanoseconds) * 1e-6);
        };
        Performance::OpenGLStatistics statistics;
        statistics.mFrameInterval = previousStart != 0 ? milliseconds(frameStart - previousStart) : 0.0f;
        statistics.mRenderOpenGL = milliseconds(SteadyNanoseconds() - frameStart);
        statistics.mFrameTime = statistics.mRenderOpenGL;
        statistics.mGpu = mGpuTimer.LatestMilliseconds();
        manager->PushRenderStatistics(statistics);
    }
}

void ViewComp::renderBackground()
{
    if (mOpenGLBackground != nullptr && !IsShowingSnapshot())
        mOpenGLBackground->RenderBackground();
}

void ViewComp::openGLContextClosing()
{
    RunGuarded("OpenGL context closing", [this] { OnOpenGLContextClosing(); });
    mGpuTimer.Release();
    mQuilvaneContext->ReleaseShaderCache();
    mFrameRendered.store(false);
}

bool ViewComp::canRenderFrame()
{
    BaseView* view = mRenderTarget.load();
    return view == nullptr || view->CanRenderOpenGL();
}

// ---------------------------------------------------------------- sizing

void ViewComp::SetSize(int width, int height)
{
    mRequestedHeight = height;
    const int available = GetAvailableHeight();
    setBounds(getX(), getY(), width, std::min(height, available));
    if (mResizing)
        return;
    mResizing = true;
    UpdateBaseViewBounds();
    mResizing = false;
    mLastFrameTime.store(SteadyNanoseconds());
}

int ViewComp::GetAvailableHeight()
{
    return SmartComponent::GetAvailableHeight() - 22;
}

void ViewComp::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mQuilvaneContext->FitSharedImage();
    if (!mResizing && !mLayoutSuspended)
        UpdateBaseViewBounds();
}

void ViewComp::OnScaleChanged()
{
    SmartComponent::OnScaleChanged();
    if (getWidth() > 0 && getHeight() > 0)
    {
        const auto centre = localPointToGlobal(getLocalBounds().getCentre());
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(centre))
            if (display->scale > 0.0)
                mQuilvaneContext->mRenderScale = static_cast<float>(display->scale);
    }
    RefreshMaxDisplayScale();
    mQuilvaneContext->FitSharedImage();
}

void ViewComp::UpdateBaseViewBounds()
{
    if (mBaseView != nullptr)
        mBaseView->setBounds(0, 0, getWidth(), getHeight());
}

// ---------------------------------------------------------------- appearance

void ViewComp::paint(juce::Graphics& g)
{
    // A context's first paint is the whole area in one rectangle (the
    // toolkit has nothing of it yet): under the boxes above that fill with
    // an opaque colour, the background would be painted over whole.
    if (mOpenGLContext != nullptr && juce::OpenGLContext::getCurrentContext() == mOpenGLContext.get() &&
        std::exchange(mFirstPaintOfContext, false) && g.getClipBounds() == getLocalBounds() &&
        g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && !HasOpaqueSiblingAbove())
        LeaveOutOpaqueFillsAbove(*this, g);
    // The OpenGL pass clears these areas to the background and draws there.
    LeaveOutOpenGLDrawnAbove(*this, g, true);
    // The root is opaque: nothing behind it is painted, so its translucent
    // background goes over black rather than over whatever the window held,
    // filled at once as the opaque colour it gives there (the renderers blend
    // it over black to that colour exactly, and a full-window fill is one
    // more pass of the window's pixels for a software rasteriser).
    g.fillAll(juce::Colours::black.overlaidWith(kBackgroundColour));
}

bool ViewComp::HasOpaqueSiblingAbove() const
{
    const juce::Component* parent = getParentComponent();
    if (parent == nullptr)
        return false;
    for (int i = parent->getIndexOfChildComponent(this) + 1; i < parent->getNumChildComponents(); ++i)
        if (const juce::Component* sibling = parent->getChildComponent(i);
            sibling->isVisible() && sibling->isOpaque() && sibling->getBounds().intersects(getBounds()))
            return true;
    return false;
}

namespace
{
struct OpaqueFill
{
    const juce::Component* component;
    /** Both in the root's coordinates. */
    juce::Rectangle<int> interior;
    juce::Rectangle<int> shown;
};

struct MarkedOpaque
{
    const juce::Component* component;
    juce::Rectangle<int> shown;
};

void CollectOpaqueFills(const juce::Component& parent, juce::Point<int> origin, juce::Rectangle<int> visible,
                        std::vector<OpaqueFill>& fills, std::vector<MarkedOpaque>& marked)
{
    for (const juce::Component* child : parent.getChildren())
    {
        if (!child->isVisible())
            continue;
        const juce::Rectangle<int> bounds = child->getBounds() + origin;
        const juce::Rectangle<int> shown = visible.getIntersection(bounds);
        if (shown.isEmpty())
            continue;
        // The toolkit takes a component marked opaque out of the clip of
        // what it covers: the clips around it are not known here.
        if (child->isOpaque())
            marked.push_back({child, shown});
        // Painted in a space or a layer of its own, or from an image.
        const juce::CachedComponentImage* image = child->getCachedComponentImage();
        if (child->isTransformed() || child->getAlpha() < 1.0f || child->getComponentEffect() != nullptr ||
            (image != nullptr && dynamic_cast<const LeavesOpenGLDrawnOut*>(image) == nullptr))
            continue;
        if (const auto* smart = dynamic_cast<const SmartComponent*>(child))
            if (const juce::Rectangle<int> interior = smart->GetOpaqueInterior(); !interior.isEmpty())
                fills.push_back({child, interior + bounds.getPosition(), shown});
        CollectOpaqueFills(*child, bounds.getPosition(), shown, fills, marked);
    }
}
} // namespace

int ViewComp::LeaveOutOpaqueFillsAbove(const juce::Component& root, juce::Graphics& g)
{
    std::vector<OpaqueFill> fills;
    std::vector<MarkedOpaque> marked;
    CollectOpaqueFills(root, {}, root.getLocalBounds(), fills, marked);
    int taken = 0;
    for (const OpaqueFill& fill : fills)
    {
        // A component marked opaque over it or within it changes its clip.
        const bool touched = std::any_of(marked.begin(), marked.end(), [&fill](const MarkedOpaque& other) {
            return other.component != fill.component && !other.component->isParentOf(fill.component) &&
                   other.shown.intersects(fill.shown);
        });
        if (touched)
            continue;
        // The box's clip is what of it shows; it leaves a level out of that
        // clip's last column, so a pixel of it on every side stays painted.
        const juce::Rectangle<int> area = fill.interior.getIntersection(fill.shown.reduced(1));
        if (area.isEmpty())
            continue;
        g.excludeClipRegion(area);
        ++taken;
    }
    return taken;
}

bool ViewComp::PaintsAbove(const juce::Component& upper, const juce::Component& lower)
{
    if (&upper == &lower || upper.isParentOf(&lower))
        return false;
    if (lower.isParentOf(&upper))
        return true;
    // Below their nearest common ancestor, the branch later among its
    // children is painted later.
    for (const juce::Component* branch = &lower; branch->getParentComponent() != nullptr;
         branch = branch->getParentComponent())
    {
        const juce::Component* common = branch->getParentComponent();
        if (!common->isParentOf(&upper))
            continue;
        const juce::Component* upperBranch = &upper;
        while (upperBranch->getParentComponent() != common)
            upperBranch = upperBranch->getParentComponent();
        return common->getIndexOfChildComponent(upperBranch) > common->getIndexOfChildComponent(branch);
    }
    return false;
}

void ViewComp::LeaveOutOpenGLDrawnAbove(const juce::Component& painting, juce::Graphics& g, bool ownPaint) const
{
    if (mOpenGLDrawn.empty() || mOpenGLContext == nullptr || !IsPaintingOverOpenGL() ||
        juce::OpenGLContext::getCurrentContext() != mOpenGLContext.get())
        return;
    for (const auto& drawn : mOpenGLDrawn)
    {
        const SmartComponent* widget = drawn.getComponent();
        // A subtree's own widgets are painted in their place within it.
        if (widget == nullptr || !widget->isShowing() || (!ownPaint && painting.isParentOf(widget)) ||
            !PaintsAbove(*widget, painting))
            continue;
        // The part of it its ancestors let show, as the OpenGL pass clips it.
        juce::Rectangle<int> area = getLocalArea(widget, widget->getLocalBounds());
        for (const juce::Component* outer = widget->getParentComponent(); outer != nullptr && outer != this;
             outer = outer->getParentComponent())
            area = area.getIntersection(getLocalArea(outer, outer->getLocalBounds()));
        if (!area.isEmpty())
            g.excludeClipRegion(painting.getLocalArea(this, area));
    }
}

void ViewComp::AdoptOpenGLDrawing(SmartComponent& added)
{
    // The render thread tells the tree under the message thread's lock: the
    // page is either reached by that walk or added after it.
    if (mOpenGLContext == nullptr || !mContextMadeTold.load())
        return;
    // Once the version is applied, the pass's set-up is made again with the
    // page in it (before, the version's arrival makes it).
    if (mOpenGLDrawnOpaque)
    {
        mQuilvaneContext->FitSharedImage();
        SetOpenGLDrawnOpaque(true);
    }
    mAdoptedPages.emplace_back(&added);
    mOpenGLContext->triggerRepaint();
}

void ViewComp::SetOpenGLDrawnOpaque(bool on)
{
    mOpenGLDrawnOpaque = on;
    if (!on && mOpenGLDrawn.empty() && mPaintedBelowOpenGL.empty())
        return;
    std::vector<SmartComponent*> drawn;
    std::vector<juce::Component*> below;
    if (on)
        CollectOpenGLDrawn(drawn, below);
    // The same marks made again would change nothing painted: no repaint
    // (each repaint of the root is a whole frame more).
    const auto same = [](const auto& kept, const auto& found) {
        if (kept.size() != found.size())
            return false;
        for (std::size_t i = 0; i < kept.size(); ++i)
            if (kept[i].getComponent() != found[i])
                return false;
        return true;
    };
    if (same(mOpenGLDrawn, drawn) && same(mPaintedBelowOpenGL, below))
        return;
    // The marks change what is painted only through widgets that show (an
    // opaque widget on a hidden page leaves nothing out; the hook leaves out
    // only showing widgets): without one before or after, no repaint.
    bool showing =
        std::any_of(drawn.begin(), drawn.end(), [](const SmartComponent* widget) { return widget->isShowing(); });
    for (const auto& kept : mOpenGLDrawn)
        if (const SmartComponent* widget = kept.getComponent(); widget != nullptr && widget->isShowing())
            showing = true;

    // Only what changes is unmarked or marked: each change repaints its
    // component's area.
    for (const auto& kept : mOpenGLDrawn)
        if (SmartComponent* widget = kept.getComponent();
            widget != nullptr && std::find(drawn.begin(), drawn.end(), widget) == drawn.end())
            widget->setOpaque(false);
    for (const auto& kept : mPaintedBelowOpenGL)
        if (juce::Component* component = kept.getComponent();
            component != nullptr && std::find(below.begin(), below.end(), component) == below.end() &&
            dynamic_cast<LeavesOpenGLDrawnOut*>(component->getCachedComponentImage()))
            component->setCachedComponentImage(nullptr);
    mOpenGLDrawn.clear();
    mPaintedBelowOpenGL.clear();
    for (SmartComponent* widget : drawn)
    {
        widget->setOpaque(true);
        mOpenGLDrawn.emplace_back(widget);
    }
    for (juce::Component* component : below)
    {
        if (dynamic_cast<LeavesOpenGLDrawnOut*>(component->getCachedComponentImage()) == nullptr)
            component->setCachedComponentImage(new LeavesOpenGLDrawnOut(*component, *this));
        mPaintedBelowOpenGL.emplace_back(component);
    }
    if (showing)
        repaint();
}

void ViewComp::CollectOpenGLDrawn(std::vector<SmartComponent*>& drawn, std::vector<juce::Component*>& below) const
{
    std::vector<juce::Component*> pending{const_cast<ViewComp*>(this)};
    while (!pending.empty())
    {
        juce::Component* component = pending.back();
        pending.pop_back();
        for (juce::Component* child : component->getChildren())
            pending.push_back(child);
        auto* widget = dynamic_cast<SmartComponent*>(component);
        if (widget != nullptr && widget != this && widget->RendersWithOpenGL())
            drawn.push_back(widget);
    }
    // The toolkit leaves an opaque child's area out of its parent's own
    // paint and of its earlier siblings; what an earlier sibling of an
    // ancestor paints needs the hook. (A component with a cached image of
    // its own keeps it; one with this root's hook counts as without.)
    for (SmartComponent* widget : drawn)
        for (juce::Component* branch = widget->getParentComponent();
             branch != nullptr && branch != this && branch->getParentComponent() != nullptr;
             branch = branch->getParentComponent())
            for (juce::Component* sibling : branch->getParentComponent()->getChildren())
            {
                if (sibling == branch)
                    break;
                if (juce::CachedComponentImage* image = sibling->getCachedComponentImage();
                    image != nullptr && dynamic_cast<LeavesOpenGLDrawnOut*>(image) == nullptr)
                    continue;
                if (std::find(below.begin(), below.end(), sibling) == below.end())
                    below.push_back(sibling);
            }
}

void ViewComp::PaintHighlight(juce::Graphics& g)
{
    if (!mRepaintHighlight)
        return;
    const float hue = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    g.setColour(juce::Colour::fromHSV(hue, 0.7f, 0.7f, 64.0f / 255.0f));
    g.fillRect(g.getClipBounds());
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
