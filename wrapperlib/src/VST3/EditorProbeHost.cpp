// The test hosts' probe of the open editor: the text under a point of its
// window, the pointer's button, the edit history's steps, and the answers of the
// file choosers in place of their modal dialog.

#include "VST3/EditorProbeHost.h"

#include "VST3/EditorProbe.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Undo/UndoSystem.h"
#include "Utils/FileChoosers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
using Steinberg::char8;
using Steinberg::int32;
using Steinberg::kInvalidArgument;
using Steinberg::kResultFalse;
using Steinberg::kResultOk;
using Steinberg::tresult;
namespace ui = JuceQuilvaneLib::DeclarativeUI;

/** The innermost shown component at `point` (in `component`'s own coordinates), the component
    itself included, that draws a text; the front child first. */
const ui::SmartComponent* TextComponentAt(const juce::Component& component, juce::Point<float> point)
{
    for (int i = component.getNumChildComponents() - 1; i >= 0; --i)
    {
        const juce::Component* child = component.getChildComponent(i);
        if (!child->isVisible())
            continue;
        const juce::Point<float> inChild = child->getLocalPoint(&component, point);
        if (!child->getLocalBounds().toFloat().contains(inChild))
            continue;
        if (const ui::SmartComponent* found = TextComponentAt(*child, inChild))
            return found;
    }
    const auto* smart = dynamic_cast<const ui::SmartComponent*>(&component);
    return smart != nullptr && !smart->GetText().empty() ? smart : nullptr;
}

void CopyProbeText(const std::string& from, char8* to, int32 size)
{
    if (to == nullptr || size <= 0)
        return;
    const std::size_t length = std::min(from.size(), static_cast<std::size_t>(size - 1));
    std::copy_n(from.data(), length, to);
    to[length] = 0;
}

/** Whether the caller runs on the message thread (false while there is none). */
bool ProbeOnMessageThread()
{
    const juce::MessageManager* messages = juce::MessageManager::getInstanceWithoutCreating();
    return messages != nullptr && messages->isThisTheMessageThread();
}

/** The probe of the open editor's texts, pointer and history. */
class TextProbe final : public OwnedProbe<IEditorProbe>
{
public:
    TextProbe(Steinberg::FUnknown& owner, IEditorProbeHost& host)
        : OwnedProbe<IEditorProbe>(owner, kEditorProbeIid), mHost(host)
    {
    }

    tresult PLUGIN_API GetTextAt(int32 x, int32 y, char8* name, char8* text, int32 size) override;
    tresult PLUGIN_API GetUndoSteps(int32& count, int32& applied) override;
    tresult PLUGIN_API AnswerFileChoosers(const char8* answers) override;
    tresult PLUGIN_API GetMouseButtonDown(int32& down) override;
    tresult PLUGIN_API UndoStep() override;
    tresult PLUGIN_API GetUndoRecording(int32& recording) override;

private:
    IEditorProbeHost& mHost;
};
} // namespace

tresult PLUGIN_API TextProbe::GetTextAt(int32 x, int32 y, char8* name, char8* text, int32 size)
{
    CopyProbeText({}, name, size);
    CopyProbeText({}, text, size);
    const juce::Component* root = mHost.GetRootViewComponent();
    if (!ProbeOnMessageThread() || root == nullptr || !root->isShowing())
        return kResultFalse;
    // The window's pixels are its top-level component's coordinates.
    const juce::Component* window = root->getTopLevelComponent();
    const juce::Point<float> point =
        root->getLocalPoint(window, juce::Point<float>(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f));
    if (!root->getLocalBounds().toFloat().contains(point))
        return kResultFalse;
    const ui::SmartComponent* found = TextComponentAt(*root, point);
    if (found == nullptr)
        return kResultFalse;
    CopyProbeText(found->getName().toStdString(), name, size);
    CopyProbeText(found->GetText(), text, size);
    return kResultOk;
}

tresult PLUGIN_API TextProbe::GetUndoSteps(int32& count, int32& applied)
{
    const UndoSystem* undo = mHost.GetUndoSystem();
    if (undo == nullptr)
        return kResultFalse;
    count = static_cast<int32>(undo->GetTransactionCount());
    applied = undo->GetCurrentTransactionNumber();
    return kResultOk;
}

tresult PLUGIN_API TextProbe::UndoStep()
{
    UndoSystem* undo = mHost.GetUndoSystem();
    if (!ProbeOnMessageThread() || undo == nullptr || !undo->CanUndo())
        return kResultFalse;
    // A history busy applying a step refuses quietly: only a moved position is an undo.
    const auto before = undo->GetCurrentTransactionNumber();
    return undo->Undo() && undo->GetCurrentTransactionNumber() != before ? kResultOk : kResultFalse;
}

tresult PLUGIN_API TextProbe::GetUndoRecording(int32& recording)
{
    recording = 0;
    const UndoSystem* undo = mHost.GetUndoSystem();
    if (!ProbeOnMessageThread() || undo == nullptr)
        return kResultFalse;
    recording = undo->IsRecording() ? 1 : 0;
    return kResultOk;
}

tresult PLUGIN_API TextProbe::GetMouseButtonDown(int32& down)
{
    down = 0;
    const juce::Component* root = mHost.GetRootViewComponent();
    if (!ProbeOnMessageThread() || root == nullptr || !root->isShowing())
        return kResultFalse;
    down = juce::Desktop::getInstance().getMainMouseSource().isDragging() ? 1 : 0;
    return kResultOk;
}

tresult PLUGIN_API TextProbe::AnswerFileChoosers(const char8* answers)
{
    if (answers == nullptr)
        return kInvalidArgument;
    std::vector<std::vector<std::string>> lines;
    std::string text(answers);
    for (std::size_t begin = 0; begin <= text.size();)
    {
        const std::size_t end = std::min(text.find('\n', begin), text.size());
        std::vector<std::string> files;
        const std::string line = text.substr(begin, end - begin);
        for (std::size_t from = 0; !line.empty() && from <= line.size();)
        {
            const std::size_t to = std::min(line.find(';', from), line.size());
            if (to > from)
                files.push_back(line.substr(from, to - from));
            from = to + 1;
        }
        lines.push_back(std::move(files));
        begin = end + 1;
    }
    JuceQuilvaneLib::FileChoosers::AnswerNextWith(lines);
    return kResultOk;
}

tresult QueryEditorProbe(Steinberg::FUnknown& owner, IEditorProbeHost& host, void** obj)
{
    *obj = static_cast<IEditorProbe*>(new TextProbe(owner, host));
    return kResultOk;
}
} // namespace Quilvane::WrapperLib
