#include "Preset/PresetTextArchive.h"

#include <boost/archive/archive_exception.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <istream>
#include <limits>
#include <locale>
#include <ostream>
#include <stdexcept>
#include <string>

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

PresetTextOArchive::PresetTextOArchive(std::ostream& out)
    : boost::archive::text_oarchive(WithHeader(out), boost::archive::no_header | boost::archive::no_codecvt)
{
}

PresetTextOArchive* PresetTextOArchive::Find(boost::archive::text_oarchive& ar)
{
    return dynamic_cast<PresetTextOArchive*>(&ar);
}

PresetTextOArchive::FloatEntry PresetTextOArchive::WriteFloatEntries(FloatEntry begin, FloatEntry end)
{
    if (begin == end || os.getloc() != ArchiveLocale() ||
        (os.flags() & std::ios_base::basefield) != std::ios_base::dec || (os.flags() & std::ios_base::showpos) != 0)
        return begin;
    // Boost checks the stream before each of its writes.
    if (os.fail())
        throw archive_exception(archive_exception::output_stream_error);
    constexpr std::size_t kFlushAt = 60000;
    std::string text;
    text.reserve(kFlushAt + 512);
    const auto flush = [this, &text] {
        os.write(text.data(), static_cast<std::streamsize>(text.size()));
        if (os.fail())
            throw archive_exception(archive_exception::output_stream_error);
        text.clear();
    };
    char number[64];
    FloatEntry at = begin;
    for (; at != end && std::isfinite(at->second); ++at)
    {
        const std::to_chars_result length = std::to_chars(number, number + sizeof number, at->first.size());
        text += ' ';
        text.append(number, length.ptr);
        text += ' ';
        text += at->first;
        text += ' ';
        // The float goes out as a double, as through the stream.
        const std::to_chars_result value =
            std::to_chars(number, number + sizeof number, static_cast<double>(at->second),
                          std::chars_format::scientific, std::numeric_limits<float>::max_digits10);
        text.append(number, value.ptr);
        if (text.size() >= kFlushAt)
            flush();
    }
    if (!text.empty())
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
} // namespace Quilvane::JuceQuilvaneLib
