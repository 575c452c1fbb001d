#pragma once
// The controller's host-visible parameters of slot 0, in host index order: the
// container the host's parameter queries read (count, information by index,
// value by id). It owns the parameter objects.

#include "Params/VstParam.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Quilvane::WrapperLib
{
class HostParameterContainer
{
public:
    /** Appends a parameter (its id must be new); returns it. */
    VstParam* addParameter(std::unique_ptr<VstParam> parameter);
    /** Number of parameters. */
    std::int32_t getParameterCount() const { return static_cast<std::int32_t>(mParameters.size()); }
    /** The parameter at a host index, or null. */
    VstParam* getParameterByIndex(std::int32_t index) const;
    /** The parameter of an id, or null. */
    VstParam* getParameter(std::uint32_t id) const;
    /** Destroys every parameter. */
    void removeAll();

private:
    std::vector<std::unique_ptr<VstParam>> mParameters;
    /** While every id equals its index (slot 0's parameters), the index is the lookup and
        the map stays empty; the first other id fills it. */
    bool mIdsAreIndexes = true;
    std::unordered_map<std::uint32_t, std::size_t> mIndexById;
};
} // namespace Quilvane::WrapperLib
