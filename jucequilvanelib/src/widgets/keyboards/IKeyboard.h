#pragma once
// What every on-screen keyboard answers: the MIDI velocity of a press at a
// height of a key.

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
/** The velocity of a press at `ratio` of a key's height from its top:
    trunc(127 x clamp(ratio, 1/127, 1)), so 1 to 127. */
inline int VelocityOfRatio(float ratio)
{
    return static_cast<int>(std::clamp(ratio, 1.0f / 127.0f, 1.0f) * 127.0f);
}

class IKeyboard
{
public:
    virtual ~IKeyboard() = default;

    /** The velocity (1 to 127) of a press `y` pixels below the top of a key
        `height` pixels tall; the flags say whether the key is black and
        whether the press is on its second part. */
    virtual int ComputeVelocity(bool blackKey, bool secondPart, const int& y, const int& height) = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
