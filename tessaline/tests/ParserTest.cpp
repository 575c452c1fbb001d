// The SFZ parser through its own listener: statements, variables, messages
// with their positions, blocks, includes and the bounds on runaway input.

#include "Parser.h"
#include "ParserListener.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

using sfz::Opcode;
using sfz::Parser;
using sfz::SourceSpan;

namespace
{
const std::string kDataDir = ORVELLA_TEST_DATA_DIR;

/** Every event as a line of text, plus the spans and blocks for closer looks. */
class Recorder final : public sfz::ParserListener
{
public:
    void onBegin() override { events.push_back("begin"); }
    void onEnd() override { events.push_back("end"); }
    void onHeader(const SourceSpan& span, const std::string& header) override
    {
        events.push_back("<" + header + ">");
        spans.push_back(span);
    }
    void onOpcode(const SourceSpan& nameSpan, const SourceSpan& valueSpan, const std::string& name,
                  const std::string& value) override
    {
        events.push_back(name + "=[" + value + "]");
        spans.push_back(nameSpan);
        spans.push_back(valueSpan);
    }
    void onError(const SourceSpan& span, const std::string& message) override
    {
        events.push_back("error: " + message);
        messageSpans.push_back(span);
    }
    void onWarning(const SourceSpan& span, const std::string& message) override
    {
        events.push_back("warning: " + message);
        messageSpans.push_back(span);
    }
    void onFullBlock(const std::string& header, const std::vector<Opcode>& opcodes) override
    {
        std::string block = header + ":";
        for (const auto& opcode : opcodes)
            block += " " + opcode.name + "=" + opcode.value;
        blocks.push_back(block);
    }

    /** The events between begin and end. */
    std::vector<std::string> body() const
    {
        EXPECT_GE(events.size(), 2u);
        EXPECT_EQ(events.front(), "begin");
        EXPECT_EQ(events.back(), "end");
        return std::vector<std::string>(events.begin() + 1, events.end() - 1);
    }

    std::vector<std::string> events;
    std::vector<SourceSpan> spans;
    std::vector<SourceSpan> messageSpans;
    std::vector<std::string> blocks;
};

struct Parsed
{
    Recorder recorder;
    uint64_t errors = 0;
    uint64_t warnings = 0;
    Parser::Definitions definitions;
};

Parsed ParseText(const std::string& text)
{
    Parsed parsed;
    Parser parser;
    parser.setListener(&parsed.recorder);
    parser.parseText("/virtual/text.sfz", text);
    parsed.errors = parser.errorCount();
    parsed.warnings = parser.warningCount();
    parsed.definitions = parser.currentDefinitions();
    return parsed;
}

std::string WriteScratch(const std::string& folder, const std::string& name, const std::string& text)
{
    const std::filesystem::path path = std::filesystem::path(folder) / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

using Events = std::vector<std::string>;
} // namespace

/** A parser with a recorder as its listener. */
class ParserTest : public testing::Test
{
protected:
    void SetUp() override { parser.setListener(&recorder); }

