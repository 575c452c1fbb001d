#include "ParserImpl.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Tessaline
{
namespace
{
/** Writes at most kMaxBufferText bytes of `text` and a NUL. */
void writeText(char* destination, std::string_view text)
{
    const std::size_t length = std::min(text.size(), kMaxBufferText);
    std::memcpy(destination, text.data(), length);
    destination[length] = '\0';
}

void writeCount(char* destination, uint64_t count)
{
    std::memcpy(destination, &count, sizeof count);
}
} // namespace

ParserImpl::ParserImpl()
{
    mParser.setListener(this);
}

void ParserImpl::addListener(IParseListener* listener)
{
    if (listener != nullptr)
        mListeners.insert(listener);
}

void ParserImpl::removeListener(IParseListener* listener)
{
    mListeners.erase(listener);
}

void ParserImpl::clear()
{
    mParser.reset();
}

void ParserImpl::parseFile(const char* path)
{
    struct ParsingFlag
    {
        bool& flag;
        ~ParsingFlag() { flag = false; }
    } parsing{mParsing};
    mParsing = true;
    // The path is UTF-8; on this platform a path holds those bytes unchanged.
    mParser.parsePath(std::filesystem::path(path != nullptr ? path : ""));
}

void ParserImpl::writeOriginalDirectory(char* buffer) const
{
    writeText(buffer, mParser.originalDirectory().generic_string());
}

void ParserImpl::writeIncludeFiles(char* buffer) const
{
    uint64_t count = 0;
    for (const std::string& path : mParser.includedFiles())
    {
        if (count == kMaxIncludeFileRecords)
            break;
        writeText(buffer + count * kIncludeFileRecordSize, path);
        ++count;
    }
    writeCount(buffer + kIncludeFilesCountOffset, count);
}

void ParserImpl::writeDefines(char* buffer) const
{
    uint64_t count = 0;
    for (const auto& [name, value] : mParser.currentDefinitions())
    {
        if (count == kMaxDefineRecords)
            break;
        char* record = buffer + count * kDefineRecordSize;
        writeText(record, name);
        writeText(record + kDefineValueOffset, value);
        ++count;
    }
    writeCount(buffer + kDefinesCountOffset, count);
}

template <class Deliver>
void ParserImpl::forEachListener(Deliver deliver)
{
    // Listeners cannot be added or removed during a parse, so the set holds still.
    for (IParseListener* listener : mListeners)
    {
        if (mRetired)
            return;
        deliver(*listener);
    }
}

void ParserImpl::onBegin()
{
    forEachListener([](IParseListener& l) { l.onBegin(); });
}

void ParserImpl::onEnd()
{
    forEachListener([](IParseListener& l) { l.onEnd(); });
}

void ParserImpl::onHeader(const sfz::SourceSpan&, const std::string& header)
{
    forEachListener([&](IParseListener& l) { l.onHeader(header.c_str(), header.size()); });
}

void ParserImpl::onOpcode(const sfz::SourceSpan&, const sfz::SourceSpan&, const std::string& name,
                          const std::string& value)
{
    forEachListener([&](IParseListener& l) { l.onOpcode(name.c_str(), name.size(), value.c_str(), value.size()); });
}

void ParserImpl::onError(const sfz::SourceSpan&, const std::string& message)
{
    forEachListener([&](IParseListener& l) { l.onError(message.c_str(), message.size()); });
}

void ParserImpl::onWarning(const sfz::SourceSpan&, const std::string& message)
{
    forEachListener([&](IParseListener& l) { l.onWarning(message.c_str(), message.size()); });
}
} // namespace Tessaline
