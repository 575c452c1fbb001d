#include "Params/GuiParamController.h"

#include "Params/IParamManager.h"

namespace Quilvane::WrapperLib
{
GuiParamController::GuiParamController(IParamManager* manager, std::uint32_t paramId, std::int32_t ownChangeSource)
    : mParamManager(manager), mParamId(paramId), mOwnChangeSource(ownChangeSource)
{
}

GuiParamController::~GuiParamController()
{
    if (mParamManager != nullptr)
        mParamManager->RemoveParamListener(mParamId, this);
}

void GuiParamController::ParamChanged(std::uint32_t id, const ParamValue& value, std::int32_t changeSource)
{
    if (id != mParamId || changeSource == mOwnChangeSource)
        return;
    if (changeSource == kSource6)
        OnParamChangedFromSource6(value);
    else
        OnParamChanged(value);
}

void GuiParamController::OnParamChangedFromSource6(const ParamValue& /*value*/)
{
}
} // namespace Quilvane::WrapperLib
