#pragma once
// The controller's host-visible parameters of slot 0, in id order, and the
// order the host lists them in: the container the host's parameter queries
// read (count, information by host index, value by id). It owns the parameter
// objects.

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
    /** The parameter at an index of the id order, or null. */
    VstParam* getParameterByIndex(std::int32_t index) const;
    /** The order the host lists the parameters in: indexes of the id order, each once.
        An order of another length is refused (the id order stays the host's). */
    void setHostOrder(std::vector<std::uint32_t> order);
    /** The parameter the host lists at `hostIndex`, or null. */
    VstParam* getParameterByHostIndex(std::int32_t hostIndex) const;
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
    /** Empty: the host lists the parameters in id order. */
    std::vector<std::uint32_t> mHostOrder;
};
} // namespace Quilvane::WrapperLib
