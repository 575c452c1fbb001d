#include "Preset/PresetTextArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using boost::archive::archive_exception;

/** The classic locale's number output, except that a finite float in the plain scientific
    form (the form and precision boost writes every float in) is made by std::to_chars, which
    gives the very characters of the classic printf form ("%.9e") at a fraction of its cost. */
class ArchiveNumberOutput : public std::num_put<char>
{
protected:
    iter_type do_put(iter_type out, std::ios_base& stream, char fill, double value) const override
    {
        constexpr std::ios_base::fmtflags kOtherForms =
            std::ios_base::showpos | std::ios_base::uppercase | std::ios_base::showpoint;
        const std::streamsize precision = stream.precision();
        if ((stream.flags() & std::ios_base::floatfield) != std::ios_base::scientific ||
            (stream.flags() & kOtherForms) != 0 || stream.width() != 0 || !std::isfinite(value) || precision < 0 ||
            precision > 40)
            return std::num_put<char>::do_put(out, stream, fill, value);
        char text[64];
        const std::to_chars_result written =
            std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, static_cast<int>(precision));
        if (written.ec != std::errc())
            return std::num_put<char>::do_put(out, stream, fill, value);
        return std::copy(text, written.ptr, out);
    }
};

const std::locale& ArchiveLocale()
{
    static const std::locale locale(std::locale::classic(), new ArchiveNumberOutput);
    return locale;
}

/** The characters of a stream buffer, one call each. */
class BufferCharacters
{
public:
    explicit BufferCharacters(std::streambuf& buffer) : mBuffer(buffer) {}

    int Peek() { return mBuffer.sgetc(); }
    void Skip() { mBuffer.sbumpc(); }
    bool Copy(std::string& to, std::size_t count)
    {
        to.resize(count);
        return mBuffer.sgetn(to.data(), static_cast<std::streamsize>(count)) == static_cast<std::streamsize>(count);
    }

private:
    std::streambuf& mBuffer;
};

/** The characters of a text in memory. */
class MemoryCharacters
{
public:
    explicit MemoryCharacters(std::string_view text) : mAt(text.data()), mEnd(text.data() + text.size()) {}

    int Peek() const { return mAt < mEnd ? std::char_traits<char>::to_int_type(*mAt) : std::char_traits<char>::eof(); }
    void Skip() { ++mAt; }
    bool Copy(std::string& to, std::size_t count)
    {
        if (static_cast<std::size_t>(mEnd - mAt) < count)
            return false;
        to.assign(mAt, count);
        mAt += count;
        return true;
    }

private:
    const char* mAt;
    const char* mEnd;
};

/** Takes characters from a known position on, as the stream's own extractors would for the
    plain forms of an entry, and counts them; any other form is refused (false), with some
    characters taken. */
template <class Characters>
class PlainEntryReader
{
public:
    PlainEntryReader(Characters characters, const std::ctype<char>& ctype, std::int64_t left)
        : mCharacters(characters), mCtype(ctype), mLeft(left)
    {
    }

    std::int64_t Taken() const { return mTaken; }

    /** A text as PresetTextIArchive::ReadText reads it: blanks, the length in at most 18
        digits, one blank, the bytes (no more than the input left). */
    bool Read(std::string& text)
    {
        SkipBlanks();
        std::uint64_t size = 0;
        int digits = 0;
        for (int c = mCharacters.Peek(); c >= '0' && c <= '9'; c = mCharacters.Peek())
        {
            if (++digits > 18)
                return false;
            size = size * 10 + static_cast<std::uint64_t>(c - '0');
            Take();
        }
        if (digits == 0 || mCharacters.Peek() != ' ')
            return false;
        Take();
        if (size > static_cast<std::uint64_t>(mLeft - mTaken))
            return false;
        if (!mCharacters.Copy(text, static_cast<std::size_t>(size)))
            return false;
        mTaken += static_cast<std::int64_t>(size);
        return true;
    }

