#pragma once
// The SFZ parser: reads a root file and every file it includes, reports what
// it reads to one listener, and keeps the results of the last parse (original
// directory, files read, definitions in force, error and warning counts).

#include "NameIndex.h"
#include "Opcode.h"
#include "Reader.h"
#include "SourcePosition.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sfz
{
class ParserListener;

class Parser
{
public:
    using Definitions = absl::flat_hash_map<std::string, std::string>;

    /** Most sources open at once: the root and its nested includes. */
    static constexpr std::size_t kMaxIncludeDepth = 32;
    /**
     * Most sources one parse reads, the root and every #include counted each
     * time it is read: the depth bound alone lets a few files that include each
     * other twice fan out into millions of reads.
     */
    static constexpr std::size_t kMaxIncludedSources = 4096;
    /** Most bytes the sources of one parse may hold together. */
    static constexpr std::uintmax_t kMaxIncludedBytes = std::uintmax_t{64} << 20;
    /**
     * Most bytes the passes of one variable substitution may produce together:
     * far more than any instrument needs, it ends expansions that keep growing.
     */
    static constexpr std::size_t kMaxSubstitutionOutput = std::size_t{4} << 20;
    /** Most bytes of the substituted text that a message about it quotes. */
    static constexpr std::size_t kMessageExcerpt = 40;

    /** Reads the process's working directory as the original directory (throws if it cannot be read). */
    Parser();
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    /** The listener of the events; null counts messages without delivering anything. */
    void setListener(ParserListener* listener) { mListener = listener; }

    /** Drops the results of the last parse; the original directory stays. */
    void reset();
    /** Parses the file at `path` (relative paths are taken under the original directory). */
    void parsePath(const std::filesystem::path& path);
    /** Parses `text` as the content of a file at `path`; the text is not copied. */
    void parseText(const std::filesystem::path& path, std::string_view text);

    /** A definition that seeds every parse. */
    void addExternalDefinition(std::string_view name, std::string_view value);
    void clearExternalDefinitions();
    /** Sets a definition of the running parse (#define). */
    void defineVariable(std::string_view name, std::string_view value);

    /** Counts an error and reports it to the listener. */
    void reportError(const SourceSpan& span, const std::string& message);
    /** Counts a warning and reports it to the listener. */
    void reportWarning(const SourceSpan& span, const std::string& message);

    const std::filesystem::path& originalDirectory() const { return mOriginalDirectory; }
    /** The files read by the last parse, each once. */
    const absl::flat_hash_set<std::string>& includedFiles() const { return mIncludedFiles; }
    /** The definitions in force at the end of the last parse, values as written. */
    const Definitions& currentDefinitions() const { return mCurrentDefinitions; }
    uint64_t errorCount() const { return mErrorCount; }
    uint64_t warningCount() const { return mWarningCount; }

private:
    struct OpenSource
    {
        std::unique_ptr<Reader> reader;
        /** The resolved path, lexically normalised, to recognise a file that includes itself. */
        std::filesystem::path normalPath;
        /** Whether the include this source is reading now has led down to the depth limit. */
        bool depthLimitBelow = false;
    };

    void runParse(const std::filesystem::path& path, const std::string_view* text);
    void closeAllSources();
    /** Whether the file is open and its reading has led down to the depth limit through the include it reads now. */
    bool reachedDepthLimitFrom(const std::filesystem::path& normalPath) const;
    void reportDepthLimit(const SourceSpan& span);
    /** Counts a source of `bytes` against the parse's budget; false (reported
        once a parse) when it does not fit. */
    bool takeFromIncludeBudget(std::uintmax_t bytes, const SourceSpan& span);
    void pushInclude(const std::filesystem::path& path, const std::string_view* text, const SourceSpan* directive);
    void scanTopLevel();
    void finishBlock();

    // Statements (the character after the white space decides which).
    bool consumeComment(Reader& reader);
    void skipToLineEnd(Reader& reader);
    void handleHeader(Reader& reader);
    void handleDirective(Reader& reader);
    void handleDefine(Reader& reader, const SourcePosition& start);
    void handleInclude(Reader& reader, const SourcePosition& start);
    void handleOpcode(Reader& reader);
    /** The text with its `$` variables expanded; nothing when the expansion does not end (reported). */
    std::optional<std::string> substituteVariables(std::string_view text, const SourceSpan& span);
    /** Expands the variables of `text` where it stands; false (reported) when they do not resolve. */
    bool substituteInPlace(std::string& text, const SourceSpan& span);

    ParserListener* mListener = nullptr;
    std::filesystem::path mOriginalDirectory;
    Definitions mExternalDefinitions;
    std::vector<OpenSource> mIncludeStack;
    absl::flat_hash_set<std::string> mIncludedFiles;
    /** Sources read and their bytes in the running parse. */
    std::size_t mSourcesRead = 0;
    std::uintmax_t mBytesRead = 0;
    bool mIncludeBudgetSpent = false;
    Definitions mCurrentDefinitions;
    /** The names of mCurrentDefinitions, for the substitution's lookups. */
    NameIndex mDefinedNames;
    std::optional<std::string> mCurrentHeader;
    std::vector<Opcode> mPendingOpcodes;
    /** The spans of the opcode being read, kept from one opcode to the next so
        that marking a position does not copy the shared file name each time. */
    SourceSpan mOpcodeName;
    SourceSpan mOpcodeValue;
    uint64_t mErrorCount = 0;
    uint64_t mWarningCount = 0;
};
} // namespace sfz
