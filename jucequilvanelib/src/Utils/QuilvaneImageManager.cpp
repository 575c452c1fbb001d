#include "Utils/QuilvaneImageManager.h"

#include "Utils/ImageStrip.h"

#include "CLog.h"
#include "LogLocation.h"
#include "Resources.h"
#include "stlutils.h"
#include <XMLUtils.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <boost/filesystem.hpp>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kSizeConstant = "__SIZE__";
constexpr const char* kSharedConstant = "__SHARED__";
constexpr const char* kStripExtension = ".qstr";

std::int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool IsOwnPath(const std::string& text)
{
    return !text.empty() && (text[0] == '/' || text[0] == '~');
}

bool PathExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

std::string CurrentFolder()
{
    return boost::filesystem::current_path().string();
}

/** A name that ends with "]" and holds a "[" names one frame of a strip. */
bool HasFrameSuffix(const std::string& name)
{
    return !name.empty() && name.back() == ']' && name.find('[') != std::string::npos;
}

std::string DropFrameSuffix(const std::string& name)
{
    return HasFrameSuffix(name) ? name.substr(0, name.rfind('[')) : name;
}

/** The extension of the last component with its dot; "" when it has none. */
std::string ExtensionOf(const std::string& name)
{
    const std::string extension = stlutils::GetExtension(name);
    return extension == name && (extension.empty() || extension[0] != '.') ? std::string() : extension;
}

/** The strip file that holds the frames of a name (constants applied). */
std::string StripFileName(const std::string& name)
{
    if (ExtensionOf(name) == kStripExtension)
        return name;
    std::string base = stlutils::RemoveExtension(name);
    const std::size_t lastKept = base.find_last_not_of("/\\");
    base.resize(lastKept == std::string::npos ? 0 : lastKept + 1);
    return base + kStripExtension;
}

/** The numbered file of frame `index`: base, the decimal index, the extension. */
std::string NumberedFrameName(const std::string& name, std::uint32_t index)
{
    return stlutils::RemoveExtension(name) + std::to_string(index) + ExtensionOf(name);
}

/** True when a file of that name exists: an absolute path as it stands, any
    other name in the resource folders (never in the host's current folder). */
bool ImageFileExists(const std::string& name)
{
    if (name.empty())
        return false;
    if (name[0] == '/')
        return PathExists(name);
    std::string found;
    return name[0] != '~' && Resources::GetInstance()->FindFile(name, found, false, true);
}

juce::Image DecodeFile(const std::string& path)
{
    // Only absolute paths are opened; an unresolved name gives the null image.
    if (path.empty() || path[0] != '/')
        return {};
    return juce::ImageFileFormat::loadFrom(juce::File(juce::String::fromUTF8(path.c_str())));
}

std::uint32_t BigEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | static_cast<std::uint32_t>(bytes[3]);
}

std::uint32_t LittleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool IsStartOfFrame(unsigned char marker)
{
    switch (marker)
    {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
    case 0xC9:
    case 0xCA:
    case 0xCB:
        return true;
    default:
        return false;
    }
}

QuilvaneImageManager::ImageSize SizeOf(std::uint32_t width, std::uint32_t height)
{
    return {static_cast<int>(width), static_cast<int>(height)};
}

/** Walks the JPEG segments from the first marker (in b[2..]) to a start of
    frame, 12 bytes per segment; its height and width follow the precision. */
std::optional<QuilvaneImageManager::ImageSize> JpegSize(std::ifstream& file, std::int64_t fileSize,
                                                        unsigned char (&b)[24])
{
    std::int64_t offset = 2;
    while (!IsStartOfFrame(b[3]))
    {
        const std::int64_t length = b[4] * 256 + b[5];
        if (fileSize < offset + length + 14)
            return std::nullopt;
        offset += length + 2;
        file.seekg(offset);
        file.read(reinterpret_cast<char*>(b + 2), 12);
        if (file.gcount() != 12 || b[2] != 0xFF)
            return std::nullopt;
    }
    return SizeOf(static_cast<std::uint32_t>(b[9] * 256 + b[10]), static_cast<std::uint32_t>(b[7] * 256 + b[8]));
}
} // namespace

