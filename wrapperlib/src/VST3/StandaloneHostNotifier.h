#pragma once
// The sending side of the notifications to the maker's standalone host: a
// small mailbox that forwards typed messages to a receiver the standalone host
// hands over, and keeps the latest message of each type while none is
// attached, so that the host sees the current state as soon as it attaches.
// Message thread only; no lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The standalone host's receiving object. The notifier never owns it. */
class IStandaloneHostReceiver
{
public:
    /** Passed as `size` when the sender gives no byte count (delivery on
        attach, and the types whose size the receiver derives from the type). */
    static constexpr std::size_t kNoSize = static_cast<std::size_t>(-1);

    virtual ~IStandaloneHostReceiver() = default;
    /** One message; `data` is valid for the call only and null for an empty payload. */
    virtual void Receive(std::int32_t type, const void* data, std::size_t size) = 0;
};

/** What the standalone host sends the plug-in: a type (0 an input port name,
    1 an output port name, 2 the text console's request, 3 a tempo record,
    4 the keyboard focus for the first-start notice) and its data. */
class IStandaloneHostListener
{
public:
    /** The tempo record of type 3. */
    struct Tempo
    {
        float mTempo;
        bool mExternalSync;
    };

    virtual ~IStandaloneHostListener() = default;
    virtual void OnStandaloneHostMessage(std::int32_t type, const void* data) = 0;
};

/** A 512-byte record of the type-13 list. */
using StandaloneRecord = std::array<std::uint8_t, 512>;

/** What a list message carries to the receiver: the count and the first element. */
template <class T>
struct StandaloneList
{
    std::int64_t mCount;
    const T* mFirst;
};

class IStandaloneHostNotifier
{
public:
    virtual ~IStandaloneHostNotifier() = default;

    virtual void NotifyEditorReady() = 0;                                      // type 0
    virtual void SetOutputPortName(const std::string& name) = 0;               // type 1
    virtual void SetInputPortName(const std::string& name) = 0;                // type 2
    virtual void SetOutputEnabled(int enabled) = 0;                            // type 4
    virtual void SetHardwareOutputName(const std::string& name) = 0;           // type 5
    virtual void SetHardwareInputName(const std::string& name) = 0;            // type 6
    virtual void NotifyHardwareChanged() = 0;                                  // type 7
    virtual void SetHardwareFlags(int first, int second) = 0;                  // type 8
    virtual void PostPointerAndValue(void* pointer, std::intptr_t value) = 0;  // type 3
    virtual void SetFloatValue(float value) = 0;                               // type 9
    virtual void SetIntValue(std::int32_t value) = 0;                          // type 10
    virtual void SetFlag12(int value) = 0;                                     // type 12
    virtual void PostPointer(void* pointer) = 0;                               // type 11
    virtual void SetFlag14(int value) = 0;                                     // type 14
    virtual void SetRecords(const std::vector<StandaloneRecord>& records) = 0; // type 13
    virtual void SetValues(const std::vector<std::uint32_t>& values) = 0;      // type 16
    /** Attaches the receiver and delivers what is pending (null only detaches). */
    virtual void Attach(IStandaloneHostReceiver* receiver) = 0;
    virtual void Detach() = 0;
};

class StandaloneHostNotifier : public IStandaloneHostNotifier
{
public:
    enum Type : std::int32_t
    {
        kEditorReady = 0,
        kOutputPortName = 1,
        kInputPortName = 2,
        kPointerAndValue = 3,
        kOutputEnabled = 4,
        kHardwareOutputName = 5,
        kHardwareInputName = 6,
        kHardwareChanged = 7,
        kHardwareFlags = 8,
        kFloatValue = 9,
        kIntValue = 10,
        kPointer = 11,
        kFlag12 = 12,
        kRecords = 13,
        kFlag14 = 14,
        kValues = 16,
        kMinSampleRate = 17,
        kMaxSampleRate = 18
    };

    void NotifyEditorReady() override;
    void SetOutputPortName(const std::string& name) override;
    void SetInputPortName(const std::string& name) override;
    void SetOutputEnabled(int enabled) override;
    void SetHardwareOutputName(const std::string& name) override;
    void SetHardwareInputName(const std::string& name) override;
    void NotifyHardwareChanged() override;
    void SetHardwareFlags(int first, int second) override;
    void PostPointerAndValue(void* pointer, std::intptr_t value) override;
    void SetFloatValue(float value) override;
    void SetIntValue(std::int32_t value) override;
    void SetFlag12(int value) override;
    void PostPointer(void* pointer) override;
    void SetFlag14(int value) override;
    void SetRecords(const std::vector<StandaloneRecord>& records) override;
    void SetValues(const std::vector<std::uint32_t>& values) override;
    void Attach(IStandaloneHostReceiver* receiver) override;
    void Detach() override;

    /** Sends to the receiver, or keeps a copy of the bytes as the type's
        pending payload (empty for null data or no bytes). */
    void Post(std::int32_t type, const void* data, std::size_t size);

    /** Delivers the pending value list (type 16) and empties it; the
        controller's attach handling calls it after Attach. */
    void DeliverPendingValues();

    IStandaloneHostReceiver* GetReceiver() const { return mReceiver; }
    /** Pending payload of a type, or null (for tests and the controller). */
    const std::vector<std::uint8_t>* FindPending(std::int32_t type) const;
    const std::vector<StandaloneRecord>& GetPendingRecords() const { return mPendingRecords; }
    const std::vector<std::uint32_t>& GetPendingValues() const { return mPendingValues; }

private:
    /** Texts of types 1, 2, 5 and 6. */
    void SendText(std::int32_t type, const std::string& text, bool keepWhenDetached);
    /** Messages without data. */
    void SendEmpty(std::int32_t type);
    /** Delivers a list now (the receiver is attached). */
    template <class T>
    void DeliverList(std::int32_t type, const std::vector<T>& list);

    std::unordered_map<std::int32_t, std::vector<std::uint8_t>> mPending;
    std::vector<StandaloneRecord> mPendingRecords;
    std::vector<std::uint32_t> mPendingValues;
    IStandaloneHostReceiver* mReceiver = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
