#include "Processing/ProcessDataManager.h"

#include "Params/InstrumentParamDescArray.h"

namespace Quilvane::WrapperLib
{
ProcessDataManager::ProcessDataManager()
    : mQueues(std::make_unique<std::array<SlotQueues, kSlotIndexCount>>()),
      mDescriptors(InstrumentParamDescArray::GetInstance())
{
}

ProcessDataManager::~ProcessDataManager()
{
    mDiagnostics.Report();
}

void ProcessDataManager::SetUp(IProcessDataController* controller, PlugInsManager* plugInsManager,
                               OutputMidiManager* outputMidiManager)
{
    mController = controller;
    mPlugInsManager = plugInsManager;
    mOutputMidiManager = outputMidiManager;
    mIsSetUp.store(true, std::memory_order_release);
}

void ProcessDataManager::SetMidiChannelParam(std::uint32_t paramId, bool found)
{
    mMidiChannelParamId = paramId;
    mMidiChannelParamFound = found;
}

void ProcessDataManager::SetCommonNoteParamBase(std::uint32_t paramId, bool found)
{
    mCommonNoteParamBase = paramId;
    mCommonNoteParamBaseFound = found;
}

void ProcessDataManager::SetSlotNoteParamBase(std::uint32_t slot, std::uint32_t paramId, bool found)
{
    if (slot >= kSlotIndexCount)
        return;
    mSlotNoteParamBase[slot] = paramId;
    mSlotNoteParamBaseFound[slot] = found;
}

bool ProcessDataManager::SetUpParams(Steinberg::Vst::IParameterChanges*, ProcessDataWithBuffers&, std::uint32_t,
                                     PlugInHandler&)
{
    // Host automation and queued values are not turned into engine entries
    // yet: the block goes without them.
    return true;
}

void ProcessDataManager::OnMidiInput(std::uint32_t, PlugInHandler&, Steinberg::Vst::ProcessData&,
                                     ProcessDataWithBuffers&, std::atomic<std::int32_t>&)
{
}

void ProcessDataManager::OnMidiOutput(std::uint32_t, PlugInHandler&, Steinberg::Vst::ProcessData&,
                                      ProcessDataWithBuffers&)
{
}

bool ProcessDataManager::AcceptMidiMessage(const MidiRecord&)
{
    return true;
}
} // namespace Quilvane::WrapperLib
