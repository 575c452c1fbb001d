#include "../ControllerModelSupport.h"
#include "../ControllerTestSupport.h"

#include "VST3/DadarUIBuilder.h"

namespace controllertest
{
ModelController::ModelController(const char* hostName) : mController(InitialisedInHost(hostName).release())
{
}

ModelController::~ModelController()
{
    ControllerDeleter()(mController);
}

Steinberg::Vst::IEditController& ModelController::Edit() const
{
    return *mController;
}

Quilvane::WrapperLib::IControllerFace& ModelController::Face() const
{
    return *mController;
}

Quilvane::WrapperLib::DadarUIBuilder* ModelController::CreateUIBuilder()
{
    mController->CreateUIBuilder(0, "", nullptr);
    return UIBuilder();
}

Quilvane::WrapperLib::DadarUIBuilder* ModelController::UIBuilder() const
{
    return dynamic_cast<Quilvane::WrapperLib::DadarUIBuilder*>(mController->GetSlotRecord(0).mInstrumentUI.get());
}

void ModelController::ReleaseUIBuilder()
{
    mController->GetSlotRecord(0).mInstrumentUI.reset();
}
} // namespace controllertest
