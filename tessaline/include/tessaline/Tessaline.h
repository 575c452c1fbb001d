#pragma once
// The SFZ parser library libtessaline.so: eleven exported functions with
// plain names and the listener interface a client implements.
//
// Calling order: create, addListener for each listener, parseFile as often as
// needed, the queries after a parse, clear, removeListener, destroy. All calls
// come from one thread at a time; listeners are called inside parseFile.
// A handle that is not the current instance is refused: the call does nothing
// and the count queries return 0. No handle is given out twice, so one kept
// after its instance was destroyed or replaced is refused for good. No exception leaves an exported function.

#include <cstddef>
#include <cstdint>

#if defined(TESSALINE_BUILDING_LIBRARY)
#define TESSALINE_API __attribute__((visibility("default")))
#else
#define TESSALINE_API
#endif

namespace Tessaline
{
/** The opaque parser instance behind a handle. */
class ParserImpl;

/**
 * What a client implements to receive a parse. Every text points at bytes
 * followed by a NUL that the length does not count, valid only during the call.
 * The library never deletes a listener.
 */
class IParseListener
{
public:
    virtual ~IParseListener() = default;
    /** A parse starts. */
    virtual void onBegin() = 0;
    /** A parse has ended. */
    virtual void onEnd() = 0;
    /** A header's name, without the angle brackets. */
    virtual void onHeader(const char* text, uint64_t length) = 0;
    /** An error message. */
    virtual void onError(const char* text, uint64_t length) = 0;
    /** A warning message. */
    virtual void onWarning(const char* text, uint64_t length) = 0;
    /** An opcode's name and value. */
    virtual void onOpcode(const char* name, uint64_t nameLength, const char* value, uint64_t valueLength) = 0;
};

/** Every text in the out-buffers ends with a NUL, after at most this many bytes. */
constexpr std::size_t kMaxBufferText = 255;
/** getOriginalDirectory: one text. */
constexpr std::size_t kOriginalDirectoryBufferSize = 256;
/** getIncludeFiles: 128 records of 256 bytes, then a 64-bit count. */
constexpr std::size_t kIncludeFileRecordSize = 256;
constexpr std::size_t kMaxIncludeFileRecords = 128;
constexpr std::size_t kIncludeFilesCountOffset = kIncludeFileRecordSize * kMaxIncludeFileRecords;
constexpr std::size_t kIncludeFilesBufferSize = kIncludeFilesCountOffset + sizeof(uint64_t);
/** getDefines: 256 records of 512 bytes (name in 0-255, value in 256-511), then a 64-bit count. */
constexpr std::size_t kDefineRecordSize = 512;
constexpr std::size_t kDefineValueOffset = 256;
constexpr std::size_t kMaxDefineRecords = 256;
constexpr std::size_t kDefinesCountOffset = kDefineRecordSize * kMaxDefineRecords;
constexpr std::size_t kDefinesBufferSize = kDefinesCountOffset + sizeof(uint64_t);
} // namespace Tessaline

extern "C" {
/** Makes a new instance, the current one (an earlier instance is freed); null when none can be made. */
TESSALINE_API Tessaline::ParserImpl* create();
/** Frees the instance; no instance is current afterwards. */
TESSALINE_API void destroy(Tessaline::ParserImpl* handle);
/** Registers a listener (once, however often it is added). Refused during a parse. */
TESSALINE_API void addListener(Tessaline::ParserImpl* handle, Tessaline::IParseListener* listener);
/** Unregisters a listener. Refused during a parse. */
TESSALINE_API void removeListener(Tessaline::ParserImpl* handle, Tessaline::IParseListener* listener);
/** Drops the results of the last parse; the original directory stays. */
TESSALINE_API void clear(Tessaline::ParserImpl* handle);
/** Parses the SFZ file at the NUL-terminated UTF-8 path, calling the listeners. */
TESSALINE_API void parseFile(Tessaline::ParserImpl* handle, const char* path);
/** Writes the original directory into a buffer of kOriginalDirectoryBufferSize bytes. */
TESSALINE_API void getOriginalDirectory(Tessaline::ParserImpl* handle, char* buffer);
/** Errors reported since the last reset. */
TESSALINE_API uint64_t getErrorCount(Tessaline::ParserImpl* handle);
/** Warnings reported since the last reset. */
TESSALINE_API uint64_t getWarningCount(Tessaline::ParserImpl* handle);
/** Writes the files read by the last parse into a buffer of kIncludeFilesBufferSize bytes. */
TESSALINE_API void getIncludeFiles(Tessaline::ParserImpl* handle, char* buffer);
/** Writes the definitions in force into a buffer of kDefinesBufferSize bytes. */
TESSALINE_API void getDefines(Tessaline::ParserImpl* handle, char* buffer);
}
