#pragma once
// A widget's image keys: each key names one image of the widget (a
// background, a knob's film strip...) by the path the image manager located;
// the pixels are read on first use and shared through the manager's caches.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <map>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class ComponentImages
{
public:
    /** The path of a key that has no image. */
    static const char* const kNoImage;

    /** The images of `owner`, which repaints on mouse activity once it has a
        hover image. */
    explicit ComponentImages(juce::Component& owner) : mOwner(owner) {}

    /** Locates a single image for the key (the image manager's LoadImage);
        false when its file was not found (the key then has no image). */
    bool SetImageAttribute(const std::string& key, const std::string& name);
    /** Locates a multi-frame image (strip file or numbered frames) for the key. */
    bool DefineImage(const std::string& key, const std::string& name);
    /** The path stored for the key; kNoImage when it has none. */
    const std::string& GetImagePath(const std::string& key) const;
    bool HasImage(const std::string& key) const;
    /** Frame `frame` (from 1) of the key's multi-frame image. */
    const juce::Image& GetImage(const std::string& key, std::uint32_t frame);
    /** The key's single image, decoded on first use. */
    juce::Image GetKeyImage(const std::string& key);
    /** The key's image size from the cache, else from the file's header (cached, not decoded). */
    bool GetImageSize(const std::string& key, int& width, int& height);
    /** The size of one frame of the key's multi-frame image. */
    bool GetFrameSize(const std::string& key, std::uint32_t frame, int& width, int& height);
    /** The drawable of a key whose image is an ".svg" file; null otherwise. */
    juce::Drawable* GetBackgroundDrawable(const std::string& key);
    /** Draws the image of a key over `bounds`: an ".svg" file through the
        image manager's drawable, else the bitmap scaled to the bounds;
        nothing for a key without image. */
    void PaintImageOfKey(juce::Graphics& g, const std::string& key, juce::Rectangle<float> bounds);

private:
    juce::Component& mOwner;
    std::map<std::string, std::string> mImageKeys;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
