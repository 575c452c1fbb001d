#include "Params/Preferences.h"

#include "Params/NumberText.h"
#include "Params/ParamLog.h"

#include "CryptoHelpers.h"
#include "Resources.h"
#include "XMLUtils.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace Quilvane::WrapperLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;

constexpr int kDecimals = 6; // "%f"

std::string_view ValueOf(const Attribute& attribute)
{
    return {attribute.value(), attribute.value_size()};
}

std::string EncodeBase64(const std::vector<std::uint8_t>& bytes)
{
    return CryptoHelpers::EncodeBase64(bytes.data(), bytes.size());
}

/** Decodes Base64 text; false when it is not valid Base64 (the bytes decoded
    before the fault are kept). */
bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& bytes)
{
    std::string decoded;
    const bool valid = CryptoHelpers::DecodeStandardBase64(text, decoded);
    bytes.assign(decoded.begin(), decoded.end());
    return valid;
}

/** Writes the text to a temporary file beside the path and renames it over
    the path: readers see the old file or the new one, never a part. A file
    that already holds exactly the text is left alone (no write, no sync). */
bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    if (!text.empty() && stlutils::ReadFile(path) == text)
        return true;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool written = ::fchmod(fd, 0644) == 0 && stlutils::WriteAll(fd, text.data(), text.size());
    written = written && ::fsync(fd) == 0;
    written = ::close(fd) == 0 && written;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}
/** Runs a step of Load or Save; an exception is logged (category "gui") after
    the message and the path, and answers false. */
template <class Step>
bool RunLogged(const char* message, const std::string& path, Step&& step)
{
    try
    {
        return step();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("gui", CLog::kError, message, path, " : ", error.what());
    }
    catch (...)
    {
        CLog::LogParts("gui", CLog::kError, message, path);
    }
    return false;
}
} // namespace

void Preferences::SetFolder(const std::string& folder)
{
    mFilePath = Resources::GetUserTemporaryFolder(folder) + "/" + kFileName;
}

void Preferences::SetFloat(const std::string& name, float value)
{
    for (FloatValue& entry : mParamValues)
    {
        if (entry.mName == name)
        {
            entry.mValue = value;
            return;
        }
    }
    mParamValues.push_back({name, value});
}

void Preferences::SetData(const std::string& name, const void* bytes, std::size_t length)
{
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    std::vector<std::uint8_t> copy;
    if (first != nullptr)
        copy.assign(first, first + length);
    for (DataValue& entry : mDataValues)
    {
        if (entry.mName == name)
        {
            entry.mBytes = std::move(copy);
            return;
        }
    }
    mDataValues.push_back({name, std::move(copy)});
}

bool Preferences::GetGuiFloat(const std::string& name, float& value) const
{
    const auto found = mGuiNumbers.find(name);
    if (found == mGuiNumbers.end())
        return false;
    value = found->second;
    return true;
}

bool Preferences::GetValue(const std::string& name, std::string& value) const
{
    const auto found = mGuiTexts.find(name);
    if (found == mGuiTexts.end())
        return false;
    value = found->second;
    return true;
}

bool Preferences::Load()
{
    mParamValues.clear();
    mDataValues.clear();
    mGuiNumbers.clear();
    mGuiTexts.clear();

    if (std::FILE* file = std::fopen(mFilePath.c_str(), "rb"))
        std::fclose(file);
    else
    {
        QUILVANE_LOG_LOCATED("gui", CLog::kNotice, "Load", " xml pref file not found : ", mFilePath);
        return false;
    }

    return RunLogged("[XML] Error on parse preferences file ", mFilePath, [this] {
        rapidxml::xml_document<> document;
        std::string buffer;
        const Node* root = xml_tools::ReadXmlRoot(mFilePath, document, buffer, false);
        if (root == nullptr)
        {
            CLog::LogParts("gui", CLog::kError, " Error on opening preferences XML file : ", mFilePath);
            return false;
        }
        for (const Node* child = root->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (child->type() == rapidxml::node_element)
                ReadElement(*child);
        }
        return true;
    });
}

void Preferences::ReadElement(const Node& element)
{
    const Attribute* nameAttribute = XMLUtils::FindAttribute(&element, "name").first;
    XMLUtils::RequireAttribute(nameAttribute, __FILE__, __LINE__, "name");
    const std::string name(ValueOf(*nameAttribute));

    if (const Attribute* data = XMLUtils::FindAttribute(&element, "data").first)
    {
        std::vector<std::uint8_t> bytes;
        if (!DecodeBase64(ValueOf(*data), bytes))
            CLog::LogParts("Preferences ", CLog::kError, " Error while reading preference (bad data for data pref ",
                           name, ")");
        mDataValues.push_back({name, std::move(bytes)});
        return;
    }

    const Attribute* valueAttribute = XMLUtils::FindAttribute(&element, "value").first;
    XMLUtils::RequireAttribute(valueAttribute, __FILE__, __LINE__, "value");
    const std::string_view value = ValueOf(*valueAttribute);
    const std::string_view elementName(element.name(), element.name_size());
    if (elementName == "guiStr")
        mGuiTexts[name] = std::string(value);
    const float number = static_cast<float>(ReadLeadingNumber(value));
    if (elementName == "param")
        mParamValues.push_back({name, number});
    else if (elementName == "gui")
        mGuiNumbers[name] = number;
}

void Preferences::AddXmlNode(rapidxml::xml_document<>& document, Node* parent, std::string_view element,
                             std::string_view firstName, std::string_view firstValue, std::string_view secondName,
                             std::string_view secondValue)
{
    Node* node = xml_tools::AddElement(document, element, parent);
    xml_tools::AddAttribute(document, node, firstName, firstValue);
    xml_tools::AddAttribute(document, node, secondName, secondValue);
}

bool Preferences::Save()
{
    rapidxml::xml_document<> document;
    Node* root = xml_tools::CreateXmlDocument(&document);
    if (root == nullptr)
    {
        CLog::LogParts("gui", CLog::kError, " Error on opening XML document.");
        return false;
    }
    return RunLogged("[XML] Error on write preferences file ", mFilePath, [&] {
        for (const FloatValue& entry : mParamValues)
            AddXmlNode(document, root, "param", "name", entry.mName, "value", FormatFixed(entry.mValue, kDecimals));
        for (const auto& [name, value] : mGuiNumbers)
            AddXmlNode(document, root, "gui", "name", name, "value", FormatFixed(value, kDecimals));
        for (const auto& [name, value] : mGuiTexts)
            AddXmlNode(document, root, "guiStr", "name", name, "value", value);
        for (const DataValue& entry : mDataValues)
            AddXmlNode(document, root, "param", "name", entry.mName, "data", EncodeBase64(entry.mBytes));

        if (!WriteFileAtomically(mFilePath, xml_tools::PrintDocument(document)))
        {
            CLog::LogParts("gui", CLog::kError, " Failed to save preferences on file ", mFilePath);
            return false;
        }
        return true;
    });
}
} // namespace Quilvane::WrapperLib
