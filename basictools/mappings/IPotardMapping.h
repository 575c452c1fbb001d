#pragma once

namespace Quilvane
{
namespace MappingTools
{
/** Turns the normalised travel of a potard (a position from 0 to 1) into a
    value and back. Implementations are pure functions of a few parameters fixed
    at construction: they never allocate, lock or change, so any thread (the
    audio thread included) may call them. */
class IPotardMapping
{
public:
    virtual ~IPotardMapping() = default;

    /** Position to value. */
    virtual float Map(float position) const = 0;
    /** Value to position. */
    virtual float InverseMap(float value) const = 0;
    /** The first construction parameter (order, curve, base...); 0 when none. */
    virtual float GetOrder() const { return 0.0f; }
    /** The second construction parameter (centre, maximum...); 0 when none. */
    virtual float GetCenter() const { return 0.0f; }
    /** Maps count positions in place; the default calls Map on each. */
    virtual void MapBlock(float* block, unsigned count) const;
    /** True when Map yields a final value that must not be scaled into a range. */
    virtual bool IsRaw() const { return false; }

protected:
    IPotardMapping() = default;
    IPotardMapping(const IPotardMapping&) = default;
    IPotardMapping& operator=(const IPotardMapping&) = default;
};

/** A mapping defined by data rather than by a formula; it knows the extent of
    the values it can yield. */
class IPotardMappingCustom : public IPotardMapping
{
public:
    /** The smallest value Map can yield. */
    virtual float GetMinValue() const = 0;
    /** The largest value Map can yield. */
    virtual float GetMaxValue() const = 0;
};
} // namespace MappingTools
} // namespace Quilvane