    /** A float as the stream reads one, in the decimal form -?D+(.D+)?([eE][+-]?D+)? only,
        followed by a blank (left in the input): the stream would take the same characters
        and give the same value (both round correctly) unless the value is out of range,
        which is refused here. */
    bool Read(float& value)
    {
        SkipBlanks();
        char token[64];
        std::size_t length = 0;
        // Each takes what it names into the token while the token has room.
        const auto takeDigits = [&] {
            const std::size_t before = length;
            for (int c = mCharacters.Peek(); c >= '0' && c <= '9' && length + 1 < sizeof token; c = mCharacters.Peek())
            {
                token[length++] = static_cast<char>(c);
                Take();
            }
            return length > before;
        };
        const auto takeEither = [&](char first, char second) {
            const int c = mCharacters.Peek();
            if ((c != first && c != second) || length + 1 >= sizeof token)
                return false;
            token[length++] = static_cast<char>(c);
            Take();
            return true;
        };
        takeEither('-', '-');
        if (!takeDigits())
            return false;
        if (takeEither('.', '.') && !takeDigits())
            return false;
        if (takeEither('e', 'E'))
        {
            takeEither('+', '-');
            if (!takeDigits())
                return false;
        }
        if (!IsBlank(mCharacters.Peek()))
            return false;
        const std::from_chars_result read = std::from_chars(token, token + length, value);
        return read.ec == std::errc() && read.ptr == token + length;
    }

private:
    bool IsBlank(int c) const
    {
        return c != std::char_traits<char>::eof() && mCtype.is(std::ctype_base::space, static_cast<char>(c));
    }

    void Take()
    {
        mCharacters.Skip();
        ++mTaken;
    }

    /** The blanks the stream's extractors skip. */
    void SkipBlanks()
    {
        while (IsBlank(mCharacters.Peek()))
            Take();
    }

    Characters mCharacters;
    const std::ctype<char>& mCtype;
    std::int64_t mLeft = 0;
    std::int64_t mTaken = 0;
};

/** Reads up to `count` entries into `target` through `reader`; the entries read and the
    characters they took. */
template <class Characters, class Value>
std::pair<std::uint64_t, std::int64_t> ReadEntriesWith(PlainEntryReader<Characters>& reader,
                                                       std::map<std::string, Value>& target, std::uint64_t count)
{
    std::string key;
    Value value{};
    std::uint64_t read = 0;
    std::int64_t taken = 0;
    for (; read < count && reader.Read(key) && reader.Read(value); ++read)
    {
        taken = reader.Taken();
        // As boost would insert each: a later entry of the same name replaces the earlier.
        target.insert_or_assign(target.end(), std::move(key), std::move(value));
    }
    return {read, taken};
}

std::ostream& WithHeader(std::ostream& out)
{
    // Numbers in the classic form. The archives leave the stream's character conversion
    // alone (no_codecvt): a conversion facet of the archive's own would be gone when a
    // failed file write is retried at close, and the stream would throw std::bad_cast.
    out.imbue(ArchiveLocale());
    out.write(kPresetArchiveHeader.data(), static_cast<std::streamsize>(kPresetArchiveHeader.size()));
    return out;
}
} // namespace

PresetTextOArchive::PresetTextOArchive(std::ostream& out, ArchiveOutput output)
    : boost::archive::text_oarchive(WithHeader(out), boost::archive::no_header | boost::archive::no_codecvt),
      mOutput(output)
{
}

PresetTextOArchive* PresetTextOArchive::Find(boost::archive::text_oarchive& ar)
{
    return dynamic_cast<PresetTextOArchive*>(&ar);
}

