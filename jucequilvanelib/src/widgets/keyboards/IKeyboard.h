#pragma once
// What every on-screen keyboard answers: the MIDI velocity of a press at a
// height of a key.

namespace Quilvane::JuceQuilvaneLib
{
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
