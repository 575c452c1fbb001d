#include "Midi/ControllerDescriptions.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"
#include "XMLUtils.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace Quilvane::WrapperLib
{
const std::array<std::string_view, kActionTypeCount> kActionTypeTexts = {
    "set_value", "set_led",        "set_led_color",        "lcd",     "send_current_values", "rpn",
    "nrpn",      "set_value_wide", "set_led_color_string", "connect", "set_property",        "soft_connect"};

namespace
{
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;

const Attribute* FindAttribute(const Node& node, const char* name)
{
    return XMLUtils::FindAttribute(&node, name).first;
}

/** The attribute's text, none when it is absent. */
std::optional<std::string> AttributeText(const Node& node, const char* name)
{
    if (const Attribute* attribute = FindAttribute(node, name))
        return std::string(attribute->value(), attribute->value_size());
    return std::nullopt;
}

std::string Required(const Node& node, const char* name)
{
    return xml_tools::GetRequiredAttributeText(&node, name);
}

/** Every value of an attribute that may occur several times, in document order. */
std::vector<std::string> AllTexts(const Node& node, const char* name)
{
    std::vector<std::string> values;
    for (const Attribute* attribute = FindAttribute(node, name); attribute != nullptr;
         attribute = attribute->next_attribute(name, std::strlen(name), true))
        values.emplace_back(attribute->value(), attribute->value_size());
    return values;
}

std::string NodeName(const Node& node)
{
    return {node.name(), node.name_size()};
}

bool ReadBool(const Node& node, const char* name, bool fallback)
{
    const std::optional<std::string> text = AttributeText(node, name);
    return text ? xml_tools::ParseBool(*text, NodeName(node), name) : fallback;
}

/** A signed integer in decimal, "0x" hexadecimal or leading-zero octal. */
std::int32_t ToInteger(const std::string& text)
{
    return static_cast<std::int32_t>(std::stol(text, nullptr, 0));
}

/** An unsigned decimal number (a negative text wraps to a huge value). */
std::optional<unsigned long> ToUnsigned(const std::string& text)
{
    try
    {
        return std::stoul(text, nullptr, 10);
    }
    catch (const std::logic_error&)
    {
        return std::nullopt;
    }
}

template <class Visit>
void ForEachChild(const Node& node, const char* name, Visit&& visit)
{
    for (const Node* child = node.first_node(name, std::strlen(name), true); child != nullptr;
         child = child->next_sibling(name, std::strlen(name), true))
        visit(*child);
}

/** The hexadecimal bytes of a "0x" text (an odd digit count gives no byte); any other text as it stands. */
std::string DecodeValueString(const std::string& text)
{
    if (text.size() < 2 || text.compare(0, 2, "0x") != 0)
        return text;
    const std::string digits = text.substr(2);
    if (digits.size() % 2 != 0)
        return {};
    std::string bytes;
    for (std::size_t at = 0; at < digits.size(); at += 2)
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(at, 2), nullptr, 16)));
    return bytes;
}

/** Which protocol versions have a builder, by type (bit v-1 for version v). */
constexpr std::array<std::uint8_t, kActionTypeCount> kVersionsWithBuilder = {0b011, 0b011, 0b010, 0b110, 0b000, 0b111,
                                                                             0b111, 0b010, 0b110, 0b100, 0b100, 0b100};

bool TakesNoItem(std::uint64_t type)
{
    return type == kLcd || type == kSendCurrentValues || type == kSoftConnectAction;
}

bool TakesNoOnValue(std::uint64_t type)
{
    return type == kLcd || type == kSendCurrentValues || type == kSetLedColorString || type == kSoftConnectAction;
}

bool TakesNoInit(std::uint64_t type)
{
    return type == kLcd || type == kSoftConnectAction;
}

[[noreturn]] void Fail(const std::string& message)
{
    throw CException(message, "wrapperlib/src/Midi/OutputMidiManager", __LINE__);
}

/** Reads the action elements of one controller. */
class ActionParser
{
public:
    ActionParser(ControllerDescription& description, const ParamIdOf& paramIdOf, const ParamFactsOf& factsOf)
        : mDescription(description), mParamIdOf(paramIdOf), mFactsOf(factsOf), mName(description.name)
    {
    }

