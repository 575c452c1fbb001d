#pragma once
// MIDI configurations as XML: the "midiconfig" elements of the configuration
// files ("plugin.prefmidi.xml") and of the text a host's state chunk carries.
// Writing gives one configuration's controller cells that drive a parameter,
// channel by channel and controller by controller, each with its parameter,
// relative flag, range (left out when full) and channel. Reading also takes
// the takeover mode, the skip-equal flag ("onlyifchanged") and the RPN and
// NRPN assignments; elements the configuration cannot hold are logged and
// skipped, so a damaged text never leaves a half-assigned cell behind. A text
// gives at most 4,096 configurations, a configuration 4,096 assignment elements
// and the whole text 1,048,576; a file is at most 64 MB. The rest is logged and
// left, so that a read takes a bounded time.

#include "Midi/MidiAssignments.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane::WrapperLib
{
/** One configuration read from XML. Its assignments keep no published tables: only the
    working copies a configuration is put into are read by the delivery threads. */
struct MidiConfigEntry
{
    std::string mName;
    bool mFactory = false;
    bool mReadOnly = false;
    MidiAssignments mAssignments{MidiAssignments::WithoutPublishedTables{}};
};

/** Answers the parameter id of a parameter name ("param" attribute); -1 when unknown. */
using MidiParamNameResolver = std::function<std::int32_t(const std::string&)>;

/** The "midiconfig" elements among `first` and its following siblings, in document order.
    Without a resolver, "param" attributes are refused. An "onlyifchanged" that is not a
    strict boolean throws (the whole read fails), as do XML errors. */
std::vector<MidiConfigEntry> ReadMidiConfigs(const rapidxml::xml_node<>* first, const MidiParamNameResolver& resolver);

/** Where the elements being read come from: an element that is skipped or questioned is
    logged with the source's name and the element's line (counted in `text`, the buffer
    the document was parsed from in place, when it is given). */
struct MidiConfigSource
{
    std::string_view mName;
    const char* mText = nullptr;
};
std::vector<MidiConfigEntry> ReadMidiConfigs(const rapidxml::xml_node<>* first, const MidiParamNameResolver& resolver,
                                             const MidiConfigSource& source);

/** Appends one "midiconfig" element (name, factory flag, then every controller cell that
    drives a parameter, channel by channel) to the parent. In complete mode (the controller
    files) the cells written are those its user may edit, whatever they drive, each marked
    "editable", and after them the editable NRPN and RPN assignments. */
void WriteMidiConfig(rapidxml::xml_document<>& document, rapidxml::xml_node<>* parent, const std::string& name,
                     bool factory, const MidiAssignments& config, bool completeMode = false);

/** The configuration as the state's text: the declaration, then "rootnode" holding one
    "midiconfig" with every controller cell that drives a parameter. */
std::string MidiConfigToXml(const std::string& name, const MidiAssignments& config, bool factory = false);

/** The first configuration under the first top-level element of a text; none when the
    text holds none. Throws on XML syntax errors. */
std::optional<MidiConfigEntry> MidiConfigFromXml(std::string text);

/** The configurations of a file's "rootnode" (with its "include" files, unless told not to
    follow them); none, logged, when the file is missing, empty or has no "rootnode". Throws
    on XML errors. */
std::optional<std::vector<MidiConfigEntry>>
ReadMidiConfigFile(const std::string& path, const MidiParamNameResolver& resolver, bool followIncludes = true);

/** For each controller number the configuration assigns (in any channel, the lowest
    channel first), the parameter it drives. */
std::map<std::int32_t, std::uint32_t> ControllerParamMap(const MidiAssignments& config);

/** The controller layout of a hardware controller's name: "Generic", "Pocora 3" or "Talvex". */
const char* LayoutOfControllerName(const std::string& controllerName);
} // namespace Quilvane::WrapperLib
