#pragma once
// The editor's fonts: typefaces read from font files of the "fonts/" resource
// folder, each loaded once per process and kept until the registry is
// released (with the application look-and-feel). With the case check on,
// every font file's path is checked as the image manager checks its images.
// Typefaces are read by OutlineTypeface, which loads a glyph without asking
// its kerning against every character of the face (DejaVu Sans: ~6,000).
//
// Fonts the toolkit finds on the system by name (the default sans-serif font
// among them) are the toolkit's own FreeType typefaces. Where the system's face
// is one the "fonts/" folder also holds (Debian's DejaVu Sans, plain and bold,
// installed as "DejaVuSans.ttf" and "DejaVuSans-Bold.ttf"), `StandInFor` gives
// that file's typeface to be drawn instead: the same outlines, metrics and
// kerning, without the per-glyph kerning sweep.

#include "Utils/CaseChecker.h"

#include "CSingleton.h"

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <mutex>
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
    /** The installed font that stands in for the system typeface of that family
        and style (its typeface name and style as the toolkit names them), read on
        first use; null when no installed font is that face, or its file is
        missing or names another face. A path that fails the case check raises
        CException. */
    juce::Typeface::Ptr StandInFor(const juce::String& family, const juce::String& style);

private:
    /** The typeface of the file, or null when it cannot be read. */
    juce::Typeface::Ptr ReadTypeface(const std::string& fileName);

    /** The toolkit's typeface lookup asks for stand-ins on whichever thread
        lays out text, the message thread loads fonts: one at a time. */
    mutable std::mutex mMutex;
    std::map<std::string, juce::Typeface::Ptr> mTypefaces;
    /** Stand-ins by file name; kept apart so that they register no font name. */
    std::map<std::string, juce::Typeface::Ptr> mStandIns;
};
} // namespace Quilvane::JuceQuilvaneLib
