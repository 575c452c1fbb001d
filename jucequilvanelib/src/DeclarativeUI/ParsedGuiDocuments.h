#pragma once
// The parsed GUI files of the process. The builders only read the elements
// of the file they build from (what they change, they copy into documents of
// their own), so the builders of every instance that read the same text
// share one parsed document: the text is parsed once while one of them
// holds it, and goes with the last of them.

#include "ParsedXmlDocument.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class ParsedGuiDocuments
{
public:
    /** The document of the file's text: the one parsed from the same file's
        text of the same size and 64-bit hash while a holder of it remains
        (the parse overwrites the text, so a hash match is trusted), else the
        text parsed now
        (a parse error throws as ParsedXmlDocument's does; the text is then
        remembered by no one). Callable from any thread. */
    static std::shared_ptr<ParsedXmlDocument> Get(const std::string& path, std::string&& text);

    /** How many texts Get has parsed in this process. */
    static std::size_t ParseCount();
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
