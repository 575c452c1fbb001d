// A frame of the scopes allocates nothing once the first is drawn: the
// message thread's step (taking the stream's new samples, triggering,
// resampling, handing the columns to the render thread) of a plain and an
// OpenGL scope on one stream, and the OpenGL scope's render pass. The
// allocation counter replaces the allocation functions of the whole process,
// so this file is a program of its own.

#include "GLTestSupport.h"

#include "../Widgets/StreamFixture.h"

#include "widgets/meters/Oscilloscope.h"

#include "AllocationCounting.h"

namespace glscopeallocationtest
{
using namespace gltest;
using Quilvane::JuceQuilvaneLib::OpenGLOscilloscope;
using Quilvane::JuceQuilvaneLib::Oscilloscope;

constexpr unsigned kStream = widgetstest::kFirstNumbered + 7;
constexpr unsigned kFrequencies = widgetstest::kFirstData + 1;

class OscilloscopeAllocationTest : public widgetstest::WidgetFixture
{
protected:
    OscilloscopeAllocationTest() : mWindow(150, 60) {}

    GLWindow mWindow;
    widgetstest::FakeStream mStream{48000.0f};
};

TEST_F(OscilloscopeAllocationTest, NoFrameAfterTheFirstAllocates)
{
    mBuilder->mStreams[kStream] = &mStream.mFifo;
    ASSERT_TRUE(Build("oscilloscopes.xml")) << mBuilder->GetBuildError();
    ShowInWindow();
    auto& glow = BuiltAs<OpenGLOscilloscope>("Glow");
    auto& plain = BuiltAs<Oscilloscope>("Plain");
    widgetstest::SetFrequencies(*mBuilder, kFrequencies, {440.0f, 660.0f});
    for (int frame = 0; frame < 40; ++frame)
    {
        // A 60 fps frame's worth of samples, then both scopes' steps and the render pass.
        ASSERT_TRUE(mStream.Play(440.0f, 0.7f, 1.0f / 60.0f));
        const int stepAllocations = allocationcounting::CountAllocations([&] {
            glow.Tick();
            plain.Tick();
        });
        int renderAllocations = 0;
        ASSERT_TRUE(mWindow.Run([&] {
            renderAllocations = allocationcounting::CountAllocations([&] { glow.RenderOpenGLWithinParentContext(); });
        }));
        if (frame == 0)
            continue;
        EXPECT_EQ(stepAllocations, 0) << "frame " << frame;
        EXPECT_EQ(renderAllocations, 0) << "frame " << frame;
    }
    EXPECT_GT(glow.GetWindowSeconds(), 0.0f);
    EXPECT_FALSE(glow.GetPixels().empty());
}
} // namespace glscopeallocationtest
