#include "ParsedGuiDocuments.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
/** What a file's document was parsed from, and the document while it is held. */
struct Entry
{
    std::size_t mSize = 0;
    std::uint64_t mHash = 0;
    std::weak_ptr<ParsedXmlDocument> mDocument;
};

struct Table
{
    std::mutex mMutex;
    std::unordered_map<std::string, Entry> mEntries;
    std::size_t mParses = 0;
};

/** A hash of the whole text, 32 bytes at a step (eight in each of four
    lanes), then the last bytes one at a time: a third of the library's
    string hash's cost on a GUI file of megabytes. */
std::uint64_t HashOfText(std::string_view text)
{
    constexpr std::uint64_t kMultiplier = 0x9FB21C651E98DF25ull;
    std::uint64_t lanes[4] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                              0x27D4EB2F165667C5ull};
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
    for (; at + sizeof(lanes) <= size; at += sizeof(lanes))
        for (std::size_t lane = 0; lane < 4; ++lane)
        {
            std::uint64_t word = 0;
            std::memcpy(&word, data + at + lane * sizeof(word), sizeof(word));
            lanes[lane] = (lanes[lane] ^ word) * kMultiplier;
            lanes[lane] ^= lanes[lane] >> 29;
        }
    std::uint64_t hash = size;
    for (; at < size; ++at)
        hash = (hash ^ static_cast<unsigned char>(data[at])) * kMultiplier;
    for (const std::uint64_t lane : lanes)
    {
        hash = (hash ^ lane) * kMultiplier;
        hash ^= hash >> 32;
    }
    return hash;
}

Table& TheTable()
{
    // Never destroyed: builders released at the process's exit still reach it.
    static Table* table = new Table;
    return *table;
}
} // namespace

std::shared_ptr<ParsedXmlDocument> ParsedGuiDocuments::Get(const std::string& path, std::string&& text)
{
    const std::size_t size = text.size();
    const std::uint64_t hash = HashOfText(text);
    Table& table = TheTable();
    {
        const std::lock_guard<std::mutex> lock(table.mMutex);
        const auto found = table.mEntries.find(path);
        if (found != table.mEntries.end() && found->second.mSize == size && found->second.mHash == hash)
            if (std::shared_ptr<ParsedXmlDocument> held = found->second.mDocument.lock())
                return held;
    }
    // Parsed outside the lock: a parse takes a while, and one that throws
    // leaves the table as it was.
    // Not make_shared: the table's weak reference would keep the document's
    // own storage (with the parser's inline pool) after its last holder.
    std::shared_ptr<ParsedXmlDocument> document(new ParsedXmlDocument(std::move(text), false, path));
    const std::lock_guard<std::mutex> lock(table.mMutex);
    ++table.mParses;
    for (auto entry = table.mEntries.begin(); entry != table.mEntries.end();)
        entry = entry->second.mDocument.expired() ? table.mEntries.erase(entry) : std::next(entry);
    table.mEntries[path] = Entry{size, hash, document};
    return document;
}

std::size_t ParsedGuiDocuments::ParseCount()
{
    Table& table = TheTable();
    const std::lock_guard<std::mutex> lock(table.mMutex);
    return table.mParses;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
