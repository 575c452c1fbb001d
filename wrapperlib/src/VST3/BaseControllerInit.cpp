// The controller's initialize and terminate: their steps are its lifecycle's
// (ControllerLifecycle.cpp); the MIDI learns are admitted and withdrawn around
// them.

#include "VST3/ControllerMidiControl.h"
#include "VST3/BaseController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Content/ContentLoader.h"
#include "Content/ProcessorDescriptors.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamListenerRegistry.h"
#include "Midi/OutputMidiManager.h"
#include "Processing/PlugInsManager.h"
#include "Processing/ProcessDataManager.h"
#include "Processing/ProcessorLibrary.h"
#include "Processing/ScopedTiming.h"
#include "VST3/BaseControllerMessageListener.h"
#include "VST3/ControllerStateStore.h"
#include "Params/HostDetection.h"
#include "VST3/HostParameterContainer.h"
#include "VST3/NKSInterfaces.h"
#include "VST3/PresetDatabaseConfig.h"
#include "VST3/ProgramChangeList.h"
#include "VST3/UnitList.h"
#include "VST3/standins/ActionFileParsingHelper.h"
#include "VST3/ControllerPerformanceManager.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "DynamicLibrary.h"
#include "Resources.h"
#include "stlutils.h"
#include "xml_tools.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "VST3/ControllerHostParams.h"
#include "VST3/ParameterGroups.h"

#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <thread>

using namespace Steinberg;

namespace Quilvane::WrapperLib
{

// ---------------------------------------------------------------------------
// initialize / terminate

// ---------------------------------------------------------------------------
// Preset services

// ---------------------------------------------------------------------------
// Content, parameters and units

// ---------------------------------------------------------------------------
// Initialisation and termination (ControllerLifecycle.cpp runs their steps)

tresult PLUGIN_API BaseController::initialize(FUnknown* context)
{
    const tresult result = mLifecycle->Initialize(context);
    // Initialized again (the maker's wrappers) after the last teardown ran: learns count again.
    if (result == kResultOk && mMidiControl != nullptr)
        mMidiControl->AdmitLearns();
    return result;
}

tresult PLUGIN_API BaseController::terminate()
{
    if (mMidiControl != nullptr)
        mMidiControl->WithdrawQueuedLearns();
    return mLifecycle->Terminate();
}

} // namespace Quilvane::WrapperLib
