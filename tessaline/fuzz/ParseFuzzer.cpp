// Feeds arbitrary bytes to the SFZ parser as the content of a root file, and
// every opcode value it delivers to the value readers.

#include "Parser.h"
#include "ParserListener.h"
#include "ValueReaders.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace
{
class ReadingListener final : public sfz::ParserListener
{
public:
    void onOpcode(const sfz::SourceSpan&, const sfz::SourceSpan& valueSpan, const std::string&,
                  const std::string& value) override
    {
        sink += readAll(value, valueSpan);
    }

    void onFullBlock(const std::string&, const std::vector<sfz::Opcode>& opcodes) override
    {
        for (const auto& opcode : opcodes)
        {
            sink += opcode.letterHash + opcode.nameNumbers.size() + opcode.letterPattern().size();
            sink += opcode.nameForCategory(sfz::NameCategory::CurveCc).size();
            sink += opcode.nameForCategory(sfz::NameCategory::OnCc, 7).size();
        }
    }

    uint64_t sink = 0;

private:
    uint64_t readAll(std::string_view value, const sfz::SourceSpan& span)
    {
        using namespace sfz;
        uint64_t total = 0;
        const ValueSpec<uint8_t> note{60, 0, 127, MayBeNote | AllowAbove};
        const ValueSpec<int32_t> wide{0, -100, 100, ClampLow | AllowAbove};
        const ValueSpec<int64_t> any{0, INT64_MIN, INT64_MAX, 0};
        const ValueSpec<double> midi{0, 0, 127, MidiUnit | FillGap | AllowBelow};
        const ValueSpec<float> phase{0, 0, 1, WrapPhase | ClampHigh};
        const ValueSpec<double> gain{0, -144, 48, Decibel | AllowAbove | AllowBelow};
        const ValueSpec<int32_t> enumeration{0, 0, 5, 0};
        total += readInteger(value, note).value_or(0);
        total += static_cast<uint64_t>(readInteger(value, wide).value_or(0));
        total += static_cast<uint64_t>(readInteger(value, any).value_or(0));
        total += readReal(value, midi).has_value();
        total += readReal(value, phase).has_value();
        total += readReal(value, gain).has_value();
        total += readNoteNumber(value).value_or(0);
        total += readOnOff(value).value_or(false);
        total += static_cast<uint64_t>(readOnOffAuto(value, enumeration).value_or(0));
        total += static_cast<uint64_t>(readFilterType(value, enumeration, this, span).value_or(0));
        total += static_cast<uint64_t>(readLoopMode(value, enumeration, this, span).value_or(0));
        total += static_cast<uint64_t>(readEnumNumber(value, enumeration).value_or(0));
        return total;
    }
};

/** Paths into the kernel's trees name endless or enormous "files"; the parser is not meant to read them. */
bool namesSystemTree(std::string_view text)
{
    return text.find("/proc") != std::string_view::npos || text.find("/sys") != std::string_view::npos ||
           text.find("/dev") != std::string_view::npos;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (namesSystemTree(text))
        return 0;
    static sfz::Parser parser;
    ReadingListener listener;
    parser.setListener(&listener);
    // A root in a folder that does not exist: relative includes find nothing.
    parser.parseText("/nonexistent-tessaline-fuzz/input.sfz", text);
    parser.setListener(nullptr);
    return 0;
}
