#include "Utils/OutlineTypeface.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** A FreeType library and the lock its faces are made and done under: the
    library's list of faces is not safe to change from two threads at once,
    and a typeface's last reference may go on another thread than the one
    that made it. */
struct OutlineTypefaceLibrary
{
    FT_Library handle = nullptr;
    std::mutex faces;

    ~OutlineTypefaceLibrary()
    {
        if (handle != nullptr)
            FT_Done_FreeType(handle);
    }
};

namespace
{
/** One FreeType library for every typeface alive; freed with the last one. */
std::shared_ptr<OutlineTypefaceLibrary> SharedLibrary()
{
    static std::mutex mutex;
    static std::weak_ptr<OutlineTypefaceLibrary> shared;
    const std::lock_guard<std::mutex> lock(mutex);
    std::shared_ptr<OutlineTypefaceLibrary> library = shared.lock();
    if (library == nullptr)
    {
        auto made = std::make_shared<OutlineTypefaceLibrary>();
        if (FT_Init_FreeType(&made->handle) != 0)
        {
            made->handle = nullptr;
            return nullptr;
        }
        library = std::move(made);
        shared = library;
    }
    return library;
}

/** Appends the outline's contours to `path`, each point scaled by `scale` (y
    upwards in the font, downwards in the path). Conic (quadratic) segments
    take the mid-point between two off-curve points as their implied on-curve
    point; a cubic segment needs two off-curve points and an on-curve one.
    False for an outline that breaks these rules. */
bool AppendOutline(juce::Path& path, const FT_Outline& outline, float scale)
{
    const float scaleY = -scale;
    const FT_Vector* points = outline.points;
    const auto tag = [&outline](int p) { return FT_CURVE_TAG(outline.tags[p]); };
    const auto xOf = [&](int p) { return scale * static_cast<float>(points[p].x); };
    const auto yOf = [&](int p) { return scaleY * static_cast<float>(points[p].y); };

    for (int c = 0; c < outline.n_contours; ++c)
    {
        const int first = c == 0 ? 0 : outline.contours[c - 1] + 1;
        const int last = outline.contours[c];
        for (int p = first; p <= last; ++p)
        {
            const float x = xOf(p);
            const float y = yOf(p);
            if (p == first)
            {
                if (tag(p) == FT_CURVE_TAG_CONIC)
                {
                    // The contour starts off the curve: it starts at its last
                    // point, or half-way to it when that is off the curve too.
                    float startX = xOf(last);
                    float startY = yOf(last);
                    if (tag(last) != FT_CURVE_TAG_ON)
                    {
                        startX = (x + startX) * 0.5f;
                        startY = (y + startY) * 0.5f;
                    }
                    path.startNewSubPath(startX, startY);
                }
                else
                    path.startNewSubPath(x, y);
            }

            if (tag(p) == FT_CURVE_TAG_ON)
            {
                if (p != first)
                    path.lineTo(x, y);
            }
            else if (tag(p) == FT_CURVE_TAG_CONIC)
            {
                const int next = p == last ? first : p + 1;
                float endX = xOf(next);
                float endY = yOf(next);
                if (tag(next) == FT_CURVE_TAG_CONIC)
                {
                    endX = (x + endX) * 0.5f;
                    endY = (y + endY) * 0.5f;
                }
                else
                    ++p;
                path.quadraticTo(x, y, endX, endY);
            }
            else if (tag(p) == FT_CURVE_TAG_CUBIC)
            {
                const int second = p + 1;
                const int end = p == last - 1 ? first : p + 2;
                if (p >= last || tag(second) != FT_CURVE_TAG_CUBIC || tag(end) != FT_CURVE_TAG_ON)
                    return false;
                path.cubicTo(x, y, xOf(second), yOf(second), xOf(end), yOf(end));
                p += 2;
            }
        }
        path.closeSubPath();
    }
    return true;
}
} // namespace

struct OutlineTypeface::Face
{
    std::shared_ptr<OutlineTypefaceLibrary> library;
    // FreeType reads the face from this copy for as long as the face lives.
    std::vector<FT_Byte> data;
    FT_Face face = nullptr;

    ~Face()
    {
        if (face != nullptr)
        {
            const std::lock_guard<std::mutex> lock(library->faces);
            FT_Done_Face(face);
        }
    }
    /** The face's height in font units: ascender less descender. */
    float Height() const { return static_cast<float>(face->ascender - face->descender); }
};

