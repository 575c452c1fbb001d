#include "Params/InternedText.h"

#include <mutex>
#include <unordered_set>

namespace Quilvane::WrapperLib
{
namespace
{
struct TextPool
{
    std::mutex mMutex;
    // Nodes never move when the set grows: the pointers handed out stay valid
    // while the pool lives.
    std::unordered_set<std::string> mTexts;
};

// Never destroyed: records in process-wide tables may read their texts while
// the process exits.
TextPool& Pool()
{
    static TextPool* const pool = new TextPool();
    return *pool;
}
} // namespace

const std::string* InternedText::Empty()
{
    static const std::string* const empty = new std::string();
    return empty;
}

const std::string* InternedText::Intern(std::string_view text)
{
    if (text.empty())
        return Empty();
    std::string key(text);
    TextPool& pool = Pool();
    const std::lock_guard<std::mutex> lock(pool.mMutex);
    return &*pool.mTexts.insert(std::move(key)).first;
}
} // namespace Quilvane::WrapperLib
