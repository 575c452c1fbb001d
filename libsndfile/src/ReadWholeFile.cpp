#include "ReadWholeFile.h"

#include "CLog.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace Quilvane
{
namespace
{
constexpr const char* kCategory = "sample";

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
} // namespace

void ReadWholeFile(const std::string& path, std::string& contents)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error || !fs::exists(status))
        return;

    // Throws for a folder or a device: only regular files have a size to read.
    const auto size = static_cast<size_t>(fs::file_size(path));

    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        CLog::LogParts(kCategory, CLog::kError, "Unable to open for reading: ", path);
        return;
    }

    contents.resize(size);
    const size_t got = size ? std::fread(contents.data(), 1, size, file.get()) : 0;
    if (got == size)
        return;

    // The file shrank or failed while being read: keep only real bytes, so a
    // decoder sees a truncated file rather than invented silence.
    if (std::feof(file.get()))
        CLog::LogParts(kCategory, CLog::kError, "Unexpected end of file while reading: ", path);
    else if (std::ferror(file.get()))
        CLog::LogParts(kCategory, CLog::kError, "Error reading: ", path);
    contents.resize(got);
}
} // namespace Quilvane
