#include "Tutorials/TutorialModel.h"
#include "NumberText.h"
#include "Tutorials/TutoTextStyles.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLText.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "xml_tools.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <set>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;
using DeclarativeUI::SShared;

const Attribute* AttributeOf(const Node* node, const char* name)
{
    return XMLUtils::FindAttribute(node, name).first;
}

std::string Expanded(const Node* node, const char* name, const SShared& shared)
{
    return XMLUtils::GetExpandedAttribute(node, name, shared, "", nullptr);
}

std::string RequiredExpanded(const Node* node, const char* name, const SShared& shared, std::string_view context)
{
    XMLUtils::RequireAttribute(AttributeOf(node, name), __FILE__, __LINE__, name, context);
    return Expanded(node, name, shared);
}

/** "skip" and "hide": an integer expression over the constants, 0 when absent. */
int IntExpression(const Node* node, const char* name, const SShared& shared)
{
    return XMLUtils::GetIntAttributeMax(name, node, nullptr, shared, 0, INT_MAX);
}

/** Zone and tooltip coordinates: the leading integer of the text. */
int PlainInt(const Attribute* attribute)
{
    return std::atoi(XMLUtils::TextOf(attribute).c_str());
}

int StrictInt(const Attribute* attribute)
{
    const std::string text = XMLUtils::TextOf(attribute);
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        QUILVANE_THROW("Invalid integer for attribute offset-y: " + text);
    return static_cast<int>(value);
}

bool IsElement(const Node* node)
{
    return node->type() == rapidxml::node_element;
}

template <class... Parts>
void LogParseError(const Parts&... parts)
{
    QUILVANE_LOG_AT("gui", CLog::kError, "GetTutosAndParams", parts...);
}

TutorialRecords::PreSignal ReadSignal(const Node* node, const SShared& shared, std::string_view context)
{
    TutorialRecords::PreSignal signal;
    signal.dest = RequiredExpanded(node, "dest", shared, context);
    signal.slot = RequiredExpanded(node, "slot", shared, context);
    signal.value = Expanded(node, "value", shared);
    return signal;
}

/** The reading of one file; its fields are the parse's outputs. */
class FileReader
{
public:
    FileReader(TutorialRecords::Tutorial& tutorial, bool& hasCategories, std::vector<std::uint32_t>& paramIds,
               std::string& newsName, SShared& shared, const std::string& presetsFolder)
        : mTutorial(tutorial), mHasCategories(hasCategories), mParamIds(paramIds), mNewsName(newsName), mShared(shared),
          mPresetsFolder(presetsFolder)
    {
    }

    /** Reads the children of "rootnode"; false when an error was logged. */
    bool ReadRoot(Node* root)
    {
        std::string previous;
        std::size_t index = 0;
        for (Node* child = root->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (!IsElement(child) || IntExpression(child, "skip", mShared) > 0)
                continue;
            const std::string name = XMLUtils::TagOf(child);
            if (previous == "set" && name != "screen")
            {
                LogParseError("Tutorials - The node 'Set' isn't followed by a node 'Screen' ", mTutorial.name);
                mFailed = true;
                continue;
            }
            mTutorial.actions.resize(index + 1);
            TutorialRecords::Action& step = mTutorial.actions[index];
            if (name == "set")
                ReadSet(child, step);
            else if (name == "category")
            {
                const Attribute* title = AttributeOf(child, "title");
                XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title", "category");
                mTutorial.category = XMLUtils::TextOf(title);
                mHasCategories = true;
            }
            else if (name == "screen")
            {
                if (!ReadScreen(child, step))
                    continue;
                ++index;
            }
            previous = name;
        }
        return !mFailed;
    }

private:
    void ReadSet(Node* set, TutorialRecords::Action& step)
    {
        std::vector<std::pair<int, std::string>> params;
        DeclarativeUI::UIBuilderUtils::ExpandArrayNodes(
            set, mShared, "multiple_params",
            [&](Node* element) {
                if (XMLUtils::TagOf(element) != "multiple_params")
                    return;
                const Attribute* param = AttributeOf(element, "param");
                if (param == nullptr)
                    QUILVANE_THROW("No parameter attribute for node multiple_params");
                const int id = DeclarativeUI::ResolveParamName(mShared, "set", Expanded(element, "param", mShared));
                if (id == DeclarativeUI::kNoParamId)
                    return;
                params.emplace_back(id, RequiredExpanded(element, "title", mShared, "title"));
            },
            0);
        for (const auto& [id, title] : params)
        {
            const std::size_t colon = title.find(':');
            if (colon != std::string::npos)
            {
                TutorialRecords::ParamValue value;
                value.paramId = static_cast<std::uint32_t>(id);
                value.value = static_cast<float>(Quilvane::ParseDouble(title.c_str() + colon + 1));
                value.mapped = title.compare(0, colon, "SetToMapped") == 0;
                step.paramValues.push_back(value);
            }
            mParamIds.push_back(static_cast<std::uint32_t>(id));
        }
        for (const Node* signal = set->first_node("signal"); signal != nullptr; signal = signal->next_sibling("signal"))
            step.preSignals.push_back(ReadSignal(signal, mShared, "set"));
    }

