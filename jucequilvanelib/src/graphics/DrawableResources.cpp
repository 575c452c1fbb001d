#include "graphics/DrawableResources.h"

#include <map>
#include <mutex>

// The image manager and the font manager of today serve neither an image
// cache nor registered font names yet: until they do, images are read from
// their file path into a cache of this file, and fonts are made by typeface
// name.

namespace Quilvane::JuceQuilvaneLib::DrawableResources
{
namespace
{
struct ImageCache
{
    std::mutex mutex;
    std::map<std::string, juce::Image> images;
};

ImageCache& Cache()
{
    static ImageCache cache;
    return cache;
}

juce::Image ReadImageFile(const std::string& path)
{
    if (!juce::File::isAbsolutePath(path))
        return {};
    const juce::File file(path);
    return file.existsAsFile() ? juce::ImageFileFormat::loadFrom(file) : juce::Image();
}
} // namespace

juce::Font LoadFont(const std::string& name)
{
    return juce::Font(name, 14.0f, juce::Font::plain);
}

std::string GetRegisteredFontName(const std::string& typefaceName)
{
    return typefaceName;
}

bool LoadImage(const std::string& name, std::string& key)
{
    juce::Image image = ReadImageFile(name);
    if (!image.isValid())
        return false;
    auto& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.images[name] = image;
    key = name;
    return true;
}

juce::Image FindCachedImage(const std::string& key)
{
    auto& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    const auto found = cache.images.find(key);
    return found != cache.images.end() ? found->second : juce::Image();
}

void ReloadImage(const std::string& key)
{
    if (key.empty())
        return;
    juce::Image image = ReadImageFile(key);
    auto& cache = Cache();
    const std::lock_guard<std::mutex> lock(cache.mutex);
    cache.images[key] = image;
}
} // namespace Quilvane::JuceQuilvaneLib::DrawableResources
