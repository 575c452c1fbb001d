#include "MemoryFile.h"
#include "VirtualFileSeek.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Quilvane
{
namespace
{
MemoryFile& Self(void* userData)
{
    return *static_cast<MemoryFile*>(userData);
}
} // namespace

MemoryFile::MemoryFile(std::string data)
    : mCallbacks{&MemoryFile::GetLength, &MemoryFile::Seek, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Tell},
      mData(std::move(data))
{
}

sf_count_t MemoryFile::GetLength(void* userData)
{
    return static_cast<sf_count_t>(Self(userData).mData.size());
}

sf_count_t MemoryFile::Seek(sf_count_t offset, int whence, void* userData)
{
    MemoryFile& file = Self(userData);
    file.mPosition = SeekedPosition(file.mPosition, static_cast<sf_count_t>(file.mData.size()), offset, whence);
    return file.mPosition;
}

sf_count_t MemoryFile::Read(void* destination, sf_count_t count, void* userData)
{
    MemoryFile& file = Self(userData);
    const auto size = static_cast<sf_count_t>(file.mData.size());
    if (count <= 0 || file.mPosition < 0 || file.mPosition >= size)
        return 0;
    const sf_count_t copied = std::min(count, size - file.mPosition);
    std::memcpy(destination, file.mData.data() + file.mPosition, static_cast<size_t>(copied));
    file.mPosition += copied;
    return copied;
}

sf_count_t MemoryFile::Write(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t MemoryFile::Tell(void* userData)
{
    return Self(userData).mPosition;
}
} // namespace Quilvane
