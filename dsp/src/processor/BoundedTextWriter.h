#pragma once
// Composes a text into a fixed character field without ever overrunning it.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace Quilvane
{
namespace Processor
{
/** Appends into a caller-owned field of a fixed capacity (NUL included): it
    copies what fits, always keeps the field terminated, and counts the length
    that the full text would have needed, so a caller can tell a cut text. */
class BoundedTextWriter
{
public:
    /** capacity counts the terminating NUL and must be at least 1. */
    BoundedTextWriter(char* field, size_t capacity) : mField(field), mCapacity(capacity) { mField[0] = '\0'; }

    void Append(std::string_view text)
    {
        const size_t room = mCapacity - 1 - mStored;
        const size_t copied = text.size() < room ? text.size() : room;
        std::memcpy(mField + mStored, text.data(), copied);
        mStored += copied;
        mField[mStored] = '\0';
        mRequested += text.size();
    }

    /** Characters stored (without the NUL). */
    size_t Stored() const { return mStored; }
    /** Length the whole text needed, NUL included (1 for an empty text). */
    size_t Requested() const { return mRequested; }
    /** True when part of the text did not fit. */
    bool Truncated() const { return mRequested > mCapacity; }

private:
    char* mField;
    size_t mCapacity;
    size_t mStored = 0;
    size_t mRequested = 1;
};
} // namespace Processor
} // namespace Quilvane