    void Parse(const Node& controller)
    {
        ForEachChild(controller, "action", [this](const Node& node) { ParseSingle(node); });
        ForEachChild(controller, "actions", [this](const Node& node) { ParseGroup(node); });
        ForEachChild(controller, "flags", [this](const Node& node) { ParseFlags(node); });
    }

private:
    struct Kind
    {
        std::uint64_t type;
        std::int32_t subcommand;
        std::uint64_t version;
    };

    Kind ParseKind(const Node& node) const
    {
        const std::string typeText = Required(node, "type");
        const auto found = std::find(kActionTypeTexts.begin(), kActionTypeTexts.end(), typeText);
        if (found == kActionTypeTexts.end())
            Fail(mName + ": Unknown midi message type '" + typeText + "'");
        Kind kind{static_cast<std::uint64_t>(found - kActionTypeTexts.begin()), -1, 1};
        if (const std::optional<std::string> sub = AttributeText(node, "subcommandid"))
            kind.subcommand = ToInteger(*sub);
        if (kind.type == kSendCurrentValues || kind.type == kRpn || kind.type == kNrpn)
            return kind;
        const std::string versionText = Required(node, "version");
        const std::optional<unsigned long> version = ToUnsigned(versionText);
        if (!version)
            Fail(mName + ": Bad version for action node: '" + versionText + "'");
        if (*version < 1 || *version > kHighestProtocolVersion)
            Fail(mName + ": Bad version for action node: '" + versionText + "'. Max version is " +
                 std::to_string(kHighestProtocolVersion));
        if ((kVersionsWithBuilder[kind.type] & (1u << (*version - 1))) == 0)
            Fail(mName + ": Action '" + typeText + "' not supported by protocol version " + std::to_string(*version));
        kind.version = *version;
        return kind;
    }

    std::int32_t ParamIdOfNode(const Node& node) const
    {
        const std::string name = Required(node, "param");
        const std::int32_t id = mParamIdOf ? mParamIdOf(name) : -1;
        if (id == -1)
            Fail(mName + ": bad parameter name: " + name);
        return id;
    }

    void ParseSingle(const Node& node)
    {
        const Kind kind = ParseKind(node);
        if (FindAttribute(node, "init") != nullptr)
        {
            if (TakesNoInit(kind.type))
                Fail(mName + ": lcd or soft_connect action can't be done at init.");
            Fill(node, mDescription.initActions.emplace_back(), kind);
        }
        else if (FindAttribute(node, "on_close") != nullptr)
            Fill(node, mDescription.closeActions.emplace_back(), kind);
        else if (FindAttribute(node, "param") != nullptr)
        {
            const std::int32_t id = ParamIdOfNode(node);
            const auto [entry, added] = mDescription.paramActions.try_emplace(static_cast<std::uint32_t>(id));
            if (!added)
                Fail(mName + ": param " + Required(node, "param") + " has been assigned twice.");
            entry->second.paramId = id;
            Fill(node, entry->second, kind);
        }
        else
            Fail("  " + mName +
                 ": single action node requires \"init\" \"on_close\" or \"param\" attribute.\n  Did you mean "
                 "\"actions\" instead of \"action\" ?\n");
    }

