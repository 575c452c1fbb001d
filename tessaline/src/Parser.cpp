// The parse as a whole: the root and its include stack, the delivery of
// blocks and the counting of messages. The single statements are read in
// ParserStatements.cpp.

#include "Parser.h"

#include "ParserListener.h"
#include "TextUtils.h"

#include <algorithm>
#include <utility>

namespace sfz
{
namespace
{
/** Takes the UTF-8 byte-order mark at the start of a source; anything else stays to be read. */
void skipByteOrderMark(Reader& reader)
{
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    std::size_t taken = 0;
    while (taken < kMark.size() && reader.acceptChar(static_cast<unsigned char>(kMark[taken])))
        ++taken;
    if (taken < kMark.size())
        reader.unreadText(kMark.substr(0, taken));
}
} // namespace

Parser::Parser() : mOriginalDirectory(std::filesystem::current_path())
{
}

Parser::~Parser()
{
    closeAllSources();
}

void Parser::closeAllSources()
{
    // The innermost file first, as when reading ends normally.
    while (!mIncludeStack.empty())
        mIncludeStack.pop_back();
}

void Parser::reset()
{
    mIncludedFiles.clear();
    mSourcesRead = 0;
    mBytesRead = 0;
    mIncludeBudgetSpent = false;
    mCurrentDefinitions = mExternalDefinitions;
    mDefinedNames.clear();
    for (const auto& definition : mCurrentDefinitions)
        mDefinedNames.insert(definition.first);
    mCurrentHeader.reset();
    mPendingOpcodes.clear();
    mErrorCount = 0;
    mWarningCount = 0;
}

void Parser::parsePath(const std::filesystem::path& path)
{
    runParse(path, nullptr);
}

void Parser::parseText(const std::filesystem::path& path, std::string_view text)
{
    runParse(path, &text);
}

void Parser::addExternalDefinition(std::string_view name, std::string_view value)
{
    mExternalDefinitions.insert_or_assign(std::string(name), std::string(value));
}

void Parser::clearExternalDefinitions()
{
    mExternalDefinitions.clear();
}

void Parser::defineVariable(std::string_view name, std::string_view value)
{
    mCurrentDefinitions.insert_or_assign(std::string(name), std::string(value));
    mDefinedNames.insert(name);
}

void Parser::reportError(const SourceSpan& span, const std::string& message)
{
    ++mErrorCount;
    if (mListener != nullptr)
        mListener->onError(span, message);
}

void Parser::reportWarning(const SourceSpan& span, const std::string& message)
{
    ++mWarningCount;
    if (mListener != nullptr)
        mListener->onWarning(span, message);
}

void Parser::runParse(const std::filesystem::path& path, const std::string_view* text)
{
    // Sources left open by a listener that threw out of the previous parse go first.
    closeAllSources();
    reset();
    struct CloseOnExit
    {
        Parser& parser;
        ~CloseOnExit() { parser.closeAllSources(); }
    } closeOnExit{*this};

    if (mListener != nullptr)
        mListener->onBegin();
    pushInclude(path, text, nullptr);
    scanTopLevel();
    finishBlock();
    if (mListener != nullptr)
        mListener->onEnd();
}

bool Parser::reachedDepthLimitFrom(const std::filesystem::path& normalPath) const
{
    return std::any_of(mIncludeStack.begin(), mIncludeStack.end(), [&normalPath](const OpenSource& source) {
        return source.depthLimitBelow && source.normalPath == normalPath;
    });
}

void Parser::reportDepthLimit(const SourceSpan& span)
{
    // Every file still open has led down to here.
    for (OpenSource& source : mIncludeStack)
        source.depthLimitBelow = true;
    reportError(span, "Exceeded maximum include depth (" + std::to_string(kMaxIncludeDepth) + ")");
}

bool Parser::takeFromIncludeBudget(std::uintmax_t bytes, const SourceSpan& span)
{
    if (mIncludeBudgetSpent)
        return false;
    if (mSourcesRead + 1 > kMaxIncludedSources)
        reportError(span, "Exceeded maximum number of included files (" + std::to_string(kMaxIncludedSources) + ")");
    else if (bytes > kMaxIncludedBytes - mBytesRead)
        reportError(span, "Exceeded maximum size of included files (" + std::to_string(kMaxIncludedBytes) + " bytes)");
    else
    {
        ++mSourcesRead;
        mBytesRead += bytes;
        return true;
    }
    // Every later #include of the parse is dropped without a message of its own.
    mIncludeBudgetSpent = true;
    return false;
}

void Parser::pushInclude(const std::filesystem::path& path, const std::string_view* text, const SourceSpan* directive)
{
    const std::filesystem::path resolved = (path.empty() || path.is_absolute()) ? path : mOriginalDirectory / path;
    // Every include of a parse is resolved against the root file's folder,
    // whichever file the #include is written in.
    if (mIncludedFiles.empty())
        mOriginalDirectory = resolved.parent_path();

    SourceSpan span;
    if (directive != nullptr)
    {
        span = *directive;
    }
    else
    {
        span.start.file = std::make_shared<const std::filesystem::path>(resolved);
        span.end = span.start;
    }

    // A file that is open, and whose reading has led down to the depth limit
    // through the include it is reading now, would only lead there again: it
    // stops here, as at the limit. Reading it again at every level would take
    // time exponential in the depth when it includes itself more than once.
    // Once that reading has ended, or moved on to another include, a later
    // #include of the file is read in full again.
    std::filesystem::path normalPath = resolved.lexically_normal();
    if (mIncludeStack.size() >= kMaxIncludeDepth || reachedDepthLimitFrom(normalPath))
    {
        reportDepthLimit(span);
        return;
    }

    std::unique_ptr<Reader> reader;
    if (text != nullptr)
    {
        if (!takeFromIncludeBudget(text->size(), span))
            return;
        reader = std::make_unique<StringViewReader>(resolved, *text);
    }
    else
    {
        auto file = std::make_unique<FileReader>(resolved);
        if (file->openFailed())
        {
            reportError(span, "Cannot open file for reading: " + resolved.string());
            return;
        }
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(resolved, error);
        if (!takeFromIncludeBudget(error ? 0 : size, span))
            return;
        reader = std::move(file);
    }
    mIncludedFiles.insert(resolved.string());
    skipByteOrderMark(*reader);
    if (!mIncludeStack.empty())
        mIncludeStack.back().depthLimitBelow = false;
    mIncludeStack.push_back({std::move(reader), std::move(normalPath)});
}

void Parser::scanTopLevel()
{
    while (!mIncludeStack.empty())
    {
        Reader& reader = *mIncludeStack.back().reader;
        bool consumed;
        do
        {
            consumed = reader.skipWhile([](int c) { return isBlank(c) || isLineEnd(c); }) > 0;
            consumed = consumeComment(reader) || consumed;
        } while (consumed);

        switch (reader.peekNext())
        {
        case -1:
            if (reader.readFailed())
            {
                const SourcePosition at = reader.position();
                reportError({at, at}, "Cannot read file: " + (at.file ? at.file->string() : std::string()));
            }
            // Reading goes on in the including file, after its #include.
            mIncludeStack.pop_back();
            break;
        case '<':
            handleHeader(reader);
            break;
        case '#':
            handleDirective(reader);
            break;
        default:
            handleOpcode(reader);
            break;
        }
    }
}

void Parser::finishBlock()
{
    if (mCurrentHeader)
    {
        if (mListener != nullptr)
            mListener->onFullBlock(*mCurrentHeader, mPendingOpcodes);
        mCurrentHeader.reset();
    }
    mPendingOpcodes.clear();
}
} // namespace sfz
