#pragma once
// The controller's face towards the process-data manager (Processing/IProcessDataController.h).

#include "Processing/IProcessDataController.h"

#include <cstdint>
#include <utility>

namespace Quilvane::WrapperLib
{
/** The controller's face towards the process-data manager: engine values
    arrive through SetParamData and are handed to ReceiveEngineValue, so the
    controller's own SetParamData (by value) keeps its callers unambiguous. */
class ControllerProcessDataFace : public IProcessDataController
{
public:
    bool SetParamData(std::int32_t origin, std::uint32_t paramId, ParamValue&& value) final
    {
        return ReceiveEngineValue(origin, paramId, std::move(value));
    }

protected:
    virtual bool ReceiveEngineValue(std::int32_t origin, std::uint32_t paramId, ParamValue&& value) = 0;
};
} // namespace Quilvane::WrapperLib
