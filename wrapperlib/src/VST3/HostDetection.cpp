#include "VST3/HostDetection.h"

#include "stlutils.h"

#include <algorithm>
#include <cctype>
#include <iterator>

namespace Quilvane::WrapperLib::HostDetection
{
namespace
{
constexpr const char* kDisplayNames[kHostCodeCount] = {
    "Unknown Host", "Ableton Live 6", "Ableton Live 7", "Ableton Live 8", "Ableton Live", "Adobe Audition",
    "Adobe Premiere", "Apple Logic", "Ardour", "Standalone Quilvane", "Bitwig Studio", "Cakewalk Sonar 8",
    "Cakewalk Sonar", "ProTools", "DigitalPerformer", "FruityLoops", "Garage Band", "Magix Samplitude",
    "Main Stage", "Pyramix", "Muse Receptor", "Reaper", "Steinberg Cubase 4", "Steinberg Cubase 5",
    "Steinberg Cubase 5 Bridged", "Steinberg Cubase 6", "Steinberg Cubase 7", "Steinberg Cubase",
    "Steinberg Nuendo 3", "Steinberg Nuendo 4", "Steinberg Nuendo 5", "Steinberg Nuendo", "Steinberg Wavelab 5",
    "Steinberg Wavelab 6", "Steinberg Wavelab 7", "Steinberg Wavelab 8", "Steinberg Wavelab",
    "Steinberg TestHost", "Studio One", "Tracktion 3", "Tracktion", "WaveBurner", "VBVSTScanner", "Mixbus",
    "Reason", "Komplete Kontrol", "Maschine", "Waveform"};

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
    case 7: return kKindLogic;
    case 15: return kKindFruityLoops;
    case 11:
    case 12: return kKindSonar;
    case 38: return kKindStudioOne;
    case 13: return kKindProTools;
    case 18: return kKindMainStage;
    case 16: return kKindGarageBand;
    case 21: return kKindReaper;
    case 14: return kKindDigitalPerformer;
    default: return kKindOther;
    }
}
} // namespace Quilvane::WrapperLib::HostDetection
