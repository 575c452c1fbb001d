#pragma once
// The synthesizer views' tests draw a view as the editor's OpenGL pass does
// (blending on) into a window of Mesa's software GL and read pixels back;
// with a name, the whole picture is also written as a PNG into the test's
// scratch folder, to be looked at. The wavetables and samples they load are
// WAV files written by Python's wave module.

#include "../../jucequilvanelib/tests/GL/GLTestSupport.h"

#include "DeclarativeUI/SmartComponent.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace collectiontest
{
/** Writes the picture as <name>.png into the test's scratch folder. */
inline void SavePng(const juce::Image& image, const std::string& name)
{
    const char* scratch = std::getenv("ORVELLA_TEST_TMP");
    const std::filesystem::path folder(scratch != nullptr ? scratch : "/tmp");
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".png");
    juce::File out(file.string());
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat().writeImageToStream(image, stream);
}

/** A 16-bit WAV made with Python's wave module: `samples` sample frames of
    `channels` channels, in the test's scratch folder. Channel 0 holds at
    sample n of frame f (2,048 samples each) a sine of half amplitude for
    f = 0, a constant 0.25 for f = 1 and +-0.5 by parity later; channel 1 its
    negation, further channels 0.3. */
inline std::string MakeWav(const std::string& name, int channels, std::size_t samples)
{
    const char* scratch = std::getenv("ORVELLA_TEST_TMP");
    const std::filesystem::path folder = std::filesystem::path(scratch != nullptr ? scratch : "/tmp") / "wavetables";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    const std::string script =
        "import wave, struct, math, sys\n"
        "path, ch, n = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])\n"
        "def v(k):\n"
        "    f, i = divmod(k, 2048)\n"
        "    if f == 0: return 0.5 * math.sin(2 * math.pi * i / 2048)\n"
        "    if f == 1: return 0.25\n"
        "    return 0.5 if f % 2 == 0 else -0.5\n"
        "w = wave.open(path, 'wb'); w.setnchannels(ch); w.setsampwidth(2); w.setframerate(44100)\n"
        "data = bytearray()\n"
        "for k in range(n):\n"
        "    for c in range(ch):\n"
        "        x = v(k) if c == 0 else (-v(k) if c == 1 else 0.3)\n"
        "        data += struct.pack('<h', int(round(x * 32767)))\n"
        "w.writeframes(bytes(data)); w.close()\n";
    const std::string scriptPath = (folder / "make_wav.py").string();
    std::ofstream(scriptPath) << script;
    const std::string command =
        "/usr/bin/python3 " + scriptPath + " " + path + " " + std::to_string(channels) + " " + std::to_string(samples);
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

/** Draws a view as the views' pass does and reads pixels (from the bottom
    left). The pixels live as long as the job may run: a busy machine may
    render the frame after a wait has given up, and then a retry waits again. */
inline std::vector<gltest::Pixel> Render(gltest::GLWindow& window,
                                         Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent& view,
                                         const std::vector<juce::Point<int>>& points, const std::string& png = {})
{
    using namespace juce::gl;
    struct Result
    {
        std::vector<gltest::Pixel> mPixels;
        std::vector<unsigned char> mWhole;
    };
    auto result = std::make_shared<Result>();
    const int w = window.getWidth(), h = window.getHeight();
    const bool whole = !png.empty();
    bool rendered = false;
    for (int attempt = 0; attempt < 3 && !rendered; ++attempt)
        rendered = window.Run([result, &view, points, w, h, whole] {
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
            view.RenderOpenGLWithinParentContext();
            result->mPixels.clear();
            for (const auto& point : points)
                result->mPixels.push_back(gltest::GLWindow::ReadPixel(point.x, point.y));
            if (whole)
            {
                result->mWhole.assign(std::size_t(w) * std::size_t(h) * 4, 0);
                glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, result->mWhole.data());
            }
        });
    EXPECT_TRUE(rendered);
    if (rendered && whole && result->mWhole.size() == std::size_t(w) * std::size_t(h) * 4)
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const unsigned char* p = result->mWhole.data() + (std::size_t(h - 1 - y) * std::size_t(w) + x) * 4;
                // Shown over black, as the editor's dark panels show it.
                image.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2]).withAlpha(std::uint8_t(255)));
            }
        SavePng(image, png);
    }
    return rendered ? result->mPixels : std::vector<gltest::Pixel>(points.size());
}
} // namespace collectiontest