namespace
{
/** The text of a finite float as a double in the scientific form of nine decimals, at `out`,
    in the characters std::to_chars (and printf's "%.9e") gives; returns the end. A float
    from about 1e-12 up to about 1e10 is rounded here in whole numbers, to the nearest and a
    tie to the even last digit as they do, at a fraction of their cost; others go through
    to_chars. */
char* WriteFloatNine(char* out, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits & 0x80000000u) != 0)
        *out++ = '-';
    bits &= 0x7fffffffu;
    if (bits == 0)
    {
        constexpr std::string_view kZero = "0.000000000e+00";
        return std::copy(kZero.begin(), kZero.end(), out);
    }
    // From 2^-40 (about 9.1e-13) up to below 2^33 (about 8.6e9) the whole-number path holds:
    // at most 23 decimal scale steps and a shift of at most 63; others go to to_chars.
    const std::uint32_t biased = bits >> 23;
    if (biased < 127 - 40 || biased > 127 + 32)
    {
        float magnitude = 0.0f;
        std::memcpy(&magnitude, &bits, sizeof magnitude);
        return std::to_chars(out, out + 24, static_cast<double>(magnitude), std::chars_format::scientific,
                             std::numeric_limits<float>::max_digits10)
            .ptr;
    }
    // value = mantissa * 2^power exactly (normal floats only in this range).
    const std::uint64_t mantissa = (bits & 0x7fffffu) | 0x800000u;
    const int power = static_cast<int>(biased) - 150;
    // The decimal exponent: floor(log10(value)), starting from floor(log10(2^(power + 23))),
    // which is at most one below it.
    const int binary = power + 23;
    int exponent = (binary * 78913) >> 18;
    static constexpr std::uint64_t kTens[] = {1ull,
                                              10ull,
                                              100ull,
                                              1000ull,
                                              10000ull,
                                              100000ull,
                                              1000000ull,
                                              10000000ull,
                                              100000000ull,
                                              1000000000ull,
                                              10000000000ull,
                                              100000000000ull,
                                              1000000000000ull,
                                              10000000000000ull,
                                              100000000000000ull,
                                              1000000000000000ull,
                                              10000000000000000ull,
                                              100000000000000000ull,
                                              1000000000000000000ull,
                                              10000000000000000000ull};
    constexpr std::uint64_t kTenDigits = 10000000000ull;
    // The ten significant digits: value * 10^(9 - exponent), its whole part and the rest.
    std::uint64_t digits = 0;
    bool roundUp = false;
    for (;;)
    {
        const int scale = 9 - exponent;
        if (power >= 0)
        {
            // A whole number below 1e10 (scale 0 or more).
            digits = (mantissa << power) * kTens[scale];
            roundUp = false;
        }
        else
        {
            // value * 10^scale = mantissa * 10^scale / 2^-power: below 2^101 for a scale of
            // at most 23.
            using Wide = unsigned __int128;
            const Wide scaled =
                scale <= 19 ? Wide(mantissa) * kTens[scale] : Wide(mantissa) * kTens[scale - 19] * kTens[19];
            const int shift = -power;
            digits = static_cast<std::uint64_t>(scaled >> shift);
            const Wide rest = scaled & ((Wide(1) << shift) - 1);
            const Wide half = Wide(1) << (shift - 1);
            roundUp = rest > half || (rest == half && (digits & 1) != 0);
        }
        if (digits < kTenDigits)
            break;
        ++exponent;
    }
    // No float lies within 5e-11 of its size below a power of ten, so rounding up never
    // carries into an eleventh digit.
    digits += roundUp ? 1 : 0;
    char text[10];
    for (int i = 9; i >= 0; --i)
    {
        text[i] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    }
    *out++ = text[0];
    *out++ = '.';
    out = std::copy(text + 1, text + 10, out);
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int magnitude = exponent < 0 ? -exponent : exponent;
    *out++ = static_cast<char>('0' + magnitude / 10);
    *out++ = static_cast<char>('0' + magnitude % 10);
    return out;
}

const std::string& NameOf(PresetTextOArchive::FloatEntry entry)
{
    return entry->first;
}

const std::string& NameOf(PresetTextOArchive::NamedEntry entry)
{
    return *entry->first;
}
} // namespace

PresetTextOArchive::FloatEntry PresetTextOArchive::WriteFloatEntries(FloatEntry begin, FloatEntry end)
{
    return WriteEntries(begin, end);
}

PresetTextOArchive::NamedEntry PresetTextOArchive::WriteFloatEntries(NamedEntry begin, NamedEntry end)
{
    return WriteEntries(begin, end);
}

