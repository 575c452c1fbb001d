#include "Midi/MidiConfigXml.h"

#include "CLog.h"
#include "NumberText.h"
#include "stlutils.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include <sys/stat.h>

namespace Quilvane::WrapperLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using Attribute = rapidxml::xml_attribute<>;

constexpr std::size_t kNameLimit = 127;

std::string_view NameOf(const Node& node)
{
    return {node.name(), node.name_size()};
}

const Attribute* FindAttribute(const Node& node, const char* name)
{
    return node.first_attribute(name, std::strlen(name), true);
}

std::optional<std::string> Text(const Node& node, const char* name)
{
    const Attribute* attribute = FindAttribute(node, name);
    if (attribute == nullptr)
        return std::nullopt;
    return std::string(attribute->value(), attribute->value_size());
}

/** The leading integer of a text (blanks, sign, digits); 0 when there is none. */
std::int32_t Integer(const Node& node, const char* name, std::int32_t absent)
{
    const std::optional<std::string> text = Text(node, name);
    if (!text)
        return absent;
    const long value = std::strtol(text->c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

double Real(const Node& node, const char* name, double absent)
{
    const std::optional<std::string> text = Text(node, name);
    if (!text)
        return absent;
    const double value = Quilvane::ParseDouble(text->c_str(), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

/** A normalised value as a byte of 1/127 steps, halves away from zero, held at 0 and 127. */
std::uint8_t ToByte(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::round(value * 127.0), 0.0, 127.0));
}

/** A normalised value in 1/16383 steps, halves away from zero, held at 0 and 16383. */
std::uint16_t To14Bit(double value)
{
    return static_cast<std::uint16_t>(std::clamp(std::round(value * 16383.0), 0.0, 16383.0));
}

std::optional<std::int32_t> TakeoverMode(const std::string& text)
{
    static const char* const kModes[] = {"none", "hook", "scale", "legacy_relative", "knob", "global"};
    for (std::int32_t mode = 0; mode < 6; ++mode)
        if (text == kModes[mode])
            return mode;
    return std::nullopt;
}

/** At most this many configurations are read from one text, this many assignment elements
    from one configuration (it holds at most 2,080 controller cells and a few RPN numbers)
    and this many from the whole text; the rest is logged and left. A configuration file
    is at most `kFileLimit` bytes. Assigning costs up to the configuration's cell count, so
    these bound the time a read takes. */
constexpr std::size_t kConfigLimit = 4096;
constexpr std::size_t kAssignmentLimit = 4096;
constexpr std::size_t kTextAssignmentLimit = std::size_t(1) << 20;
constexpr std::size_t kFileLimit = std::size_t(64) << 20;

/** Lines of the buffer a document was parsed from in place, counted once: elements are
    asked for in document order, so each count goes on from the previous one. */
class LineCounter
{
public:
    explicit LineCounter(const MidiConfigSource& source) : mText(source.mText), mCounted(source.mText) {}

    /** The line of an element (0 when unknown). */
    std::size_t LineOf(const Node& element)
    {
        const char* at = element.name();
        if (mText == nullptr || at < mText)
            return 0;
        if (at < mCounted)
        {
            mCounted = mText;
            mLine = 1;
        }
        mLine += static_cast<std::size_t>(std::count(mCounted, at, '\n'));
        mCounted = at;
        return mLine;
    }

private:
    const char* mText;
    const char* mCounted;
    std::size_t mLine = 1;
};

/** Reads one "assignment" element into the configuration; false (logged) when it is skipped. */
bool ReadAssignment(const Node& element, MidiAssignments& config, const MidiParamNameResolver& resolver,
                    const MidiConfigSource& source, LineCounter& lines)
{
    const auto LogError = [&](const std::string& text) {
        if (!CLog::GetInstance()->IsEnabled("midi", CLog::kError))
            return;
        if (source.mName.empty())
            CLog::LogParts("midi", CLog::kError, "[GetMidiConfigsFromXmlDocument] ", text);
        else
            CLog::LogParts("midi", CLog::kError, "[GetMidiConfigsFromXmlDocument] ", text, " (", source.mName, ":",
                           lines.LineOf(element), ")");
    };
    const std::int32_t controller = Integer(element, "controller", -1);
    std::int32_t number = Integer(element, "rpn", -1);
    const bool nrpn = FindAttribute(element, "nrpn") != nullptr;
    if (nrpn)
        number = Integer(element, "nrpn", -1);
    const std::int32_t channel = Integer(element, "channel", -1);
    const double minimum = std::max(Real(element, "min", 0.0), 0.0);
    const double maximum = std::min(Real(element, "max", 1.0), 1.0);

    const std::optional<std::string> paramIdText = Text(element, "paramid");
    const std::optional<std::string> paramName = Text(element, "param");
    std::int32_t paramId = -1;
    if (paramIdText && paramName)
    {
        LogError(" Can't have both 'param' and 'paramid' attributes.");
        return false;
    }
    if (paramIdText)
    {
        // Internal parameter ids have bit 31 set: they are written as negative numbers.
        const long long value = std::strtoll(paramIdText->c_str(), nullptr, 10);
        paramId = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    }
    else if (paramName)
    {
        if (!resolver)
        {
            LogError("Can't use a param name in that context. Please use paramid instead.");
            return false;
        }
        paramId = resolver(*paramName);
        if (paramId == -1)
        {
            LogError("Can't load param name " + *paramName);
            return false;
        }
    }

    const bool relative = Integer(element, "isrelative", 0) == 1;
    std::int32_t takeover = 0;
    if (const std::optional<std::string> text = Text(element, "takeover"))
    {
        const std::optional<std::int32_t> mode = TakeoverMode(*text);
        if (!mode)
        {
            LogError(" Unknown takeover mode : " + *text);
            return false;
        }
        takeover = *mode;
    }
    const bool ignore = Integer(element, "ignore", 0) == 1;
    bool onlyIfChanged = false;
    if (const std::optional<std::string> text = Text(element, "onlyifchanged"))
        onlyIfChanged = xml_tools::ParseBool(*text, "assignment", "onlyifchanged");

    if (controller >= 0 && number >= 0)
    {
        LogError(" Error : We cannot have CC and RPN/NRPN assigned to the same param");
        return false;
    }
    // Only assignments a message can reach are kept, and without a parameter only one its user
    // may edit: any other would only take a parameter from its controller.
    const bool editable = Integer(element, "editable", 0) != 0;
    const bool nonExclusive = Integer(element, "non-exclusive-param-assignment", 0) != 0;
    if (controller < 0 && number >= 0)
    {
        if (channel < 0 || channel >= MidiAssignments::kChannels || number >= MidiAssignments::kRpnNumbers ||
            (paramId == -1 && !editable))
            return false;
        MidiRpnAssignment& assignment = config.AssignRpn(static_cast<std::uint32_t>(paramId), number, channel, nrpn);
        assignment.mSendByAction = Integer(element, "sendrpnbyaction", 0) != 0;
        assignment.mMinimum = To14Bit(minimum);
        assignment.mMaximum = To14Bit(maximum);
        assignment.mEditable = editable;
        assignment.mNonExclusive = nonExclusive;
        return true;
    }
    if (controller == 0 || controller == 32)
        LogError(" Error : CC " + std::to_string(controller) +
                 " is used internally for playlist/song selection. Please use another CC");
    else if (controller >= 120)
        LogError(" Error : CC >= 120 are used internally for VST3 Program Changes. Please use another CC.");

    if (controller < 0 || controller >= MidiAssignments::kControllersPerChannel || channel < 0 ||
        channel >= MidiAssignments::kChannels || (paramId == -1 && !editable))
        return false;
    if (paramId == -1)
        config.PlaceFreeCell(controller, channel);
    else
        config.Assign(static_cast<std::uint32_t>(paramId), controller, channel);
    config.Update(controller, channel, [&](MidiAssignmentCell& cell) {
        cell.mMinimum = ToByte(minimum);
        cell.mMaximum = ToByte(maximum);
        cell.mRelative = relative;
        cell.mTakeoverMode = takeover;
        cell.mSkipEqual = onlyIfChanged;
        cell.mEditable = editable;
        cell.mNonExclusive = nonExclusive;
        cell.mIgnore = ignore;
    });
    return true;
}

std::string Decimal(double value)
{
    return Quilvane::FormatFixed(value);
}

/** The "rootnode" of a configuration file, with its buffer kept alive by the caller. */
const Node* ReadRoot(const std::string& path, rapidxml::xml_document<>& document, std::string& buffer)
{
    // The reader bounds every file; a configuration file is held to its own, smaller bound.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<std::uint64_t>(info.st_size) > kFileLimit)
    {
        CLog::LogParts("file", CLog::kWarning, "Skipped ", path, ": ", info.st_size, " bytes, more than the ",
                       kFileLimit, " a MIDI configuration file may hold");
        CLog::LogParts("midi", CLog::kError, " Error on opening XML file : filename_plug_prefmidi = ", path);
        return nullptr;
    }
    const Node* root = xml_tools::ReadXmlRoot(path, document, buffer, false);
    if (root == nullptr)
        CLog::LogParts("midi", CLog::kError, " Error on opening XML file : filename_plug_prefmidi = ", path);
    return root;
}
} // namespace

std::vector<MidiConfigEntry> ReadMidiConfigs(const Node* first, const MidiParamNameResolver& resolver)
{
    return ReadMidiConfigs(first, resolver, {});
}

std::vector<MidiConfigEntry> ReadMidiConfigs(const Node* first, const MidiParamNameResolver& resolver,
                                             const MidiConfigSource& source)
{
    // Each entry is built in its place in the list: assignments are copied (their tables
    // republished) whenever they move, so a list grown entry by entry copied them again.
    std::size_t count = 0;
    for (const Node* node = first; node != nullptr; node = node->next_sibling())
        if (node->type() == rapidxml::node_element && NameOf(*node) == "midiconfig" && FindAttribute(*node, "name"))
            ++count;
    std::vector<MidiConfigEntry> configs;
    configs.reserve(std::min(count, kConfigLimit));
    LineCounter lines(source);
    const auto LogLeft = [&](const Node& node, const std::string& text) {
        CLog::LogParts("midi", CLog::kError, "[GetMidiConfigsFromXmlDocument] ", text, " (",
                       source.mName.empty() ? std::string_view("text") : source.mName, ":", lines.LineOf(node), ")");
    };
    std::size_t textAssignments = 0;
    for (const Node* node = first; node != nullptr && textAssignments <= kTextAssignmentLimit;
         node = node->next_sibling())
    {
        if (node->type() != rapidxml::node_element || NameOf(*node) != "midiconfig")
            continue;
        const std::optional<std::string> name = Text(*node, "name");
        if (!name)
            continue;
        if (configs.size() == kConfigLimit)
        {
            LogLeft(*node, "More than " + std::to_string(kConfigLimit) + " configurations: the " +
                               std::to_string(count - kConfigLimit) + " from here on are left out");
            break;
        }
        MidiConfigEntry& entry = configs.emplace_back();
        entry.mName = name->substr(0, kNameLimit);
        entry.mFactory = Integer(*node, "factory", 0) > 0;
        entry.mReadOnly = Integer(*node, "readonly", 0) > 0;
        std::size_t assignments = 0;
        for (const Node* element = node->first_node(); element != nullptr; element = element->next_sibling())
        {
            if (element->type() != rapidxml::node_element || NameOf(*element) != "assignment")
                continue;
            if (++assignments > kAssignmentLimit)
            {
                LogLeft(*element, "More than " + std::to_string(kAssignmentLimit) + " assignments in configuration " +
                                      entry.mName + ": the rest are left out");
                break;
            }
            if (++textAssignments > kTextAssignmentLimit)
            {
                LogLeft(*element, "More than " + std::to_string(kTextAssignmentLimit) +
                                      " assignments: the rest of the text is left out");
                break;
            }
            ReadAssignment(*element, entry.mAssignments, resolver, source, lines);
        }
        entry.mAssignments.mModified = false;
    }
    return configs;
}

void WriteMidiConfig(rapidxml::xml_document<>& document, Node* parent, const std::string& name, bool factory,
                     const MidiAssignments& config, bool completeMode)
{
    Node* element = xml_tools::AddElement(document, "midiconfig", parent);
    xml_tools::AddAttribute(document, element, "name", name.substr(0, kNameLimit));
    xml_tools::AddAttribute(document, element, "factory", factory ? "1" : "0");
    for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
        for (std::int32_t controller = 0; controller < MidiAssignments::kControllersPerChannel; ++controller)
        {
            const MidiAssignmentCell* cell = config.Find(controller, channel);
            if (cell == nullptr || (completeMode ? !cell->mEditable : cell->mParamId == 0xFFFFFFFFu))
                continue;
            Node* assignment = xml_tools::AddElement(document, "assignment", element);
            xml_tools::AddAttribute(document, assignment, "controller", std::to_string(controller));
            xml_tools::AddAttribute(document, assignment, "paramid",
                                    std::to_string(static_cast<std::int32_t>(cell->mParamId)));
            if (cell->mRelative)
                xml_tools::AddAttribute(document, assignment, "isrelative", "1");
            if (cell->mMinimum != 0)
                xml_tools::AddAttribute(document, assignment, "min", Decimal(cell->mMinimum / 127.0));
            if (cell->mMaximum != 127)
                xml_tools::AddAttribute(document, assignment, "max", Decimal(cell->mMaximum / 127.0));
            xml_tools::AddAttribute(document, assignment, "channel", std::to_string(channel));
            if (completeMode)
                xml_tools::AddAttribute(document, assignment, "editable", "1");
            if (cell->mIgnore)
                xml_tools::AddAttribute(document, assignment, "ignore", "1");
        }
    if (!completeMode)
        return;
    // The editable NRPN, then RPN assignments, by channel and number.
    for (const bool nrpn : {true, false})
    {
        const MidiRpnTable& table = config.RpnTable(nrpn);
        std::vector<std::pair<std::int32_t, const MidiRpnAssignment*>> editable;
        for (const auto& [key, rpn] : table)
            if (rpn.mEditable)
                editable.emplace_back(key, &rpn);
        std::sort(editable.begin(), editable.end());
        for (const auto& [key, rpn] : editable)
        {
            Node* assignment = xml_tools::AddElement(document, "assignment", element);
            xml_tools::AddAttribute(document, assignment, nrpn ? "nrpn" : "rpn",
                                    std::to_string(key % MidiAssignments::kRpnNumbers));
            xml_tools::AddAttribute(document, assignment, "paramid",
                                    std::to_string(static_cast<std::int32_t>(rpn->mParamId)));
            if (rpn->mMinimum != 0)
                xml_tools::AddAttribute(document, assignment, "min", Decimal(rpn->mMinimum / 16383.0));
            if (rpn->mMaximum != 16383)
                xml_tools::AddAttribute(document, assignment, "max", Decimal(rpn->mMaximum / 16383.0));
            xml_tools::AddAttribute(document, assignment, "channel",
                                    std::to_string(key / MidiAssignments::kRpnNumbers));
            xml_tools::AddAttribute(document, assignment, "editable", "1");
        }
    }
}

std::string MidiConfigToXml(const std::string& name, const MidiAssignments& config, bool factory)
{
    rapidxml::xml_document<> document;
    Node* root = xml_tools::CreateXmlDocument(&document);
    WriteMidiConfig(document, root, name, factory, config);
    return xml_tools::PrintDocument(document);
}

std::optional<MidiConfigEntry> MidiConfigFromXml(std::string text)
{
    rapidxml::xml_document<> document;
    xml_tools::ParseInPlace(document, text, false, "midi config text");
    const Node* top = document.first_node();
    while (top != nullptr && top->type() != rapidxml::node_element)
        top = top->next_sibling();
    if (top == nullptr)
        return std::nullopt;
    std::vector<MidiConfigEntry> configs = ReadMidiConfigs(top->first_node(), nullptr);
    if (configs.empty())
        return std::nullopt;
    return std::move(configs.front());
}

std::optional<std::vector<MidiConfigEntry>>
ReadMidiConfigFile(const std::string& path, const MidiParamNameResolver& resolver, bool followIncludes)
{
    rapidxml::xml_document<> document;
    std::string buffer;
    const Node* root = ReadRoot(path, document, buffer);
    if (root == nullptr)
        return std::nullopt;
    std::vector<MidiConfigEntry> configs = ReadMidiConfigs(root->first_node(), resolver, {path, buffer.data()});
    for (const Node* include = followIncludes ? root->first_node("include") : nullptr; include != nullptr;
         include = include->next_sibling("include"))
    {
        const std::string file = xml_tools::GetRequiredAttributeText(include, "controllers");
        rapidxml::xml_document<> included;
        std::string includedBuffer;
        // An included file lies in the including file's folder or below it.
        if (file.empty() || file.front() == '/' || file.front() == '\\' || file.find("..") != std::string::npos ||
            file.find(':') != std::string::npos)
        {
            CLog::LogParts("midi", CLog::kError, " Included file refused (outside its folder) : ", file, " (", path,
                           ":", LineCounter({path, buffer.data()}).LineOf(*include), ")");
            continue;
        }
        const std::string includedPath = stlutils::GetParentPath(path) + "/" + file;
        if (const Node* includedRoot = ReadRoot(includedPath, included, includedBuffer))
            for (MidiConfigEntry& entry :
                 ReadMidiConfigs(includedRoot->first_node(), resolver, {includedPath, includedBuffer.data()}))
                configs.push_back(std::move(entry));
    }
    return configs;
}

std::map<std::int32_t, std::uint32_t> ControllerParamMap(const MidiAssignments& config)
{
    std::map<std::int32_t, std::uint32_t> map;
    for (std::int32_t channel = 0; channel < MidiAssignments::kChannels; ++channel)
        for (std::int32_t controller = 0; controller < MidiAssignments::kControllersPerChannel; ++controller)
            if (const MidiAssignmentCell* cell = config.Find(controller, channel))
                if (cell->mParamId != 0xFFFFFFFFu)
                    map.emplace(controller, cell->mParamId);
    return map;
}

const char* LayoutOfControllerName(const std::string& controllerName)
{
    if (controllerName.find("Generic") != std::string::npos)
        return "Generic";
    if (controllerName.find("Pocora 3") != std::string::npos)
        return "Pocora 3";
    if (controllerName.find("Talvex") != std::string::npos)
        return "Talvex";
    return "Generic";
}
} // namespace Quilvane::WrapperLib
