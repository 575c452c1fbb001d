#include "VST3/StandaloneHostNotifier.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::size_t kNoSize = IStandaloneHostReceiver::kNoSize;
}

void StandaloneHostNotifier::Post(std::int32_t type, const void* data, std::size_t size)
{
    if (mReceiver != nullptr)
    {
        mReceiver->Receive(type, data, size);
        return;
    }
    std::vector<std::uint8_t>& pending = mPending[type];
    if (data == nullptr || size == 0)
        pending.clear();
    else
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        pending.assign(bytes, bytes + size);
    }
}

void StandaloneHostNotifier::SendText(std::int32_t type, const std::string& text, bool keepWhenDetached)
{
    if (text.empty())
    {
        if (mReceiver != nullptr)
            mReceiver->Receive(type, nullptr, kNoSize);
        else
            mPending[type].clear();
        return;
    }
    if (mReceiver != nullptr)
    {
        // The receiver derives the size of the port names from the type; the
        // hardware names come with their byte count.
        mReceiver->Receive(type, text.c_str(), keepWhenDetached ? text.size() + 1 : kNoSize);
        return;
    }
    if (keepWhenDetached)
        Post(type, text.c_str(), text.size() + 1);
}

void StandaloneHostNotifier::SendEmpty(std::int32_t type)
{
    if (mReceiver != nullptr)
        mReceiver->Receive(type, nullptr, kNoSize);
    else
        mPending[type].clear();
}

template <class T>
void StandaloneHostNotifier::DeliverList(std::int32_t type, const std::vector<T>& list)
{
    const StandaloneList<T> message{static_cast<std::int64_t>(list.size()), list.data()};
    mReceiver->Receive(type, &message, kNoSize);
}

void StandaloneHostNotifier::NotifyEditorReady()
{
    SendEmpty(kEditorReady);
}
void StandaloneHostNotifier::SetOutputPortName(const std::string& name)
{
    SendText(kOutputPortName, name, false);
}
void StandaloneHostNotifier::SetInputPortName(const std::string& name)
{
    SendText(kInputPortName, name, false);
}

void StandaloneHostNotifier::SetOutputEnabled(int enabled)
{
    const auto byte = static_cast<std::uint8_t>(enabled);
    Post(kOutputEnabled, &byte, 1);
}

void StandaloneHostNotifier::SetHardwareOutputName(const std::string& name)
{
    SendText(kHardwareOutputName, name, true);
}

void StandaloneHostNotifier::SetHardwareInputName(const std::string& name)
{
    SendText(kHardwareInputName, name, true);
}

void StandaloneHostNotifier::NotifyHardwareChanged()
{
    SendEmpty(kHardwareChanged);
}

void StandaloneHostNotifier::SetHardwareFlags(int first, int second)
{
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(second)};
    Post(kHardwareFlags, bytes, 2);
}

void StandaloneHostNotifier::PostPointerAndValue(void* pointer, std::intptr_t value)
{
    if (mReceiver == nullptr)
        return;
    const std::uintptr_t record[2] = {reinterpret_cast<std::uintptr_t>(pointer), static_cast<std::uintptr_t>(value)};
    mReceiver->Receive(kPointerAndValue, record, kNoSize);
}

void StandaloneHostNotifier::SetFloatValue(float value)
{
    Post(kFloatValue, &value, sizeof value);
}
void StandaloneHostNotifier::SetIntValue(std::int32_t value)
{
    Post(kIntValue, &value, sizeof value);
}

void StandaloneHostNotifier::SetFlag12(int value)
{
    const auto byte = static_cast<std::uint8_t>(value);
    Post(kFlag12, &byte, 1);
}

void StandaloneHostNotifier::PostPointer(void* pointer)
{
    if (mReceiver != nullptr)
        mReceiver->Receive(kPointer, pointer, kNoSize);
}

void StandaloneHostNotifier::SetFlag14(int value)
{
    const auto byte = static_cast<std::uint8_t>(value);
    Post(kFlag14, &byte, 1);
}

void StandaloneHostNotifier::SetRecords(const std::vector<StandaloneRecord>& records)
{
    if (mReceiver != nullptr)
        DeliverList(kRecords, records);
    else if (&records != &mPendingRecords)
        mPendingRecords = records;
}

void StandaloneHostNotifier::SetValues(const std::vector<std::uint32_t>& values)
{
    if (mReceiver != nullptr)
        DeliverList(kValues, values);
    else if (&values != &mPendingValues)
        mPendingValues = values;
}

void StandaloneHostNotifier::Attach(IStandaloneHostReceiver* receiver)
{
    if (receiver == nullptr)
    {
        mReceiver = nullptr;
        return;
    }
    mReceiver = receiver;
    // Swap the pending table out first: a receiver that posts back while it is
    // being fed must not change the table being walked.
    std::unordered_map<std::int32_t, std::vector<std::uint8_t>> pending;
    pending.swap(mPending);
    for (const auto& [type, payload] : pending)
        receiver->Receive(type, payload.empty() ? nullptr : payload.data(), kNoSize);
    if (!mPendingRecords.empty())
    {
        std::vector<StandaloneRecord> records;
        records.swap(mPendingRecords);
        DeliverList(kRecords, records);
    }
}

void StandaloneHostNotifier::DeliverPendingValues()
{
    if (mReceiver == nullptr)
        return;
    std::vector<std::uint32_t> values;
    values.swap(mPendingValues);
    DeliverList(kValues, values);
}

void StandaloneHostNotifier::Detach()
{
    mReceiver = nullptr;
}

const std::vector<std::uint8_t>* StandaloneHostNotifier::FindPending(std::int32_t type) const
{
    const auto found = mPending.find(type);
    return found == mPending.end() ? nullptr : &found->second;
}
} // namespace Quilvane::JuceQuilvaneLib
