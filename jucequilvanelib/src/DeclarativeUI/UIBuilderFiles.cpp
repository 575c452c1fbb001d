#include "DeclarativeUI/ComponentTemplate.h"
#include "DeclarativeUI/UIBuilder.h"

#include "Utils/QuilvaneImageManager.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "ParsedXmlDocument.h"
#include "Resources.h"
#include "stlutils.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
const std::string kIncludeContext = "template-xml-file";
const std::string kSkinPreference = "__SKIN__";

/** A path shown relative to the resources folder when it lies below it. */
std::string RelativePath(const std::string& path, const std::string& resourcesFolder)
{
    if (!resourcesFolder.empty() && path.compare(0, resourcesFolder.size(), resourcesFolder) == 0)
        return path.substr(resourcesFolder.size());
    return path;
}

/** The full path of a file name looked up in the resource folders. */
std::string FindIncludedFile(const std::string& name)
{
    std::string path;
    if (!Resources::GetInstance()->FindFile(name, path, true, false))
        QUILVANE_THROW(kIncludeContext + ": File " + name + " not found");
    return path;
}

/** The required "filename" of an include element, substituted. */
std::string IncludedFileName(const rapidxml::xml_node<>* element, const SShared& shared)
{
    const auto* attribute = element->first_attribute("filename");
    XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, "filename");
    return shared.Substitute(std::string(attribute->value(), attribute->value_size()));
}

/** The reading of one included file: its shown name is the current XML file
    until Done, and once found the file is marked as being read (a file
    already being read further out would include itself without end). On a
    failure the current file stays the one that failed, so that the build's
    error text names it. */
class IncludeScope
{
public:
    IncludeScope(std::vector<std::string>& open, std::string& current, const std::string& shownName)
        : mOpen(open), mCurrent(current), mSaved(current)
    {
        current = shownName;
    }
    ~IncludeScope()
    {
        if (mEntered)
            mOpen.pop_back();
    }
    IncludeScope(const IncludeScope&) = delete;
    IncludeScope& operator=(const IncludeScope&) = delete;

    void Enter(const std::string& path)
    {
        if (std::find(mOpen.begin(), mOpen.end(), path) != mOpen.end())
            QUILVANE_THROW("File " + path + " includes itself");
        mOpen.push_back(path);
        mEntered = true;
    }
    void Done() { mCurrent = mSaved; }

private:
    std::vector<std::string>& mOpen;
    std::string& mCurrent;
    std::string mSaved;
    bool mEntered = false;
};
} // namespace