    bool PresetExists(const std::string& preset) const
    {
        boost::system::error_code error;
        return boost::filesystem::exists(mPresetsFolder + preset, error) || boost::filesystem::exists(preset, error);
    }

    /** False when the screen is abandoned. */
    bool ReadScreen(const Node* node, TutorialRecords::Action& step)
    {
        TutorialRecords::Screen screen;
        if (const Attribute* cond = AttributeOf(node, "cond"))
            if (!TutorialRecords::FindCondition(XMLUtils::TextOf(cond), screen.condition))
            {
                LogParseError("Tutorials - The specified condition is unknown", XMLUtils::TextOf(cond), " ",
                              mTutorial.name);
                mFailed = true;
                return false;
            }
        screen.title = mTutorial.name;
        if (AttributeOf(node, "title") != nullptr)
        {
            screen.title = Expanded(node, "title", mShared);
            screen.textBlocks.push_back({kTutoTitle, screen.title});
        }
        if (const Attribute* news = AttributeOf(node, "is-news-tuto"))
            if (xml_tools::ParseBool(XMLUtils::TextOf(news), "screen", "is-news-tuto"))
                mNewsName = mTutorial.name;
        if (AttributeOf(node, "preset") != nullptr)
        {
            const std::string preset = Expanded(node, "preset", mShared);
            if (!PresetExists(preset))
            {
                LogParseError("Tutorials - Preset not found  : ", preset, " ", mTutorial.name);
                mFailed = true;
                return false;
            }
            step.preset = preset;
        }
        if (const Attribute* text = AttributeOf(node, "text"))
            screen.textBlocks.push_back({kTutoBody, XMLUtils::TextOf(text)});
        if (const Attribute* components = AttributeOf(node, "components"))
            screen.components = XMLUtils::TextOf(components);

        ReadBodiesAndSignals(node, screen, step);
        ReadZones(node, screen);
        ReadTooltips(node, screen);
        if (screen.condition != TutorialRecords::Condition::Next)
        {
            LogParseError("Tutorials - No condition has been specified to go to the next step : ", screen.title, " ",
                          mTutorial.name);
            mFailed = true;
        }
        step.screen = std::move(screen);
        return true;
    }

    void ReadBodiesAndSignals(const Node* node, TutorialRecords::Screen& screen, TutorialRecords::Action& step)
    {
        for (const Node* child = node->first_node(); child != nullptr; child = child->next_sibling())
        {
            if (!IsElement(child) || IntExpression(child, "hide", mShared) > 0)
                continue;
            const std::string name = XMLUtils::TagOf(child);
            if (name == "signal")
                step.preSignals.push_back(ReadSignal(child, mShared, "set"));
            if (name != "body")
                continue;
            const Attribute* styleAttribute = AttributeOf(child, "style");
            const std::optional<int> style =
                styleAttribute != nullptr ? TutoTextStyles::FindName(XMLUtils::TextOf(styleAttribute)) : std::nullopt;
            if (!style)
            {
                LogParseError("Tutorials - Style doesn't exists  : ",
                              styleAttribute ? XMLUtils::TextOf(styleAttribute) : std::string(), " ", mTutorial.name);
                mFailed = true;
                continue;
            }
            screen.textBlocks.push_back(
                {*style, RequiredExpanded(child, *style == kTutoImage ? "path" : "text", mShared, {})});
        }
    }

    void ReadZones(const Node* node, TutorialRecords::Screen& screen)
    {
        for (const Node* child = node->first_node("zone"); child != nullptr; child = child->next_sibling("zone"))
        {
            const Attribute* x = AttributeOf(child, "x");
            const Attribute* y = AttributeOf(child, "y");
            const Attribute* w = AttributeOf(child, "w");
            const Attribute* h = AttributeOf(child, "h");
            if (x == nullptr || y == nullptr || w == nullptr || h == nullptr)
            {
                LogParseError("Tutorials - A zone is missing a mandatory argument for step ", screen.title, " ",
                              mTutorial.name);
                mFailed = true;
                return;
            }
            if (IntExpression(child, "hide", mShared) != 0)
                continue;
            TutorialRecords::Zone zone;
            zone.rect = {PlainInt(x), PlainInt(y), PlainInt(w), PlainInt(h)};
            if (const Attribute* id = AttributeOf(child, "id"))
                zone.id = XMLUtils::TextOf(id);
            if (const Attribute* parent = AttributeOf(child, "parent"))
            {
                zone.parentName = XMLUtils::TextOf(parent);
                if (const Attribute* offset = AttributeOf(child, "offset-y"))
                    zone.offsetY = StrictInt(offset);
            }
            screen.zones.push_back(std::move(zone));
        }
    }

