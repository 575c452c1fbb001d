#pragma once
// A whole controller as the tests of widgets on its parameter model see it:
// the edit controller the host calls, the face the editor's parts call and the
// UI builder of slot 0. Made in support/ControllerModelSupport.cpp, so these
// tests do not include the controller's class.

#include "ControllerHostSupport.h"

namespace Quilvane::WrapperLib
{
class BaseController;
class DadarUIBuilder;
} // namespace Quilvane::WrapperLib

namespace Steinberg::Vst
{
class IEditController;
}

namespace controllertest
{
class ModelController
{
public:
    /** A controller initialised in a host of that name (InitialisedInHost). */
    explicit ModelController(const char* hostName);
    /** Terminates and releases the controller. */
    ~ModelController();
    ModelController(const ModelController&) = delete;
    ModelController& operator=(const ModelController&) = delete;

    Steinberg::Vst::IEditController& Edit() const;
    Quilvane::WrapperLib::IControllerFace& Face() const;
    /** Builds slot 0's UI builder as the editor does (message thread); the builder. */
    Quilvane::WrapperLib::DadarUIBuilder* CreateUIBuilder();
    /** Slot 0's UI builder (the editor view builds one too); null while none is built. */
    Quilvane::WrapperLib::DadarUIBuilder* UIBuilder() const;
    /** Deletes slot 0's UI builder (message thread). */
    void ReleaseUIBuilder();

private:
    Quilvane::WrapperLib::BaseController* mController;
};
} // namespace controllertest