QuilvaneImageManager::QuilvaneImageManager() = default;

QuilvaneImageManager::~QuilvaneImageManager() = default;

const juce::Image& QuilvaneImageManager::NullImage()
{
    static const juce::Image null;
    return null;
}

std::string QuilvaneImageManager::ApplyConstants(const std::string& name) const
{
    return XMLUtils::ReplaceStringConstants(name, mConstants);
}

void QuilvaneImageManager::AddLoadingTime(std::int64_t startNanoseconds)
{
    mLoadingTime += static_cast<int>((NowNanoseconds() - startNanoseconds) / 1000);
}

void QuilvaneImageManager::SetConstant(const std::string& name, const std::string& value)
{
    mConstants[name] = value;
}

bool QuilvaneImageManager::FindInFolders(const std::string& file, std::string& folder, bool warn)
{
    if (file.empty())
        return false;
    std::string found;
    if (!Resources::GetInstance()->FindFile(file, found, warn, false))
        return false;
    folder = found.substr(0, found.size() - file.size());
    return true;
}

std::string QuilvaneImageManager::ResolveImagePath(const std::string& name)
{
    const std::string applied = DropFrameSuffix(ApplyConstants(name));
    if (applied.empty() || IsOwnPath(applied))
        return applied;
    // The resource folders only: an image in the host's current folder must
    // never stand in for the product's own.
    std::string found;
    if (!Resources::GetInstance()->FindFile(applied, found, true, false))
        return applied;
    return IsOwnPath(found) ? found : CurrentFolder() + "/" + found;
}

bool QuilvaneImageManager::LoadImage(const std::string& name, std::string& path, bool multiFrame, bool warnIfMissing)
{
    const std::string applied = ApplyConstants(name);
    std::string folder;
    std::string searched;
    bool found = false;
    if (multiFrame && ExtensionOf(applied) == kStripExtension)
    {
        searched = StripFileName(applied);
        found = FindInFolders(searched, folder, false);
    }
    if (!found && multiFrame)
    {
        searched = stlutils::RemoveExtension(applied) + "1" + ExtensionOf(applied);
        found = FindInFolders(searched, folder, warnIfMissing);
    }
    if (!found)
    {
        searched = DropFrameSuffix(applied);
        found = FindInFolders(searched, folder, warnIfMissing);
    }
    if (!found)
        return false;
    if (!IsOwnPath(folder + searched))
        folder = CurrentFolder() + "/" + folder;
    // The name as given, constants unapplied: a later "__SIZE__" reloads the
    // same key in the other resolution.
    path = folder + name;
    CheckPath(folder + searched);
    return true;
}

juce::Image QuilvaneImageManager::LoadImageFromFile(const std::string& name)
{
    CLog::LogParts("gui", CLog::kInfo, "[QuilvaneImageManager] Load image from file ", name);
    const std::string path = ResolveImagePath(name);
    if (path.empty())
        return NullImage();
    if (name.back() != ']')
    {
        const std::int64_t start = NowNanoseconds();
        juce::Image image = DecodeFile(path);
        AddLoadingTime(start);
        return image;
    }
    const std::size_t open = name.rfind('[');
    if (open == std::string::npos)
    {
        CLog::LogParts("gui", CLog::kError,
                       "[QuilvaneImageManager] Cannot load specific image from strip file defined as \"", name,
                       "\" : missing [ ");
        return NullImage();
    }
    const char* digits = name.c_str() + open + 1;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(digits, &end, 10);
    if (end == digits || errno == ERANGE || value < INT_MIN || value > INT_MAX)
    {
        CLog::LogParts("gui", CLog::kError,
                       "[QuilvaneImageManager] Cannot load specific image from strip file defined as ", name);
        return NullImage();
    }
    // The strip read counts its own time.
    return GetImageFromStrip(name.substr(0, open), static_cast<std::uint32_t>(value));
}

