#include "Params/ParamNamesXml.h"

#include "Params/InstrumentParamDescArray.h"

#include <fstream>
#include <string_view>

namespace Quilvane::WrapperLib
{
namespace
{
/** The text escaped for a double-quoted attribute, so any name gives a file
    XML readers accept. */
std::string EscapeAttribute(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
            break;
        }
    }
    return escaped;
}

void WriteParamLine(std::ofstream& out, const ParameterDescriptor& descriptor)
{
    out << "<param name=\"" << EscapeAttribute(descriptor.mName) << "\" display_name=\""
        << EscapeAttribute(descriptor.mDisplayName) << "\"/>\n";
}
} // namespace

bool WriteParamNamesXml(const std::string& path, std::uint32_t instrumentIndex)
{
    const ParameterDescriptors& set = InstrumentParamDescArray::GetInstance()->GetSlotDescriptors(instrumentIndex);
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out.is_open())
        return false;
    out << "<rootnode>\n<vst>\n";
    for (const ParameterDescriptor& descriptor : set.mVstParamDescriptors)
    {
        if (descriptor.mVstFlags != ParameterDescriptor::kVstMidiCCHelper)
            WriteParamLine(out, descriptor);
    }
    out << "</vst>\n<internal>\n";
    for (const ParameterDescriptor& descriptor : set.mInternalParamDescriptors)
        WriteParamLine(out, descriptor);
    out << "</internal>\n</rootnode>\n" << std::endl;
    return true;
}
} // namespace Quilvane::WrapperLib
