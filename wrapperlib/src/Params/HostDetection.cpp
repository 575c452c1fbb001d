#include "Params/HostDetection.h"

#include "stlutils.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace Quilvane::WrapperLib::HostDetection
{
namespace
{
constexpr const char* kDisplayNames[kHostCodeCount] = {"Unknown Host",
                                                       "Ableton Live 6",
                                                       "Ableton Live 7",
                                                       "Ableton Live 8",
                                                       "Ableton Live",
                                                       "Adobe Audition",
                                                       "Adobe Premiere",
                                                       "Apple Logic",
                                                       "Ardour",
                                                       "Standalone Quilvane",
                                                       "Bitwig Studio",
                                                       "Cakewalk Sonar 8",
                                                       "Cakewalk Sonar",
                                                       "ProTools",
                                                       "DigitalPerformer",
                                                       "FruityLoops",
                                                       "Garage Band",
                                                       "Magix Samplitude",
                                                       "Main Stage",
                                                       "Pyramix",
                                                       "Muse Receptor",
                                                       "Reaper",
                                                       "Steinberg Cubase 4",
                                                       "Steinberg Cubase 5",
                                                       "Steinberg Cubase 5 Bridged",
                                                       "Steinberg Cubase 6",
                                                       "Steinberg Cubase 7",
                                                       "Steinberg Cubase",
                                                       "Steinberg Nuendo 3",
                                                       "Steinberg Nuendo 4",
                                                       "Steinberg Nuendo 5",
                                                       "Steinberg Nuendo",
                                                       "Steinberg Wavelab 5",
                                                       "Steinberg Wavelab 6",
                                                       "Steinberg Wavelab 7",
                                                       "Steinberg Wavelab 8",
                                                       "Steinberg Wavelab",
                                                       "Steinberg TestHost",
                                                       "Studio One",
                                                       "Tracktion 3",
                                                       "Tracktion",
                                                       "WaveBurner",
                                                       "VBVSTScanner",
                                                       "Mixbus",
                                                       "Reason",
                                                       "Komplete Kontrol",
                                                       "Maschine",
                                                       "Waveform"};

struct NameTest
{
    const char* mText;
    std::int32_t mCode;
};

// Tested in this order: a versioned or longer name comes before the name it
// contains ("Cubase 5 Bridged" before "Cubase 5" before "Cubase"), and names
// that contain another host's name before that host ("Mixbus" is built on
// Ardour, "Waveform" contains "Wave").
constexpr NameTest kTests[] = {
    {"Live 6", 1},
    {"Live 7", 2},
    {"Live 8", 3},
    {"Live", 4},
    {"Audition", 5},
    {"Adobe Premiere", 6},
    {"Logic", 7},
    {"Pro Tools", 13},
    {"ProTools", 13},
    {"Nuendo 3", 28},
    {"Nuendo 4", 29},
    {"Nuendo 5", 30},
    {"Nuendo", 31},
    {"Cubase 4", 22},
    {"Cubase 5 Bridged", 24},
    {"Cubase 5", 23},
    {"Cubase 6", 25},
    {"Cubase 7", 26},
    {"Cubase", 27},
    {"Wavelab 5", 32},
    {"Wavelab 6", 33},
    {"Wavelab 7", 34},
    {"Wavelab 8", 35},
    {"Wavelab", 36},
    {"TestHost", 37},
    {"Standalone Quilvane", 9},
    {"Bitwig", 10},
    {"Sonar 8", 11},
    {"Sonar", 12},
    {"Digital Performer", 14},
    {"DigitalPerformer", 14},
    {"FL Studio", 15},
    {"Fruity", 15},
    {"GarageBand", 16},
    {"Garage Band", 16},
    {"Samplitude", 17},
    {"MainStage", 18},
    {"Main Stage", 18},
    {"Pyramix", 19},
    {"Receptor", 20},
    {"Reaper", 21},
    {"Studio One", 38},
    {"Tracktion 3", 39},
    {"Tracktion", 40},
    {"WaveBurner", 41},
    {"VBVSTScanner", 42},
    {"Mixbus", 43},
    {"Ardour", 8},
    {"Reason", 44},
    {"Komplete Kontrol", 45},
    {"Maschine", 46},
    {"Waveform", 47},
    // The product's own standalone application.
    {"Orvella", 9},
};

std::string Lower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}
} // namespace

