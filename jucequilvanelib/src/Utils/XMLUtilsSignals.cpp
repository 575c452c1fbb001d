#include "Utils/XMLUtilsSignals.h"

#include "Utils/SShared.h"

#include "CException.h"

namespace XMLUtils
{
namespace
{
using Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared;

/** The attribute's value with the constants applied; empty when absent. */
std::string ReadSubstituted(const SShared& shared, const rapidxml::xml_node<>* element, const char* name)
{
    const auto* attribute = element->first_attribute(name);
    return attribute != nullptr ? shared.Substitute(attribute->value()) : std::string();
}

/** Reads a pair of connection attributes: true when both are present, false
    when neither is; one without the other throws. */
bool ReadPair(const SShared& shared, const rapidxml::xml_node<>* element, const char* first, const char* second,
              std::string& firstValue, std::string& secondValue)
{
    firstValue = ReadSubstituted(shared, element, first);
    secondValue = ReadSubstituted(shared, element, second);
    const std::string tag(element->name(), element->name_size());
    if (!firstValue.empty() && secondValue.empty())
        QUILVANE_THROW(tag + ": can't have attribute " + first + " without attribute " + second + ".");
    if (firstValue.empty() && !secondValue.empty())
        QUILVANE_THROW(tag + ": can't have attribute " + second + " without attribute " + first + ".");
    return !firstValue.empty();
}
} // namespace

Quilvane::JuceQuilvaneLib::DeclarativeUI::Signals* GetSignalSource(SShared& shared, const rapidxml::xml_node<>* element,
                                                                   std::string& signal, std::string& source)
{
    if (!ReadPair(shared, element, "signal", "src", signal, source))
        return nullptr;
    auto* sender = shared.GetSender(source);
    if (sender == nullptr)
        QUILVANE_THROW(std::string(element->name(), element->name_size()) + ": Connector src (" + source +
                       ") not found on component or listener");
    return sender;
}

Quilvane::JuceQuilvaneLib::DeclarativeUI::Slots*
GetSlotDestination(SShared& shared, const rapidxml::xml_node<>* element, std::string& slot, std::string& destination)
{
    if (!ReadPair(shared, element, "dest", "slot", destination, slot))
        return nullptr;
    auto* receiver = shared.GetReceiver(destination);
    if (receiver == nullptr)
        QUILVANE_THROW(std::string(element->name(), element->name_size()) + ": Connector dest (" + destination +
                       ") not found on component or listener");
    return receiver;
}
} // namespace XMLUtils
