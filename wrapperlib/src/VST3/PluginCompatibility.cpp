#include "VST3/PluginCompatibility.h"

#include "CLog.h"

#include "pluginterfaces/base/ibstream.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace Quilvane::WrapperLib
{
namespace
{
std::string Hex(const Steinberg::TUID id)
{
    std::string text;
    char byte[3];
    for (int i = 0; i < 16; ++i)
    {
        std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(id[i]));
        text += byte;
    }
    return text;
}
} // namespace

std::string Vst2ClassIdText(std::uint32_t uniqueId, const std::string& pluginName)
{
    // "VST" marker, the four-character id, then the first nine characters of
    // the lower-case name (zero-padded), each as two hexadecimal digits.
    char text[40];
    std::snprintf(text, sizeof text, "%06X%08X", ('V' << 16) | ('S' << 8) | 'T', uniqueId);
    std::string result = text;
    for (std::size_t i = 0; i < 9; ++i)
    {
        const unsigned char c =
            i < pluginName.size() ? static_cast<unsigned char>(std::tolower(static_cast<unsigned char>(pluginName[i])))
                                  : 0;
        std::snprintf(text, sizeof text, "%02X", c);
        result += text;
    }
    return result;
}

PluginCompatibility::PluginCompatibility(const Steinberg::TUID newClassId, std::uint32_t vst2UniqueId,
                                         std::string vst2Name)
    : mVst2UniqueId(vst2UniqueId), mVst2Name(std::move(vst2Name))
{
    std::memcpy(mNewClassId, newClassId, sizeof(Steinberg::TUID));
}

std::string PluginCompatibility::GetCompatibilityJSON() const
{
    // Hosts compare this text as the plug-in has always written it: a blank
    // after each colon and a comma before the closing brace and bracket.
    return "[{\"New\": \"" + Hex(mNewClassId) + "\",\"Old\": [\"" + Vst2ClassIdText(mVst2UniqueId, mVst2Name) +
           "\"],},]";
}

Steinberg::tresult PLUGIN_API PluginCompatibility::getCompatibilityJSON(Steinberg::IBStream* stream)
{
    if (stream == nullptr)
    {
        CLog::LogParts("parameters", CLog::kError, "[VST2 -> VST3] Failed to open the stream");
        return Steinberg::kResultFalse;
    }
    const std::string json = GetCompatibilityJSON();
    Steinberg::int32 written = 0;
    Steinberg::tresult result =
        stream->write(const_cast<char*>(json.data()), static_cast<Steinberg::int32>(json.size()), &written);
    // A short write is a failed write: the host would read a cut text.
    if (result == Steinberg::kResultOk && written != static_cast<Steinberg::int32>(json.size()))
        result = Steinberg::kResultFalse;
    if (result != Steinberg::kResultOk)
        CLog::LogParts("parameters", CLog::kError, "[VST2 -> VST3] Failed to write into the stream");
    return result;
}

Steinberg::tresult PLUGIN_API PluginCompatibility::queryInterface(const Steinberg::TUID queriedIid, void** obj)
{
    if (Steinberg::FUnknownPrivate::iidEqual(queriedIid, Steinberg::IPluginCompatibility::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(queriedIid, Steinberg::FUnknown::iid))
    {
        addRef();
        *obj = static_cast<Steinberg::IPluginCompatibility*>(this);
        return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API PluginCompatibility::addRef()
{
    return mRefCount.Add();
}

Steinberg::uint32 PLUGIN_API PluginCompatibility::release()
{
    const Steinberg::uint32 count = mRefCount.Release();
    if (count == 0)
        delete this;
    return count;
}
} // namespace Quilvane::WrapperLib
