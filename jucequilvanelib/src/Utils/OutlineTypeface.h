#pragma once
// A typeface read from font file data with FreeType: its glyphs are the
// outlines of the file in units of the face's height, loaded when a character
// is first drawn or measured, as the toolkit's own FreeType typeface makes
// them, and text is laid out with the face's pair kerning as that typeface
// lays it out. The kerning of a pair is looked up in the face when the pair is
// laid out; the toolkit's typeface instead asks the kerning of every newly
// loaded glyph against each character of the face, thousands of look-ups per
// glyph in a large face such as DejaVu Sans.
//
// Used on the message thread (or under its lock), as every toolkit typeface.

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <memory>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib
{
class OutlineTypeface : public juce::CustomTypeface
{
public:
    /** The typeface of the first face in the font file data (copied); null when
        FreeType cannot read it. */
    static juce::Typeface::Ptr Create(const void* data, std::size_t size);
    ~OutlineTypeface() override;

    float getStringWidth(const juce::String& text) override;
    void getGlyphPositions(const juce::String& text, juce::Array<int>& glyphNumbers,
                           juce::Array<float>& xOffsets) override;

protected:
    bool loadGlyphIfPossible(juce::juce_wchar character) override;

private:
    struct Face;
    struct Glyph
    {
        unsigned index = 0;
        float width = 0.0f;
    };

    explicit OutlineTypeface(std::unique_ptr<Face> face);

    /** The loaded glyph of the character, loading it on first use; null when
        the face cannot draw it. */
    const Glyph* Find(juce::juce_wchar character);
    /** The glyph's advance when `next` follows it (0: nothing follows). */
    float Advance(const Glyph& glyph, juce::juce_wchar next) const;

    std::unique_ptr<Face> mFace;
    /** Every character asked for: its glyph, or null when it has none. */
    std::unordered_map<juce::juce_wchar, std::unique_ptr<Glyph>> mGlyphs;
};
} // namespace Quilvane::JuceQuilvaneLib
