#pragma once
// A jack's cable capacity: an input takes one cable, an output a set number
// of stacked plugs. The callers ask CanAcceptCable before AddCable and pair
// each add with one remove.

#include <cstdint>

namespace Quilvane::JuceQuilvaneLib
{
class IStackableCableIO
{
public:
    /** The index of the cable just taken. */
    virtual std::int32_t AddCable() = 0;
    virtual void RemoveCable() = 0;
    virtual bool CanAcceptCable() = 0;
    virtual std::int32_t GetCableCount() = 0;

protected:
    ~IStackableCableIO() = default;
};

/** The highlight ring of a stackable jack: an ellipse in the middle two
    thirds of the jack's smaller side, brighter and thicker when hovered. */
struct JackRing
{
    float mX;
    float mY;
    float mSize;
    float mThickness;
};
JackRing RingOf(int width, int height, bool hovered);
} // namespace Quilvane::JuceQuilvaneLib