    void ReadTooltips(const Node* node, TutorialRecords::Screen& screen)
    {
        for (const Node* child = node->first_node("tooltip"); child != nullptr; child = child->next_sibling("tooltip"))
        {
            const Attribute* id = AttributeOf(child, "id");
            const Attribute* text = AttributeOf(child, "text");
            if (id == nullptr || text == nullptr)
            {
                LogParseError("Tutorials - A tooltip is missing a mandatory argument for step ", screen.title, " ",
                              mTutorial.name);
                mFailed = true;
                return;
            }
            TutorialRecords::Tooltip tooltip;
            tooltip.zoneId = XMLUtils::TextOf(id);
            tooltip.text = XMLUtils::TextOf(text);
            for (std::size_t at = tooltip.text.find("\\n"); at != std::string::npos; at = tooltip.text.find("\\n", at))
                tooltip.text.replace(at, 2, "\n");
            const Attribute* x = AttributeOf(child, "x");
            const Attribute* y = AttributeOf(child, "y");
            const Attribute* w = AttributeOf(child, "w");
            std::vector<TutorialRecords::Tooltip>& filed = screen.tooltips[tooltip.zoneId];
            if (x != nullptr && y != nullptr && w != nullptr)
                tooltip.rect = {PlainInt(x), PlainInt(y), PlainInt(w), 1};
            else
            {
                tooltip.autoPlaced = true;
                if (std::any_of(filed.begin(), filed.end(), [](const auto& t) { return t.autoPlaced; }))
                {
                    LogParseError("Tutorials - This tooltip already has empty coords ", screen.title, " ",
                                  mTutorial.name);
                    mFailed = true;
                }
            }
            filed.push_back(std::move(tooltip));
        }
    }

    TutorialRecords::Tutorial& mTutorial;
    bool& mHasCategories;
    std::vector<std::uint32_t>& mParamIds;
    std::string& mNewsName;
    SShared& mShared;
    const std::string& mPresetsFolder;
    bool mFailed = false;
};

bool EndsWithXml(const std::string& path)
{
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".xml") == 0;
}

std::string StemOf(const std::string& path)
{
    std::string name = boost::filesystem::path(path).filename().string();
    return name.substr(0, name.size() - 4);
}
} // namespace

bool TutorialRecords::FindCondition(const std::string& text, Condition& condition)
{
    if (text == "next")
        condition = Condition::Next;
    else if (text.empty())
        condition = Condition::Unset;
    else
        return false;
    return true;
}

std::vector<TutorialRecords::TutorialFile> TutorialRecords::ListTutorialFiles(const std::string& folder)
{
    std::vector<TutorialFile> files;
    boost::system::error_code error;
    if (!boost::filesystem::is_directory(folder, error))
        return files;
    std::set<std::string> listed;
    boost::filesystem::recursive_directory_iterator entry(folder, error);
    for (; !error && entry != boost::filesystem::recursive_directory_iterator(); entry.increment(error))
    {
        const std::string path = entry->path().string();
        if (EndsWithXml(path) && listed.insert(path).second)
            files.emplace_back(StemOf(path), path);
    }
    if (error)
        QUILVANE_LOG_AT("gui", CLog::kError, "ListTutorialFiles", "Tutorials - Error reading the folder ", folder, ": ",
                        error.message());
    return files;
}

std::vector<TutorialRecords::TutorialFile> TutorialRecords::MergeTutorialFiles(std::vector<TutorialFile> installed,
                                                                               const std::vector<TutorialFile>& user)
{
    for (const TutorialFile& file : user)
    {
        installed.erase(std::remove_if(installed.begin(), installed.end(),
                                       [&](const TutorialFile& other) { return other.first == file.first; }),
                        installed.end());
    }
    installed.insert(installed.end(), user.begin(), user.end());
    return installed;
}

void TutorialRecords::GetTutosAndParams(std::vector<TutorialFile>& files, std::vector<Tutorial>& tutorials,
                                        bool& hasCategories, std::vector<std::uint32_t>& paramIds,
                                        std::string& newsTutorialName, SShared& shared,
                                        const std::string& presetsFolder)
{
    QUILVANE_LOG_AT("gui", CLog::kNotice, "GetTutosAndParams", "Parsing tutorials");
    hasCategories = false;
    std::string carriedCategory;
    std::sort(files.begin(), files.end());
    for (const auto& [name, path] : files)
    {
        Tutorial tutorial;
        tutorial.name = name;
        tutorial.path = path;
        bool passed = false;
        try
        {
            rapidxml::xml_document<> document;
            std::string buffer;
            Node* root = xml_tools::ReadXmlRoot(path, document, buffer, false);
            if (root == nullptr)
                continue;
            FileReader reader(tutorial, hasCategories, paramIds, newsTutorialName, shared, presetsFolder);
            passed = reader.ReadRoot(root);
        }
        catch (const std::exception& error)
        {
            LogParseError("Tutorials - Error parsing the XML document ", name, "\n", error.what());
            continue;
        }
        if (tutorial.category.empty())
            tutorial.category = carriedCategory.empty() ? std::string("Main Panel") : carriedCategory;
        carriedCategory = tutorial.category;
        if (passed)
            tutorials.push_back(std::move(tutorial));
    }
}
} // namespace Quilvane::JuceQuilvaneLib
