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
    std::string key(text);
    TextPool& pool = Pool();
    const std::lock_guard<std::mutex> lock(pool.mMutex);
    return &*pool.mTexts.insert(std::move(key)).first;
}
} // namespace Quilvane::WrapperLib
