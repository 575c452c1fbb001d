#pragma once
// The values of one instrument slot that survive from one run of the host to
// the next outside presets and the host's state: parameter values saved in the
// preferences file, data blocks and a few named user-interface values, kept in
// a small XML file. Used on the message thread only.

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane::WrapperLib
{
class Preferences
{
public:
    struct FloatValue
    {
        std::string mName;
        float mValue = 0.0f;
    };
    struct DataValue
    {
        std::string mName;
        std::vector<std::uint8_t> mBytes;
    };

    /** The file's name inside its "tmp" folder. */
    static constexpr const char* kFileName = "plugin.pref.xml";

    /** Chooses the file from the given folder (normally the resources
        folder): "tmp/plugin.pref.xml" beside that folder. A folder outside the
        user's data folder (an installed bundle, which may be read-only) is
        mirrored into $XDG_DATA_HOME/Quilvane/<install name>/, so the file is
        always written in the user's data. Objects given the same folder share
        one file. */
    void SetFolder(const std::string& folder);
    const std::string& GetFilePath() const { return mFilePath; }

    /** Sets the first parameter value of that name, or appends one. */
    void SetFloat(const std::string& name, float value);
    /** Sets (a copy of) the first data value of that name, or appends one. */
    void SetData(const std::string& name, const void* bytes, std::size_t length);
    /** A user-interface number; false when absent. */
    bool GetGuiFloat(const std::string& name, float& value) const;
    /** A user-interface text; false when absent. */
    bool GetValue(const std::string& name, std::string& value) const;
    /** Sets a user-interface text. */
    void SetValue(const std::string& name, const std::string& value) { mGuiTexts[name] = value; }

    const std::vector<FloatValue>& GetParamValues() const { return mParamValues; }
    const std::vector<DataValue>& GetDataValues() const { return mDataValues; }

    /** Replaces everything in memory by the file's content. False, after a log
        line, when the file is missing (a notice: normal on the first run) or
        cannot be read; values read before a faulty element are kept. */
    bool Load();
    /** Writes everything to the file, replacing it atomically (a temporary file
        in the same folder, then renamed), so concurrent savers never leave a
        torn file. Creates the folder when needed. A file that already holds
        the same text is left as it is. False after a log line on failure. */
    bool Save();

private:
    /** Appends an element with two attributes (texts copied into the document). */
    static void AddXmlNode(rapidxml::xml_document<>& document, rapidxml::xml_node<>* parent, std::string_view element,
                           std::string_view firstName, std::string_view firstValue, std::string_view secondName,
                           std::string_view secondValue);
    void ReadElement(const rapidxml::xml_node<>& element);

    std::vector<FloatValue> mParamValues;
    std::vector<DataValue> mDataValues;
    std::map<std::string, float> mGuiNumbers;
    std::map<std::string, std::string> mGuiTexts;
    std::string mFilePath;
};
} // namespace Quilvane::WrapperLib