    void ParseGroup(const Node& node)
    {
        const Kind kind = ParseKind(node);
        std::uint8_t group = 255;
        if (const std::optional<std::string> index = AttributeText(node, "index"))
            group = static_cast<std::uint8_t>(std::stoul(*index, nullptr, 10) & 0xFF);
        if (FindAttribute(node, "init") || FindAttribute(node, "param") || FindAttribute(node, "on_close"))
            Fail("  " + mName +
                 ": actions node can't have \"init\" \"on_close\" or \"param\" attribute (must be child nodes).\n  "
                 "Did you mean \"action\" instead of \"actions\" ?\n");
        ForEachChild(node, "param", [&](const Node& child) {
            const std::int32_t id = ParamIdOfNode(child);
            const auto [entry, added] = mDescription.paramActions.try_emplace(static_cast<std::uint32_t>(id));
            if (!added)
                Fail(mName + ": paramid " + std::to_string(id) + " have been assigned two times.");
            entry->second.index = group;
            entry->second.paramId = id;
            Fill(child, entry->second, kind);
        });
        ForEachChild(node, "control", [&](const Node& child) {
            const std::string text = Required(child, "control");
            ArithmeticExpression::View view{text};
            const std::int32_t number =
                static_cast<std::int32_t>(ArithmeticExpression::Evaluate(view, std::map<std::string, double>{}));
            const auto [entry, added] = mDescription.controlActions.try_emplace(number);
            if (!added)
                Fail(mName + ": cc " + std::to_string(number) + " has been assigned twice.");
            entry->second.index = group;
            entry->second.controlNumber = number;
            entry->second.onlyIfChanged = true;
            Fill(child, entry->second, kind);
        });
        if (node.first_node("init") != nullptr && TakesNoInit(kind.type))
            Fail(mName + ": lcd, display_value or soft_connect action can't be done at init.");
        ForEachChild(node, "init",
                     [&](const Node& child) { Fill(child, mDescription.initActions.emplace_back(), kind); });
        ForEachChild(node, "on_close",
                     [&](const Node& child) { Fill(child, mDescription.closeActions.emplace_back(), kind); });
    }

    void ParseFlags(const Node& node)
    {
        static constexpr std::array<const char*, 10> kFlagNames = {"display_values",
                                                                   "can_select_filtering_mode",
                                                                   "fix_browsing_params",
                                                                   "lock_in_category",
                                                                   "add_back_button_in_category",
                                                                   "select_first_preset_on_category_change",
                                                                   "dont_display_like_animation",
                                                                   "include_all_type_subtype",
                                                                   "include_all_type_subtype_only_on_controller",
                                                                   "singleinstance_link"};
        for (std::size_t bit = 0; bit < kFlagNames.size(); ++bit)
            if (const std::optional<std::string> text = AttributeText(node, kFlagNames[bit]))
            {
                const std::uint64_t mask = std::uint64_t{1} << bit;
                if (xml_tools::ParseBool(*text, NodeName(node), kFlagNames[bit]))
                    mDescription.flags |= mask;
                else
                    mDescription.flags &= ~mask;
            }
    }

    /** "on param <name>" or "on init " for the element's item messages. */
    std::string Where(const Node& node) const
    {
        if (const std::optional<std::string> param = AttributeText(node, "param"))
            return "on param " + *param;
        return "on init ";
    }

