#pragma once
// The text archives of the preset records. Every archive written begins with
// "22 serialization::archive 10 ", the header of archive library version 10
// that every reader of these files expects, whatever boost version writes the
// body (boost 1.74 would write its own version, 18; the body of these records
// is the same in both, see PresetDataArchive.cpp).
//
// Reading treats the text as untrusted: before a text or a list is allocated,
// its length or count is checked against what is left of the input, so a
// corrupt number cannot make the reader allocate more than the input holds.

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The signature every archive begins with. */
inline constexpr std::string_view kPresetArchiveSignature = "22 serialization::archive";
/** The header written before the body: signature and archive library version 10. */
inline constexpr std::string_view kPresetArchiveHeader = "22 serialization::archive 10 ";

/** What an output archive gives its stream. */
enum class ArchiveOutput
{
    /** The archive's text. */
    kText,
    /** Only as many characters as the text has, for a stream that counts them: the map
        entries the archive writes itself go out as blanks of their length. */
    kLength,
};

/** A boost text output archive behind our own header (library version 10). The archive
    ends with a line break when it is destroyed. */
class PresetTextOArchive : public boost::archive::text_oarchive
{
public:
    using FloatEntry = std::map<std::string, float>::const_iterator;

    explicit PresetTextOArchive(std::ostream& out, ArchiveOutput output = ArchiveOutput::kText);

    /** The archive behind a boost archive reference, or null for another archive. */
    static PresetTextOArchive* Find(boost::archive::text_oarchive& ar);

    /** Writes the map entries from `begin` on in the very characters boost writes for each
        (" <length> <name> <value>", the value in the scientific form of nine decimals), once
        boost has written an entry of the map (the pair's class preamble comes before the
        first). Stops at the end or at the first entry that is not finite, which boost must
        write, and returns where it stopped; writes nothing when the stream no longer formats
        numbers the archive's way. Stream errors throw as boost's own writes do. */
    FloatEntry WriteFloatEntries(FloatEntry begin, FloatEntry end);
    /** The same for entries of names held elsewhere. */
    using NamedEntry = std::vector<std::pair<const std::string*, float>>::const_iterator;
    NamedEntry WriteFloatEntries(NamedEntry begin, NamedEntry end);

    /** Values that stand for those of the next record written (see PresetData::SaveToArchive);
        taking them clears them. */
    void SetValuesInPlace(const std::vector<std::pair<const std::string*, float>>* values) { mValuesInPlace = values; }
    const std::vector<std::pair<const std::string*, float>>* TakeValuesInPlace()
    {
        const auto* values = mValuesInPlace;
        mValuesInPlace = nullptr;
        return values;
    }

private:
    template <class Entry>
    Entry WriteEntries(Entry begin, Entry end);

    ArchiveOutput mOutput;
    const std::vector<std::pair<const std::string*, float>>* mValuesInPlace = nullptr;
};

/** A stream buffer that reads a text held elsewhere (which outlives it), where it lies:
    seekable, read-only. An archive over it reads its plain map entries without a call
    per character. */
class PresetTextView : public std::streambuf
{
public:
    explicit PresetTextView(std::string_view text);

    /** The text from the read position on. */
    std::string_view Rest() const;
    /** Moves the read position on by `count` (at most to the end). */
    void Skip(std::size_t count);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

/** A boost text input archive over a seekable stream, whose reads of texts and list heads
    are bounded by the input left. The record classes read only through it. */
class PresetTextIArchive : public boost::archive::text_iarchive
{
public:
    /** Opens the archive at the stream's position: boost's input stream error when the stream
        has failed or ends within the signature, its invalid-signature error when the input
        does not begin with the signature, its unsupported-version error for a library version
        above boost's own. */
    explicit PresetTextIArchive(std::istream& in);

    /** The archive behind a boost archive reference; throws std::logic_error when the records
        are read through another archive. */
    static PresetTextIArchive& Of(boost::archive::text_iarchive& ar);

    /** A text: its length, a blank, its bytes. */
    std::string ReadText();
    /** A collection's head, boost's form: element count, then (library version 4 and above)
        the item version. Throws when the count cannot fit in the input left. */
    std::uint64_t ReadCollectionHead();
    /** Bytes between the read position and the end of the input. */
    std::uint64_t InputLeft();

    /** Reads up to `count` further entries of a map, once boost has read an entry of it (the
        pair's class preamble comes before the first), into `target`, where each entry would
        have gone through boost: the same characters taken and the same key and value kept.
        An entry is read here only in the plain form (" <length> <name> <value>", the value a
        float in decimal digits or a text): at the first entry in any other form the position
        goes back to that entry's start, for boost to read or refuse it. Returns the number of
        entries read. */
    std::uint64_t ReadPlainEntries(std::map<std::string, float>& target, std::uint64_t count);
    std::uint64_t ReadPlainEntries(std::map<std::string, std::string>& target, std::uint64_t count);

private:
    /** `in`, once its first bytes are known to be the signature. */
    static std::istream& WithSignature(std::istream& in);

    template <class Value>
    std::uint64_t ReadEntries(std::map<std::string, Value>& target, std::uint64_t count);

    std::istream& mIn;
    std::int64_t mEnd = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
