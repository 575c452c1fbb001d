#pragma once
// Stand-in of the sample-export description that an instrument's actions XML
// declares: where the instrument's samples live and how presets refer to them.
// The sample work itself comes with the parameter-actions subsystem; this keeps
// the description's content and counts the work asked of it.

#include "Preset/PresetData.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane::WrapperLib
{
class SampleExportHelper
{
public:
    /** The description declared under `node` (its "SampleExportHelper" element); invalid
        when the node declares none. */
    static SampleExportHelper Read(const std::string& filePath, const rapidxml::xml_node<char>& node,
                                   std::int32_t catalogIndex);

    bool IsValid() const { return mValid; }

    /** Export-side sample work on a preset (sample paths under "Factory/" or "User"). */
    void ExportSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target, const std::string& text,
                       bool flag);
    /** Import-side sample work on a preset. */
    void ImportSamples(JuceQuilvaneLib::PresetData& preset, const std::string& target, const std::string& text,
                       bool flag);
    /** Rewrites a preset's sample references for a hardware controller. */
    void PrepareForHardware(JuceQuilvaneLib::PresetData& preset, const std::string& target, const std::string& text);

    /** Five lists of texts (the element's attribute values, by list) and the description's name. */
    std::array<std::vector<std::string>, 5> mLists;
    std::string mName;
    std::int32_t mCatalogIndex = 0;
    bool mValid = false;
    /** What was asked of this copy: "export", "import", "hardware" with the target. */
    std::vector<std::string> mWork;
};
} // namespace Quilvane::WrapperLib
