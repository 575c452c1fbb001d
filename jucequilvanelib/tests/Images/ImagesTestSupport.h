#pragma once
// What the image tests share: the toolkit set up once per program (no
// display), image files written into a scratch folder with the toolkit's own
// encoders, strip files made by tools/qstr/make_qstr.py, and a fixture whose
// scratch folder is the first resource folder and whose image manager is
// fresh for every test.

#include "../Builder/BuilderTestSupport.h"

#include "Utils/QuilvaneImageManager.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "Resources.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace imagestest
{
using Quilvane::JuceQuilvaneLib::QuilvaneImageManager;

/** A frame of a given size filled with one opaque colour. */
struct Frame
{
    int mWidth;
    int mHeight;
    juce::uint32 mArgb;
};

/** Three frames of one size: red, green and blue. */
const std::vector<Frame> kFrames = {{12, 7, 0xFFFF0000}, {12, 7, 0xFF00FF00}, {12, 7, 0xFF0000FF}};

inline juce::Image FilledImage(const Frame& frame)
{
    juce::Image image(juce::Image::ARGB, frame.mWidth, frame.mHeight, false);
    image.clear(image.getBounds(), juce::Colour(frame.mArgb));
    return image;
}

/** Encodes the frame into `path` with the given format; true when written. */
inline bool WriteImage(juce::ImageFileFormat& format, const std::string& path, const Frame& frame)
{
    const juce::File file(path);
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && format.writeImageToStream(FilledImage(frame), out);
}

inline bool WritePng(const std::string& path, const Frame& frame)
{
    juce::PNGImageFormat png;
    return WriteImage(png, path, frame);
}

inline bool WriteJpeg(const std::string& path, const Frame& frame)
{
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(1.0f);
    return WriteImage(jpeg, path, frame);
}

/** Runs the strip generator; its exit status. */
inline int RunStripTool(const std::string& out, const std::vector<std::string>& pngs)
{
    std::string command = "python3 " +
                          testsupport::ShellQuote(std::string(ORVELLA_SOURCE_DIR) + "/tools/qstr/make_qstr.py") + " " +
                          testsupport::ShellQuote(out);
    for (const std::string& png : pngs)
        command += " " + testsupport::ShellQuote(png);
    return testsupport::RunCommand(command);
}

/** Writes one PNG per frame (<folder>/<stem><i>.png, from 0) and packs them
    into `strip`; true when the tool succeeded. */
inline bool MakeStrip(const std::string& folder, const std::string& stem, const std::vector<Frame>& frames,
                      const std::string& strip)
{
    std::vector<std::string> pngs;
    for (std::size_t i = 0; i < frames.size(); ++i)
    {
        pngs.push_back(folder + "/" + stem + std::to_string(i) + ".png");
        if (!WritePng(pngs.back(), frames[i]))
            return false;
    }
    return RunStripTool(strip, pngs) == 0;
}

/** Five 20 x 20 frames told apart by their red channel (0x10, 0x20, ... 0x50), the
    strip the slider tests step through. */
inline std::vector<Frame> FiveRedFrames()
{
    std::vector<Frame> frames;
    for (juce::uint32 k = 1; k <= 5; ++k)
        frames.push_back({20, 20, 0xFF000000u | (k << 20)});
    return frames;
}

/** True when the image has the frame's size and its colour in two corners. */
inline ::testing::AssertionResult ShowsFrame(const juce::Image& image, const Frame& frame)
{
    if (!image.isValid())
        return ::testing::AssertionFailure() << "null image";
    if (image.getWidth() != frame.mWidth || image.getHeight() != frame.mHeight)
        return ::testing::AssertionFailure() << "size " << image.getWidth() << "x" << image.getHeight();
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{frame.mWidth - 1, frame.mHeight - 1}})
        if (image.getPixelAt(x, y).getARGB() != frame.mArgb)
            return ::testing::AssertionFailure()
                   << "pixel " << x << "," << y << " is " << image.getPixelAt(x, y).toDisplayString(true);
    return ::testing::AssertionSuccess();
}

/** A scratch folder that is the first resource folder, the image log
    captured, and a fresh image manager for each test. */
class ImagesFixture : public ::testing::Test
{
protected:
    ImagesFixture()
        : mLog({"gui", "description", "timing"}),
          mFolder(testsupport::FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(mFolder);
        QuilvaneImageManager::DestroyInstance();
        juce::ImageCache::releaseUnusedImages();
    }

    ~ImagesFixture() override
    {
        QuilvaneImageManager::DestroyInstance();
        juce::ImageCache::releaseUnusedImages();
    }

    QuilvaneImageManager& Images() { return *QuilvaneImageManager::GetInstance(); }
    std::string PathOf(const std::string& name) const { return mFolder + "/" + name; }

    testsupport::LogLinesCapture mLog;
    std::string mFolder;
};
} // namespace imagestest
