#pragma once
// Reading the two ends of a connection from an element: the signal and the
// component or action that sends it ("signal", "src"), the slot and the one
// that receives it ("slot", "dest").

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
class Signals;
class Slots;
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI

namespace XMLUtils
{
/** Reads "signal" and "src" (constants applied; an empty value counts as
    absent). Both present: the sender named by "src". Neither: null. Only one
    of them throws CException naming the element's tag. */
Quilvane::JuceQuilvaneLib::DeclarativeUI::Signals*
GetSignalSource(Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared& shared, const rapidxml::xml_node<>* element,
                std::string& signal, std::string& source);

/** The same over "slot" and "dest": the receiver named by "dest", or null
    when both are absent. */
Quilvane::JuceQuilvaneLib::DeclarativeUI::Slots*
GetSlotDestination(Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared& shared, const rapidxml::xml_node<>* element,
                   std::string& slot, std::string& destination);
} // namespace XMLUtils
