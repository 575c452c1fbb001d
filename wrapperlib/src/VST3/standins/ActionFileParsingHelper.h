#pragma once
// Stand-in of the parameter actions' file helper: the string constants of an
// actions file, which its action nodes refer to, read into the GUI builder's
// shared object.

#include "Utils/SShared.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace ActionFileParsingHelper
{
/** Reads the root's "constants" node into the context: each element ("string",
    "double", "color") with a "name" and a "value" becomes a text constant, replacing an
    earlier one of that name unless "ignore-if-exists" is "1"; an "xmlfile" element reads
    the "constants" node of the document named by its "filename", relative to the folder.
    True when the root has no such node. A missing attribute, a name that is empty or
    begins with '-' or a digit, and malformed or missing files throw CException. */
bool ParseActionConstants(const rapidxml::xml_node<>& root, DeclarativeUI::SShared& shared, const std::string& folder);
} // namespace ActionFileParsingHelper
} // namespace Quilvane::JuceQuilvaneLib