    void Fill(const Node& node, ActionEntry& entry, const Kind& kind) const
    {
        entry.type = kind.type;
        entry.subcommandId = kind.subcommand;
        entry.version = kind.version;
        const std::string typeText = AttributeText(node, "type").value_or("");
        const std::string cantHaveOnValue = mName + ": " + typeText + ": can't have 'onvalue' attribute.";

        const std::optional<std::string> onValue = AttributeText(node, "onvalue");
        if (onValue)
        {
            if (TakesNoOnValue(kind.type))
                Fail(cantHaveOnValue);
            long value = 0;
            try
            {
                value = std::stol(*onValue, nullptr, 0);
            }
            catch (const std::logic_error&)
            {
                Fail(mName + ": Bad onvalue: " + *onValue);
            }
            if (value < 0 || value > 127)
                Fail(mName + ": onvalue must be between 0 and 127.");
            entry.onValue = static_cast<std::int32_t>(value);
        }

        if (ReadBool(node, "senddiscreteval", false))
        {
            if (TakesNoOnValue(kind.type))
                Fail(cantHaveOnValue);
            if (onValue)
                Fail(mName + ": can't have both 'onvalue' and 'senddiscreteval'.");
            if (entry.paramId == -1)
                Fail(mName + ": 'senddiscreteval' needs a param.");
            entry.discreteCount = Facts(entry.paramId).itemNameCount;
            if (entry.discreteCount == 0)
                Fail(mName + ": 'senddiscreteval' on parameter " + std::to_string(entry.paramId) +
                     " which has no item names.");
        }

        if (ReadBool(node, "onlyfromcc", false))
        {
            if (FindAttribute(node, "transmitfromcc") || FindAttribute(node, "transmitfromrpn") ||
                FindAttribute(node, "transmitfromother"))
                Fail(mName + ": onlyfromcc can't be used with transmitfromcc, transmitfromrpn or transmitfromother.");
            entry.transmitFromCC = true;
            entry.transmitFromRPN = false;
            entry.transmitFromOther = false;
        }
        else
        {
            entry.transmitFromCC = ReadBool(node, "transmitfromcc", entry.transmitFromCC);
            entry.transmitFromRPN = ReadBool(node, "transmitfromrpn", entry.transmitFromRPN);
            entry.transmitFromOther = ReadBool(node, "transmitfromother", entry.transmitFromOther);
        }
        entry.onlyIfChanged = ReadBool(node, "onlyifchanged", entry.onlyIfChanged);
        entry.async = ReadBool(node, "async", entry.async);

        FillItems(node, entry, typeText);

        if (const std::optional<std::string> index = AttributeText(node, "index"))
        {
            if (kind.type != kSetProperty)
                Fail(mName + ": action " + typeText + " does not support 'index' attribute");
            entry.index = static_cast<std::uint8_t>(std::stol(*index, nullptr, 10) & 0xFF);
        }

        if (node.first_node("value") == nullptr)
            return;
        if (FindAttribute(node, "param") == nullptr)
            Fail(mName + ": action " + typeText + " on param - missing parameter attribute.");
        if (kind.type != kSetLedColorString)
            Fail(mName + ": action " + typeText + " don't support group values.");
        ForEachChild(node, "value", [&](const Node& child) {
            const std::optional<std::string> text = AttributeText(child, "string");
            if (!text)
                Fail(mName + ": action " + typeText + "value node only support string values for now.'");
            entry.values.push_back(DecodeValueString(*text));
        });
        if (entry.paramId != -1)
        {
            const ParamFacts facts = Facts(entry.paramId);
            if (facts.discrete && static_cast<std::int32_t>(entry.values.size()) != facts.itemCount)
                Fail(mName + ": Param values nb items (" + std::to_string(entry.values.size()) +
                     ") MUST BE EQUAL to param (id=" + std::to_string(entry.paramId) + ", itemid=" +
                     std::to_string(entry.itemId) + ") nb items (" + std::to_string(facts.itemCount) + ")");
        }
    }

    void FillItems(const Node& node, ActionEntry& entry, const std::string& typeText) const
    {
        const std::optional<std::string> itemId = AttributeText(node, "itemid");
        const bool hasItems = node.first_node("item") != nullptr;
        const bool hasMultiple = node.first_node("multiple_item") != nullptr;
        if (TakesNoItem(entry.type))
        {
            if (itemId || hasItems || hasMultiple)
                Fail(mName + ": " + typeText + " action can't have an itemid attribute or a list of items.'");
            return;
        }
        if (itemId)
        {
            if (hasItems || hasMultiple)
                Fail(mName + ": action " + Where(node) + ": can't have an itemid attribute and a list of items'");
            const std::optional<unsigned long> value = ToUnsigned(*itemId);
            if (!value)
                Fail(mName + ": Bad itemid: " + *itemId);
            entry.itemId = static_cast<std::int32_t>(*value);
            return;
        }
        if (hasItems)
        {
            ForEachChild(node, "item", [&](const Node& child) { ParseItem(child, entry); });
            if (entry.paramId != -1)
            {
                const ParamFacts facts = Facts(entry.paramId);
                if (facts.discrete && static_cast<std::int32_t>(entry.items.size()) != facts.itemCount)
                    Fail(mName + ": nb items (" + std::to_string(entry.items.size()) +
                         ") MUST BE EQUAL to param nb items (" + std::to_string(facts.itemCount) + ")");
            }
        }
        else if (hasMultiple)
        {
            entry.mUseMultipleItems = true;
            ForEachChild(node, "multiple_item", [&](const Node& child) { ParseItem(child, entry); });
        }
        else
            Fail(mName + ": action " + Where(node) + ": must have either an itemid attribute or a list of items'");
    }

    void ParseItem(const Node& node, ActionEntry& entry) const
    {
        const std::optional<std::string> allOff = AttributeText(node, "all_items_off");
        const std::optional<std::string> itemId = AttributeText(node, "itemid");
        const std::string either =
            mName + ": must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)";
        if (allOff)
        {
            if (itemId)
                Fail(either);
            if (*allOff != "1")
                Fail(mName + ": noitem=1 is the only syntax enabled with attribute all_items_off");
            entry.items.push_back(0);
            return;
        }
        if (!itemId)
            Fail(either);
        const std::optional<unsigned long> value = ToUnsigned(*itemId);
        if (!value)
            Fail(mName + ": Bad itemid: " + *itemId);
        if (*value == 0)
            Fail(mName + ": cannot have itemid=0. You must use all_items_off='1' (all others items are off)");
        entry.items.push_back(static_cast<std::int32_t>(*value));
    }

