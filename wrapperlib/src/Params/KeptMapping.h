#pragma once
// A potard mapping kept once per process: descriptors holding equal mappings
// (most share a handful) point at one copy in a pool that lives as long as the
// process. It reads as a const PotardMapping; changing it keeps the changed
// mapping in the pool and points at that one.

#include "PotardMapping.h"

#include <cstdint>

namespace Quilvane::WrapperLib
{
class KeptMapping
{
public:
    using PotardMapping = MappingTools::PotardMapping;

    /** Linear over 0 to 1 (PotardMapping's default). */
    KeptMapping() noexcept : mKept(Default()) {}
    KeptMapping(const PotardMapping& mapping) : mKept(Keep(mapping)) {}
    KeptMapping& operator=(const PotardMapping& mapping)
    {
        mKept = Keep(mapping);
        return *this;
    }

    const PotardMapping& get() const { return *mKept; }
    operator const PotardMapping&() const { return *mKept; }

    // ---- PotardMapping's reading
    float GetValue(float position) const { return mKept->GetValue(position); }
    float GetPosition(float value) const { return mKept->GetPosition(value); }
    const MappingTools::IPotardMapping& GetMapping() const { return mKept->GetMapping(); }
    std::int32_t GetAlternative() const { return mKept->GetAlternative(); }
    float GetMinimum() const { return mKept->GetMinimum(); }
    float GetMaximum() const { return mKept->GetMaximum(); }
    std::int32_t GetFirstUserValue() const { return mKept->GetFirstUserValue(); }
    std::int32_t GetSecondUserValue() const { return mKept->GetSecondUserValue(); }
    bool IsRaw() const { return mKept->IsRaw(); }
    bool IsInverted() const { return mKept->IsInverted(); }

    // ---- PotardMapping's changes, each made on a copy that is then kept
    template <class Mapping>
    void SetMapping(const Mapping& mapping)
    {
        PotardMapping changed(*mKept);
        changed.SetMapping(mapping);
        *this = changed;
    }
    void SetCustomMapping(const MappingTools::IPotardMappingCustom& mapping);
    void SetRange(float minimum, float maximum);
    void SetUserValues(std::int32_t first, std::int32_t second);
    void SetInverted(bool inverted);

private:
    /** The pool's copy of a mapping equal to `mapping` (PotardMapping::HoldsSameAs); any thread. */
    static const PotardMapping* Keep(const PotardMapping& mapping);
    static const PotardMapping* Default();

    const PotardMapping* mKept;
};
} // namespace Quilvane::WrapperLib