template <class Entry>
Entry PresetTextOArchive::WriteEntries(Entry begin, Entry end)
{
    if (begin == end || os.getloc() != ArchiveLocale() ||
        (os.flags() & std::ios_base::basefield) != std::ios_base::dec || (os.flags() & std::ios_base::showpos) != 0)
        return begin;
    // Boost checks the stream before each of its writes.
    if (os.fail())
        throw archive_exception(archive_exception::output_stream_error);
    constexpr std::size_t kFlushAt = 60000;
    std::string text(kFlushAt, ' ');
    std::size_t used = 0;
    const auto flush = [this, &text, &used] {
        os.write(text.data(), static_cast<std::streamsize>(used));
        if (os.fail())
            throw archive_exception(archive_exception::output_stream_error);
        used = 0;
    };
    // Room for `count` more characters at the end of what is kept.
    const auto room = [&](std::size_t count) {
        if (used + count > text.size())
        {
            flush();
            if (count > text.size())
                text.resize(count);
        }
        return text.data() + used;
    };
    char number[64];
    Entry at = begin;
    if (mOutput == ArchiveOutput::kLength)
    {
        // A finite float as a double in the scientific form of nine decimals is "d.ddddddddde"
        // with a sign and two exponent digits (the exponents of floats stay within -45 and
        // 38), and a minus sign before it when its sign bit is set.
        constexpr std::size_t kValueLength = 15;
        std::size_t length = 0;
        for (; at != end && std::isfinite(at->second); ++at)
        {
            const std::to_chars_result digits = std::to_chars(number, number + sizeof number, NameOf(at).size());
            length += static_cast<std::size_t>(digits.ptr - number) + NameOf(at).size() + 3 + kValueLength +
                      (std::signbit(at->second) ? 1 : 0);
        }
        for (std::size_t left = length; left > 0;)
        {
            used = std::min(left, text.size());
            left -= used;
            flush();
        }
        return at;
    }
    // Each entry: a blank, the name's length, a blank, the name, a blank and the value (at most
    // 16 characters; 20 digits of the length at most).
    constexpr std::size_t kMostBesideTheName = 48;
    for (; at != end && std::isfinite(at->second); ++at)
    {
        const std::string& name = NameOf(at);
        char* const start = room(name.size() + kMostBesideTheName);
        char* out = start;
        *out++ = ' ';
        out = std::to_chars(out, out + 24, name.size()).ptr;
        *out++ = ' ';
        std::memcpy(out, name.data(), name.size());
        out += name.size();
        *out++ = ' ';
        // The float goes out as a double, as through the stream.
        out = WriteFloatNine(out, at->second);
        used += static_cast<std::size_t>(out - start);
    }
    if (used > 0)
        flush();
    return at;
}

std::istream& PresetTextIArchive::WithSignature(std::istream& in)
{
    // Checked here, before boost reads the signature as a text whose length is the first
    // number of the input.
    if (!in)
        throw archive_exception(archive_exception::input_stream_error);
    in.imbue(std::locale::classic());
    const std::istream::pos_type start = in.tellg();
    char first[kPresetArchiveSignature.size() + 1];
    in.read(first, sizeof first);
    // The signature and the blank before the library version.
    const std::string_view expected = kPresetArchiveHeader.substr(0, sizeof first);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (std::string_view(first, got) != expected.substr(0, got))
        throw archive_exception(archive_exception::invalid_signature);
    if (got != sizeof first)
        throw archive_exception(archive_exception::input_stream_error);
    in.seekg(start);
    if (!in)
        throw std::runtime_error("preset archive: the input stream cannot seek");
    return in;
}

PresetTextIArchive::PresetTextIArchive(std::istream& in) : boost::archive::text_iarchive(WithSignature(in)), mIn(in)
{
    const std::istream::pos_type at = mIn.tellg();
    mIn.seekg(0, std::ios::end);
    const std::istream::pos_type end = mIn.tellg();
    mIn.seekg(at);
    if (at < 0 || end < 0 || !mIn)
        throw std::runtime_error("preset archive: the input stream cannot seek");
    mEnd = static_cast<std::int64_t>(end);
}

PresetTextIArchive& PresetTextIArchive::Of(boost::archive::text_iarchive& ar)
{
    auto* bounded = dynamic_cast<PresetTextIArchive*>(&ar);
    if (bounded == nullptr)
        throw std::logic_error("preset records are read through PresetTextIArchive");
    return *bounded;
}

