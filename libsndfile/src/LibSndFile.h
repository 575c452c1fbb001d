#pragma once
// One sound file opened through the run-time binding of libsndfile. The first
// operation that needs libsndfile binds it (LibSndFileLoader); when the library
// cannot be loaded that operation throws std::runtime_error.

#include "SndFileTypes.h"

#include <functional>
#include <string>

namespace Quilvane
{
class FileWindow;
class MemoryFile;

class LibSndFile
{
public:
    using Opener = std::function<SNDFILE*(const char*, int, SF_INFO*)>;

    LibSndFile() = default;
    /** Closes the file if it is still open. */
    ~LibSndFile();

    LibSndFile(const LibSndFile&) = delete;
    LibSndFile& operator=(const LibSndFile&) = delete;

    /** Opens a file (closing the one held before). `mode` is a libsndfile open
        mode (SFM_READ to read); `info`, when given, is passed to libsndfile and
        copied into GetInfo() afterwards. True when a file is open afterwards, and
        also for an empty path, which opens nothing. */
    bool Open(const char* path, int mode, SF_INFO* info = nullptr);

    /** Opens, for reading, a file image held in memory (closing the one held
        before). The memory file must outlive the open file. */
    bool OpenVirtual(MemoryFile& memory);

    /** Opens, for reading, a file through its window (closing the one held
        before). Nothing is logged: a file that libsndfile knows only by its
        name's extension (a headerless one) opens by name alone. The window
        must outlive the open file. */
    bool OpenVirtual(FileWindow& window);

    /** Reads up to `frames` interleaved frames; the number of frames read, 0 at
        the end of the file or when no file is open. */
    sf_count_t ReadFloatFrames(float* buffer, sf_count_t frames);

    /** Fills `instrument` with the file's instrument data (base note, loops);
        true when the file carries any. */
    bool GetInstrument(SF_INSTRUMENT* instrument);

    /** Closes the file if one is open; the handle is null afterwards. */
    void Close();

    /** libsndfile's text for the last error not tied to an open file, which is
        the reason of a failed open. */
    std::string ErrorText() const;

    /** True while a file is open. */
    bool IsOpen() const { return mHandle != nullptr; }
    /** The libsndfile handle, null when no file is open. */
    SNDFILE* GetHandle() const { return mHandle; }
    /** The format, rate, channel and frame counts filled by the last open. */
    const SF_INFO& GetInfo() const { return mInfo; }

private:
    bool open_impl(const char* path, int mode, SF_INFO* info, const Opener& opener);

    SNDFILE* mHandle = nullptr;
    SF_INFO mInfo{};
};
} // namespace Quilvane
