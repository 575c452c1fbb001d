#pragma once
// A host-visible parameter as the VST3 host sees it: the parameter information
// record, the current normalised value and the display precision, with the
// conversions between normalised, plain and text forms. This plain class has
// the members and operations of the SDK's parameter class
// (Steinberg::Vst::Parameter) so that VstParam can be bound to the SDK later
// without changing its behaviour.

#include "Params/InternedText.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Quilvane::WrapperLib
{
/** A UTF-16 character and the SDK's fixed 128-character text. */
using TChar = char16_t;
using String128 = TChar[128];

/** The host's description of a parameter (the SDK's ParameterInfo). */
struct HostParameterInfo
{
    /** `flags` bits. */
    enum : std::int32_t
    {
        kNoFlags = 0,
        kCanAutomate = 1 << 0,
        kIsReadOnly = 1 << 1,
        kIsWrapAround = 1 << 2,
        kIsList = 1 << 3,
        kIsHidden = 1 << 4,
        kIsProgramChange = 1 << 15,
        kIsBypass = 1 << 16
    };

    std::uint32_t id = 0;
    String128 title = {};
    String128 shortTitle = {};
    String128 units = {};
    std::int32_t stepCount = 0;
    double defaultNormalizedValue = 0.0;
    std::int32_t unitId = 0;
    std::int32_t flags = 0;
};

class HostParameter
{
public:
    /** The SDK's change message. */
    static constexpr std::int32_t kChanged = 0;

    HostParameter();
    virtual ~HostParameter();
    HostParameter(const HostParameter&) = delete;
    HostParameter& operator=(const HostParameter&) = delete;

    /** The host's record, made on each call from the kept numbers and UTF-8
        texts: a parameter does not keep the record's 768 bytes of UTF-16
        texts (20,000 parameters per instance). */
    HostParameterInfo getInfo() const;
    /** Writes the host's record into the host's own (the SDK's ParameterInfo or
        HostParameterInfo) where it lies, with no record between: every field
        and every unit of the three texts, the units after each terminator
        zero, so the record is the same whatever the host's held before. */
    template <class Record>
    void fillInfo(Record& record) const
    {
        record.id = HostId();
        WriteInfoTexts(record.title, record.shortTitle, record.units);
        record.stepCount = HostStepCount();
        record.defaultNormalizedValue = HostDefault();
        record.unitId = info.unitId;
        record.flags = HostFlags();
    }
    std::uint32_t getId() const { return HostId(); }
    std::int32_t getFlags() const { return HostFlags(); }
    void setUnitID(std::int32_t id) { info.unitId = id; }
    std::int32_t getUnitID() const { return info.unitId; }
    std::int32_t getPrecision() const { return precision; }
    void setPrecision(std::int32_t value) { precision = value; }

    double getNormalized() const { return valueNormalized; }
    /** Stores the value limited to 0 to 1 (as the SDK does); true (after a
        change notification) when it changed. */
    virtual bool setNormalized(double value);
    virtual void toString(double normalized, String128 text) const;
    virtual bool fromString(const TChar* text, double& normalized) const;
    virtual double toPlain(double normalized) const;
    virtual double toNormalized(double plain) const;

    /** Tells the parameter's observers that it changed; nothing here until the
        SDK binding connects observers. */
    virtual void changed(std::int32_t message = kChanged);

protected:
    // The id, the units text, the step count, the flags and the default are what the
    // parameter holds as the wrapper's parameter already: the host's record reads them
    // there rather than keeping copies (20,000 parameters per instance).
    /** The title (and short title) of the host's record, in UTF-8: a parameter
        keeps its name once, where it keeps its other texts. */
    virtual const std::string& Title() const = 0;
    virtual std::uint32_t HostId() const = 0;
    /** The units of the host's record, in UTF-8. */
    virtual const std::string& HostUnitsText() const = 0;
    virtual std::int32_t HostStepCount() const = 0;
    virtual std::int32_t HostFlags() const = 0;
    /** The default as the float it is made from (the record widens it). */
    virtual float HostDefault() const = 0;

    /** The record's three texts, whole: the title (also the short title) and
        the units, each zero after its terminator. */
    void WriteInfoTexts(TChar* title, TChar* shortTitle, TChar* units) const;

    /** The record's numbers the parameter keeps for the host alone. */
    struct KeptInfo
    {
        std::int32_t unitId = 0;
    };
    double valueNormalized = 0.0;
    KeptInfo info;
    std::int32_t precision = 4;
};

/** Copies UTF-8 text into a 128-character UTF-16 text: at most 127 characters
    (never half of a surrogate pair) and a terminator; invalid bytes become U+FFFD.
    Returns the number of characters before the terminator; the units after it
    are left as they were. */
std::size_t CopyToString128(std::string_view utf8, String128 out);

/** The UTF-8 form of a terminated UTF-16 text, reading at most `maxUnits`
    characters; unpaired surrogates become U+FFFD. */
std::string ToUtf8(const TChar* text, std::size_t maxUnits = 128);

/** The UTF-8 form of a 128-character text (up to its terminator). */
inline std::string String128ToUtf8(const String128 text)
{
    return ToUtf8(text, 128);
}
} // namespace Quilvane::WrapperLib
