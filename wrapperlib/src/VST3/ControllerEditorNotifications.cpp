// What the controller does when the SDK asks it for an editor view or tells it
// that its editor view was attached to a host window, removed from it or
// destroyed, and the base's editor builders: the editor (ControllerEditor)
// does the work.

#include "VST3/BaseController.h"

#include "CLog.h"
#include "VST3/ControllerEditor.h"
#include "VST3/DadarUIBuilder.h"

using namespace Steinberg;

namespace Quilvane::WrapperLib
{
IPlugView* PLUGIN_API BaseController::createView(FIDString name)
{
    (void)name;
    return mEditor->CreateViewForHost();
}

void BaseController::editorAttached(Vst::EditorView* view)
{
    (void)view;
    CLog::LogParts("init", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "editorAttached", "] ");
    mEditor->SetGUIVisible(true);
}

void BaseController::editorRemoved(Vst::EditorView* view)
{
    (void)view;
    CLog::LogParts("exit", CLog::kDebug, "In : ", "BaseController", ":", __LINE__, " [", "editorRemoved", "] ");
    mEditor->SetGUIVisible(false);
}

void BaseController::editorDestroyed(Vst::EditorView* view)
{
    mEditor->ViewDestroyed(view);
}

Vst::EditorView* BaseController::GetPlugView() const
{
    return mEditor->GetPlugView();
}

void BaseController::CreateUIBuilder(std::int32_t slot, const std::string& name,
                                     JuceQuilvaneLib::DeclarativeUI::SmartComponent* root)
{
    (void)name;
    if (slot < 0 || slot >= kSlotCount)
        return;
    std::unique_ptr<ISlotUIBuilder> builder = mEditor->MakeUIBuilder(slot, root);
    // The slot's previous builder goes once the new one is in place.
    std::unique_ptr<ISlotUIBuilder> previous = mSlotEngines->ReplaceBuilder(slot, std::move(builder));
}

JuceQuilvaneLib::DeclarativeUI::UIBuilder* BaseController::GetEditorUIBuilder()
{
    return dynamic_cast<JuceQuilvaneLib::DeclarativeUI::UIBuilder*>(mSlotEngines->Slots()[0].mInstrumentUI.get());
}

std::unique_ptr<JuceQuilvaneLib::DeclarativeUI::UIBuilder>
BaseController::NewEditorUIBuilder(std::int32_t slot, JuceQuilvaneLib::DeclarativeUI::SmartComponent* root)
{
    return mEditor->MakeUIBuilder(slot, root);
}

void BaseController::FocusFirstStartNotice()
{
    mEditor->FocusFirstStartNotice();
}
} // namespace Quilvane::WrapperLib
