#pragma once
// The NKS parameter metadata document: how parameters are drawn (attributes
// by parameter id), the performance page and the groups of sections that NKS
// hosts browse; its validation rules and its MessagePack writer. Nothing here
// knows the controller.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace nks::metadata
{
inline namespace v1
{
namespace parameter_descriptive_info
{
/** How one parameter is drawn. */
struct Attributes
{
    /** 0 continuous, 1 bipolar, 2 toggle, 3 and 4 discrete. */
    std::uint8_t type = 0;
    /** 0 to 7; 6 and 7 are icon styles that need display values. */
    std::uint8_t style = 0;
    std::uint32_t value_count = 0;
    std::vector<std::string> display_values;
};
} // namespace parameter_descriptive_info

/** An entry of a section: 0xFFFFFFFF marks one without a valid id. */
struct Parameter
{
    std::uint32_t id = 0xFFFFFFFFu;
    std::string name;
};

struct Section
{
    std::string name;
    std::vector<Parameter> parameters;
};

struct Group
{
    std::string name;
    std::vector<Section> sections;
};

/** The whole document. */
struct Metadata
{
    std::unordered_map<std::uint32_t, parameter_descriptive_info::Attributes> parameter_descriptive_info;
    std::vector<Section> performance_mode;
    std::vector<Group> groups;
};

/** Code 0 (empty message) for success, else the rule that failed and why. */
struct Result
{
    std::int32_t code = 0;
    std::string message;
};

/** Result codes of the rules. */
enum ResultCode : std::int32_t
{
    kOk = 0,
    kInvalidStyle = 2,
    kNoValueCount = 3,
    kInconsistentValueCount = 4,
    kDiscreteLowerBound = 5,
    kDiscreteUpperBound = 6,
    kMissingDisplayValuesForIconStyle = 7,
    kPerformanceModeUndefined = 9,
    kUndefinedGroupName = 10,
    kUndefinedSectionName = 11,
    kSectionWithoutValidId = 12
};

/** Checks the six attribute rules, then the navigation rules; the first failure wins. */
Result validate(const Metadata& document);

/** Validates; on success replaces `out` with the MessagePack bytes, else leaves it untouched.
    Throws msgpack's type error for a type above 4 or a style above 7, and its
    container size overflow for a container too large for the format. */
Result write(const Metadata& document, std::vector<std::uint8_t>& out);

/** printf-style formatting into a string; throws std::runtime_error "Formatting error" when
    the measured length is 0 or less. */
std::string FormatMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace v1
} // namespace nks::metadata

namespace nks
{
/** Icon names NKS hosts understand. */
namespace NKSIconNames
{
namespace waveforms
{
inline constexpr const char* kNames[] = {
    "default",   "sine",      "square",    "square2",    "square3",    "square4",    "triangle",
    "triangle2", "triangle3", "triangle4", "saw",        "saw2",       "saw3",       "saw4",
    "noise",     "pwm",       "wavetable", "wavetable2", "wavetable3", "wavetable4", "complex"};
}
namespace filters
{
inline constexpr const char* kNames[] = {"default",
                                         "hi_pass",
                                         "resonant_hi_pass",
                                         "lo_pass",
                                         "resonant_lo_pass",
                                         "band_pass",
                                         "all_pass",
                                         "bell",
                                         "prop_q",
                                         "band_shelf",
                                         "analog_lo_shelf",
                                         "analog_hi_shelf",
                                         "baxandall_lo_shelf",
                                         "baxandall_hi_shelf",
                                         "comb",
                                         "band_reject"};
}
} // namespace NKSIconNames
} // namespace nks
