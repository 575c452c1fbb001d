#include "Params/InternedText.h"

#include "Params/TextHash.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
const std::string* InternedText::sBlocks[InternedText::kMaxBlocks] = {};

namespace
{
/** Bits of a pool slot that hold a text's number. */
constexpr unsigned kNumberBits = 22;

/** The kept texts, in blocks of InternedText's block size, under an
    open-addressed table of their numbers placed by hash: a text already kept is found without
    making a copy of it first. Number 0 stands for the empty text and is never
    kept. */
class TextPool
{
public:
    TextPool(const std::string** blocks, std::uint32_t blockBits, std::uint32_t maxBlocks)
        : mBlocks(blocks), mBlockBits(blockBits), mMaxBlocks(maxBlocks)
    {
    }
    ~TextPool()
    {
        for (std::uint32_t block = 0; block < mOwned.size(); ++block)
            mBlocks[block] = nullptr;
    }
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;

    std::uint32_t Intern(std::string_view text)
    {
        const std::size_t hash = static_cast<std::size_t>(HashText(text));
        const Slot tag = TagOf(hash);
        const std::lock_guard<std::mutex> lock(mMutex);
        if ((mCount + 1) * 4 > mSlots.size() * 3)
            Grow();
        const std::size_t mask = mSlots.size() - 1;
        std::size_t at = hash & mask;
        for (; mSlots[at] != 0; at = (at + 1) & mask)
            if ((mSlots[at] & kTagMask) == tag && Text(mSlots[at] & kNumberMask) == text)
                return mSlots[at] & kNumberMask;
        const std::uint32_t kept = Keep(text);
        mSlots[at] = tag | kept;
        return kept;
    }

private:
    /** A slot holds a kept text's number in its low bits and the top bits of the
        text's hash above them, 0 when empty. Numbers never reach the hash bits
        (the pool holds at most maxBlocks blocks), so a probe passes a text of
        another hash without reading it, and a slot stays four bytes. */
    using Slot = std::uint32_t;
    static constexpr Slot kNumberMask = (Slot(1) << kNumberBits) - 1;
    static constexpr Slot kTagMask = ~kNumberMask;

    static Slot TagOf(std::size_t hash)
    {
        return static_cast<Slot>(hash >> (8 * sizeof(std::size_t) - (32 - kNumberBits))) << kNumberBits;
    }

    const std::string& Text(std::uint32_t number) const
    {
        return mBlocks[number >> mBlockBits][number & ((1u << mBlockBits) - 1)];
    }

    /** Stores a new text under the next number; the first number is 1. */
    std::uint32_t Keep(std::string_view text)
    {
        const std::uint32_t number = ++mCount;
        const std::uint32_t block = number >> mBlockBits;
        if (block == mOwned.size())
        {
            if (block == mMaxBlocks)
                throw std::length_error("InternedText: too many texts");
            mOwned.push_back(std::make_unique<std::string[]>(std::size_t(1) << mBlockBits));
            mBlocks[block] = mOwned.back().get();
        }
        mOwned[block][number & ((1u << mBlockBits) - 1)] = std::string(text);
        return number;
    }

    void Grow()
    {
        std::vector<Slot> slots(mSlots.empty() ? kFirstSize : mSlots.size() * 2);
        const std::size_t mask = slots.size() - 1;
        for (const Slot slot : mSlots)
        {
            if (slot == 0)
                continue;
            std::size_t at = static_cast<std::size_t>(HashText(Text(slot & kNumberMask))) & mask;
            while (slots[at] != 0)
                at = (at + 1) & mask;
            slots[at] = slot;
        }
        mSlots = std::move(slots);
    }

    /** The product's contents keep about 29,000 texts: the table starts at the
        size it reaches with them (kept three quarters full at most), so loading
        them never places every kept text again. */
    static constexpr std::size_t kFirstSize = std::size_t(1) << 16;

    std::mutex mMutex;
    const std::string** mBlocks;
    const std::uint32_t mBlockBits;
    const std::uint32_t mMaxBlocks;
    // Blocks never move once made: the texts handed out stay where they are
    // while the pool lives.
    std::vector<std::unique_ptr<std::string[]>> mOwned;
    std::uint32_t mCount = 0;
    std::vector<Slot> mSlots;
};
} // namespace

// The pool is a static object, not a leaked one: the plug-in module is
// unloaded by its host, and its pool goes with it. A table destroyed after the
// pool at unload holds only numbers and never reads them.
std::uint32_t InternedText::Intern(std::string_view text)
{
    static_assert((std::uint64_t(kMaxBlocks) << kBlockBits) <= (std::uint64_t(1) << kNumberBits),
                  "every number fits below a slot's hash bits");
    if (text.empty())
        return 0;
    static TextPool pool(sBlocks, kBlockBits, kMaxBlocks);
    return pool.Intern(text);
}

const std::string& InternedText::Empty()
{
    static const std::string empty;
    return empty;
}
} // namespace Quilvane::WrapperLib
