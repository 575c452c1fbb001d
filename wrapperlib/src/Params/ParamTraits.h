#pragma once
// What a parameter object holds that is the same in every instance: the name it
// is made with, its units, items, list flag, default, the host's flags and
// default, and its value mapping. Equal records are kept once per process, so
// the many parameters of every instance point at one copy each; a parameter
// that changes one of these (a unit, a default, a mapping) points at the kept
// copy of its changed record, and no other parameter sees the change.

#include "Params/InternedText.h"
#include "Params/KeptMapping.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
struct ParamTraits
{
    InternedText mName;
    InternedText mUnit;
    /** Never null once kept: no items point at the shared empty list. */
    const std::vector<std::string>* mItems = nullptr;
    KeptMapping mMapping;
    float mDefault = 0.0f;
    /** The default of the host's record, as the parameter was made. */
    float mHostDefault = 0.0f;
    std::int32_t mHostFlags = 0;
    bool mIsList = false;

    /** A record of what every parameter holds, with the host's fields at their defaults. */
    static ParamTraits Made(InternedText name, InternedText unit, const std::vector<std::string>* items, bool isList,
                            float defaultValue);
    /** The process's copy of a record holding the same values (floats compared by
        their bits, items and mappings by the copy they point at); any thread. Kept
        records live as long as the process and never change. */
    static const ParamTraits* Keep(const ParamTraits& traits);
    /** The shared empty item list. */
    static const std::vector<std::string>& NoItems();
};
} // namespace Quilvane::WrapperLib
