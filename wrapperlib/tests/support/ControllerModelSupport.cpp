#include "../ControllerModelSupport.h"
#include "../ControllerTestSupport.h"

#include "VST3/DadarUIBuilder.h"

namespace controllertest
{
ModelController::ModelController(const char* hostName) : mController(InitialisedInHost(hostName).release())
{
}

ModelController::ModelController() : mController(new Quilvane::WrapperLib::BaseController())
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

Steinberg::Vst::IComponent& ModelController::Component() const
{
    return *mController;
}

Steinberg::Vst::IAudioProcessor& ModelController::Processor() const
{
    return *mController;
}

Quilvane::WrapperLib::IControllerFace& ModelController::Face() const
{
    return *mController;
}

Quilvane::WrapperLib::IMidiControlHost& ModelController::MidiHost() const
{
    return *mController;
}

Quilvane::WrapperLib::IHostParamsHost& ModelController::HostParamsHost() const
{
    return *mController;
}

Quilvane::WrapperLib::IMappingParams& ModelController::MappingParams() const
{
    return *mController;
}

Quilvane::WrapperLib::IProcessDataController& ModelController::ProcessData() const
{
    return *mController;
}

Quilvane::JuceQuilvaneLib::IMidiAssignmentManager& ModelController::MidiAssignments() const
{
    return *mController;
}

Quilvane::WrapperLib::ControllerMidiControl& ModelController::MidiControl() const
{
    return mController->MidiControl();
}

Quilvane::WrapperLib::ControllerStateStore& ModelController::StateStore() const
{
    return mController->StateStore();
}

Quilvane::WrapperLib::ControllerLifecycle& ModelController::Lifecycle() const
{
    return mController->Lifecycle();
}

Quilvane::WrapperLib::IEditorViewHost& ModelController::ViewHost() const
{
    return *mController;
}

Quilvane::WrapperLib::BaseController* ModelController::Owner() const
{
    return mController;
}

const std::string& ModelController::ContentsFile() const
{
    return mController->GetParamXML();
}

Quilvane::WrapperLib::DadarViewComp* ModelController::RootView() const
{
    return mController->GetRootView();
}

void ModelController::NotifyAllParamValues(std::int32_t slot, std::int32_t mode) const
{
    mController->NotifyAllParamValues(slot, mode, {});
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

std::unique_ptr<Quilvane::WrapperLib::DadarUIBuilder>
ModelController::MakeUIBuilder(std::int32_t slot, Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent* root) const
{
    return mController->MakeUIBuilder(slot, root);
}

void ModelController::ReleaseUIBuilder()
{
    mController->GetSlotRecord(0).mInstrumentUI.reset();
}
} // namespace controllertest
