#include "Midi/MidiLearnBinding.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib
{
void MidiLearnBinding::Init(DeclarativeUI::IMidiAssignmentLayout* manager, DeclarativeUI::SmartComponent* owner,
                            const DeclarativeUI::IViewControlled& binding, const bool* reactWhenDisabled)
{
    if (owner == nullptr)
        throw CException("Cannot have a parent null", "Init", 25);
    Release();
    mOwner = owner;
    for (std::size_t index = 0; index < binding.GetParamCount(); ++index)
    {
        auto record = std::make_unique<MidiAssignable>();
        record->WatchReactWhenDisabled(reactWhenDisabled);
        if (DeclarativeUI::IParameterController* controller = binding.GetParamController(index))
            record->Init(manager, owner, controller);
        mRecords.push_back(std::move(record));
    }
}

void MidiLearnBinding::Reattach(const DeclarativeUI::IViewControlled& binding, std::size_t index)
{
    if (index < mRecords.size())
        mRecords[index]->Attach(binding.GetParamController(index));
}

void MidiLearnBinding::Release()
{
    mRecords.clear();
}

void MidiLearnBinding::SetOnChange(const std::function<void()>& onChange)
{
    for (const std::unique_ptr<MidiAssignable>& record : mRecords)
        record->SetOnChange(onChange);
}

MidiAssignable* MidiLearnBinding::Find(int paramId) const
{
    if (mRecords.empty())
        return nullptr;
    if (paramId != -1)
        for (const std::unique_ptr<MidiAssignable>& record : mRecords)
            if (record->GetParamId() == paramId)
                return record.get();
    return mRecords.front().get();
}

MidiAssignable& MidiLearnBinding::Get(int paramId) const
{
    MidiAssignable* record = Find(paramId);
    if (record == nullptr)
        throw CException("Calling GetMidiAssignable on IViewControlled \"" +
                             (mOwner != nullptr ? mOwner->GetName() : std::string()) + "\" with no parameters.",
                         "jucequilvanelib/src/DeclarativeUI/IViewControlled", __LINE__);
    return *record;
}

bool MidiLearnBinding::IsLearnActive(int paramId) const
{
    const MidiAssignable* record = Find(paramId);
    return record != nullptr && record->IsAssignModeActive();
}

juce::Colour MidiLearnBinding::GetLearnColour(int paramId) const
{
    const MidiAssignable* record = Find(paramId);
    return record != nullptr ? record->GetLearnOverlayColour() : juce::Colour(MidiAssignable::kNoTint);
}

bool MidiLearnBinding::PaintLearnOverlay(juce::Graphics& g, int paramId) const
{
    const MidiAssignable* record = Find(paramId);
    return record != nullptr && record->PaintLearnOverlay(g);
}
} // namespace Quilvane::JuceQuilvaneLib