std::string GetLowerCaseExtension(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

void UIBuilder::ReadSkins()
{
    mShared.mCurrentSkin.clear();
    mShared.mSkins.clear();
    mShared.mStringConstants.erase(kSkinPreference);

    std::string folder;
    if (!Resources::GetInstance()->FindFile(GetSkinsFolder(), folder, false, true))
        return;
    CLog::LogParts("gui", CLog::kInfo, "Found skin folder: ", folder);

    std::set<std::string> subSkinFiles;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    {
        if (!entry.is_regular_file(error) || GetLowerCaseExtension(entry.path().string()) != ".xml")
            continue;
        SkinRecord record;
        record.mName = entry.path().stem().string();
        record.mDisplayName = record.mName;
        std::string path;
        if (!Resources::GetInstance()->FindFile(entry.path().string(), path, true, false))
            QUILVANE_THROW(kIncludeContext + ": File " + entry.path().string() + " not found");
        int syntaxVersion = 1;
        const auto document = ParseXMLFile(path, syntaxVersion);
        if (syntaxVersion != mShared.mSyntaxVersion)
            continue;
        if (const Node* skin = document->FirstNode()->first_node("skin"))
        {
            if (const Attribute* display = skin->first_attribute("display-name"))
                record.mDisplayName.assign(display->value(), display->value_size());
            for (const Node* sub = skin->first_node("subskin"); sub != nullptr; sub = sub->next_sibling("subskin"))
            {
                const Attribute* file = sub->first_attribute("filename");
                if (file == nullptr)
                    QUILVANE_THROW("Missing attribut filename which is mandatory for subskin");
                record.mSubSkinFile.assign(file->value(), file->value_size());
                subSkinFiles.insert(record.mSubSkinFile);
            }
        }
        mShared.mSkins.push_back(std::move(record));
    }
    auto& skins = mShared.mSkins;
    skins.erase(std::remove_if(skins.begin(), skins.end(),
                               [&](const SkinRecord& skin) { return subSkinFiles.count(skin.mName) != 0; }),
                skins.end());
    std::sort(skins.begin(), skins.end(), [](const SkinRecord& a, const SkinRecord& b) { return a.mName < b.mName; });

    std::string stored;
    if (mPresetManager == nullptr || !mPresetManager->GetSlotPreference(0, kSkinPreference, stored))
        return;
    const auto match = std::find_if(skins.begin(), skins.end(), [&](const SkinRecord& skin) {
        return skin.mName == stored || skin.mSubSkinFile == stored;
    });
    if (match != skins.end())
    {
        mShared.mCurrentSkin = match->mName;
    }
    else if (mShared.mSlotIndex == 0)
    {
        // A skin that was removed since it was chosen: the GUI's default skin
        // (its "__SKIN__" constant) is taken, and stored in place of the old
        // choice.
        CLog::LogParts("gui", CLog::kWarning, "[UIBuilder] Stored skin ", stored,
                       " is not available any more; using the default skin");
        return;
    }
    else
    {
        mShared.mCurrentSkin = skins.size() == 1 ? skins.front().mName : std::string();
    }
    XMLUtils::AddStringConstant(mShared, kSkinPreference, mShared.mCurrentSkin, true);
}

std::unique_ptr<ParsedXmlDocument> UIBuilder::ParseXMLFile(const std::string& path, int& syntaxVersion)
{
    QuilvaneImageManager::GetInstance()->CheckPath(path);
    std::string text = stlutils::ReadFile(path);
    if (text.empty())
        QUILVANE_THROW("Failed to read file " + path);
    auto document = std::make_unique<ParsedXmlDocument>(std::move(text), false, path);
    const Node* root = document->FirstNode();
    if (root == nullptr)
        QUILVANE_THROW("File " + path + " has no root node.");
    syntaxVersion = XMLUtils::GetIntAttributeMax("syntax_version", root, nullptr, mShared, 1, 2147483647);
    return document;
}

std::unique_ptr<ParsedXmlDocument> UIBuilder::LoadXMLFileChecked(const std::string& fullPath)
{
    int syntaxVersion = 1;
    auto document = ParseXMLFile(fullPath, syntaxVersion);
    if (syntaxVersion != mShared.mSyntaxVersion)
        QUILVANE_THROW("The file has an incompatible syntax version.\n  " +
                       RelativePath(mGuiFile, mShared.mResourcesFolder) + " uses version " +
                       std::to_string(mShared.mSyntaxVersion) + ".\n  " +
                       RelativePath(fullPath, mShared.mResourcesFolder) + " uses version " +
                       std::to_string(syntaxVersion) + ".\n");
    return document;
}

std::unique_ptr<ParsedXmlDocument> UIBuilder::LoadXMLFile(const std::string& fileName)
{
    return LoadXMLFileChecked(FindIncludedFile(fileName));
}

void UIBuilder::ReadXMLFile(const std::string& fileName, const FileHandler& handler)
{
    const std::string path = FindIncludedFile(fileName);
    IncludeScope scope(mOpenIncludes, mCurrentXMLFile, path);
    scope.Enter(path);
    const auto document = LoadXMLFileChecked(path);
    handler(document->FirstNode());
    scope.Done();
}

void UIBuilder::ReadConstantsFile(Node* element)
{
    ReadXMLFile(IncludedFileName(element, mShared), [this](Node* root) { BuildConstantsFileContent(root); });
}

void UIBuilder::ReadIncludedFile(Node* element, Documents& keptIn, const FileHandler& handler)
{
    const std::string name = IncludedFileName(element, mShared);
    IncludeScope scope(mOpenIncludes, mCurrentXMLFile, name);
    const std::string path = FindIncludedFile(name);
    scope.Enter(path);
    keptIn.push_back(LoadXMLFileChecked(path));
    Node* root = keptIn.back()->FirstNode();
    BuildConstantsAndMacrosNode(root->first_node("constants"), true);
    handler(root);
    scope.Done();
}

void UIBuilder::ReadTemplateFile(Node* element)
{
    ReadIncludedFile(element, mTemplateDocuments, [this](Node* root) {
        Node* templates = root->first_node("templates");
        if (templates == nullptr)
            QUILVANE_THROW(kIncludeContext + ": No node " + "templates" + " found");
        ComponentTemplate::Read(templates, mShared, *this);
    });
}

void UIBuilder::SetSkin(const std::string& skinName, bool rebuild)
{
    if (skinName == mShared.mCurrentSkin)
        return;
    const auto& skins = mShared.mSkins;
    if (std::none_of(skins.begin(), skins.end(), [&](const SkinRecord& skin) { return skin.mName == skinName; }))
        return;
    if (mPresetManager != nullptr)
        mPresetManager->SetSlotPreference(mShared.mSlotIndex, kSkinPreference, skinName, true);
    if (rebuild && mBaseView != nullptr)
        RequestRebuild(mBaseView);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