juce::Typeface::Ptr OutlineTypeface::Create(const void* data, std::size_t size)
{
    auto face = std::make_unique<Face>();
    face->library = SharedLibrary();
    if (face->library == nullptr || data == nullptr || size == 0)
        return nullptr;
    const auto* bytes = static_cast<const FT_Byte*>(data);
    face->data.assign(bytes, bytes + size);
    FT_Error error = 0;
    {
        const std::lock_guard<std::mutex> lock(face->library->faces);
        error = FT_New_Memory_Face(face->library->handle, face->data.data(), static_cast<FT_Long>(face->data.size()), 0,
                                   &face->face);
    }
    if (error != 0)
    {
        face->face = nullptr;
        return nullptr;
    }
    // Characters are Unicode; a face without a Unicode map is read through its first map.
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0 && face->face->num_charmaps > 0)
        FT_Set_Charmap(face->face, face->face->charmaps[0]);
    return new OutlineTypeface(std::move(face));
}

OutlineTypeface::OutlineTypeface(std::unique_ptr<Face> face) : mFace(std::move(face))
{
    const FT_Face f = mFace->face;
    setCharacteristics(juce::String(f->family_name), juce::String(f->style_name),
                       f->ascender / static_cast<float>(f->ascender - f->descender), L' ');
}

OutlineTypeface::~OutlineTypeface() = default;

bool OutlineTypeface::loadGlyphIfPossible(juce::juce_wchar character)
{
    auto [entry, added] = mGlyphs.try_emplace(character);
    if (!added)
        return entry->second != nullptr;

    const FT_Face face = mFace->face;
    const FT_UInt index = FT_Get_Char_Index(face, static_cast<FT_ULong>(character));
    if (FT_Load_Glyph(face, index,
                      FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP | FT_LOAD_IGNORE_TRANSFORM | FT_LOAD_NO_HINTING) != 0 ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return false;
    const float scale = 1.0f / mFace->Height();
    juce::Path shape;
    if (!AppendOutline(shape, face->glyph->outline, scale))
        return false;
    const float width = static_cast<float>(face->glyph->metrics.horiAdvance) * scale;
    addGlyph(character, shape, width);
    entry->second = std::make_unique<Glyph>(Glyph{index, width});
    return true;
}

const OutlineTypeface::Glyph* OutlineTypeface::Find(juce::juce_wchar character)
{
    auto found = mGlyphs.find(character);
    if (found != mGlyphs.end())
        return found->second.get();
    loadGlyphIfPossible(character);
    return mGlyphs.at(character).get();
}

float OutlineTypeface::Advance(const Glyph& glyph, juce::juce_wchar next) const
{
    const FT_Face face = mFace->face;
    if (next == 0 || (face->face_flags & FT_FACE_FLAG_KERNING) == 0)
        return glyph.width;
    // A character the face does not map has no kerning.
    const FT_UInt right = FT_Get_Char_Index(face, static_cast<FT_ULong>(next));
    if (right == 0)
        return glyph.width;
    FT_Vector kerning{};
    if (FT_Get_Kerning(face, glyph.index, right, FT_KERNING_UNSCALED, &kerning) != 0 || kerning.x == 0)
        return glyph.width;
    const float amount = static_cast<float>(kerning.x) / mFace->Height();
    return amount != 0.0f ? glyph.width + amount : glyph.width;
}

float OutlineTypeface::getStringWidth(const juce::String& text)
{
    float x = 0.0f;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        const juce::juce_wchar c = t.getAndAdvance();
        if (const Glyph* glyph = Find(c))
            x += Advance(*glyph, *t);
        else if (auto fallback = getFallbackTypeface(); fallback != nullptr && fallback.get() != this)
            x += fallback->getStringWidth(juce::String::charToString(c));
    }
    return x;
}

void OutlineTypeface::getGlyphPositions(const juce::String& text, juce::Array<int>& glyphNumbers,
                                        juce::Array<float>& xOffsets)
{
    xOffsets.add(0.0f);
    float x = 0.0f;
    for (auto t = text.getCharPointer(); !t.isEmpty();)
    {
        float width = 0.0f;
        int glyphNumber = 0;
        const juce::juce_wchar c = t.getAndAdvance();
        if (const Glyph* glyph = Find(c))
        {
            width = Advance(*glyph, *t);
            glyphNumber = static_cast<int>(c);
        }
        else if (auto fallback = getFallbackTypeface(); fallback != nullptr && fallback.get() != this)
        {
            // A character this face cannot draw is laid out in the fallback typeface.
            juce::Array<int> fallbackGlyphs;
            juce::Array<float> fallbackOffsets;
            fallback->getGlyphPositions(juce::String::charToString(c), fallbackGlyphs, fallbackOffsets);
            if (!fallbackGlyphs.isEmpty())
            {
                glyphNumber = fallbackGlyphs.getFirst();
                width = fallbackOffsets[1];
            }
        }
        x += width;
        glyphNumbers.add(glyphNumber);
        xOffsets.add(x);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
