#include "Params/ParamValue.h"

#include "CLog.h"

#include <cstring>
#include <utility>

namespace Quilvane::WrapperLib
{
ParamValue::ParamValue() noexcept
{
    std::memset(&mPayload, 0, sizeof(mPayload));
}

ParamValue::ParamValue(float value) noexcept : ParamValue()
{
    mPayload.number = value;
}

ParamValue::ParamValue(const void* data, std::size_t length) : ParamValue()
{
    SetData(data, length);
}

ParamValue::ParamValue(const ParamValue& other) : ParamValue()
{
    *this = other;
}

ParamValue::ParamValue(ParamValue&& other) noexcept : ParamValue()
{
    *this = std::move(other);
}

ParamValue& ParamValue::operator=(const ParamValue& other)
{
    if (this == &other)
        return *this;
    if (other.IsFloat())
        SetFloat(other.mPayload.number);
    else
        SetData(other.GetData(), other.GetSize());
    return *this;
}

ParamValue& ParamValue::operator=(ParamValue&& other) noexcept
{
    if (this == &other)
        return *this;
    FreeHeap();
    mTag = other.mTag;
    mPayload = other.mPayload;
    mSize = other.mSize;
    // The storage now belongs to this value; the source is left as the float 0.0.
    other.mTag = kFloat;
    std::memset(&other.mPayload, 0, sizeof(other.mPayload));
    other.mSize = sizeof(float);
    return *this;
}

ParamValue::~ParamValue()
{
    FreeHeap();
}

void ParamValue::FreeHeap() noexcept
{
    if (mTag != kHeapData)
        return;
    delete[] mPayload.heap.bytes;
    mPayload.heap.bytes = nullptr;
    mPayload.heap.capacity = 0;
    // Until the caller stores something else the value reads as the float 0.0.
    mTag = kFloat;
    std::memset(&mPayload, 0, sizeof(mPayload));
    mSize = sizeof(float);
}

void ParamValue::SetFloat(float value) noexcept
{
    FreeHeap();
    std::memset(&mPayload, 0, sizeof(mPayload));
    mTag = kFloat;
    mPayload.number = value;
    mSize = sizeof(float);
}

float ParamValue::GetFloat() const
{
    if (mTag == kFloat)
        return mPayload.number;
    LogFloatReadFromData();
    return 0.0f;
}

void ParamValue::LogFloatReadFromData()
{
    CLog::LogParts("internal", CLog::kError, "GetFloat called on a ParamValue containing data.");
}

void ParamValue::SetData(const void* data, std::size_t length)
{
    if (length <= kInlineCapacity)
    {
        // Copied aside first: the source may be this value's own heap block.
        std::uint8_t copy[kInlineCapacity] = {};
        if (data != nullptr && length > 0)
            std::memcpy(copy, data, length);
        FreeHeap();
        std::memcpy(mPayload.bytes, copy, sizeof(copy));
        mTag = kInlineData;
        mSize = length;
        return;
    }

    const bool keepBlock =
        mTag == kHeapData && mPayload.heap.capacity >= length && mPayload.heap.capacity <= 2 * length;
    if (keepBlock)
    {
        if (data == nullptr)
            std::memset(mPayload.heap.bytes, 0, length);
        else
            std::memmove(mPayload.heap.bytes, data, length);
        mSize = length;
        return;
    }

    // Allocated before anything changes, so a failed allocation leaves the value as it was.
    std::uint8_t* block = new std::uint8_t[length]();
    if (data != nullptr)
        std::memcpy(block, data, length);
    FreeHeap();
    mTag = kHeapData;
    mPayload.heap.bytes = block;
    mPayload.heap.capacity = length;
    mSize = length;
}

const std::uint8_t* ParamValue::GetData() const
{
    if (mTag == kHeapData)
        return mPayload.heap.bytes;
    return mPayload.bytes;
}

bool ParamValue::operator==(const ParamValue& other) const
{
    if (IsFloat() != other.IsFloat())
        return false;
    if (IsFloat())
        return mPayload.number == other.mPayload.number;
    return mSize == other.mSize && (mSize == 0 || std::memcmp(GetData(), other.GetData(), GetSize()) == 0);
}
} // namespace Quilvane::WrapperLib
