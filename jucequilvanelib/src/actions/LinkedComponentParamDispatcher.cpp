#include "actions/LinkedComponentParamDispatcher.h"

#include "DeclarativeUI/ActionFactory.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

LinkedComponentParamDispatcher::LinkedComponentParamDispatcher(const std::string& name,
                                                               ui::IParameterControllerGenerator* generator,
                                                               const std::vector<unsigned>& paramIds, UpdateMode mode,
                                                               bool keepDiff, bool absoluteLink)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr, 0), mKeepDiff(keepDiff),
      mAbsoluteLink(absoluteLink), mUpdateMode(mode), mAlive(std::make_shared<LinkedComponentParamDispatcher*>(this))
{
    RegisterSignal("lcpd_updateparam", ui::e_void_int_float, &mUpdateParam);
    std::weak_ptr<LinkedComponentParamDispatcher*> alive = mAlive;
    RegisterSlot("LinkedComponentParamDispatcherStatus", ui::e_void_int_int,
                 ui::SlotFunction<void(int, int)>([alive](int index, int status) {
                     if (const auto self = alive.lock())
                         (*self)->SetStatus(index, status);
                 }));
    RegisterSlot("lcpdParamChanged", ui::e_void_int_float,
                 ui::SlotFunction<void(int, float)>([alive](int paramId, float value) {
                     if (const auto self = alive.lock())
                         (*self)->OnParamChanged(paramId, value);
                 }));
}

LinkedComponentParamDispatcher::~LinkedComponentParamDispatcher() = default;

ui::ISmartComponentListener* LinkedComponentParamDispatcher::Create(const Node* element, const std::string& name,
                                                                    ui::SShared& shared)
{
    const auto text = [element](const char* attribute) -> const char* {
        const auto* found = element->first_attribute(attribute);
        return found != nullptr ? found->value() : nullptr;
    };
    const char* mode = text("update-mode");
    const UpdateMode updateMode =
        mode != nullptr && std::string(mode) == "signal" ? UpdateMode::Signal : UpdateMode::Parameter;
    const char* prefix = text("param_prefix");
    if (prefix == nullptr)
        QUILVANE_THROW("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute param_prefix");
    const std::string suffix = text("param_suffix") != nullptr ? text("param_suffix") : "";
    const char* count = text("params_count");
    if (count == nullptr)
        QUILVANE_THROW("[LINKED COMPONENT PARAM DISPATCHER] Missing attribute params_count");
    const bool absoluteLink = text("absolute_link") != nullptr && std::atoi(text("absolute_link")) == 1;
    const bool keepDiff = text("keep_diff") != nullptr && std::atoi(text("keep_diff")) == 1;

    std::vector<unsigned> ids;
    for (int i = 1; i <= std::atoi(count); ++i)
    {
        const std::string parameter = prefix + std::to_string(i) + suffix;
        bool found = false;
        const unsigned id = shared.mParamIdResolver ? shared.mParamIdResolver("", parameter, found) : 0u;
        if (!found)
            QUILVANE_THROW(name + ": parameter " + parameter + " not found");
        ids.push_back(id);
    }
    return new LinkedComponentParamDispatcher(name, shared.mParamGenerator, ids, updateMode, keepDiff, absoluteLink);
}

float LinkedComponentParamDispatcher::ValueOf(unsigned paramId) const
{
    const ui::IParameterController* controller = GetParamControllerById(paramId);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.f;
}

void LinkedComponentParamDispatcher::SetStatus(int index, int status)
{
    if (index < 0 || static_cast<std::size_t>(index) >= GetParamCount())
    {
        CLog::LogParts("gui", CLog::kError, "LinkedComponentParamDispatcher ", mName, ": no parameter at index ",
                       index);
        return;
    }
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(index));
    const int key = static_cast<int>(id);
    switch (status)
    {
    case kReference:
        mHasReference = true;
        mReferenceParamId = key;
        mReferenceValue = ValueOf(id);
        mLinkedOffsets.erase(key);
        break;
    case kLinked:
        mLinkedOffsets.try_emplace(key, mReferenceValue - ValueOf(id));
        break;
    case kUnlinked:
        mLinkedOffsets.erase(key);
        break;
    default:
        break;
    }
}

void LinkedComponentParamDispatcher::OnParamChanged(int paramId, float value)
{
    if (!mHasReference || paramId != mReferenceParamId)
        return;
    const float old = mReferenceValue;
    mReferenceValue = value;
    const float delta = old == -1.f ? 0.f : value - old;
    // Copied: setting a parameter reports back and updates the offsets.
    const auto links = mLinkedOffsets;
    for (const auto& [linkedId, offset] : links)
    {
        const unsigned id = static_cast<unsigned>(linkedId);
        const float current = ValueOf(id);
        float target = mAbsoluteLink ? value : (mKeepDiff ? mReferenceValue - offset : current + delta);
        target = std::clamp(target, 0.f, 1.f);
        if (target == current)
            continue;
        if (mUpdateMode == UpdateMode::Signal)
            mUpdateParam(linkedId, target);
        else if (const int entry = GetParamIdxFromId(id); entry >= 0)
            SetParamValue(static_cast<std::size_t>(entry), target);
    }
}

void LinkedComponentParamDispatcher::UpdateViewFromModel(int index)
{
    const int id = static_cast<int>(GetParamIdFromIdx(static_cast<std::size_t>(index)));
    if (const auto found = mLinkedOffsets.find(id); found != mLinkedOffsets.end())
        found->second = mReferenceValue - ValueOf(static_cast<unsigned>(id));
}

void RegisterLinkedComponentParamDispatcherActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("linkedcompparamdispatcher", &LinkedComponentParamDispatcher::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
