#include "Params/InternedText.h"

#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
/** The kept texts under an open-addressed table of their hashes: a text
    already kept is found without making a copy of it first. */
class TextPool
{
public:
    const std::string* Intern(std::string_view text)
    {
        const std::size_t hash = std::hash<std::string_view>{}(text);
        const std::lock_guard<std::mutex> lock(mMutex);
        if ((mTexts.size() + 1) * 4 > mSlots.size() * 3)
            Grow();
        const std::size_t mask = mSlots.size() - 1;
        std::size_t at = hash & mask;
        for (; mSlots[at].mText != nullptr; at = (at + 1) & mask)
            if (mSlots[at].mHash == hash && *mSlots[at].mText == text)
                return mSlots[at].mText;
        const std::string* kept = &mTexts.emplace_back(text);
        mSlots[at] = {hash, kept};
        return kept;
    }

private:
    struct Slot
    {
        std::size_t mHash = 0;
        const std::string* mText = nullptr;
    };

    void Grow()
    {
        std::vector<Slot> slots(mSlots.empty() ? kFirstSize : mSlots.size() * 2);
        const std::size_t mask = slots.size() - 1;
        for (const Slot& slot : mSlots)
        {
            if (slot.mText == nullptr)
                continue;
            std::size_t at = slot.mHash & mask;
            while (slots[at].mText != nullptr)
                at = (at + 1) & mask;
            slots[at] = slot;
        }
        mSlots = std::move(slots);
    }

    static constexpr std::size_t kFirstSize = 1024;

    std::mutex mMutex;
    // A deque never moves its elements when it grows: the pointers handed out
    // stay valid while the pool lives.
    std::deque<std::string> mTexts;
    std::vector<Slot> mSlots;
};

// A static object, not a leaked one: the plug-in module is unloaded by its
// host, and its pool goes with it. Kept texts are plain pointers, so a table
// destroyed after the pool at unload never reads them.
TextPool& Pool()
{
    static TextPool pool;
    return pool;
}
} // namespace

const std::string* InternedText::Empty()
{
    static const std::string empty;
    return &empty;
}

const std::string* InternedText::Intern(std::string_view text)
{
    if (text.empty())
        return Empty();
    return Pool().Intern(text);
}
} // namespace Quilvane::WrapperLib
