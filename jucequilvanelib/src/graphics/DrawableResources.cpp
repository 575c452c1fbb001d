#include "graphics/DrawableResources.h"

#include "Utils/AFont.h"
#include "Utils/QuilvaneImageManager.h"

namespace Quilvane::JuceQuilvaneLib::DrawableResources
{
namespace
{
QuilvaneImageManager& ImageManager()
{
    return *QuilvaneImageManager::GetInstance();
}

/** A name of a font file among the GUI's fonts (rather than a typeface of the system). */
bool IsFontFile(const std::string& name)
{
    const juce::String extension = juce::File::createFileWithoutCheckingPath(name).getFileExtension().toLowerCase();
    return extension == ".ttf" || extension == ".otf";
}
} // namespace

juce::Font LoadFont(const std::string& name)
{
    if (IsFontFile(name))
        return AFont::GetInstance()->LoadTypeface(name);
    return juce::Font(name, 14.0f, juce::Font::plain);
}

std::string GetRegisteredFontName(const std::string& typefaceName)
{
    const std::string registered = AFont::GetInstance()->GetRegisteredName(typefaceName);
    return registered.empty() ? typefaceName : registered;
}

bool LoadImage(const std::string& name, std::string& key)
{
    std::string path;
    if (!ImageManager().LoadImage(name, path, false, true))
        return false;
    if (!FindCachedImage(path).isValid())
        ImageManager().ReloadImage(path);
    if (!FindCachedImage(path).isValid())
        return false;
    key = path;
    return true;
}

juce::Image FindCachedImage(const std::string& key)
{
    const auto& cache = ImageManager().mImageCache;
    const auto found = cache.find(key);
    return found != cache.end() ? found->second.mImage : juce::Image();
}

void ReloadImage(const std::string& key)
{
    if (!key.empty())
        ImageManager().ReloadImage(key);
}
} // namespace Quilvane::JuceQuilvaneLib::DrawableResources
