// What the controller does when the SDK tells it that its editor view was
// attached to a host window, removed from it or destroyed.

#include "VST3/BaseController.h"

#include "CLog.h"
#include "Processing/ProcessDataManager.h"
#include "VST3/ControllerLifecycle.h"
#include "Preset/PresetManager.h"

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
namespace
{
constexpr std::int32_t kSourceController = 2;
} // namespace

void BaseController::editorAttached(Vst::EditorView* view)
{
    (void)view;
    CLog::LogParts("init", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "editorAttached", "] ");
    SetGUIVisible(true);
}

void BaseController::editorRemoved(Vst::EditorView* view)
{
    (void)view;
    CLog::LogParts("exit", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "editorRemoved", "] ");
    SetGUIVisible(false);
}

void BaseController::editorDestroyed(Vst::EditorView* view)
{
    CLog::LogParts("exit", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "editorDestroyed", "] ");
    const auto logGui = [](std::int32_t level, const char* text, int line) {
        CLog::LogParts("gui", level, text, "BaseController", ":", line, " [", "editorDestroyed", "] ");
    };
    if (view == nullptr)
    {
        logGui(CLog::kError, "inView is null", __LINE__);
        if (mPlugView != nullptr)
        {
            logGui(CLog::kWarning, "mPlugView != null but inView == null -> we delete mPlugView anyway", __LINE__);
            mPlugView = nullptr;
        }
        else
            logGui(CLog::kError, "mPlugView already destroyed and null", __LINE__);
        return;
    }
    if (mPlugView == nullptr)
    {
        logGui(CLog::kError, "mPlugView already destroyed and null", __LINE__);
        return;
    }
    // An older view going does not take the current one with it.
    if (view != mPlugView)
        return;
    mPlugView = nullptr;
    CLog::LogParts("exit", CLog::kDebug, "Out : ", "BaseController", ":", __LINE__, " [", "editorDestroyed", "] ");
}

void BaseController::OnEditorFrame()
{
    if (mProcessDataManager != nullptr)
        mProcessDataManager->WakeIfWaiting();
}

void BaseController::SetGUIVisible(bool visible)
{
    mSlotGuiVisible[0].exchange(visible);
    if (!Lifecycle().IsInitialized())
        return;
    const ParamValue value(visible ? 1.0f : 0.0f);
    std::uint32_t id = 0;
    if (ReservedIds().GetReservedInternalParamId(kTableCGuiVisible, 0, id))
        SetParamData(kSourceController, id, value);
    // The part being edited has an editor of its own while its builder exists.
    const std::int32_t part = mPresetManager != nullptr ? mPresetManager->mCurrentPartSlot : 0;
    if (part <= 0 || part >= kSlotCount ||
        mSlotEngines->Slots()[static_cast<std::size_t>(part)].mInstrumentUI == nullptr)
        return;
    mSlotGuiVisible[static_cast<std::size_t>(part)].exchange(visible);
    if (ReservedIds().GetReservedInternalParamId(kTableCGuiVisible, part, id) && FindParameter(id) != nullptr)
        SetParamData(kSourceController, id, value);
}
} // namespace Quilvane::WrapperLib
