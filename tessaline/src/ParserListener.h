#pragma once
// The events of the SFZ parser, delivered in reading order to one listener.

#include "Opcode.h"
#include "SourcePosition.h"

#include <string>
#include <vector>

namespace sfz
{
/**
 * Receives what the parser reads. Every operation does nothing by default.
 * Texts are owned by the parser and valid only during the call.
 * Listeners are never deleted through this interface.
 */
class ParserListener
{
public:
    /** A parse starts. */
    virtual void onBegin() {}
    /** A parse has ended. */
    virtual void onEnd() {}
    /** A valid header, its name without the angle brackets. */
    virtual void onHeader(const SourceSpan& span, const std::string& header) {}
    /** An opcode with its name and value after variable substitution. */
    virtual void onOpcode(const SourceSpan& nameSpan, const SourceSpan& valueSpan, const std::string& name,
                          const std::string& value)
    {
    }
    /** An error in the text (already counted). */
    virtual void onError(const SourceSpan& span, const std::string& message) {}
    /** A warning about the text (already counted). */
    virtual void onWarning(const SourceSpan& span, const std::string& message) {}
    /** The end of a header's block, with the opcodes read under it. */
    virtual void onFullBlock(const std::string& header, const std::vector<Opcode>& opcodes) {}

protected:
    ~ParserListener() = default;
};
} // namespace sfz