    ParamFacts Facts(std::int32_t id) const
    {
        return mFactsOf ? mFactsOf(static_cast<std::uint32_t>(id)) : ParamFacts{};
    }

    ControllerDescription& mDescription;
    const ParamIdOf& mParamIdOf;
    const ParamFactsOf& mFactsOf;
    const std::string& mName;
};

std::string FolderOf(const std::string& path)
{
    return std::filesystem::path(path).parent_path().string();
}

/** Reads one description file; its "rootnode" or null. Parse errors name the file. */
const Node* ReadRoot(const std::string& path, rapidxml::xml_document<>& document, std::string& buffer)
{
    return xml_tools::ReadXmlRoot(path, document, buffer, false);
}

std::vector<std::string> SplitPorts(const std::optional<std::string>& text)
{
    std::vector<std::string> pieces;
    if (text)
        stlutils::Split(*text, pieces, ",", false);
    return pieces;
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

void ListNames(const std::string& path, bool topLevel, const std::string& productFile, std::set<std::string>& read,
               std::vector<std::string>& names)
{
    std::error_code error;
    const std::string key = std::filesystem::weakly_canonical(path, error).string();
    if (!read.insert(key.empty() ? path : key).second)
    {
        CLog::LogParts("midi", CLog::kError, "ParseControllerNames: ", path, " is included again; it is read once.");
        return;
    }
    rapidxml::xml_document<> document;
    std::string buffer;
    const Node* root = ReadRoot(path, document, buffer);
    if (root == nullptr)
    {
        CLog::LogParts("midi", CLog::kError, "[ParseControllerNames] Error on opening XML file : ", path);
        return;
    }
    if (root->first_node("controller") == nullptr)
    {
        CLog::LogParts("midi", CLog::kInfo, "[ParseControllerNames] ", path, ": no MIDI controller.");
        return;
    }
    const Node* defaultNode = root->first_node("defaultcontroller");
    if (topLevel)
        xml_tools::RequireNode(defaultNode, __FILE__, __LINE__, "defaultcontroller");
    std::string defaultName;
    if (defaultNode != nullptr)
        names.push_back(defaultName = Required(*defaultNode, "name"));
    // The default controller is listed first, once (it is usually described too).
    ForEachChild(*root, "controller", [&](const Node& node) {
        std::string name = Required(node, "name");
        if (defaultNode == nullptr || name != defaultName)
            names.push_back(std::move(name));
    });
    const auto appendNew = [&names](const std::vector<std::string>& more) {
        for (const std::string& name : more)
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    };
    ForEachChild(*root, "include", [&](const Node& node) {
        std::vector<std::string> included;
        ListNames(FolderOf(path) + "/" + Required(node, "controllers"), false, productFile, read, included);
        appendNew(included);
    });
    if (topLevel && FileExists(productFile))
    {
        std::vector<std::string> product;
        ListNames(productFile, false, productFile, read, product);
        appendNew(product);
    }
}
} // namespace

ControllerDescriptions::ControllerDescriptions(ParamIdOf paramIdOf, ParamFactsOf paramFactsOf)
    : mParamIdOf(std::move(paramIdOf)), mParamFactsOf(std::move(paramFactsOf))
{
}

void ControllerDescriptions::Clear()
{
    mDescriptions.clear();
}

bool ControllerDescriptions::LoadMIDIControllersFile(const std::string& path)
{
    rapidxml::xml_document<> document;
    std::string buffer;
    const Node* root = nullptr;
    try
    {
        root = ReadRoot(path, document, buffer);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, "Error when parsing xml file: ", error.what());
        LoadMIDIControllers(nullptr, path);
        throw;
    }
    try
    {
        return LoadMIDIControllers(root, path);
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("midi", CLog::kError, "Error when parsing xml file: ", error.what());
        throw;
    }
}

