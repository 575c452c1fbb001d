#pragma once
// What the OpenGL tests share: the views' tests' toolkit set-up on a virtual X
// server, a window with an OpenGL context of its own (Mesa's software GL, a
// compatibility context with a stencil buffer) that runs a job on its render
// thread and reads the frame's pixels back, and the leak check that runs
// while the display is open.

#include "../Views/ViewsTestSupport.h"

#include "graphics/QuilvaneContext.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

// Present in sanitizer builds only.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace gltest
{
using viewstest::RunMessageLoop;
using viewstest::RunMessageLoopUntil;

/** With the leak checker: nothing is left unreachable (the GL driver's own
    state stays reachable while the display is open). */
inline void ExpectNoLeaks()
{
    if (__lsan_do_recoverable_leak_check != nullptr)
    {
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
}

/** One pixel as read back: red, green, blue, alpha. */
struct Pixel
{
    int r = 0, g = 0, b = 0, a = 0;
};

/** A window of `width` x `height` with its own OpenGL context. Run() executes
    a job on the render thread with the context current, the viewport over
    the window and an orthographic projection (0, 0) bottom-left to (width,
    height), after clearing to transparent black. */
class GLWindow : public juce::Component, private juce::OpenGLRenderer
{
public:
    GLWindow(int width, int height)
    {
        setSize(width, height);
        juce::OpenGLPixelFormat format(8, 8, 16, 8);
        mContext.setPixelFormat(format);
        mContext.setRenderer(this);
        mContext.setComponentPaintingEnabled(false);
        mContext.setContinuousRepainting(false);
        addToDesktop(0);
        setVisible(true);
        mContext.attachTo(*this);
        mRecord.mContext = &mContext;
    }

    ~GLWindow() override
    {
        mContext.detach();
        removeFromDesktop();
    }

    /** Runs the job on the render thread; false when no frame ran it within
        `timeoutMs`. */
    bool Run(std::function<void()> job, int timeoutMs = 10000)
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mJob = std::move(job);
            mDone = false;
        }
        return RunMessageLoopUntil(
            [this] {
                mContext.triggerRepaint();
                std::lock_guard<std::mutex> lock(mMutex);
                return mDone;
            },
            timeoutMs);
    }

    /** Render thread: the pixel at (x, y), counted from the bottom left. */
    static Pixel ReadPixel(int x, int y)
    {
        unsigned char rgba[4] = {0, 0, 0, 0};
        juce::gl::glReadPixels(x, y, 1, 1, juce::gl::GL_RGBA, juce::gl::GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    /** Render thread: the standard state of a job (the projection matrix
        current, as in the views' OpenGL pass). */
    void Prepare() const
    {
        using namespace juce::gl;
        glViewport(0, 0, getWidth(), getHeight());
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, getWidth(), 0, getHeight(), -1, 1);
        glDisable(GL_BLEND);
        glUseProgram(0);
    }

    juce::OpenGLContext& GetContext() { return mContext; }
    Quilvane::JuceQuilvaneLib::DeclarativeUI::QuilvaneContext& GetRecord() { return mRecord; }

private:
    void newOpenGLContextCreated() override {}
    void renderOpenGL() override
    {
        std::function<void()> job;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mDone || !mJob)
                return;
            job = mJob;
        }
        Prepare();
        job();
        std::lock_guard<std::mutex> lock(mMutex);
        mDone = true;
        mJob = nullptr;
    }
    void openGLContextClosing() override { mRecord.ReleaseShaderCache(); }

    juce::OpenGLContext mContext;
    Quilvane::JuceQuilvaneLib::DeclarativeUI::QuilvaneContext mRecord;
    std::mutex mMutex;
    std::function<void()> mJob;
    bool mDone = false;
};

/** On the message thread every `ms` milliseconds while it lives: `change`
    with the tick's number (0, 1, ...), for edits that meet the frames a
    window's render thread draws meanwhile. */
class Ticker : private juce::Timer
{
public:
    Ticker(int ms, std::function<void(int)> change) : mChange(std::move(change)) { startTimer(ms); }
    ~Ticker() override { stopTimer(); }
    int Ticks() const { return mTick; }

private:
    void timerCallback() override { mChange(mTick++); }

    std::function<void(int)> mChange;
    int mTick = 0;
};

/** Draws `frames` frames one after another on the window's render thread,
    each `draw` with the views' blending, while the message loop runs
    between and meanwhile (so a Ticker's edits meet them): how many ran. */
inline int DrawFrames(GLWindow& window, int frames, const std::function<void()>& draw)
{
    int ran = 0;
    for (int frame = 0; frame < frames; ++frame)
        if (window.Run([&draw] {
                using namespace juce::gl;
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                draw();
            }))
            ++ran;
    return ran;
}

/** Runs `draw` on the window's cleared frame with the views' blending and
    reads the pixels at `points` (counted from the bottom left) after it. */
inline std::vector<Pixel> DrawAndRead(GLWindow& window, const std::function<void()>& draw,
                                      const std::vector<juce::Point<int>>& points)
{
    std::vector<Pixel> pixels;
    EXPECT_TRUE(window.Run([&] {
        using namespace juce::gl;
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
        draw();
        for (const auto& point : points)
            pixels.push_back(GLWindow::ReadPixel(point.x, point.y));
    }));
    return pixels;
}

/** The widget drawn as the editor's pass draws it, over a viewport of its
    size (with the window's rendering context unless `withContext` is
    false): every pixel, rows from the bottom. */
inline std::vector<Pixel> RenderWidget(GLWindow& window,
                                       Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent& widget,
                                       bool withContext = true)
{
    if (withContext)
        widget.SetRenderingContext(&window.GetRecord());
    std::vector<Pixel> pixels;
    const int w = widget.getWidth(), h = widget.getHeight();
    EXPECT_TRUE(window.Run([&] {
        using namespace juce::gl;
        glViewport(0, 0, w, h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        widget.RenderOpenGLWithinParentContext();
        std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h * 4));
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            pixels.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
    }));
    widget.SetRenderingContext(nullptr);
    return pixels;
}

/** The pixel at (x, y) from the top left of what RenderWidget read. */
inline const Pixel& PixelFromTop(const std::vector<Pixel>& pixels, int width, int height, int x, int y)
{
    return pixels[static_cast<std::size_t>((height - 1 - y) * width + x)];
}

/** What RenderWidget read, written as a PNG file to look at. */
inline void KeepAsPng(const std::vector<Pixel>& pixels, int width, int height, const std::string& path)
{
    if (pixels.size() != static_cast<std::size_t>(width * height))
        return;
    juce::Image image(juce::Image::ARGB, width, height, true);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const Pixel& p = PixelFromTop(pixels, width, height, x, y);
            image.setPixelAt(x, y,
                             juce::Colour::fromRGB(static_cast<juce::uint8>(p.r), static_cast<juce::uint8>(p.g),
                                                   static_cast<juce::uint8>(p.b)));
        }
    const juce::File file(path);
    file.deleteFile();
    juce::FileOutputStream out(file);
    juce::PNGImageFormat().writeImageToStream(image, out);
}

/** The bundle's installed content as the resources folder (its shaders). */
inline void UseBundleResources()
{
    Quilvane::Resources::GetInstance()->SetResourcesFolder(ORVELLA_RESOURCES_DIR);
}
} // namespace gltest
