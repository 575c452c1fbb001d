#pragma once
// The wavetable views' reading of a wavetable: the file's frames of 2048
// samples (at most 256; mono, or the left channel of a stereo file; silent
// frames for more channels), or the engine's built-in table for an empty path
// or a file that cannot be read; and the five-term resampling of a frame to
// the display's points. The file is read once per path; a layout resamples
// the kept frames.

#include "DeclarativeUI/IViewControlled.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
class WavetableFrames
{
public:
    static constexpr std::uint32_t kFrameSize = 2048;
    static constexpr std::uint32_t kMaxFrames = 256;
    /** The longest path a wavetable path parameter holds, in bytes. */
    static constexpr std::size_t kMaxPathSize = 256;

    enum class Outcome
    {
        kBuiltIn, ///< empty path: the built-in table
        kLoaded,  ///< the file's frames
        kFailed   ///< the file could not be read: the built-in table
    };

    WavetableFrames();

    /** Reads the path's frames (nothing when the path is the one read last). */
    Outcome Load(const std::string& path);
    const std::string& GetPath() const { return mPath; }
    std::uint32_t GetFrameCount() const { return mFrameCount; }
    /** Frame i (kFrameSize samples). */
    const float* Frame(std::uint32_t i) const { return mSamples.data() + std::size_t(i) * kFrameSize; }

    /** The frame read at `points` positions p = j * 2048 / points with the
        five-term interpolation (neighbours past either end read as 0). */
    static void Resample(const float* frame, std::uint32_t points, float* output);
    /** The frame shown at a frame position (0 .. frames - 1): with morph the
        frame below and the fraction towards the next (0 at the last frame);
        without, frame trunc(position * frames / (frames - 1)), at most the last. */
    struct Choice
    {
        std::uint32_t mFrame = 0;
        float mFraction = 0.0f;
    };
    static Choice Choose(float position, std::uint32_t frames, bool morph);
    /** The text a path parameter's bytes hold: up to the first zero byte, at
        most kMaxPathSize bytes. */
    static std::string PathFromData(const std::string& bytes);

private:
    bool ReadFile(const std::string& path);
    void UseBuiltIn();

    std::string mPath;
    bool mLoaded = false;
    Outcome mOutcome = Outcome::kBuiltIn;
    std::vector<float> mSamples;
    std::uint32_t mFrameCount = 0;
};

} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