bool ControllerDescriptions::LoadMIDIControllers(const Node* root, const std::string& path)
{
    Clear();
    if (root == nullptr)
    {
        CLog::LogParts("midi", CLog::kError, "[LoadMIDIControllers] Error on opening XML file : ", path);
        return false;
    }
    if (root->first_node("controller") == nullptr)
    {
        CLog::LogParts("midi", CLog::kInfo, "[LoadMIDIControllers] ", path, ": no output midi config.");
        return false;
    }
    const Node* defaultNode = root->first_node("defaultcontroller");
    xml_tools::RequireNode(defaultNode, __FILE__, __LINE__, "defaultcontroller");
    mDefaultName = Required(*defaultNode, "name");
    ReadStandalone(*root, *defaultNode);

    ParseControllerNodes(*root, path);
    // Each included file is read once, whatever the includes say.
    std::set<std::string> read;
    ForEachChild(*root, "include", [&](const Node& node) {
        const std::string includePath = FolderOf(path) + "/" + Required(node, "controllers");
        if (!read.insert(includePath).second)
            return;
        rapidxml::xml_document<> included;
        std::string includedBuffer;
        if (const Node* includedRoot = ReadRoot(includePath, included, includedBuffer))
            ParseControllerNodes(*includedRoot, path);
    });
    if (FileExists(mProductFile))
    {
        rapidxml::xml_document<> product;
        std::string productBuffer;
        if (const Node* productRoot = ReadRoot(mProductFile, product, productBuffer))
            ParseControllerNodes(*productRoot, path);
    }
    if (&FindController(mDefaultName) == &mEmpty)
    {
        ControllerDescription& added = mDescriptions.emplace_back();
        added.name = mDefaultName;
    }
    return true;
}

void ControllerDescriptions::ReadStandalone(const Node& root, const Node& defaultNode)
{
    mStandalone = {};
    mStandalone.openAllInputs = ReadBool(defaultNode, "standaloneopenallinputs", false);
    const Node* node = root.first_node("standalone");
    if (node == nullptr)
        return;
    const std::optional<std::string> enableText = AttributeText(*node, "enablemidioutput");
    mStandalone.enableMidiOutput = ReadBool(*node, "enablemidioutput", false);
    if (FindAttribute(*node, "openallports") != nullptr)
    {
        if (FindAttribute(*node, "openallinputs") || FindAttribute(*node, "openalloutputs"))
            Fail("<standalone> node : Can't use both openallports and (openallinputs or openalloutputs)");
        mStandalone.openAllInputs = mStandalone.openAllOutputs = ReadBool(*node, "openallports", false);
    }
    else
    {
        mStandalone.openAllInputs = ReadBool(*node, "openallinputs", mStandalone.openAllInputs);
        mStandalone.openAllOutputs = ReadBool(*node, "openalloutputs", false);
    }
    if (mStandalone.openAllOutputs)
    {
        if (enableText && !mStandalone.enableMidiOutput)
            Fail("<standalone> node : openalloutputs=\"1\" and enablemidioutput=\"0\" are incompatible.");
        mStandalone.enableMidiOutput = true;
    }
    mStandalone.midiInputs = SplitPorts(AttributeText(*node, "midiinputs"));
    mStandalone.midiOutputs = SplitPorts(AttributeText(*node, "midioutputs"));
    mStandalone.excludedMidiInputs = SplitPorts(AttributeText(*node, "excludedmidiinputs"));
    mStandalone.excludedMidiOutputs = SplitPorts(AttributeText(*node, "excludedmidioutputs"));
}

