#include "LibSndFile.h"

#include "CLog.h"
#include "FileWindow.h"
#include "LibSndFileLoader.h"
#include "LogLocation.h"
#include "MemoryFile.h"

namespace Quilvane
{
namespace
{
constexpr const char* kCategory = "audio_engine";
} // namespace

LibSndFile::~LibSndFile()
{
    try
    {
        Close();
    }
    catch (...)
    {
        // A destructor must not throw; the handle is gone either way.
    }
}

bool LibSndFile::Open(const char* path, int mode, SF_INFO* info)
{
    const Opener opener = LibSndFileLoader::Instance().sf_open;
    return open_impl(path, mode, info, opener);
}

bool LibSndFile::open_impl(const char* path, int mode, SF_INFO* info, const Opener& opener)
{
    Close();
    if (path == nullptr || path[0] == '\0')
        return true;

    if (info)
    {
        mHandle = opener(path, mode, info);
        mInfo = *info;
    }
    else
    {
        mInfo = SF_INFO{};
        mHandle = opener(path, mode, &mInfo);
    }

    if (mHandle)
    {
        CLog::LogParts(kCategory, CLog::kNotice, "libsndfile: Opened sample file ", path);
        return true;
    }
    QUILVANE_LOG_AT(kCategory, CLog::kError, "open_impl", "libsndfile error: ", ErrorText());
    return false;
}

bool LibSndFile::OpenVirtual(MemoryFile& memory)
{
    Close();
    mInfo = SF_INFO{};
    mHandle = LibSndFileLoader::Instance().sf_open_virtual(memory.GetVirtualIO(), SFM_READ, &mInfo, &memory);
    return mHandle != nullptr;
}

bool LibSndFile::OpenVirtual(FileWindow& window)
{
    Close();
    mInfo = SF_INFO{};
    mHandle = LibSndFileLoader::Instance().sf_open_virtual(window.GetVirtualIO(), SFM_READ, &mInfo, &window);
    return mHandle != nullptr;
}

sf_count_t LibSndFile::ReadFloatFrames(float* buffer, sf_count_t frames)
{
    if (!mHandle)
        return 0;
    return LibSndFileLoader::Instance().sf_readf_float(mHandle, buffer, frames);
}

bool LibSndFile::GetInstrument(SF_INSTRUMENT* instrument)
{
    if (!mHandle || !instrument)
        return false;
    return LibSndFileLoader::Instance().sf_command(mHandle, SFC_GET_INSTRUMENT, instrument,
                                                   static_cast<int>(sizeof(SF_INSTRUMENT))) != 0;
}

void LibSndFile::Close()
{
    if (!mHandle)
        return;
    SNDFILE* handle = mHandle;
    // Cleared first: whatever sf_close does, this wrapper no longer owns the handle.
    mHandle = nullptr;
    if (LibSndFileLoader::Instance().sf_close(handle) != 0)
        CLog::LogParts(kCategory, CLog::kError, "libsndfile: error while closing sample file");
}

std::string LibSndFile::ErrorText() const
{
    const char* text = LibSndFileLoader::Instance().sf_strerror(nullptr);
    return text ? text : "";
}
} // namespace Quilvane
