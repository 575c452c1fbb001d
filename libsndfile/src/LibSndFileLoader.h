#pragma once
// The process-wide binding of libsndfile. The library is never linked: it is
// opened at run time and the functions we use are bound by name into function
// objects. A function object is empty when the library lacks that symbol;
// calling it then throws std::bad_function_call.

#include "SndFileTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane
{
class DynamicLibrary;

class LibSndFileLoader
{
public:
    /** The binding, created on the first call (thread-safe). When no library can
        be loaded this throws std::runtime_error, and the next call tries again. */
    static LibSndFileLoader& Instance();

    /** Where Instance() looks for libsndfile, in order: the copy in the Shared
        folder (only when found at an absolute path), then the system's library
        by name. Never a path relative to the current folder. */
    static std::vector<std::string> LibraryCandidates();

    /** Loads the first candidate that opens and binds its functions. Throws
        std::runtime_error("ERROR : unable to load libsndfile at <path>: <reason>")
        when none does (one "<path>: <reason>" per failed candidate, "; "-separated). */
    explicit LibSndFileLoader(const std::vector<std::string>& candidates);
    ~LibSndFileLoader();

    LibSndFileLoader(const LibSndFileLoader&) = delete;
    LibSndFileLoader& operator=(const LibSndFileLoader&) = delete;

    /** The path of the library that was loaded. */
    const std::string& GetLibraryPath() const { return mLibraryPath; }

private:
    // Declared first so that it is released last, after the function objects.
    std::unique_ptr<DynamicLibrary> mLibrary;
    std::string mLibraryPath;

public:
    // Named after the libsndfile functions they call, with their exact signatures.
    std::function<SNDFILE*(const char*, int, SF_INFO*)> sf_open;
    std::function<int(SNDFILE*)> sf_close;
    std::function<sf_count_t(SNDFILE*, float*, sf_count_t)> sf_readf_float;
    std::function<sf_count_t(SNDFILE*, sf_count_t, int)> sf_seek;
    std::function<const char*(SNDFILE*)> sf_strerror;
    std::function<void(SNDFILE*)> sf_write_sync;
    std::function<sf_count_t(SNDFILE*, const float*, sf_count_t)> sf_writef_float;
    std::function<SF_CHUNK_ITERATOR*(SNDFILE*, const SF_CHUNK_INFO*)> sf_get_chunk_iterator;
    std::function<int(SF_CHUNK_ITERATOR*, SF_CHUNK_INFO*)> sf_get_chunk_size;
    std::function<int(SF_CHUNK_ITERATOR*, SF_CHUNK_INFO*)> sf_get_chunk_data;
    std::function<SNDFILE*(SF_VIRTUAL_IO*, int, SF_INFO*, void*)> sf_open_virtual;
    std::function<int(SNDFILE*, int, void*, int)> sf_command;
    std::function<sf_count_t(SNDFILE*, short*, sf_count_t)> sf_readf_short;

private:
    void BindFunctions();
};
} // namespace Quilvane
