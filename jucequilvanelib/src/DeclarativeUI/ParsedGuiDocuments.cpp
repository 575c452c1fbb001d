#include "ParsedGuiDocuments.h"

#include <functional>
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
    std::size_t mHash = 0;
    std::weak_ptr<ParsedXmlDocument> mDocument;
};

struct Table
{
    std::mutex mMutex;
    std::unordered_map<std::string, Entry> mEntries;
    std::size_t mParses = 0;
};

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
    const std::size_t hash = std::hash<std::string_view>()(text);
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
    auto document = std::make_shared<ParsedXmlDocument>(std::move(text), false, path);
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
