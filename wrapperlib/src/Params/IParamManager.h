#pragma once
// The controller's parameter-manager face, as the parameter listeners use it.

#include <cstdint>

namespace Quilvane::WrapperLib
{
class IParamListener;

class IParamManager
{
public:
    virtual ~IParamManager() = default;

    /** Unregisters a listener from one parameter. */
    virtual void RemoveParamListener(std::uint32_t id, IParamListener* listener) = 0;
};
} // namespace Quilvane::WrapperLib
