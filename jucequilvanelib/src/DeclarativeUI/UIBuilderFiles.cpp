#include "DeclarativeUI/UIBuilder.h"

#include "Utils/XMLUtils.h"

#include "CException.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"

#include <fstream>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void UIBuilder::ReadSkins()
{
}

std::unique_ptr<ParsedXmlDocument> UIBuilder::ParseXMLFile(const std::string& path, int& syntaxVersion)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    auto document = std::make_unique<ParsedXmlDocument>(std::move(text).str(), false, path);
    syntaxVersion = 1;
    if (Node* root = document->FirstNode())
        syntaxVersion = XMLUtils::GetIntAttributeMax("syntax_version", root, nullptr, mShared, 1, 2147483647);
    return document;
}

std::unique_ptr<ParsedXmlDocument> UIBuilder::LoadXMLFileChecked(const std::string& fullPath)
{
    int syntaxVersion = 1;
    return ParseXMLFile(fullPath, syntaxVersion);
}

std::unique_ptr<ParsedXmlDocument> UIBuilder::LoadXMLFile(const std::string& fileName)
{
    std::string path;
    if (!Resources::GetInstance()->FindFile(fileName, path, true, false))
        QUILVANE_THROW("File " + fileName + " not found");
    return LoadXMLFileChecked(path);
}

void UIBuilder::ReadXMLFile(const std::string& fileName, const FileHandler& handler)
{
    std::string path;
    if (!Resources::GetInstance()->FindFile(fileName, path, true, false))
        QUILVANE_THROW("File " + fileName + " not found");
    const std::string saved = mCurrentXMLFile;
    mCurrentXMLFile = path;
    auto document = LoadXMLFileChecked(path);
    handler(document->FirstNode());
    mCurrentXMLFile = saved;
}

void UIBuilder::ReadConstantsFile(Node* /*element*/)
{
}
void UIBuilder::ReadPredefinedStyleFile(Node* /*element*/)
{
}
void UIBuilder::ReadTemplateFile(Node* /*element*/)
{
}
void UIBuilder::SetSkin(const std::string& /*skinName*/, bool /*rebuild*/)
{
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
