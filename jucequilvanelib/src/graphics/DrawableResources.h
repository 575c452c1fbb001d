#pragma once
// Where the drawable layer takes its fonts and bitmaps from: the font and
// image managers of the look-and-feel library. The functions here are the
// only places that reach them.

#include <juce_graphics/juce_graphics.h>

#include <string>

namespace Quilvane::JuceQuilvaneLib::DrawableResources
{
/** The font of that name from the font manager. */
juce::Font LoadFont(const std::string& name);
/** The name the font manager registered the typeface under, else the typeface name. */
std::string GetRegisteredFontName(const std::string& typefaceName);

/** Loads the image of that name (constants already applied) into the image
    cache and writes its key; false when it cannot be loaded. */
bool LoadImage(const std::string& name, std::string& key);
/** The cached image of a key; an invalid image when the key has none. */
juce::Image FindCachedImage(const std::string& key);
/** Loads the image of a key anew into the cache; nothing for an empty key. */
void ReloadImage(const std::string& key);
} // namespace Quilvane::JuceQuilvaneLib::DrawableResources