    Recorder recorder;
    Parser parser;
};

TEST(ParserChunks, EveryStatementCutByAFileChunkEndReadsAsInMemory)
{
    // A file is read in chunks of 64 KiB; text in memory is one. Statements
    // whose look-ahead crosses a chunk end (values with blanks before another
    // opcode, "/" that may open a comment, directives after a value, names
    // with variables) are shifted over the first chunk's end byte by byte:
    // every event and every position is the same as from memory.
    const std::string statements =
        "<region> sample=a b.wav key=60 v=10 and then\nw=1 x=1 #define $x 2\ny=$x z=1 #defines\n"
        "<group> a=x/y b=x//c\n c=x/*c*/ d=2 $x$x=3 e=1 <global>f=1\t g=2 \r\nh=1 #include \"none.sfz\"\n"
        "<region> v=  1  \t\n/* block */ w=2 //tail";
    constexpr std::size_t kChunk = 64 * 1024;
    const std::string folder = testsupport::FreshScratchFolder("chunk-ends");
    for (std::size_t k = 0; k <= statements.size(); ++k)
    {
        const std::string text = "//" + std::string(kChunk - 3 - k, 'x') + "\n" + statements;
        const std::string path = WriteScratch(folder, "cut.sfz", text);
        Recorder fromFile;
        Recorder fromMemory;
        Parser fileParser;
        Parser memoryParser;
        fileParser.setListener(&fromFile);
        memoryParser.setListener(&fromMemory);
        fileParser.parsePath(path);
        memoryParser.parseText(path, text);
        ASSERT_EQ(fromFile.events, fromMemory.events) << "cut " << k << " bytes into the statements";
        ASSERT_EQ(fromFile.blocks, fromMemory.blocks) << k;
        ASSERT_EQ(fromFile.spans.size(), fromMemory.spans.size()) << k;
        auto at = [](const sfz::SourcePosition& p) { return std::to_string(p.line) + ":" + std::to_string(p.column); };
        for (std::size_t i = 0; i < fromFile.spans.size(); ++i)
        {
            ASSERT_EQ(at(fromFile.spans[i].start), at(fromMemory.spans[i].start)) << k << ", span " << i;
            ASSERT_EQ(at(fromFile.spans[i].end), at(fromMemory.spans[i].end)) << k << ", span " << i;
        }
    }
}

TEST_F(ParserTest, StatementsValuesAndMessages)
{
    const struct
    {
        const char* text;
        Events expected;
    } cases[] = {
        // Several opcodes per line, and values with blanks.
        {"<region> a=1 b=2", {"<region>", "a=[1]", "b=[2]"}},
        {"<region> a=hello world", {"<region>", "a=[hello world]"}},
        {"<region> sample=a b.wav key=60", {"<region>", "sample=[a b.wav]", "key=[60]"}},
        {"<region> v=0<group>", {"<region>", "v=[0]", "<group>"}},
        {"<region> v=10 and then\nw=1", {"<region>", "v=[10 and then]", "w=[1]"}},
        {"<region> v=1 #define $x 2\nw=$x", {"<region>", "v=[1]", "w=[2]"}},
        {"<region> v=1 #defines", {"<region>", "v=[1 #defines]"}},
        {"#define $x X\n<region> v=1 $x=2", {"<region>", "v=[1 X=2]"}},
        {"<region> v=  1  \t", {"<region>", "v=[  1]"}},
        {"<region> a=x//y", {"<region>", "a=[x]"}},
        {"<region> a=x/y", {"<region>", "a=[x/y]"}},
        {"<region> a=x/*c*/ b=2", {"<region>", "a=[x]", "b=[2]"}},
        {"<region> base64data=QUJD\n<group>", {"<region>", "base64data=[QUJD\n]", "<group>"}},
        {"base64data=A B//C", {"base64data=[A B//C]"}},
        // Variables.
        {"#define $dir samples\n<region> sample=$dir/piano.wav", {"<region>", "sample=[samples/piano.wav]"}},
        {"#define $a 1\n#define $ab 2\n<region> v=$abc", {"<region>", "v=[1bc]"}},
        {"#define $a $b\n#define $b 2\n<region> v=$a", {"<region>", "v=[2]"}},
        {"#define $a 1\n<region> v=$$a", {"<region>", "warning: Expected variable name after $.", "v=[1]"}},
        {"<region> v=$zz", {"<region>", "warning: The variable `zz` is not defined.", "v=[]"}},
        {"#define $n amp\n<region> $n=1", {"<region>", "amp=[1]"}},
        {"#define $n a.b\n<region> $n=1", {"<region>", "error: The opcode name `a.b` is not a valid identifier."}},
        {"#define $x 5 // note\n<region> v=$x", {"<region>", "v=[5]"}},
        {"<region>\n#define $x 1 2", {"<region>", "error: Expected `=` after opcode name."}},
        // Headers.
        {"<region 1>\na=1",
         {"error: The header name `region 1` is not a valid identifier.",
          "warning: The opcode is not under any header.", "a=[1]"}},
        {"<>", {"error: The header name `` is not a valid identifier."}},
        {"<region\na=1",
         {"error: Expected `>` at end of header.", "warning: The opcode is not under any header.", "a=[1]"}},
        {"<Any_Name9>", {"<Any_Name9>"}},
        // Opcodes in error.
        {"<region> a = 1", {"<region>", "error: Expected `=` after opcode name."}},
        {"<region> =5\nb=1", {"<region>", "error: Expected opcode name.", "b=[1]"}},
        {"<region> /x=1\nb=1", {"<region>", "error: Expected opcode name.", "b=[1]"}},
        {"a=1", {"warning: The opcode is not under any header.", "a=[1]"}},
        {"base64data=x", {"base64data=[x]"}},
        // Directives in error.
        {"#bogus x\n<region>", {"error: Unrecognized directive `bogus`", "<region>"}},
        {"# define", {"error: Unrecognized directive ``"}},
        {"#Define $x 1", {"error: Unrecognized directive `Define`"}},
        {"#define x 1", {"error: Expected $identifier after #define."}},
        {"#define $ 1", {"error: Expected $identifier after #define."}},
        {"#include nope.sfz", {"error: Expected \"file.sfz\" after #include."}},
        {"#include \"nope.sfz\nb=1",
         {"error: Expected \"file.sfz\" after #include.", "warning: The opcode is not under any header.", "b=[1]"}},
        // Comments and line ends.
        {"<region> a=1 /* never closed\nb=2", {"<region>", "a=[1]", "error: Unterminated block comment."}},
        {"/*/ still open */<region>", {"<region>"}},
        {"<region> a=1\rb=2", {"<region>", "a=[1]", "b=[2]"}},
        {"// comment\r<region>", {"<region>"}},
        {"<region> =x\rb=2\nc=3", {"<region>", "error: Expected opcode name.", "c=[3]"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseText(c.text).recorder.body(), c.expected) << c.text;
}

TEST_F(ParserTest, ManyOpcodesOnOneLineComeOutWithTheirOwnSpans)
{
    std::string line = "<region>";
    Events expected = {"<region>"};
    for (int i = 0; i < 2000; ++i)
    {
        line += " k" + std::to_string(i) + "=v " + std::to_string(i);
        expected.push_back("k" + std::to_string(i) + "=[v " + std::to_string(i) + "]");
    }
    const Parsed parsed = ParseText(line + " #define $x 1 last=$x");
    expected.push_back("last=[1]");
    EXPECT_EQ(parsed.recorder.body(), expected);
    // The value span of opcode i ends where its value text ends on the line.
    const SourceSpan& value1999 = parsed.recorder.spans[1 + 2 * 1999 + 1];
    const std::size_t at = line.rfind("=v 1999");
    EXPECT_EQ(value1999.start.column, at + 1);
    EXPECT_EQ(value1999.end.column, line.size());
}

TEST_F(ParserTest, DefinitionsAreStoredAsWritten)
{
    const Parsed parsed = ParseText("#define $x 1 2\n#define $y $x$x\n#define $e\n#define $x 3\n");
    EXPECT_EQ(parsed.definitions.at("x"), "3");
    EXPECT_EQ(parsed.definitions.at("y"), "$x$x");
    EXPECT_EQ(parsed.definitions.at("e"), "");
    EXPECT_EQ(parsed.errors, 1u); // the "2"
}

TEST_F(ParserTest, CountsMatchTheMessagesDelivered)
{
    const Parsed parsed = ParseText("a=$q\n<>\n<region> b=$\n=\n");
    EXPECT_EQ(parsed.errors, 2u);
    EXPECT_EQ(parsed.warnings, 3u);
}

TEST_F(ParserTest, EventsComeInFileOrderWithTheirPositions)
{
    const std::string path = kDataDir + "/order.sfz";
    parser.parsePath(path);
    EXPECT_EQ(parser.errorCount(), 0u);
    EXPECT_EQ(parser.warningCount(), 0u);
    const Events expected = {"begin",
                             "<control>",
                             "default_path=[samples/]",
                             "<global>",
                             "volume=[-6]",
                             "ampeg_release=[0.5]",
                             "<group>",
                             "lovel=[1]",
                             "hivel=[100]",
                             "<region>",
                             "sample=[piano c4.wav]",
                             "key=[60]",
                             "pitch_keycenter=[c4]",
                             "<region>",
                             "sample=[piano d4.wav]",
                             "key=[62]",
                             "tune=[  5]",
                             "end"};
    EXPECT_EQ(recorder.events, expected);

    // Spans: one per header, two per opcode (name, value), in event order.
    struct Span
    {
        uint64_t startLine, startColumn, endLine, endColumn;
    };
    const Span want[] = {
        {1, 0, 1, 9},                   // <control>
        {2, 0, 2, 12},  {2, 13, 2, 21}, // default_path=samples/
        {3, 0, 3, 8},                   // <global>
        {3, 9, 3, 15},  {3, 16, 3, 18}, // volume=-6
        {3, 19, 3, 32}, {3, 33, 3, 36}, // ampeg_release=0.5
    };
    ASSERT_GE(recorder.spans.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i)
    {
        const SourceSpan& span = recorder.spans[i];
        EXPECT_EQ(span.start.file->string(), path);
        EXPECT_EQ(span.start.line, want[i].startLine) << i;
        EXPECT_EQ(span.start.column, want[i].startColumn) << i;
        EXPECT_EQ(span.end.line, want[i].endLine) << i;
        EXPECT_EQ(span.end.column, want[i].endColumn) << i;
    }
    // The value "  5" of the last line keeps its blanks in its span too.
    const SourceSpan& tune = recorder.spans.back();
    EXPECT_EQ(tune.start.line, 6u);
    EXPECT_EQ(tune.end.column - tune.start.column, 3u);

    EXPECT_EQ(
        recorder.blocks,
        (Events{"control: default_path=samples/", "global: volume=-6 ampeg_release=0.5", "group: lovel=1 hivel=100",
                "region: sample=piano c4.wav key=60 pitch_keycenter=c4", "region: sample=piano d4.wav key=62 tune=5"}));
}

TEST_F(ParserTest, BrokenFileGivesEachErrorWithFileAndLine)
{
    const std::string path = kDataDir + "/broken.sfz";
    parser.parsePath(path);
    const struct
    {
        const char* message;
        uint64_t line;
    } expected[] = {
        {"error: The header name `reg ion` is not a valid identifier.", 1},
        {"error: Expected `>` at end of header.", 2},
        {"error: Unrecognized directive `bogus`", 3},
        {"error: Expected $identifier after #define.", 4},
        {"error: Expected \"file.sfz\" after #include.", 5},
        {"error: Expected `=` after opcode name.", 6},
        {"error: Expected opcode name.", 7},
        {"warning: The variable `undefined` is not defined.", 8},
        {"warning: Expected variable name after $.", 8},
        {"error: Unterminated block comment.", 9},
    };
    Events messages;
    for (const auto& event : recorder.events)
        if (event.rfind("error: ", 0) == 0 || event.rfind("warning: ", 0) == 0)
            messages.push_back(event);
    ASSERT_EQ(messages.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(messages[i], expected[i].message);
        const SourceSpan& span = recorder.messageSpans[i];
        ASSERT_TRUE(span.start.file);
        EXPECT_EQ(span.start.file->string(), path) << messages[i];
        EXPECT_EQ(span.start.line, expected[i].line) << messages[i];
    }
    EXPECT_EQ(recorder.messageSpans[0].start.column, 0u);
    EXPECT_EQ(recorder.messageSpans[0].end.column, 9u);    // "<reg ion>" whole
    EXPECT_EQ(recorder.messageSpans[7].start.column, 13u); // the value after "key="
    EXPECT_EQ(parser.errorCount(), 8u);
    EXPECT_EQ(parser.warningCount(), 2u);
}

TEST_F(ParserTest, BlocksCollectTheOpcodesUnderTheirHeader)
{
    Parsed headersOnly = ParseText("<a><b>\n<c>");
    EXPECT_EQ(headersOnly.recorder.blocks, (Events{"a:", "b:", "c:"}));

    // Opcodes before the first header are delivered one by one and never in a block.
    Parsed early = ParseText("x=1\n<region> y=2\n<bad name>\nz=3");
    EXPECT_EQ(early.recorder.blocks, (Events{"region: y=2 z=3"}));
}

TEST_F(ParserTest, IncludesResolveAgainstTheRootFolder)
{
    const std::string folder = kDataDir + "/includes";
    parser.parsePath(folder + "/root.sfz");
    EXPECT_EQ(recorder.body(), (Events{"<master>", "<group>", "from=[x]", "<region>", "from=[y]", "<region>",
                                       "from=[y]", "error: Cannot open file for reading: " + folder + "/missing.sfz",
                                       "<region>", "sample=[after.wav]"}));
    EXPECT_EQ(parser.originalDirectory().string(), folder);
    const absl::flat_hash_set<std::string> files = {folder + "/root.sfz", folder + "/sub/x.sfz", folder + "/y.sfz"};
    EXPECT_EQ(parser.includedFiles(), files);

    // A relative root is taken under the folder the last parse left, reset or not.
    parser.reset();
    EXPECT_EQ(parser.originalDirectory().string(), folder);
    recorder.events.clear();
    parser.parsePath("y.sfz");
    EXPECT_EQ(recorder.body(), (Events{"<region>", "from=[y]"}));
}

TEST_F(ParserTest, IncludePathsAreSubstitutedAndUseForwardSlashes)
{
    const std::string folder = testsupport::FreshScratchFolder("include-paths");
    WriteScratch(folder, "parts/a.sfz", "<region> from=a");
    const std::string root = WriteScratch(
        folder, "root.sfz", "#define $dir parts\n#include \"$dir\\a.sfz\" <group> after=1\n#include \"$nothing\"");
    parser.parsePath(root);
    EXPECT_EQ(recorder.body(),
              (Events{"<region>", "from=[a]", "<group>", "after=[1]", "warning: The variable `nothing` is not defined.",
                      "error: Cannot open file for reading: "}));
}

TEST_F(ParserTest, MissingRootAndEmptyPath)
{
    parser.parsePath("/no/such/folder/root.sfz");
    EXPECT_EQ(recorder.body(), (Events{"error: Cannot open file for reading: /no/such/folder/root.sfz"}));
    EXPECT_EQ(parser.originalDirectory().string(), "/no/such/folder");
    EXPECT_TRUE(parser.includedFiles().empty());
    EXPECT_EQ(recorder.messageSpans[0].start.file->string(), "/no/such/folder/root.sfz");
    EXPECT_EQ(recorder.messageSpans[0].start.line, 0u);

    recorder.events.clear();
    parser.parsePath("");
    EXPECT_EQ(recorder.body(), (Events{"error: Cannot open file for reading: "}));
    EXPECT_EQ(parser.errorCount(), 1u);
    EXPECT_EQ(parser.originalDirectory().string(), "");
}

TEST_F(ParserTest, DevicesPipesAndFoldersAreNotReadAsIncludes)
{
    // Reading any of these would never end, or block until someone writes.
    const std::string folder = testsupport::FreshScratchFolder("devices");
    const std::string fifo = folder + "/pipe.sfz";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string root =
        WriteScratch(folder, "root.sfz",
                     "#include \"/dev/zero\"\n#include \"pipe.sfz\"\n#include \"" + folder + "\"\n<region> end=1");
    parser.parsePath(root);
    EXPECT_EQ(recorder.body(),
              (Events{"error: Cannot open file for reading: /dev/zero", "error: Cannot open file for reading: " + fifo,
                      "error: Cannot open file for reading: " + folder, "<region>", "end=[1]"}));
}

TEST_F(ParserTest, AnIncludeThatFailsOnReadIsReportedAndTheRootReadsOn)
{
    // /proc/self/mem opens as a regular file of size 0, and its first read fails.
    const std::string folder = testsupport::FreshScratchFolder("unreadable");
    const std::string root =
        WriteScratch(folder, "root.sfz", "<region> before=1\n#include \"/proc/self/mem\"\n<region> after=1\n");
    parser.parsePath(root);
    EXPECT_EQ(recorder.body(),
              (Events{"<region>", "before=[1]", "error: Cannot read file: /proc/self/mem", "<region>", "after=[1]"}));
    EXPECT_EQ(parser.errorCount(), 1u);
    ASSERT_EQ(recorder.messageSpans.size(), 1u);
    EXPECT_EQ(recorder.messageSpans[0].start.file->string(), "/proc/self/mem");
    EXPECT_EQ(recorder.blocks, (Events{"region: before=1", "region: after=1"}));

    // The same file as the root.
    recorder.events.clear();
    parser.parsePath("/proc/self/mem");
    EXPECT_EQ(recorder.body(), (Events{"error: Cannot read file: /proc/self/mem"}));
    EXPECT_EQ(parser.errorCount(), 1u);
}

TEST_F(ParserTest, ARootFileOverTheSizeBoundIsReportedAsRefused)
{
    const std::string folder = testsupport::FreshScratchFolder("big-root");
    const std::string big = WriteScratch(folder, "big.sfz", "<region> a=1\n");
    ASSERT_EQ(::truncate(big.c_str(), (off_t{64} << 20) + 1), 0);
    parser.parsePath(big);
    EXPECT_EQ(recorder.body(), (Events{"error: Exceeded maximum size of included files (67108864 bytes)"}));
    EXPECT_EQ(parser.errorCount(), 1u);
    ASSERT_EQ(recorder.messageSpans.size(), 1u);
    EXPECT_EQ(recorder.messageSpans[0].start.file->string(), big);
}

TEST_F(ParserTest, SelfIncludeStopsAtTheDepthLimit)
{
    parser.parsePath(kDataDir + "/self_include.sfz");
    int opcodes = 0;
    Events errors;
    for (const auto& event : recorder.events)
    {
        opcodes += event == "sample=[self.wav]";
        if (event.rfind("error: ", 0) == 0)
            errors.push_back(event);
    }
    EXPECT_EQ(opcodes, 32);
    EXPECT_EQ(errors, (Events{"error: Exceeded maximum include depth (32)"}));
    EXPECT_EQ(parser.includedFiles().size(), 1u);
}

TEST_F(ParserTest, IncludeCyclesReadToTheDepthLimitEveryTimeAndEndCheaply)
{
    // Every file delivers s=1 once per reading; every error is the depth limit's.
    const std::string selfOnce = "<region> s=1\n#include \"s.sfz\"\n";
    const std::string selfTwice = selfOnce + "#include \"s.sfz\"\n";
    const std::string twiceFromRoot = "#include \"s.sfz\"\n#include \"s.sfz\"\n";
    std::string rootEightTimes = "<region> s=1\n";
    for (int i = 0; i < 8; ++i)
        rootEightTimes += "#include \"root.sfz\"\n";
    const struct
    {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        int readings;
        uint64_t depthErrors;
    } cases[] = {
        // Each #include of the root reads the file down to the limit again.
        {"root includes a self-including file twice", {{"root.sfz", twiceFromRoot}, {"s.sfz", selfOnce}}, 62, 2},
        {"root includes a file of a two-file cycle twice",
         {{"root.sfz", "#include \"a.sfz\"\n#include \"a.sfz\"\n"},
          {"a.sfz", "<region> s=1\n#include \"b.sfz\"\n"},
          {"b.sfz", "<region> s=1\n#include \"a.sfz\"\n"}},
         62,
         2},
        // Read down to the limit once per #include of the root; below it, every
        // further #include of the open file stops at once with the same error.
        {"root includes itself twice",
         {{"root.sfz", "<region> s=1\n#include \"root.sfz\"\n#include \"root.sfz\"\n"}},
         32,
         2 + 31},
        {"root includes a file that includes itself twice",
         {{"root.sfz", twiceFromRoot}, {"s.sfz", selfTwice}},
         62,
         2 * (2 + 30)},
        {"root includes itself eight times", {{"root.sfz", rootEightTimes}}, 32, 8 + 31 * 7},
    };
    for (const auto& c : cases)
    {
        const std::string folder = testsupport::FreshScratchFolder("cycles");
        for (const auto& [name, text] : c.files)
            WriteScratch(folder, name, text);
        recorder.events.clear();
        parser.parsePath(folder + "/root.sfz");
        int readings = 0;
        uint64_t depthErrors = 0;
        for (const auto& event : recorder.events)
        {
            readings += event == "s=[1]";
            depthErrors += event == "error: Exceeded maximum include depth (32)";
        }
        EXPECT_EQ(readings, c.readings) << c.what;
        EXPECT_EQ(depthErrors, c.depthErrors) << c.what;
        EXPECT_EQ(parser.errorCount(), c.depthErrors) << c.what;
    }
}

TEST_F(ParserTest, ADeepChainWithoutCycleIsNotCutOff)
{
    // Root -> f1 -> ... -> f40: the limit stops the chain at depth 32, and a
    // later include of a file that is not open is still read.
    const std::string folder = testsupport::FreshScratchFolder("chain");
    for (int i = 1; i <= 40; ++i)
        WriteScratch(folder, "f" + std::to_string(i) + ".sfz", "#include \"f" + std::to_string(i + 1) + ".sfz\"\n");
    WriteScratch(folder, "leaf.sfz", "<region> leaf=1");
    const std::string root = WriteScratch(folder, "root.sfz", "#include \"f1.sfz\"\n#include \"leaf.sfz\"\n");
    parser.parsePath(root);
    EXPECT_EQ(recorder.body(), (Events{"error: Exceeded maximum include depth (32)", "<region>", "leaf=[1]"}));
}

TEST_F(ParserTest, IncludesThatFanOutStopAtTheBudgetOfAParseWithOneError)
{
    // f0 includes f1 twice, f1 includes f2 twice, ...: thirteen small files
    // would be read 2^13 - 1 times; every reading delivers s=1 once.
    const std::string folder = testsupport::FreshScratchFolder("fan-out");
    constexpr int kFiles = 13;
    for (int i = 0; i < kFiles; ++i)
    {
        const std::string next = "#include \"f" + std::to_string(i + 1) + ".sfz\"\n";
        WriteScratch(folder, "f" + std::to_string(i) + ".sfz", "<region> s=1\n" + (i + 1 < kFiles ? next + next : ""));
    }
    parser.parsePath(folder + "/f0.sfz");
    std::size_t readings = 0;
    Events errors;
    for (const auto& event : recorder.events)
    {
        readings += event == "s=[1]";
        if (event.rfind("error: ", 0) == 0)
            errors.push_back(event);
    }
    EXPECT_EQ(readings, 4096u);
    EXPECT_EQ(errors, (Events{"error: Exceeded maximum number of included files (4096)"}));
    EXPECT_EQ(parser.errorCount(), 1u);

    // The bytes of a parse are bounded too, by the files' sizes before they
    // are read: a sparse file of 64 MiB and one byte costs nothing on disk.
    const std::string big = WriteScratch(folder, "big.sfz", "");
    ASSERT_EQ(::truncate(big.c_str(), (off_t{64} << 20) + 1), 0);
    const std::string root =
        WriteScratch(folder, "root.sfz", "#include \"big.sfz\"\n#include \"f12.sfz\"\n<region> after=1\n");
    recorder.events.clear();
    parser.parsePath(root);
    EXPECT_EQ(recorder.body(),
              (Events{"error: Exceeded maximum size of included files (67108864 bytes)", "<region>", "after=[1]"}));
    EXPECT_EQ(parser.errorCount(), 1u);

    // Each parse has a budget of its own.
    recorder.events.clear();
    parser.parsePath(folder + "/f12.sfz");
    EXPECT_EQ(parser.errorCount(), 0u);
}

TEST_F(ParserTest, RunawaySubstitutionEndsWithAnError)
{
    parser.parsePath(kDataDir + "/define_cycle.sfz");
    EXPECT_EQ(
        recorder.body(),
        (Events{"<region>", "error: The variables in `$x.wav` do not resolve: a definition refers back to itself.",
                "<region>", "error: The variables in `$a` do not resolve: a definition refers back to itself.",
                "<region>", "error: The variables in `$grow` expand to more than 4194304 bytes.", "<region>",
                "sample=[fine.wav]"}));
    EXPECT_EQ(parser.errorCount(), 3u);

    // In opcode names and include paths too.
    EXPECT_EQ(ParseText("#define $n $n\n<region> $n=1\nok=1").recorder.body(),
              (Events{"<region>", "error: The variables in `$n` do not resolve: a definition refers back to itself.",
                      "ok=[1]"}));
    EXPECT_EQ(ParseText("#define $p $p\n#include \"$p\"").errors, 1u);
}

TEST_F(ParserTest, LargeExpansionsResolveAndMessagesQuoteAnExcerpt)
{
    const std::string longWord(70000, 'w');
    // Names end in "_" so that none is the start of another ($d1 would take
    // the place of $d10: the shortest defined name wins).
    const auto name = [](char letter, int number) { return letter + std::to_string(number) + "_"; };
    // Ten definitions that each double the next: 2^10 copies of a 512-byte word.
    std::string doubling;
    for (int level = 0; level < 10; ++level)
        doubling += "#define $" + name('d', level) + " $" + name('d', level + 1) + "$" + name('d', level + 1) + "\n";
    doubling += "#define $" + name('d', 10) + " " + std::string(512, 'x') + "\n";
    // A chain of 200 definitions, each naming the next.
    std::string chain;
    for (int i = 0; i < 200; ++i)
        chain += "#define $" + name('c', i) + " $" + name('c', i + 1) + "\n";
    chain += "#define $" + name('c', 200) + " end\n";
    const struct
    {
        const char* what;
        std::string text;
        std::string value;
    } cases[] = {
        {"a 70 KB value holding one variable", "#define $x X\n<region> v=" + longWord + "$x", longWord + "X"},
        {"an expansion to 512 KB", doubling + "<region> v=$d0_", std::string(512 << 10, 'x')},
        {"eight references to a 64 KB word", "#define $w " + std::string(65536, 'w') + "\n<region> v=$w$w$w$w$w$w$w$w",
         std::string(8 * 65536, 'w')},
        {"a chain of 200 definitions", chain + "<region> v=$c0_", "end"},
    };
    for (const auto& c : cases)
    {
        const Parsed parsed = ParseText(c.text);
        EXPECT_EQ(parsed.errors, 0u) << c.what;
        EXPECT_EQ(parsed.warnings, 0u) << c.what;
        ASSERT_EQ(parsed.recorder.events.size(), 4u) << c.what;
        EXPECT_TRUE(parsed.recorder.events[2] == "v=[" + c.value + "]") << c.what;
    }

    // A message about a long value quotes its first 40 bytes, never cutting a
    // UTF-8 character in two.
    const std::string accent = "\xC3\xA9"; // e with an acute accent
    const Parsed endless =
        ParseText("#define $g $g\n<region> v=" + std::string(39, 'a') + accent + std::string(100000, 'b') + "$g");
    EXPECT_EQ(endless.recorder.body(),
              (Events{"<region>", "error: The variables in `" + std::string(39, 'a') +
                                      "...` do not resolve: a definition refers back to itself."}));
}

TEST_F(ParserTest, VariableNamesAreFoundInOneWalk)
{
    // Lookups over long names give what one lookup per collected character gives.
    const std::string longName(300000, 'n');
    const std::string definedLong(1000, 'd');
    const struct
    {
        const char* what;
        std::string text;
        Events expected;
    } cases[] = {
        {"an undefined 300 KB name",
         "<region> v=$" + longName + ".wav",
         {"<region>", "warning: The variable `" + longName + "` is not defined.", "v=[.wav]"}},
        {"a 1000-byte defined name before more name characters",
         "#define $" + definedLong + " D\n<region> v=$" + definedLong + "dd",
         {"<region>", "v=[Ddd]"}},
        {"the shortest of several defined prefixes",
         "#define $abc 3\n#define $ab 2\n<region> v=$abcd",
         {"<region>", "v=[2cd]"}},
        {"a defined name longer than the text",
         "#define $abcd 4\n<region> v=$abc",
         {"<region>", "warning: The variable `abc` is not defined.", "v=[]"}},
        {"redefinition keeps the name", "#define $a 1\n#define $a 2\n<region> v=$a", {"<region>", "v=[2]"}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ParseText(c.text).recorder.body() == c.expected) << c.what;

    // Names defined outside the file are found too, and forgotten with them.
    parser.addExternalDefinition("outer", "O");
    parser.parseText("/v/a.sfz", "<region> v=$outer");
    EXPECT_EQ(recorder.body(), (Events{"<region>", "v=[O]"}));
    parser.clearExternalDefinitions();
    recorder.events.clear();
    parser.parseText("/v/a.sfz", "<region> v=$outer");
    EXPECT_EQ(recorder.body(), (Events{"<region>", "warning: The variable `outer` is not defined.", "v=[]"}));
}

TEST_F(ParserTest, AByteOrderMarkAtTheStartOfAFileIsSkipped)
{
    const std::string bom = "\xEF\xBB\xBF";
    const struct
    {
        const char* what;
        std::string text;
        Events expected;
    } cases[] = {
        {"mark before the first line", bom + "<region> a=1\nb=2", {"<region>", "a=[1]", "b=[2]"}},
        {"mark alone", bom, {}},
        {"only the mark is skipped", bom + "\xEF<region>", {"error: Expected opcode name."}},
        {"an incomplete mark stays",
         "\xEF\xBB<region> a=1\nb=2",
         {"error: Expected opcode name.", "warning: The opcode is not under any header.", "b=[2]"}},
        {"a mark inside the text stays",
         "<region> a=1\n" + bom + "b=2",
         {"<region>", "a=[1]", "error: Expected opcode name."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseText(c.text).recorder.body(), c.expected) << c.what;

    // In files, the root and each included one.
    const std::string folder = testsupport::FreshScratchFolder("bom");
    WriteScratch(folder, "inner.sfz", bom + "<group> g=1");
    const std::string root = WriteScratch(folder, "root.sfz", bom + "#include \"inner.sfz\"\n<region> r=1");
    parser.parsePath(root);
    EXPECT_EQ(recorder.body(), (Events{"<group>", "g=[1]", "<region>", "r=[1]"}));
    EXPECT_EQ(parser.errorCount(), 0u);
}

TEST_F(ParserTest, ExternalDefinitionsSeedEveryParse)
{
    parser.addExternalDefinition("root", "samples");
    parser.parseText("/v/a.sfz", "#define $root other\n<region> s=$root");
    EXPECT_EQ(recorder.body(), (Events{"<region>", "s=[other]"}));
    recorder.events.clear();
    parser.parseText("/v/a.sfz", "<region> s=$root");
    EXPECT_EQ(recorder.body(), (Events{"<region>", "s=[samples]"}));
    parser.clearExternalDefinitions();
    parser.reset();
    EXPECT_TRUE(parser.currentDefinitions().empty());
}

TEST_F(ParserTest, AParseAfterAThrowingListenerStartsClean)
{
    struct Thrower final : sfz::ParserListener
    {
        void onHeader(const SourceSpan&, const std::string&) override { throw std::runtime_error("listener"); }
    } thrower;
    const std::string folder = testsupport::FreshScratchFolder("thrower");
    const std::string root = WriteScratch(folder, "root.sfz", "#include \"inner.sfz\"\n");
    WriteScratch(folder, "inner.sfz", "<region> a=1");
    parser.setListener(&thrower);
    EXPECT_THROW(parser.parsePath(root), std::runtime_error);

    parser.setListener(&recorder);
    parser.parseText(folder + "/other.sfz", "<group> g=1");
    EXPECT_EQ(recorder.body(), (Events{"<group>", "g=[1]"}));
    EXPECT_EQ(parser.includedFiles().size(), 1u);
}

TEST_F(ParserTest, WithoutAListenerOnlyTheCountsChange)
{
    parser.setListener(nullptr);
    parser.parseText("/v/a.sfz", "a=1\n<>");
    EXPECT_TRUE(recorder.events.empty());
    EXPECT_EQ(parser.errorCount(), 1u);
    EXPECT_EQ(parser.warningCount(), 1u);
}