const juce::Image& QuilvaneImageManager::GetImageFromStrip(const std::string& name, std::uint32_t index)
{
    auto entry = mStrips.find(name);
    if (entry == mStrips.end())
    {
        ReloadImageStrip(name);
        entry = mStrips.find(name);
        if (entry == mStrips.end())
            return NullImage();
    }
    StripEntry& strip = entry->second;
    if (const auto frame = strip.mFrames.find(index); frame != strip.mFrames.end())
        return frame->second;

    juce::Image image;
    std::string tried = StripFileName(strip.mPath);
    if (ExtensionOf(strip.mPath) == kStripExtension || ImageFileExists(tried))
    {
        CLog::LogParts("gui", CLog::kInfo, "[QuilvaneImageManager] Load image from strip file ", tried);
        const std::string resolved = ResolveImagePath(tried);
        if (!resolved.empty())
        {
            const std::int64_t start = NowNanoseconds();
            // Frames count from 1, the strip's images from 0 (frame 0 wraps).
            image = ImageStrip::ReadImage(resolved, index - 1u);
            AddLoadingTime(start);
        }
    }
    else
    {
        tried = NumberedFrameName(strip.mPath, index);
        image = LoadImageFromFile(tried);
    }
    if (image.isValid())
        return strip.mFrames[index] = image;
    QUILVANE_LOG_AT("gui", CLog::kError, "GetImageFromStrip", "image was not found : ", tried, "(", name, ")");
    return NullImage();
}

void QuilvaneImageManager::ReloadImageStrip(const std::string& name)
{
    const std::string path = ApplyConstants(name);
    try
    {
        StripEntry& strip = mStrips[name];
        strip.mPath = path;
        strip.mFrames.clear();
    }
    catch (const std::exception&)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "ReloadImageStrip", "image was not found : ", path, "(", name, ")");
    }
}

void QuilvaneImageManager::ReloadImage(const std::string& key)
{
    if (key.empty())
        return;
    const std::string path = ApplyConstants(key);
    juce::Image image = LoadImageFromFile(path);
    try
    {
        ImageEntry& entry = mImageCache[key];
        entry.mSize = image.isValid() ? ImageSize{image.getWidth(), image.getHeight()} : ImageSize{};
        entry.mImage = std::move(image);
    }
    catch (const std::exception&)
    {
        QUILVANE_LOG_AT("gui", CLog::kError, "ReloadImage", "image was not found : ", path, "(", key, ")");
    }
}

juce::Drawable* QuilvaneImageManager::GetDrawable(const std::string& name)
{
    if (const auto found = mDrawables.find(name); found != mDrawables.end())
        return found->second.get();
    const std::string path = ResolveImagePath(name);
    if (path.empty())
        return nullptr;
    std::unique_ptr<juce::Drawable> drawable;
    try
    {
        if (path[0] == '/')
            drawable = juce::Drawable::createFromSVGFile(juce::File(juce::String::fromUTF8(path.c_str())));
    }
    catch (const std::exception&)
    {
        drawable.reset();
    }
    juce::Drawable* result = drawable.get();
    // A file that failed is remembered as such and not read again.
    mDrawables[name] = std::move(drawable);
    if (result == nullptr)
        QUILVANE_LOG_AT("gui", CLog::kError, "GetDrawable", "drawable image was not found : ", name);
    return result;
}

