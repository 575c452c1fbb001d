#include "VST3/standins/SampleExportHelper.h"

#include <rapidxml/rapidxml.hpp>

namespace Quilvane::WrapperLib
{
namespace
{
/** The attributes that fill the five lists, in list order. */
constexpr const char* kListAttributes[5] = {"factory", "user", "extensions", "folders", "tags"};
} // namespace

SampleExportHelper SampleExportHelper::Read(const std::string& filePath, const rapidxml::xml_node<char>& node,
                                            std::int32_t catalogIndex)
{
    (void)filePath;
    SampleExportHelper helper;
    helper.mCatalogIndex = catalogIndex;
    const rapidxml::xml_node<char>* element = node.first_node("SampleExportHelper");
    if (element == nullptr)
        return helper;
    if (const rapidxml::xml_attribute<char>* name = element->first_attribute("name"))
        helper.mName.assign(name->value(), name->value_size());
    for (std::size_t list = 0; list < helper.mLists.size(); ++list)
        for (const rapidxml::xml_attribute<char>* attribute = element->first_attribute(kListAttributes[list]);
             attribute != nullptr; attribute = attribute->next_attribute(kListAttributes[list]))
            helper.mLists[list].emplace_back(attribute->value(), attribute->value_size());
    helper.mValid = true;
    return helper;
}

void SampleExportHelper::ExportSamples(JuceQuilvaneLib::PresetData&, const std::string& target, const std::string&,
                                       bool)
{
    mWork.push_back("export " + target);
}

void SampleExportHelper::ImportSamples(JuceQuilvaneLib::PresetData&, const std::string& target, const std::string&,
                                       bool)
{
    mWork.push_back("import " + target);
}

void SampleExportHelper::PrepareForHardware(JuceQuilvaneLib::PresetData&, const std::string& target, const std::string&)
{
    mWork.push_back("hardware " + target);
}
} // namespace Quilvane::WrapperLib