std::uint64_t PresetTextIArchive::InputLeft()
{
    const std::istream::pos_type at = mIn.tellg();
    if (at < 0 || static_cast<std::int64_t>(at) >= mEnd)
        return 0;
    return static_cast<std::uint64_t>(mEnd - static_cast<std::int64_t>(at));
}

std::string PresetTextIArchive::ReadText()
{
    std::uint64_t size = 0;
    *this >> size;
    // One blank separates the length from the bytes.
    if (mIn.get() != ' ')
        throw archive_exception(archive_exception::input_stream_error);
    if (size > InputLeft())
        throw std::runtime_error("preset archive: a text of " + std::to_string(size) +
                                 " bytes runs past the end of the input");
    std::string text(static_cast<std::size_t>(size), '\0');
    if (size > 0 && !mIn.read(text.data(), static_cast<std::streamsize>(size)))
        throw archive_exception(archive_exception::input_stream_error);
    return text;
}

std::uint64_t PresetTextIArchive::ReadCollectionHead()
{
    std::uint64_t count = 0;
    *this >> count;
    // Archives of library version 3 and below have no item version.
    const boost::archive::library_version_type libraryVersion = get_library_version();
    if (static_cast<unsigned int>(libraryVersion) > 3)
    {
        unsigned int itemVersion = 0;
        *this >> itemVersion;
    }
    // Every element takes at least one character and a separator (the last one may end
    // the input without its separator).
    if (count > (InputLeft() + 1) / 2)
        throw std::runtime_error("preset archive: a list of " + std::to_string(count) +
                                 " elements runs past the end of the input");
    return count;
}

template <class Value>
std::uint64_t PresetTextIArchive::ReadEntries(std::map<std::string, Value>& target, std::uint64_t count)
{
    if (count == 0 || !mIn.good())
        return 0;
    const std::ctype<char>& ctype = std::use_facet<std::ctype<char>>(mIn.getloc());
    // A text in memory is read where it lies.
    if (auto* view = dynamic_cast<PresetTextView*>(mIn.rdbuf()))
    {
        const std::string_view rest = view->Rest();
        PlainEntryReader<MemoryCharacters> reader(MemoryCharacters(rest), ctype,
                                                  static_cast<std::int64_t>(rest.size()));
        const auto [read, taken] = ReadEntriesWith(reader, target, count);
        view->Skip(static_cast<std::size_t>(taken));
        return read;
    }
    const std::istream::pos_type start = mIn.tellg();
    if (start < 0)
        return 0;
    PlainEntryReader<BufferCharacters> reader(BufferCharacters(*mIn.rdbuf()), ctype,
                                              mEnd - static_cast<std::int64_t>(start));
    const auto [read, taken] = ReadEntriesWith(reader, target, count);
    // Back to the start of the first entry not read here.
    if (read < count)
    {
        mIn.seekg(start + static_cast<std::streamoff>(taken));
        if (!mIn)
            throw std::runtime_error("preset archive: the input stream cannot seek");
    }
    return read;
}

std::uint64_t PresetTextIArchive::ReadPlainEntries(std::map<std::string, float>& target, std::uint64_t count)
{
    return ReadEntries(target, count);
}

std::uint64_t PresetTextIArchive::ReadPlainEntries(std::map<std::string, std::string>& target, std::uint64_t count)
{
    return ReadEntries(target, count);
}

PresetTextView::PresetTextView(std::string_view text)
{
    char* begin = const_cast<char*>(text.data());
    setg(begin, begin, begin + text.size());
}

std::string_view PresetTextView::Rest() const
{
    return std::string_view(gptr(), static_cast<std::size_t>(egptr() - gptr()));
}

void PresetTextView::Skip(std::size_t count)
{
    gbump(static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(egptr() - gptr()))));
}

PresetTextView::pos_type PresetTextView::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode which)
{
    if ((which & std::ios_base::in) == 0)
        return pos_type(off_type(-1));
    const off_type size = egptr() - eback();
    const off_type from = direction == std::ios_base::beg   ? 0
                          : direction == std::ios_base::cur ? gptr() - eback()
                                                            : size;
    const off_type at = from + offset;
    if (at < 0 || at > size)
        return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return pos_type(at);
}

PresetTextView::pos_type PresetTextView::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}
} // namespace Quilvane::JuceQuilvaneLib