void ControllerDescriptions::ParseControllerNodes(const Node& root, const std::string& mainPath)
{
    ForEachChild(root, "controller", [&](const Node& node) {
        ControllerDescription description;
        description.name = Required(node, "name");
        const std::string prefix = mainPath + ": " + description.name;
        if (FindAttribute(node, "outputname") != nullptr)
            Fail(prefix + " : outputname is not supported on the main <controller> node. Please use one <device> "
                          "node per inputname/outputname pair.");
        description.substringMatch = ReadBool(node, "substr", false);
        if (const std::optional<std::string> text = AttributeText(node, "patchid_setvalues"))
            description.patchIdSetValues = ToInteger(*text);
        if (const std::optional<std::string> text = AttributeText(node, "patchid_global"))
            description.patchIdGlobal = ToInteger(*text);
        description.outputNames = AllTexts(node, "midiname");
        description.inputNames = AllTexts(node, "inputname");
        if (description.inputNames.empty())
            description.inputNames = description.outputNames;
        if (description.inputNames.size() != description.outputNames.size())
            Fail(prefix + " : there must be as much midi input names as output names.(or don't give any input name "
                          "to use the same as output).");
        const std::string deviceRule =
            prefix + " : In device nodes, you must give both outputname and inputname, or just midiname by itself.";
        ForEachChild(node, "device", [&](const Node& device) {
            const std::vector<std::string> midi = AllTexts(device, "midiname");
            const std::vector<std::string> output = AllTexts(device, "outputname");
            const std::vector<std::string> input = AllTexts(device, "inputname");
            if (midi.size() > 1 || output.size() > 1 || input.size() > 1)
                Fail(prefix + " : device node can have only 1 input name and 1 output name.");
            if (midi.empty() == output.empty() || (!midi.empty() && !input.empty()) ||
                (!output.empty() && input.empty()))
                Fail(deviceRule);
            const std::string outputName = midi.empty() ? output[0] : midi[0];
            if (outputName.empty())
                Fail(prefix + " : output name required in device node.");
            description.outputNames.push_back(outputName);
            description.inputNames.push_back(midi.empty() ? input[0] : midi[0]);
        });
        if (description.outputNames.empty())
            Fail(prefix + " : You must give at least 1 output name (the prefered way is to have a <device> node for "
                          "each outputname + inputname).");
        description.openOutput = ReadBool(node, "openoutput", true);
        description.synth = ReadBool(node, "synth", false);
        description.sleepBetweenMessages = ReadBool(node, "sleep_between_messages", true);
        if (const std::optional<std::string> forward = AttributeText(node, "midiforward"))
        {
            if (*forward == "0")
                description.midiForward = 0;
            else if (*forward == "1" || *forward == "all")
                description.midiForward = 1;
            else if (*forward == "parts")
                description.midiForward = 2;
            else
                Fail(mainPath + ": midiforward: expected (0/1/all/parts), got '" + *forward + "'.");
        }
        ControllerDescription& added = mDescriptions.emplace_back(std::move(description));
        ActionParser(added, mParamIdOf, mParamFactsOf).Parse(node);
    });
}

std::vector<std::string> ControllerDescriptions::ParseControllerNames(const std::string& path, bool topLevel) const
{
    std::set<std::string> read;
    std::vector<std::string> names;
    ListNames(path, topLevel, mProductFile, read, names);
    return names;
}

const ControllerDescription& ControllerDescriptions::FindController(const std::string& name) const
{
    for (const ControllerDescription& description : mDescriptions)
        if (description.name == name)
            return description;
    return mEmpty;
}

ControllerDescription& ControllerDescriptions::FindController(const std::string& name)
{
    return const_cast<ControllerDescription&>(std::as_const(*this).FindController(name));
}

void ControllerDescriptions::GetConnectedControllers(const std::vector<std::string>& devices,
                                                     std::vector<std::string>& out) const
{
    for (const std::string& device : devices)
        CLog::LogParts("midi", CLog::kNotice, "Device found : ", device);
    for (const ControllerDescription& description : mDescriptions)
        for (const std::string& listed : description.outputNames)
            for (const std::string& device : devices)
                if (description.Matches(device, listed))
                    out.push_back(description.name);
}

const ControllerDescription* ControllerDescriptions::FindControllerForInputPort(const std::string& port,
                                                                                const std::vector<std::string>& devices,
                                                                                std::string& outputName) const
{
    for (const ControllerDescription& description : mDescriptions)
        for (std::size_t at = 0; at < description.inputNames.size(); ++at)
        {
            if (!description.Matches(port, description.inputNames[at]))
                continue;
            outputName = description.outputNames[at];
            if (description.substringMatch)
                for (const std::string& device : devices)
                    if (device.find(outputName) != std::string::npos)
                    {
                        outputName = device;
                        break;
                    }
            return &description;
        }
    return nullptr;
}
} // namespace Quilvane::WrapperLib
