#pragma once
// The value of a parameter: a float (a normalised position) or a block of data
// bytes. Data of up to 16 bytes is kept inline, longer data in a heap block the
// value owns. Copies are deep; nothing is ever shared.

#include <cstddef>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class ParamValue
{
public:
    /** Which alternative the value holds; other code tests these numbers. */
    enum Tag : std::int32_t
    {
        kFloat = 1,
        kHeapData = 2,
        kInlineData = 3
    };

    /** The most data bytes kept without allocating. */
    static constexpr std::size_t kInlineCapacity = 16;

    /** The float 0.0. */
    ParamValue() noexcept;
    explicit ParamValue(float value) noexcept;
    /** A copy of `length` bytes (zeros when `data` is null). */
    ParamValue(const void* data, std::size_t length);
    ParamValue(const ParamValue& other);
    /** Takes the other's storage; the other becomes the float 0.0. */
    ParamValue(ParamValue&& other) noexcept;
    ParamValue& operator=(const ParamValue& other);
    ParamValue& operator=(ParamValue&& other) noexcept;
    ~ParamValue();

    /** Stores a float (a heap block, if any, is freed). */
    void SetFloat(float value) noexcept;
    /** The float; on a data value logs an error (category "internal") and gives 0.0. */
    float GetFloat() const;
    /** Stores a copy of `length` bytes, or zeros when `data` is null. A heap block is
        reused while the length lies between half its capacity and its capacity. */
    void SetData(const void* data, std::size_t length);

    Tag GetTag() const { return mTag; }
    bool IsFloat() const { return mTag == kFloat; }
    bool IsData() const { return mTag != kFloat; }
    /** Meaningful bytes: 4 for a float, else the data length. */
    std::size_t GetSize() const { return static_cast<std::size_t>(mSize); }
    /** The heap block's capacity; 0 when no block is held. */
    std::size_t GetCapacity() const { return mTag == kHeapData ? static_cast<std::size_t>(mPayload.heap.capacity) : 0; }
    /** The data bytes (for a float, the float's own 4 bytes). */
    const std::uint8_t* GetData() const;

    /** Floats compare as floats, data by size and bytes; a float never equals data. */
    bool operator==(const ParamValue& other) const;
    bool operator!=(const ParamValue& other) const { return !(*this == other); }
    /** False for data, else float equality. */
    bool EqualsFloat(float value) const { return mTag == kFloat && mPayload.number == value; }
    /** True for data, else float inequality. */
    bool DiffersFromFloat(float value) const { return !EqualsFloat(value); }

    /** Logs the message of a float read from data; for code that reads floats inline. */
    static void LogFloatReadFromData();

private:
    void FreeHeap() noexcept;

    struct HeapBlock
    {
        std::uint8_t* bytes;
        std::uint64_t capacity;
    };
    union Payload
    {
        float number;
        HeapBlock heap;
        std::uint8_t bytes[kInlineCapacity];
    };

    Tag mTag = kFloat;
    Payload mPayload;
    std::uint64_t mSize = sizeof(float);
};
} // namespace Quilvane::WrapperLib
