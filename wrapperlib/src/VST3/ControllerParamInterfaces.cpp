// How widgets, actions and macros reach the parameters: the parameter object
// of an id, and their registrations as listeners, each GUI controller drawing
// its own change-source number.

#include "VST3/BaseController.h"

#include "Params/GuiParamController.h"
#include "Params/ParamIds.h"

#include "CLog.h"

namespace Quilvane::WrapperLib
{
namespace
{
/** Logs the check failure of an id that names no parameter. */
void LogMissingParam(const char* idName, const char* indexName, std::uint32_t id, const char* function)
{
    CLog::LogParts("internal", CLog::kError, "[LOG] ## ", idName, " = ", id, "\n", "[LOG] ## ", indexName, " = ",
                   id & ~kInternalParamFlag, "\n", "wrapperlib/src/VST3/BaseController", ":", __LINE__, " [", function,
                   "] ");
}
} // namespace

bool BaseController::AddRegistration(std::uint32_t id, IParamListener& listener)
{
    const bool added = listener.mRegistrations.find(id) == listener.mRegistrations.end();
    if (added)
        mListenerRegistry.AddListener(id, &listener);
    return added;
}

void BaseController::RemoveRegistration(std::uint32_t id, IParamListener& listener)
{
    const auto found = listener.mRegistrations.find(id);
    if (found != listener.mRegistrations.end() && found->second != nullptr)
        found->second->RemoveListener(id, &listener);
}

std::int32_t BaseController::RegisterController(std::uint32_t id, GuiParamController* controller)
{
    if (id != kInvalidParamId && controller != nullptr)
        AddRegistration(id, *controller);
    return mChangeSourceCounter++;
}

void BaseController::UnregisterController(std::uint32_t id, GuiParamController* controller)
{
    if (id == kInvalidParamId || controller == nullptr)
        return;
    if (FindParameter(id) == nullptr)
    {
        LogMissingParam("inParamId", "InternalParamIds::GetParamIndex(inParamId)", id,
                        "virtual void Quilvane::WrapperLib::BaseController::UnregisterController(uint32_t, "
                        "GuiParamController *)");
        return;
    }
    RemoveRegistration(id, *controller);
}

void BaseController::ChangeRegisteredController(GuiParamController* controller, std::uint32_t oldId,
                                                std::uint32_t newId)
{
    if (oldId != kInvalidParamId)
    {
        if (FindParameter(oldId) == nullptr)
            LogMissingParam("inOldParamId", "InternalParamIds::GetParamIndex(inOldParamId)", oldId,
                            "virtual void Quilvane::WrapperLib::BaseController::ChangeRegisteredController("
                            "GuiParamController *, uint32_t, uint32_t)");
        else if (controller != nullptr)
            RemoveRegistration(oldId, *controller);
    }
    if (newId != kInvalidParamId && controller != nullptr)
        AddRegistration(newId, *controller);
}

BaseParameter& BaseController::LookupParamInterface(std::uint32_t id) { return GetParamInterface(id); }

std::pair<BaseParameter*, bool> BaseController::GetParamInterfaceFor(std::uint32_t id, IParamListener* listener)
{
    BaseParameter& parameter = GetParamInterface(id);
    const bool added = listener != nullptr && AddRegistration(id, *listener);
    return {&parameter, added};
}

void BaseController::UnregisterFromParam(std::uint32_t id, IParamListener* listener)
{
    if (listener != nullptr)
        RemoveRegistration(id, *listener);
}
} // namespace Quilvane::WrapperLib