std::int32_t GetHostType(std::string_view hostName)
{
    std::string name(hostName);
    // The audio-unit service process stands for the application that hosts it.
    if (name.find("AUHostingServiceXPC") != std::string::npos)
        name = stlutils::GetHostApplicationName();
    const std::string lower = Lower(name);
    for (const NameTest& test : kTests)
        if (lower.find(Lower(test.mText)) != std::string::npos)
            return test.mCode;
    return kUnknownHost;
}

namespace
{
/** Where a pattern of the executable detection is searched. */
enum class Field
{
    kPath,
    kName
};

struct ExecutableTest
{
    const char* mPattern;
    Field mField;
    std::int32_t mCode;
};

// In this order; the first match decides. The version of a host is read from
// its path, the product from the executable's name.
constexpr ExecutableTest kExecutableTests[] = {
    {"Live 6.", Field::kPath, 1},
    {"Live 7.", Field::kPath, 2},
    {"Live 8.", Field::kPath, 3},
    {"Live", Field::kName, 4},
    {"Adobe Premiere", Field::kName, 6},
    {"Logic", Field::kName, 7},
    {"Pro Tools", Field::kName, 13},
    {"Nuendo 3", Field::kName, 28},
    {"Nuendo 4", Field::kName, 29},
    {"Nuendo 5", Field::kName, 30},
    {"Nuendo", Field::kName, 31},
    {"Cubase 4", Field::kName, 22},
    {"Cubase 5", Field::kName, 23},
    {"Cubase 6", Field::kName, 25},
    {"Cubase 7", Field::kName, 26},
    {"Cubase", Field::kName, 27},
    {"Wavelab 7", Field::kPath, 34},
    {"Wavelab 8", Field::kPath, 35},
    {"Wavelab", Field::kName, 36},
    {"WaveBurner", Field::kName, 41},
    {"Digital Performer", Field::kName, 14},
    {"reaper", Field::kName, 21},
    {"Studio One", Field::kPath, 38},
    {"Tracktion 3", Field::kPath, 39},
    {"Tracktion", Field::kName, 40},
    {"FL", Field::kName, 15},
    {"Bitwig", Field::kName, 10},
    {"GarageBand", Field::kName, 16},
    {"MainStage", Field::kName, 18},
    {"Mixbus", Field::kName, 43},
    {"Reason", Field::kName, 44},
    {"Komplete Kontrol", Field::kName, 45},
    {"Maschine", Field::kName, 46},
    {"Waveform", Field::kName, 47},
    // The product's own standalone application, by the product's display name.
    {"Orvella", Field::kName, 9},
};
} // namespace

bool ContainsNoCase(std::string_view text, std::string_view pattern)
{
    if (pattern.empty())
        return !text.empty();
    const auto upper = [](char c) { return std::toupper(static_cast<unsigned char>(c)); };
    const auto found = std::search(text.begin(), text.end(), pattern.begin(), pattern.end(),
                                   [&](char a, char b) { return upper(a) == upper(b); });
    return found != text.end();
}

std::int32_t GetHostTypeOf(std::string_view path, std::string_view name)
{
    std::string hostPath(path);
    std::string hostName(name);
    // The out-of-process audio-unit service stands for the application that hosts it.
    if (hostPath.find("AUHostingServiceXPC") != std::string::npos)
        hostPath = hostName = stlutils::GetHostApplicationName();
    for (const ExecutableTest& test : kExecutableTests)
        if (ContainsNoCase(test.mField == Field::kPath ? hostPath : hostName, test.mPattern))
            return test.mCode;
    return kUnknownHost;
}

std::int32_t GetHostType()
{
    const std::string path = stlutils::GetHostFullPath();
    return GetHostTypeOf(path, stlutils::GetFileName(path));
}

const char* GetHostDisplayName(std::int32_t code)
{
    if (code < 0 || code >= kHostCodeCount)
        return "";
    return kDisplayNames[code];
}

std::int32_t HostKindFromCode(std::int32_t code)
{
    if (code >= 1 && code <= 4)
        return kKindLive;
    if (code >= 22 && code <= 27)
        return kKindCubase;
    switch (code)
    {
    case 7:
        return kKindLogic;
    case 15:
        return kKindFruityLoops;
    case 11:
    case 12:
        return kKindSonar;
    case 38:
        return kKindStudioOne;
    case 13:
        return kKindProTools;
    case 18:
        return kKindMainStage;
    case 16:
        return kKindGarageBand;
    case 21:
        return kKindReaper;
    case 14:
        return kKindDigitalPerformer;
    default:
        return kKindOther;
    }
}
} // namespace Quilvane::WrapperLib::HostDetection
