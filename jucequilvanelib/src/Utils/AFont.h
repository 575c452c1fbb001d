#pragma once
// The editor's fonts: typefaces read from font files of the "fonts/" resource
// folder, each loaded once per process and kept until the registry is
// released (with the application look-and-feel). With the case check on,
// every font file's path is checked as the image manager checks its images.

#include "Utils/CaseChecker.h"

#include "CSingleton.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class AFont : public CSingleton<AFont>, public CaseChecker
{
public:
    AFont();
    ~AFont() override;

    /** A font of the typeface in "fonts/<fileName>", loaded on first use. A file
        that is missing or holds no font logs "Font <fileName> could not be
        loaded." (category "gui", error) and gives the toolkit's default font.
        A path that fails the case check raises CException. */
    juce::Font LoadTypeface(const std::string& fileName);
    /** The file name a loaded typeface of that name was registered under;
        empty when no loaded font has that typeface name. */
    std::string GetRegisteredName(const std::string& typefaceName) const;

private:
    /** The typeface of the file, or null when it cannot be read. */
    juce::Typeface::Ptr ReadTypeface(const std::string& fileName);

    std::map<std::string, juce::Typeface::Ptr> mTypefaces;
};
} // namespace Quilvane::JuceQuilvaneLib