std::optional<QuilvaneImageManager::ImageSize> QuilvaneImageManager::ReadImageFileSize(const std::string& path)
{
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".svg") == 0)
        return std::nullopt;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file.is_open())
        return std::nullopt;
    const std::int64_t fileSize = file.tellg();
    if (fileSize < 24)
        return std::nullopt;
    file.seekg(0);
    unsigned char b[24];
    file.read(reinterpret_cast<char*>(b), 24);
    if (file.gcount() != 24)
        return std::nullopt;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return JpegSize(file, fileSize, b);
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F')
        return SizeOf(b[6] | static_cast<std::uint32_t>(b[7]) << 8, b[8] | static_cast<std::uint32_t>(b[9]) << 8);
    static constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::equal(b, b + 8, kPngSignature) && b[12] == 'I' && b[13] == 'H' && b[14] == 'D' && b[15] == 'R')
        return SizeOf(BigEndian32(b + 16), BigEndian32(b + 20));
    if (b[0] == 'Q' && b[1] == 'S' && b[2] == 'T' && b[3] == 'R')
        return SizeOf(LittleEndian32(b + 12), LittleEndian32(b + 16));
    return std::nullopt;
}

bool QuilvaneImageManager::GetStripImageSize(const std::string& name, std::uint32_t index, int& width, int& height)
{
    const std::string applied = ApplyConstants(name);
    const std::string strip = StripFileName(applied);
    // Every image of a strip has the size in the strip's header.
    const std::optional<ImageSize> size = ExtensionOf(applied) == kStripExtension || ImageFileExists(strip)
                                              ? ReadImageFileSize(ResolveImagePath(strip))
                                              : ReadImageFileSize(ResolveImagePath(NumberedFrameName(applied, index)));
    if (!size)
        return false;
    width = size->mWidth;
    height = size->mHeight;
    return true;
}

void QuilvaneImageManager::SetImageSize(const std::string& value)
{
    SetConstant(kSizeConstant, value);
    if (value == mSizeValue)
        return;
    mSizeValue = value;
    for (auto& [key, entry] : mImageCache)
    {
        // Entries holding only a header size keep it.
        if (!entry.mImage.isValid())
            continue;
        entry.mImage = LoadImageFromFile(ApplyConstants(key));
        entry.mSize =
            entry.mImage.isValid() ? ImageSize{entry.mImage.getWidth(), entry.mImage.getHeight()} : ImageSize{};
    }
    for (auto& [name, strip] : mStrips)
    {
        strip.mPath = ApplyConstants(name);
        strip.mFrames.clear();
    }
    juce::ImageCache::releaseUnusedImages();
}

void QuilvaneImageManager::UpdateSharedFolder()
{
    Resources* resources = Resources::GetInstance();
    const std::string resourcesFolder = resources->GetResourcesFolder();
    const std::string programData = resources->GetProgramDataFolder();
    std::string shared;
    if (!resourcesFolder.empty() && PathExists(resourcesFolder + ".." + "/" + "Shared"))
        shared = resourcesFolder + ".." + "/" + "Shared";
    else if (!programData.empty() && PathExists(programData + "/" + "Quilvane" + "/" + "Shared"))
        shared = programData + "/" + "Quilvane" + "/" + "Shared";
    else
        shared = stlutils::GetParentPath(resourcesFolder) + "/" + "Shared";
    if (shared == mSharedFolder)
        return;
    mSharedFolder = shared;
    SetConstant(kSharedConstant, shared);
}

void QuilvaneImageManager::ClearImageCache()
{
    mImageCache.clear();
    mStrips.clear();
    juce::ImageCache::releaseUnusedImages();
}

void QuilvaneImageManager::ForgetImage(const std::string& path)
{
    const std::string fileName = boost::filesystem::path(path).filename().string();
    for (auto entry = mImageCache.begin(); entry != mImageCache.end();)
        entry = boost::filesystem::path(entry->first).filename().string() == fileName ? mImageCache.erase(entry)
                                                                                      : std::next(entry);
}

void QuilvaneImageManager::Reset()
{
    mLoadingTime = 0;
    mImageCache.clear();
    mStrips.clear();
    CaseChecker::Reset();
}
} // namespace Quilvane::JuceQuilvaneLib
