#include "DeclarativeUI/BasicModel.h"

#include <sstream>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
BasicParametersDescriptors::BasicParametersDescriptors()
{
    mDefault.mId = 0;
    mDefault.mName = "Hello world !";
    mDefault.mValue = 0.5f;
}

BasicParametersDescriptors::Entry& BasicParametersDescriptors::EntryOf(unsigned index)
{
    const auto found = mEntries.find(index);
    return found != mEntries.end() ? found->second : mDefault;
}

void BasicParametersDescriptors::AddParameter(unsigned index, const std::string& name, float value)
{
    Entry& entry = mEntries[index];
    entry.mId = static_cast<int>(index);
    entry.mName = name;
    entry.mValue = value;
}

void BasicParametersDescriptors::SetValue(unsigned index, float value, const BasicParameterController* source)
{
    Entry& entry = EntryOf(index);
    entry.mValue = value;
    // A listener may leave while the others are told.
    const std::set<BasicParameterController*> listeners = entry.mListeners;
    for (const BasicParameterController* listener : listeners)
        if (listener != source && entry.mListeners.count(const_cast<BasicParameterController*>(listener)) != 0)
            listener->NotifyChanged();
}

BasicParameterController::BasicParameterController(unsigned paramId) : mParamId(paramId)
{
    auto& entries = BasicParametersDescriptors::GetInstance()->GetEntries();
    if (const auto found = entries.find(paramId); found != entries.end())
        found->second.mListeners.insert(this);
}

BasicParameterController::~BasicParameterController()
{
    if (!BasicParametersDescriptors::Exists())
        return;
    auto& entries = BasicParametersDescriptors::GetInstance()->GetEntries();
    if (const auto found = entries.find(mParamId); found != entries.end())
        found->second.mListeners.erase(this);
}

void BasicParameterController::SetParameterId(unsigned paramId)
{
    auto& entries = BasicParametersDescriptors::GetInstance()->GetEntries();
    if (const auto current = entries.find(mParamId); current != entries.end())
        current->second.mListeners.erase(this);
    if (const auto next = entries.find(paramId); next != entries.end())
        next->second.mListeners.insert(this);
    mParamId = paramId;
}

float BasicParameterController::GetNormalizedValue() const
{
    return BasicParametersDescriptors::GetInstance()->EntryOf(mParamId).mValue;
}

std::string BasicParameterController::GetName() const
{
    return BasicParametersDescriptors::GetInstance()->EntryOf(mParamId).mName;
}

std::string BasicParameterController::GetValueText() const
{
    std::ostringstream text;
    text << GetNormalizedValue();
    return text.str();
}

void BasicParameterController::SetNormalizedValue(float value)
{
    BasicParametersDescriptors::GetInstance()->SetValue(mParamId, value, this);
}

void BasicParameterController::NotifyChanged() const
{
    if (mCallback)
        mCallback();
}

bool BasicUIPresetManager::GetSlotPreference(int slot, const std::string& key, std::string& value)
{
    const auto found = mPreferences.find({slot, key});
    if (found == mPreferences.end())
        return false;
    value = found->second;
    return true;
}

void BasicUIPresetManager::SetSlotPreference(int slot, const std::string& key, const std::string& value, bool /*save*/)
{
    mPreferences[{slot, key}] = value;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
