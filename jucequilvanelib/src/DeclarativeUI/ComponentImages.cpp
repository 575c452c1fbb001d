// A widget's image keys, located and read through the image manager.

#include "DeclarativeUI/ComponentImages.h"

#include "Utils/QuilvaneImageManager.h"

#include "stlutils.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
QuilvaneImageManager& Images()
{
    return *QuilvaneImageManager::GetInstance();
}
} // namespace

const char* const ComponentImages::kNoImage = "NO_IMAGE";

bool ComponentImages::SetImageAttribute(const std::string& key, const std::string& name)
{
    std::string path = kNoImage;
    const bool found = Images().LoadImage(name, path, false, true);
    mImageKeys[key] = path;
    // The hover image shows as soon as the pointer comes over the component.
    if (found && key == "bg-image-hover")
        mOwner.setRepaintsOnMouseActivity(true);
    return found;
}

bool ComponentImages::DefineImage(const std::string& key, const std::string& name)
{
    std::string path = kNoImage;
    const bool found = Images().LoadImage(name, path, true, true);
    Images().ReloadImageStrip(path);
    mImageKeys[key] = path;
    return found;
}

const std::string& ComponentImages::GetImagePath(const std::string& key) const
{
    static const std::string noImage = kNoImage;
    const auto found = mImageKeys.find(key);
    return found != mImageKeys.end() ? found->second : noImage;
}

bool ComponentImages::HasImage(const std::string& key) const
{
    return GetImagePath(key) != kNoImage;
}

const juce::Image& ComponentImages::GetImage(const std::string& key, std::uint32_t frame)
{
    if (!HasImage(key))
        return QuilvaneImageManager::NullImage();
    return Images().GetImageFromStrip(GetImagePath(key), frame);
}

juce::Image ComponentImages::GetKeyImage(const std::string& key)
{
    if (!HasImage(key))
        return QuilvaneImageManager::NullImage();
    const std::string& path = GetImagePath(key);
    QuilvaneImageManager& images = Images();
    const auto cached = images.mImageCache.find(path);
    if (cached != images.mImageCache.end() && cached->second.mImage.isValid())
        return cached->second.mImage;
    images.ReloadImage(path);
    const auto loaded = images.mImageCache.find(path);
    return loaded != images.mImageCache.end() ? loaded->second.mImage : QuilvaneImageManager::NullImage();
}

bool ComponentImages::GetImageSize(const std::string& key, int& width, int& height)
{
    if (!HasImage(key))
        return false;
    QuilvaneImageManager& images = Images();
    const std::string resolved = images.ResolveImagePath(GetImagePath(key));
    if (const auto cached = images.mImageCache.find(resolved); cached != images.mImageCache.end())
    {
        width = cached->second.mSize.mWidth;
        height = cached->second.mSize.mHeight;
        return true;
    }
    const auto size = QuilvaneImageManager::ReadImageFileSize(resolved);
    if (!size)
        return false;
    // Layout needs the size only: the entry holds no image.
    images.mImageCache[resolved].mSize = *size;
    width = size->mWidth;
    height = size->mHeight;
    return true;
}

bool ComponentImages::GetFrameSize(const std::string& key, std::uint32_t frame, int& width, int& height)
{
    return HasImage(key) && Images().GetStripImageSize(GetImagePath(key), frame, width, height);
}

juce::Drawable* ComponentImages::GetBackgroundDrawable(const std::string& key)
{
    if (!HasImage(key) || stlutils::GetExtension(GetImagePath(key)) != ".svg")
        return nullptr;
    return Images().GetDrawable(GetImagePath(key));
}

void ComponentImages::PaintImageOfKey(juce::Graphics& g, const std::string& key, juce::Rectangle<float> bounds)
{
    if (!HasImage(key))
        return;
    if (stlutils::GetExtension(GetImagePath(key)) == ".svg")
    {
        juce::Drawable* drawable = GetBackgroundDrawable(key);
        if (drawable == nullptr)
            return;
        // The whole picture (an SVG's view box), not only its drawn shapes.
        juce::Rectangle<float> picture = drawable->getDrawableBounds();
        if (const auto* composite = dynamic_cast<const juce::DrawableComposite*>(drawable))
            if (!composite->getContentArea().isEmpty())
                picture = composite->getContentArea();
        if (!picture.isEmpty())
            drawable->draw(
                g, 1.0f,
                juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit).getTransformToFit(picture, bounds));
        return;
    }
    const juce::Image image = GetKeyImage(key);
    if (image.isValid())
        g.drawImage(image, bounds, juce::RectanglePlacement::stretchToFit);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
