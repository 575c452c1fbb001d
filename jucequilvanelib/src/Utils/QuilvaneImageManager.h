#pragma once
// The one process-wide keeper of the editor's images. Widgets name an image as
// the GUI XML writes it; the manager finds the file among the resource
// folders, decodes it on first use, caches it and hands out shared references.
// ".svg" files become drawables that the manager owns. It serves the frames of
// multi-frame images, kept as numbered files (knob1.png, knob2.png...) or in
// one image strip file (".qstr"), and reads image sizes from file headers
// without decoding. Two name constants choose the resolution variant of the
// images ("__SIZE__") and reach the shared content folder ("__SHARED__").
// Used on the message thread only.

#include "CSingleton.h"
#include "Utils/CaseChecker.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace juce
{
class Drawable;
}

namespace Quilvane::JuceQuilvaneLib
{
class QuilvaneImageManager : public CSingleton<QuilvaneImageManager>, public CaseChecker
{
public:
    struct ImageSize
    {
        int mWidth = 0;
        int mHeight = 0;
    };

    /** A decoded image by key, or only the size read from its file's header. */
    struct ImageEntry
    {
        juce::Image mImage;
        ImageSize mSize;
    };

    /** A multi-frame image: its name with the constants applied, and the frames read so far. */
    struct StripEntry
    {
        std::string mPath;
        std::map<std::uint32_t, juce::Image> mFrames;
    };

    QuilvaneImageManager();
    ~QuilvaneImageManager() override;

    /** The full path of an image file; when none was found, the name with the
        constants applied and any frame suffix ("[n]") dropped. */
    std::string ResolveImagePath(const std::string& name);

    /** Locates the file of an image name (with `multiFrame`, its strip file or
        its first numbered frame) and writes into `path` the folder followed by
        the name as given, constants unapplied. Reads no pixels. Raises the
        case check's error. */
    bool LoadImage(const std::string& name, std::string& path, bool multiFrame, bool warnIfMissing);

    /** Decodes one image file, or one strip frame for a name ending in "[n]". */
    juce::Image LoadImageFromFile(const std::string& name);

    /** Frame `index` (from 1) of a multi-frame image, cached; the null image when
        unavailable (then tried again on the next request). */
    const juce::Image& GetImageFromStrip(const std::string& name, std::uint32_t index);

    /** Registers a multi-frame image, or refreshes it and drops its frames. */
    void ReloadImageStrip(const std::string& name);

    /** (Re)loads the image of a cache key into the image cache. */
    void ReloadImage(const std::string& key);

    /** The vector image of an ".svg" name, owned by the manager; null when its
        file is missing or not SVG (not retried). */
    juce::Drawable* GetDrawable(const std::string& name);

    /** The size of a JPEG, GIF, PNG or strip file from its first bytes only. */
    static std::optional<ImageSize> ReadImageFileSize(const std::string& path);

    /** The size of one frame of a multi-frame image; the outputs are written
        only when it was found. */
    bool GetStripImageSize(const std::string& name, std::uint32_t index, int& width, int& height);

    /** Sets "__SIZE__"; a new value reloads every loaded image and strip. */
    void SetImageSize(const std::string& value);
    /** The current value of "__SIZE__". */
    const std::string& GetImageSize() const { return mSizeValue; }

    /** Sets "__SHARED__" to the shared content folder. */
    void UpdateSharedFolder();
    /** The current value of "__SHARED__". */
    const std::string& GetSharedFolder() const { return mSharedFolder; }

    /** Empties the image cache and the strips; the toolkit then releases unused images. */
    void ClearImageCache();

    /** Drops every image-cache entry whose key has the file name of `path`. */
    void ForgetImage(const std::string& path);

    /** Counter to 0; empties the image cache, the strips and the checked paths. */
    void Reset() override;

    /** Time spent decoding images and reading strips since the last Reset, in microseconds. */
    int GetLoadingTime() const { return mLoadingTime; }

    /** The one shared invalid image returned when nothing was found. */
    static const juce::Image& NullImage();

    /** Decoded images and header sizes by key; widgets add size-only entries. */
    std::unordered_map<std::string, ImageEntry> mImageCache;

private:
    std::string ApplyConstants(const std::string& name) const;
    /** Looks a file up (absolute names as they stand, others in the resource
        folders); `folder` receives the folder that holds it. */
    static bool FindInFolders(const std::string& file, std::string& folder, bool warn);
    void AddLoadingTime(std::int64_t startNanoseconds);
    void SetConstant(const std::string& name, const std::string& value);

    int mLoadingTime = 0;
    std::map<std::string, std::unique_ptr<juce::Drawable>> mDrawables;
    std::unordered_map<std::string, StripEntry> mStrips;
    std::string mSizeValue;
    std::string mSharedFolder;
    std::map<std::string, std::string> mConstants;
};
} // namespace Quilvane::JuceQuilvaneLib
