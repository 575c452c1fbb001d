#include "CException.h"
#include "ParsedXmlDocument.h"
#include "XMLUtils.h"
#include "xml_tools.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>

using Document = rapidxml::xml_document<>;
using Node = rapidxml::xml_node<>;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace
{
/** A file in the running test's own scratch folder (emptied when the test first
    asks): ctest runs the tests of this program in parallel. */
std::string Scratch(const std::string& name)
{
    static std::string test;
    static std::string folder;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string current = std::string(info->test_suite_name()) + "_" + info->name();
    if (current != test)
    {
        test = current;
        folder = testsupport::FreshScratchFolder("XmlTools_" + current);
    }
    return folder + "/" + name;
}

/** What a thrown CException says; empty when nothing was thrown. */
template <class Call>
std::string ThrownText(Call&& call)
{
    try
    {
        call();
    }
    catch (const Quilvane::CException& error)
    {
        return error.what();
    }
    return {};
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

/** Runs a command and returns its standard output; -1 status when it could not run. */
std::string CommandOutput(const std::string& command, int& status)
{
    std::string output;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
    {
        status = -1;
        return output;
    }
    char chunk[512];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        output.append(chunk, got);
    const int raw = ::pclose(pipe);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return output;
}

/** True when xmllint reads the file as well-formed XML. */
bool XmllintAccepts(const std::string& path)
{
    return testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path)) == 0;
}

/** The string value of an XPath expression, as xmllint reads the file. */
std::string XmllintValue(const std::string& path, const std::string& xpath)
{
    int status = 0;
    std::string value = CommandOutput("xmllint --xpath " + testsupport::ShellQuote("string(" + xpath + ")") + " " +
                                          testsupport::ShellQuote(path),
                                      status);
    EXPECT_EQ(0, status) << xpath;
    if (!value.empty() && value.back() == '\n') // xmllint ends its answer with a line break
        value.pop_back();
    return value;
}

void SetValue(Document& document, Node* node, const std::string& value)
{
    node->value(document.allocate_string(value.c_str()), value.size());
}

std::string Attr(const Node* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    return attribute ? std::string(attribute->value(), attribute->value_size()) : "<missing>";
}
} // namespace

// ------------------------------------------------------------------ reading

TEST(XmlToolsRead, ReadsFileIntoCallersBufferAndFindsRoot)
{
    const std::string path = Scratch("read.xml");
    WriteFileBytes(path, "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c -->\n<rootnode a=\"1\"><x/></rootnode>\n");
    Document document;
    std::string buffer = "previous content";
    Node* root = xml_tools::ReadXmlRoot(path, document, buffer, false);
    ASSERT_NE(nullptr, root);
    EXPECT_STREQ("rootnode", root->name());
    EXPECT_EQ("1", Attr(root, "a"));
    // The nodes live in the caller's buffer (parsed in place).
    EXPECT_GE(root->name(), buffer.data());
    EXPECT_LT(root->name(), buffer.data() + buffer.size());
}

TEST(XmlToolsRead, MissingOrEmptyFileIsNoError)
{
    const std::string empty = Scratch("empty.xml");
    WriteFileBytes(empty, "");
    Document document;
    std::string buffer;
    EXPECT_FALSE(xml_tools::ReadXmlFile(empty, document, buffer, true));
    EXPECT_FALSE(xml_tools::ReadXmlFile(Scratch("absent.xml"), document, buffer, true));
    EXPECT_EQ(nullptr, xml_tools::ReadXmlRoot(Scratch("absent.xml"), document, buffer, false));
}

TEST(XmlToolsRead, RootMustBeTopLevelElementNamedExactlyRootnode)
{
    const struct
    {
        const char* text;
        bool found;
    } cases[] = {
        {"<rootnode/>", true},
        {"<other/><rootnode/>", true},
        {"<RootNode/>", false},
        {"<other><rootnode/></other>", false},
    };
    for (const auto& c : cases)
    {
        const std::string path = Scratch("root.xml");
        WriteFileBytes(path, c.text);
        Document document;
        std::string buffer;
        const Node* root = xml_tools::ReadXmlRoot(path, document, buffer, false);
        EXPECT_EQ(c.found, root != nullptr) << c.text;
        if (root)
        {
            EXPECT_EQ(nullptr, root->parent()->parent()) << "not top-level: " << c.text;
        }
    }
}

TEST(XmlToolsRead, ParseErrorNamesFileParserMessageLineAndExcerpt)
{
    const std::string path = Scratch("broken.xml");
    const std::string longTail(150, 'y');
    const struct
    {
        std::string text;
        bool full;
        const char* parserMessage;
        int line;
        std::string excerpt;
    } cases[] = {
        // Closing tags are compared only in full mode; the parser stops after the name.
        {"<rootnode><a></c></rootnode>", true, "invalid closing tag name", 1, ">"},
        // The excerpt stops before a line break ...
        {"<rootnode><a b=1 c=\"2\">\n</a></rootnode>", false, "expected ' or \"", 1, "1 c=\"2\">"},
        {"<rootnode><a b=1\nnext line/></rootnode>", false, "expected ' or \"", 1, "1"},
        // ... and is at most 100 characters long.
        {"<rootnode><a b=" + longTail, false, "expected ' or \"", 1, std::string(100, 'y')},
        // The line counts the line breaks before the place the parser stopped.
        {"<rootnode>\n<a/>\n\n<b c=1/></rootnode>", false, "expected ' or \"", 4, "1/>"},
        // A file cut short: the parser stops at its end.
        {"<rootnode>\n<a>\n", false, "unexpected end of data", 3, ""},
    };
    for (const auto& c : cases)
    {
        WriteFileBytes(path, c.text);
        Document document;
        std::string buffer;
        const std::string text = ThrownText([&] { xml_tools::ReadXmlFile(path, document, buffer, c.full); });
        const std::string expected = "Failed to parse file: " + path + "\nwith message: \"" + c.parserMessage +
                                     "\"\nat line " + std::to_string(c.line) + ", location: " + c.excerpt + "(";
        EXPECT_TRUE(StartsWith(text, expected)) << "got:\n" << text << "\nexpected start:\n" << expected;
    }

    // The same mismatched closing tag is accepted in default mode.
    WriteFileBytes(path, "<rootnode><a></c></rootnode>");
    Document document;
    std::string buffer;
    EXPECT_TRUE(xml_tools::ReadXmlFile(path, document, buffer, false));
}

TEST(XmlToolsRead, ParseDocumentOwnsTextAndSkipsDeclaration)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode k=\"v\"/>";
    auto parsed = xml_tools::ParseDocument(std::move(text), true);
    ASSERT_NE(nullptr, parsed->FirstNode());
    EXPECT_STREQ("rootnode", parsed->FirstNode()->name());
    EXPECT_EQ("v", Attr(parsed->FirstNode(), "k"));

    // Default mode drops the declaration itself; the first node is the same.
    auto plain = xml_tools::ParseDocument("<?xml version=\"1.0\"?><!-- c --><rootnode/>", false);
    ASSERT_NE(nullptr, plain->FirstNode());
    EXPECT_STREQ("rootnode", plain->FirstNode()->name());

    // Full mode keeps a comment as the first node.
    auto commented = xml_tools::ParseDocument("<!-- c --><rootnode/>", true);
    ASSERT_NE(nullptr, commented->FirstNode());
    EXPECT_EQ(rapidxml::node_comment, commented->FirstNode()->type());

    EXPECT_EQ(nullptr, xml_tools::ParseDocument("", true)->FirstNode());
}

TEST(XmlToolsRead, ParseDocumentErrorIsNamedString)
{
    const std::string text = ThrownText([] { xml_tools::ParseDocument("<rootnode><a></b></rootnode>", true); });
    EXPECT_TRUE(StartsWith(text, "Failed to parse file: <string>\nwith message: \"invalid closing tag name\"\n"
                                 "at line 1, location: >("))
        << text;
    const std::string named = ThrownText([] { Quilvane::ParsedXmlDocument("<a", false, "contents.xml"); });
    EXPECT_TRUE(StartsWith(named, "Failed to parse file: contents.xml\n")) << named;
}

// ------------------------------------------------------------------ required values

/** Elements nested to the given depth, one start tag per line after the first. */
std::string Nested(std::size_t depth)
{
    std::string text = "<rootnode>";
    for (std::size_t i = 1; i < depth; ++i)
        text += "\n<a>";
    for (std::size_t i = 1; i < depth; ++i)
        text += "</a>";
    return text + "</rootnode>";
}

std::string DepthMessage(const std::string& name, std::size_t line)
{
    return "Failed to parse file: " + name + "\nwith message: \"elements nested deeper than 256 levels\"\nat line " +
           std::to_string(line);
}

TEST(XmlToolsDepth, TooDeepTextsAreRefusedBeforeParsingWithFileAndLine)
{
    // 50,000 levels would overflow the stack inside the recursive parser.
    const std::string path = Scratch("deep.xml");
    WriteFileBytes(path, Nested(50000));
    for (const bool full : {false, true})
    {
        Document document;
        std::string buffer;
        const std::string text = ThrownText([&] { xml_tools::ReadXmlFile(path, document, buffer, full); });
        EXPECT_TRUE(StartsWith(text, DepthMessage(path, 257))) << text;
        EXPECT_EQ(nullptr, document.first_node());
    }
    EXPECT_TRUE(
        StartsWith(ThrownText([] { xml_tools::ParseDocument(Nested(50000), false); }), DepthMessage("<string>", 257)));

    // The limit itself is accepted, one level more is not.
    Document document;
    std::string limit = Nested(256);
    EXPECT_NO_THROW(xml_tools::ParseInPlace(document, limit, false, "limit"));
    std::string deeper = Nested(257);
    EXPECT_TRUE(StartsWith(ThrownText([&] { xml_tools::ParseInPlace(document, deeper, false, "deeper"); }),
                           DepthMessage("deeper", 257)));

    // The parser keeps working afterwards.
    auto parsed = xml_tools::ParseDocument("<rootnode><a/></rootnode>", false);
    ASSERT_NE(nullptr, parsed->FirstNode());
    EXPECT_STREQ("a", parsed->FirstNode()->first_node()->name());
}

TEST(XmlToolsDepth, OnlyRealElementsCountAndNothingHidesThem)
{
    std::string manyOpens;
    std::string manyCloses;
    for (int i = 0; i < 300; ++i)
    {
        manyOpens += "<a>";
        manyCloses += "</a>";
    }
    const std::string prefix = Nested(250).substr(0, Nested(250).find("</a>"));
    const std::string suffix = Nested(250).substr(Nested(250).find("</a>"));
    const struct
    {
        const char* what;
        std::string inner; ///< placed 250 levels deep
        bool refused;
    } cases[] = {
        {"start tags in a comment", "<!--" + manyOpens + "-->", false},
        {"start tags in CDATA", "<![CDATA[" + manyOpens + "]]>", false},
        {"start tags in an attribute value", "<b v='" + manyOpens + "'/>", false},
        {"start tags in a processing instruction", "<?pi " + manyOpens + "?>", false},
        {"an unknown declaration", "<!ELEMENT x ANY>", false},
        {"empty elements", "<b/><b/><b/><b/><b/><b/><b/><b/><b/><b/>", false},
        {"siblings", "<b></b><b></b><b></b><b></b><b></b><b></b><b></b>", false},
        {"eight levels more", "<b><b><b><b><b><b><b><b></b></b></b></b></b></b></b></b>", true},
        {"closing tags hidden in a comment",
         "<!--" + manyCloses + "--><b><b><b><b><b><b><b></b></b></b></b></b></b></b>", true},
        {"closing tags hidden in an attribute value",
         "<b v=\"" + manyCloses + "\"><b><b><b><b><b><b></b></b></b></b></b></b></b>", true},
        {"closing tags hidden in CDATA",
         "<![CDATA[" + manyCloses + "]]><b><b><b><b><b><b><b></b></b></b></b></b></b></b>", true},
        {"an attribute value with \"/>\"", "<b v='/>'><b><b><b><b><b><b></b></b></b></b></b></b></b>", true},
    };
    for (const auto& c : cases)
    {
        for (const bool full : {false, true})
        {
            std::string text = prefix + c.inner + suffix;
            Document document;
            const std::string thrown = ThrownText([&] { xml_tools::ParseInPlace(document, text, full, "t"); });
            EXPECT_EQ(c.refused, StartsWith(thrown, DepthMessage("t", 250))) << c.what << " full " << full << "\n"
                                                                             << thrown;
            if (!c.refused)
            {
                EXPECT_EQ("", thrown) << c.what;
            }
        }
    }

    // A document type with an internal subset is passed whole, brackets and all.
    std::string doctype = "<!DOCTYPE r [ <!ENTITY e \"" + manyCloses + "\"> [" + manyCloses + "] ]>" + Nested(257);
    Document document;
    EXPECT_TRUE(StartsWith(ThrownText([&] { xml_tools::ParseInPlace(document, doctype, false, "d"); }),
                           DepthMessage("d", 257)));
}

TEST(XmlToolsDepth, TheWalkStopsAtTheTextsEndWhereverItIsCutAndAtItsFirstNul)
{
    // Every construct, cut at each byte: the walk must end at the cut (its
    // terminating NUL) without reading past it and without refusing.
    const std::string shallow = "\xEF\xBB\xBF<?xml version='1.0'?><!DOCTYPE r [<!ENTITY e 'x'> [y]]>"
                                "<rootnode a='1' b=\"2\"><!-- c --><![CDATA[<d>]]><?pi <e>?><!X >"
                                "<f g='h'>text &amp; more</f><i/></rootnode>";
    for (std::size_t cut = 0; cut <= shallow.size(); ++cut)
        for (const bool full : {false, true})
        {
            const std::string text = shallow.substr(0, cut);
            EXPECT_EQ("", ThrownText([&] { xml_tools::CheckNestingDepth(text, full, "cut"); }))
                << cut << " full " << full;
        }

    // A text too deep is refused at the same line whether or not it is cut
    // anywhere after the first element past the limit opened.
    const std::string deep = Nested(300);
    const std::size_t opened = deep.find("<a>", deep.find('\n', 0) + 255 * 4) + 3;
    for (const std::size_t cut : {opened - 3, opened - 2, opened - 1})
    {
        const std::string text = deep.substr(0, cut);
        EXPECT_EQ("", ThrownText([&] { xml_tools::CheckNestingDepth(text, false, "d"); })) << cut;
    }
    for (const std::size_t cut : {opened, opened + 1, opened + 2, deep.size()})
    {
        const std::string text = deep.substr(0, cut);
        EXPECT_TRUE(
            StartsWith(ThrownText([&] { xml_tools::CheckNestingDepth(text, false, "d"); }), DepthMessage("d", 257)))
            << cut;
    }

    // Text after a NUL is not walked, as the parser does not read it.
    std::string hidden = Nested(10);
    hidden.insert(hidden.size() / 2, std::string(1, '\0') + Nested(300));
    EXPECT_EQ("", ThrownText([&] { xml_tools::CheckNestingDepth(hidden, false, "n"); }));
    std::string shown = deep;
    shown.insert(opened, std::string(1, '\0'));
    EXPECT_TRUE(
        StartsWith(ThrownText([&] { xml_tools::CheckNestingDepth(shown, true, "n"); }), DepthMessage("n", 257)));
}

TEST(XmlToolsDepth, TheCheckAgreesWithTheParsedTreeOnGeneratedDocuments)
{
    // Well-formed documents around the limit, with comments, CDATA, attribute
    // values and processing instructions holding tags placed at random: the
    // check must refuse exactly those whose parsed tree is deeper than 256.
    std::uint32_t seed = 12345;
    const auto next = [&seed](std::uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    const char* decoys[] = {"<!--</a><a>-->",  "<![CDATA[</a>]]>",  "<?p </a>?>", "<c v='</a>'/>",
                            "text &amp; more", "<c v=\"<a>\"></c>", "<!X </a>>"};
    for (int round = 0; round < 60; ++round)
    {
        const std::size_t depth = 250 + next(12);
        std::string text = "<?xml version=\"1.0\"?>";
        for (std::size_t level = 0; level < depth; ++level)
        {
            if (level > 0 && next(4) == 0)
                text += decoys[next(7)];
            text += "<a>";
        }
        for (std::size_t level = 0; level < depth; ++level)
        {
            if (next(4) == 0)
                text += decoys[next(7)];
            text += "</a>";
        }
        for (const bool full : {false, true})
        {
            std::string copy = text;
            Document document;
            const std::string thrown = ThrownText([&] { xml_tools::ParseInPlace(document, copy, full, "g"); });
            EXPECT_EQ(depth > 256, !thrown.empty()) << depth << " " << thrown;
        }
    }
}

TEST(XmlToolsRequired, RequireNodeMessageAndCallerLocation)
{
    Document document;
    Node* node = document.allocate_node(rapidxml::node_element, "n");
    EXPECT_EQ("", ThrownText([&] { xml_tools::RequireNode(node, "Caller.cpp", 12, "n", "ctx"); }));
    EXPECT_EQ("Node (voice) required not defined (Caller.cpp:12)",
              ThrownText([] { xml_tools::RequireNode(nullptr, "Caller.cpp", 12, "voice"); }));
    EXPECT_EQ("Loading layer: Node (voice) required not defined (Caller.cpp:40)",
              ThrownText([] { xml_tools::RequireNode(nullptr, "Caller.cpp", 40, "voice", "Loading layer"); }));
}

TEST(XmlToolsRequired, RequireAttributeMessageAndCallerLocation)
{
    EXPECT_EQ("Attribute (gain) required not defined(Ui.cpp:7)",
              ThrownText([] { XMLUtils::RequireAttribute(nullptr, "Ui.cpp", 7, "gain"); }));
    EXPECT_EQ("slider: Attribute (gain) required not defined(Ui.cpp:7)",
              ThrownText([] { XMLUtils::RequireAttribute(nullptr, "Ui.cpp", 7, "gain", "slider"); }));
}

TEST(XmlToolsRequired, ParseBoolAcceptsExactlyFourWords)
{
    const struct
    {
        const char* text;
        bool value;
    } accepted[] = {{"0", false}, {"false", false}, {"1", true}, {"true", true}};
    for (const auto& c : accepted)
        EXPECT_EQ(c.value, xml_tools::ParseBool(c.text, "node", "attr")) << c.text;

    for (const char* text : {"True", "yes", " 1", "1 ", "", "2", "FALSE"})
    {
        const std::string error = ThrownText([&] { xml_tools::ParseBool(text, "voice", "enabled"); });
        EXPECT_TRUE(StartsWith(error, std::string("Invalid argument for attribute enabled in node voice: "
                                                  "required one of 0, false, 1, true instead of : ") +
                                          text + "("))
            << error;
    }
}

TEST(XmlToolsRequired, RequiredBoolAndAttributeText)
{
    auto parsed = xml_tools::ParseDocument("<rootnode on=\"true\" off=\"0\" bad=\"yes\" empty=\"\"/>", false);
    const Node* root = parsed->FirstNode();
    EXPECT_TRUE(xml_tools::GetRequiredBool(root->first_attribute("on"), "rootnode"));
    EXPECT_FALSE(xml_tools::GetRequiredBool(root->first_attribute("off"), "rootnode"));
    EXPECT_TRUE(StartsWith(ThrownText([&] { xml_tools::GetRequiredBool(nullptr, "rootnode"); }),
                           "Attribute empty for node rootnode("));
    EXPECT_TRUE(StartsWith(ThrownText([&] { xml_tools::GetRequiredBool(root->first_attribute("bad"), "rootnode"); }),
                           "Invalid argument for attribute bad in node rootnode: "));

    EXPECT_EQ("true", xml_tools::GetRequiredAttributeText(root, "on"));
    EXPECT_EQ("", xml_tools::GetRequiredAttributeText(root, "empty"));
    EXPECT_TRUE(StartsWith(ThrownText([&] { xml_tools::GetRequiredAttributeText(root, "On"); }),
                           "Attribute (On) required not defined("));
}

TEST(XmlToolsRequired, VersionAttributeTable)
{
    const struct
    {
        const char* version;
        int major, minor, patch;
        const char* error; // start of the CException text, or null
    } cases[] = {
        {"1.2.3", 1, 2, 3, nullptr},
        {"1.2.3.4", 1, 2, 3, nullptr},
        {"10.0.12", 10, 0, 12, nullptr},
        {"5", 0, 0, 0, "Version without . : 5("},
        {"1.2", 0, 0, 0, "Version without 2 . : 1.2("},
    };
    for (const auto& c : cases)
    {
        auto parsed = xml_tools::ParseDocument(std::string("<rootnode version=\"") + c.version + "\"/>", false);
        int major = -1, minor = -1, patch = -1;
        if (!c.error)
        {
            EXPECT_TRUE(xml_tools::ReadVersionAttribute(parsed->FirstNode(), major, minor, patch));
            EXPECT_EQ(c.major, major) << c.version;
            EXPECT_EQ(c.minor, minor) << c.version;
            EXPECT_EQ(c.patch, patch) << c.version;
        }
        else
        {
            const std::string text =
                ThrownText([&] { xml_tools::ReadVersionAttribute(parsed->FirstNode(), major, minor, patch); });
            EXPECT_TRUE(StartsWith(text, c.error)) << text;
        }
    }

    // A part that is not a number fails in the standard conversion.
    auto letters = xml_tools::ParseDocument("<rootnode version=\"a.b.c\"/>", false);
    int major = 0, minor = 0, patch = 0;
    EXPECT_THROW(xml_tools::ReadVersionAttribute(letters->FirstNode(), major, minor, patch), std::invalid_argument);
    auto missing = xml_tools::ParseDocument("<rootnode/>", false);
    EXPECT_TRUE(
        StartsWith(ThrownText([&] { xml_tools::ReadVersionAttribute(missing->FirstNode(), major, minor, patch); }),
                   "Attribute (version) required not defined("));
}

TEST(XmlToolsRequired, StyleTitle)
{
    auto parsed = xml_tools::ParseDocument("<rootnode><predefined-style title=\"Dark\" predefined-style=\"x\"/>"
                                           "<knob predefined-style=\"Big\" title=\"y\"/><plain/></rootnode>",
                                           false);
    const Node* style = parsed->FirstNode()->first_node("predefined-style");
    EXPECT_EQ("Dark", xml_tools::GetStyleTitle(style));
    EXPECT_EQ("Big", xml_tools::GetStyleTitle(parsed->FirstNode()->first_node("knob")));
    EXPECT_EQ("", xml_tools::GetStyleTitle(parsed->FirstNode()->first_node("plain")));
    EXPECT_EQ("", xml_tools::GetStyleTitle(nullptr));
}

TEST(XmlToolsRequired, FindAttributeExactNameOrFirst)
{
    auto parsed = xml_tools::ParseDocument("<rootnode alpha=\"1\" Beta=\"2\" beta=\"3\"/>", false);
    const Node* root = parsed->FirstNode();
    auto [beta, betaName] = XMLUtils::FindAttribute(root, "beta");
    ASSERT_NE(nullptr, beta);
    EXPECT_STREQ("3", beta->value());
    EXPECT_EQ("beta", betaName);
    EXPECT_STREQ("alpha", XMLUtils::FindAttribute(root, "").first->name());
    EXPECT_EQ(nullptr, XMLUtils::FindAttribute(root, "gamma").first);
    EXPECT_EQ(nullptr, XMLUtils::FindAttribute(root, "alph").first);
}

// ------------------------------------------------------------------ building and writing

TEST(XmlToolsWrite, DocumentLayoutAndEscaping)
{
    Document document;
    Node* root = xml_tools::CreateXmlDocument(&document);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(nullptr, xml_tools::CreateXmlDocument(nullptr));
    {
        // The texts are copied: the caller's strings may go away.
        std::string name = "version";
        std::string value = "2.0.1";
        xml_tools::AddAttribute(document, root, name, value);
        name.assign("overwritten");
        value.assign("overwritten");
    }
    Node* preset = xml_tools::AddElement(document, "preset", root);
    xml_tools::AddAttribute(document, preset, "name", "Caf\xC3\xA9 & <Bar> \xE2\x82\xAC \xF0\x9F\x8E\xB9");
    xml_tools::AddAttribute(document, preset, "note", "it's");
    xml_tools::AddAttribute(document, preset, "lines", "one\ntwo");
    Node* text = xml_tools::AddElement(document, "text", root);
    SetValue(document, text, "a<b\nline \"2\" 'x'");
    Node* group = xml_tools::AddElement(document, "group", root);
    xml_tools::AddElement(document, "empty", group);
    Node* detached = xml_tools::AddElement(document, "detached", nullptr);
    EXPECT_EQ(nullptr, detached->parent());

    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rootnode version=\"2.0.1\">\n"
                                 "\t<preset name=\"Caf&#xe9; &amp; &lt;Bar&gt; &#x20ac; &#x1f3b9;\" note=\"it's\""
                                 " lines=\"one&#10;two\"/>\n"
                                 "\t<text>a&lt;b&#10;line &quot;2&quot; &apos;x&apos;</text>\n"
                                 "\t<group>\n"
                                 "\t\t<empty/>\n"
                                 "\t</group>\n"
                                 "</rootnode>\n"
                                 "\n";
    EXPECT_EQ(expected, xml_tools::PrintDocument(document));

    const std::string path = Scratch("written.xml");
    ASSERT_TRUE(xml_tools::WriteXmlFile(path, &document));
    EXPECT_EQ(expected, ReadFileBytes(path));

    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_TRUE(XmllintAccepts(path));
    EXPECT_EQ("Caf\xC3\xA9 & <Bar> \xE2\x82\xAC \xF0\x9F\x8E\xB9", XmllintValue(path, "/rootnode/preset/@name"));
    EXPECT_EQ("one\ntwo", XmllintValue(path, "/rootnode/preset/@lines"));
    EXPECT_EQ("a<b\nline \"2\" 'x'", XmllintValue(path, "/rootnode/text"));
    EXPECT_EQ("2.0.1", XmllintValue(path, "/rootnode/@version"));
}

TEST(XmlToolsWrite, QuotesInAttributeValues)
{
    const struct
    {
        const char* value;
        const char* written;
    } cases[] = {
        {"say \"hi\"", "v='say \"hi\"'"},
        {"it's \"x\"", "v='it&apos;s \"x\"'"},
        {"it's", "v=\"it's\""},
        {"", "v=\"\""},
    };
    const std::string path = Scratch("quotes.xml");
    for (const auto& c : cases)
    {
        Document document;
        Node* root = xml_tools::CreateXmlDocument(&document);
        xml_tools::AddAttribute(document, root, "v", c.value);
        const std::string printed = xml_tools::PrintDocument(document);
        EXPECT_NE(std::string::npos, printed.find(std::string("<rootnode ") + c.written + "/>")) << printed;

        // Read back by our own reader and by xmllint: the value survives.
        ASSERT_TRUE(xml_tools::WriteXmlFile(path, &document));
        Document reread;
        std::string buffer;
        const Node* again = xml_tools::ReadXmlRoot(path, reread, buffer, true);
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(c.value, Attr(again, "v"));
        if (testsupport::HaveTool("xmllint"))
        {
            EXPECT_TRUE(XmllintAccepts(path)) << printed;
            EXPECT_EQ(c.value, XmllintValue(path, "/rootnode/@v"));
        }
    }
}

TEST(XmlToolsWrite, NewlineInAttributeSurvivesWriteAndRead)
{
    Document document;
    Node* root = xml_tools::CreateXmlDocument(&document);
    xml_tools::AddAttribute(document, root, "text", "first\nsecond\n");
    const std::string path = Scratch("newline.xml");
    ASSERT_TRUE(xml_tools::WriteXmlFile(path, &document));
    Document reread;
    std::string buffer;
    const Node* again = xml_tools::ReadXmlRoot(path, reread, buffer, false);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ("first\nsecond\n", Attr(again, "text"));
}

TEST(XmlToolsWrite, EveryNodeKindOfAFullParsePrintsBack)
{
    std::string source = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                         "<!DOCTYPE rootnode>\n"
                         "<?app run fast?>\n"
                         "<rootnode>\n"
                         "<!-- note -->\n"
                         "<code><![CDATA[x < y & z]]></code>\n"
                         "<e a=\"1\">text</e>\n"
                         "<mixed>hello<b/></mixed>\n"
                         "</rootnode>\n";
    auto parsed = xml_tools::ParseDocument(std::move(source), true);
    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<!DOCTYPE rootnode>\n"
                                 "<?app run fast?>\n"
                                 "<rootnode>\n"
                                 "\t<!-- note -->\n"
                                 "\t<code>\n"
                                 "\t\t<![CDATA[x < y & z]]>\n"
                                 "\t</code>\n"
                                 "\t<e a=\"1\">text</e>\n"
                                 "\t<mixed>\n"
                                 "\t\thello\n"
                                 "\t\t<b/>\n"
                                 "\t</mixed>\n"
                                 "</rootnode>\n"
                                 "\n";
    const std::string printed = xml_tools::PrintDocument(parsed->Document());
    EXPECT_EQ(expected, printed);

    std::string node;
    xml_tools::PrintNode(node, parsed->FirstNode()->next_sibling()->next_sibling(), 0, 0);
    EXPECT_TRUE(StartsWith(node, "<rootnode>\n\t<!-- note -->\n")) << node;
    std::string flat;
    xml_tools::PrintNode(flat, parsed->FirstNode()->next_sibling()->next_sibling()->first_node("e"),
                         xml_tools::kPrintNoIndenting, 3);
    EXPECT_EQ("<e a=\"1\">text</e>", flat);

    SKIP_WITHOUT_TOOL("xmllint");
    const std::string path = Scratch("kinds.xml");
    WriteFileBytes(path, printed);
    EXPECT_TRUE(XmllintAccepts(path));
    EXPECT_EQ("\n\t\tx < y & z\n\t", XmllintValue(path, "/rootnode/code"));
}

TEST(XmlToolsWrite, InvalidUtf8ThrowsAndLeavesFileUntouched)
{
    const std::string path = Scratch("invalid.xml");
    for (const char* bad : {"\xFF", "ab\xC3", "\xC0\xAF", "\xED\xA0\x80"})
    {
        WriteFileBytes(path, "keep");
        Document document;
        Node* root = xml_tools::CreateXmlDocument(&document);
        xml_tools::AddAttribute(document, root, "v", bad);
        const std::string text = ThrownText([&] { xml_tools::WriteXmlFile(path, &document); });
        EXPECT_TRUE(StartsWith(text, "Invalid UTF-8 sequence in XML text")) << text;
        EXPECT_EQ("keep", ReadFileBytes(path));
    }
}

TEST(XmlToolsWrite, WriteFailuresAreReported)
{
    Document document;
    xml_tools::CreateXmlDocument(&document);
    EXPECT_FALSE(xml_tools::WriteXmlFile(Scratch("nothing.xml"), nullptr));
    EXPECT_FALSE(xml_tools::WriteXmlFile(Scratch("no/such/folder/file.xml"), &document));
    if (testsupport::RunCommand("test -w /dev/full") == 0)
    {
        EXPECT_FALSE(xml_tools::WriteXmlFile("/dev/full", &document));
    }
}

TEST(XmlToolsWrite, CopyNodeTreeCopiesAttributesAndElementChildrenNotText)
{
    Document target;
    Node* root = xml_tools::CreateXmlDocument(&target);
    {
        auto source = xml_tools::ParseDocument(
            "<src a=\"1\" b=\"x &amp; y\"><c1 k=\"v\">text<g/></c1>loose<!--c--><c2/></src>", true);
        xml_tools::CopyNodeTree(target, "dst", root, source->FirstNode());
    } // the source and its text are gone: the copy must not point into them

    const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<rootnode>\n"
                                 "\t<dst a=\"1\" b=\"x &amp; y\">\n"
                                 "\t\t<c1 k=\"v\">\n"
                                 "\t\t\t<g/>\n"
                                 "\t\t</c1>\n"
                                 "\t\t<c2/>\n"
                                 "\t</dst>\n"
                                 "</rootnode>\n"
                                 "\n";
    EXPECT_EQ(expected, xml_tools::PrintDocument(target));

    Node* lone = xml_tools::CopyNodeTree(target, "lone", nullptr, nullptr);
    EXPECT_STREQ("lone", lone->name());
    EXPECT_EQ(nullptr, lone->parent());

    SKIP_WITHOUT_TOOL("xmllint");
    const std::string path = Scratch("copied.xml");
    ASSERT_TRUE(xml_tools::WriteXmlFile(path, &target));
    EXPECT_TRUE(XmllintAccepts(path));
}

// ------------------------------------------------------------------ editing XML text

TEST(XmlToolsText, SplitAtColon)
{
    std::string before = "old", after = "old";
    xml_tools::SplitAtColon("bank:preset:x", before, after);
    EXPECT_EQ("bank", before);
    EXPECT_EQ("preset:x", after);
    xml_tools::SplitAtColon("nocolon", before, after);
    EXPECT_EQ("", before);
    EXPECT_EQ("", after);
    xml_tools::SplitAtColon(":", before, after);
    EXPECT_EQ("", before);
    EXPECT_EQ("", after);
}

TEST(XmlToolsText, FindAttributeInTextSeparators)
{
    const std::string firstWins = "<a b = \"1\" c=\"2\" b=\"3\"/>";
    const struct
    {
        std::string text;
        const char* name;
        std::size_t expected;
    } cases[] = {
        {"<a title=\"x\"/>", "title", 3},
        {"<a title= \"x\"/>", "title", 3},
        {"<a title =\"x\"/>", "title", 3},
        {"<a title = \"x\"/>", "title", 3},
        // The first separator that occurs wins, not the earliest position.
        {firstWins, "b", firstWins.find("b=\"3\"")},
        {"<a title=x/>", "title", std::string::npos},
        {"<a other=\"x\"/>", "title", std::string::npos},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, xml_tools::FindAttributeInText(c.text, c.name)) << c.text;
}

TEST(XmlToolsText, GetAttributeValueInText)
{
    const struct
    {
        const char* text;
        const char* name;
        bool stopAtColon;
        const char* expected;
    } cases[] = {
        {"<n title=\"Main:Sub\"/>", "title", false, "Main:Sub"},
        {"<n title=\"Main:Sub\"/>", "title", true, "Main"},
        {"<n title = \"spaced\"/>", "title", false, "spaced"},
        {"<n title=\"open", "title", false, "open"},
        {"<n title=\"x\"/>", "name", false, ""},
        {"<n title=\"x\"/>", "", false, ""},
        {"", "title", false, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, xml_tools::GetAttributeValueInText(c.text, c.name, c.stopAtColon)) << c.text;
}

TEST(XmlToolsText, RemoveAttributeInText)
{
    const struct
    {
        const char* text;
        const char* name;
        const char* expected;
    } cases[] = {
        {"<n a=\"1\" title=\"x\" b=\"2\"/>", "title", "<n a=\"1\"  b=\"2\"/>"},
        {"<n title = \"x\"/>", "title", "<n />"},
        {"<n title=\"open", "title", "<n "},
        {"<n a=\"1\"/>", "title", "<n a=\"1\"/>"},
    };
    for (const auto& c : cases)
    {
        std::string text = c.text;
        xml_tools::RemoveAttributeInText(text, c.name);
        EXPECT_EQ(c.expected, text) << c.text;
    }
}

TEST(XmlToolsText, AReplacerGivesWhatReplacingEachTextAloneGives)
{
    // Tables with one-byte names, names inside others, chains of replacements,
    // an empty name and names starting with a byte above 127; texts with names
    // at their first and last byte, cut short at their end, and with none.
    const std::map<std::string, std::string> tables[] = {
        {{"A", "B"}, {"B", "whole"}, {"ON", "1"}, {"MODE", "ON"}, {"", "never"}},
        {{"__SIZE__", "100%"}, {"PRODUCT_NAME", "Orvella"}, {"__SKIN__", "dark"}, {"PRODUCT", "x"}},
        {{"\xC3\xA9t\xC3\xA9", "summer"}, {"z", ""}, {"zz", "two"}, {"ab", "abab"}},
        {},
    };
    const char* const texts[] = {"",
                                 "A",
                                 "xA",
                                 "Ax",
                                 "plain text",
                                 "ON and x",
                                 "xMODEx",
                                 "_A_",
                                 "MOD",
                                 "xMOD",
                                 "Layer __SIZE__",
                                 "__SIZE_",
                                 "PRODUCT_NAME Browser",
                                 "Page PRODUCT_NAME",
                                 "_x__SKIN__",
                                 "OFF, ON",
                                 "PRODUC",
                                 "the PRODUCT",
                                 "Preset Page",
                                 "\xC3\xA9t\xC3\xA9 page",
                                 "\xC3\xA9t",
                                 "caf\xC3\xA9",
                                 "pizza",
                                 "jazz",
                                 "z",
                                 "a",
                                 "cab",
                                 "never"};
    int changed = 0;
    for (const auto& table : tables)
    {
        const XMLUtils::StringConstantReplacer replacer(table);
        for (const char* text : texts)
        {
            const std::string expected = XMLUtils::ReplaceStringConstants(text, table);
            EXPECT_EQ(expected, replacer.Replace(text)) << "'" << text << "' with " << table.size() << " constants";
            changed += expected != text ? 1 : 0;
        }
    }
    // 20 of the 112 pairs are changed by their table: the check compared real work.
    EXPECT_EQ(changed, 20);
}

TEST(XmlToolsText, ReplaceNumericConstantsWritesValuesInAttributeValuesOnly)
{
    const std::unordered_map<std::string, double> constants{
        {"KNOB", 60.0}, {"GAP", 2.5}, {"PW", 400.0}, {"ROWS", 3.0}, {"K", 7.0}};
    const std::set<std::string> kept{"PW"};
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        // Names and whole "${name}" references, alone or in expressions.
        {"<knob w=\"KNOB\" h=\"KNOB+GAP\"/>", "<knob w=\"60\" h=\"60+2.5\"/>"},
        {"<knob x=\"${ROWS}*10\" y = \"K\"/>", "<knob x=\"3*10\" y = \"7\"/>"},
        // A kept name, an unknown one, a word that only holds a name, a number's unit.
        {"<knob w=\"PW/2\" h=\"OTHER\" r=\"KNOBS\" s=\"2K\"/>", "<knob w=\"PW/2\" h=\"OTHER\" r=\"KNOBS\" s=\"2K\"/>"},
        {"<knob w=\"${PW}\" h=\"${OTHER}\"/>", "<knob w=\"${PW}\" h=\"${OTHER}\"/>"},
        // Titles, texts and tooltips are names, not numbers; element names stay.
        {"<KNOB title=\"KNOB\" text=\"GAP\" tooltip=\"K\" w=\"K\"/>",
         "<KNOB title=\"KNOB\" text=\"GAP\" tooltip=\"K\" w=\"7\"/>"},
        // Children and text between elements.
        {"<a w=\"KNOB\">KNOB<b h=\"GAP\"/></a>", "<a w=\"60\">KNOB<b h=\"2.5\"/></a>"},
        // An unterminated value is left as it is.
        {"<a w=\"KNOB", "<a w=\"KNOB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, xml_tools::ReplaceNumericConstants(c.text, constants, kept)) << c.text;
}

class XmlToolsReplace : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mPath = Scratch("replace.xml");
        WriteFileBytes(mPath, kOriginal);
        ASSERT_NE(nullptr, mRoot = xml_tools::ReadXmlRoot(mPath, mDocument, mBuffer, false));
    }

    Node* Titled(Node* parent, const char* title)
    {
        for (Node* child = parent->first_node(); child; child = child->next_sibling())
            if (Attr(child, "title") == title)
                return child;
        return nullptr;
    }

    void SetAttr(Node* node, const char* name, const char* value)
    {
        node->first_attribute(name)->value(mDocument.allocate_string(value));
    }

    static constexpr const char* kOriginal = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                             "<rootnode>\n"
                                             "\t<group title=\"G1\">\n"
                                             "\t\t<item title=\"I1\" v=\"1\"/>\n"
                                             "\t\t<item title=\"I2\" v=\"2\"/>\n"
                                             "\t</group>\n"
                                             "\t<item title=\"I3\" v=\"3\"/>\n"
                                             "</rootnode>\n";
    std::string mPath;
    Document mDocument;
    std::string mBuffer;
    Node* mRoot = nullptr;
};

TEST_F(XmlToolsReplace, RangeOfNodeWithAndWithoutChildren)
{
    const std::string text = kOriginal;
    std::size_t begin = 0, end = 0;
    xml_tools::FindNodeTextRange(text, Titled(mRoot, "G1"), 0, begin, end);
    EXPECT_EQ(text.find("<group"), begin);
    EXPECT_EQ(text.find("</group>") + 8, end);
    EXPECT_EQ('\n', text[end]);

    xml_tools::FindNodeTextRange(text, Titled(mRoot, "I3"), 0, begin, end);
    EXPECT_EQ(text.find("<item title=\"I3\""), begin);
    EXPECT_EQ(text.find("/>", begin) + 2, end);

    // Not found or without title: the outputs stay as they were.
    begin = end = 77;
    Node* untitled = mDocument.allocate_node(rapidxml::node_element, "item");
    xml_tools::FindNodeTextRange(text, untitled, 0, begin, end);
    Node* absent = mDocument.allocate_node(rapidxml::node_element, "item");
    absent->append_attribute(mDocument.allocate_attribute("title", "I9"));
    xml_tools::FindNodeTextRange(text, absent, 0, begin, end);
    EXPECT_EQ(77u, begin);
    EXPECT_EQ(77u, end);
}

// The title alone does not make the element: a style, a comment or another
// attribute holding the same text before the element is passed over.
TEST_F(XmlToolsReplace, RangeIsTheElementOfTheNodesNameNotAnEarlierTextOfItsTitle)
{
    const std::string text = "<rootnode>\n"
                             "\t<!-- <item title=\"I3\"/> was here -->\n"
                             "\t<style title=\"I3\" color=\"red\"/>\n"
                             "\t<items title=\"I3\"/>\n"
                             "\t<label subtitle=\"I3\"/>\n"
                             "\t<item title=\"I3\" v=\"3\"/>\n"
                             "</rootnode>\n";
    std::size_t begin = 0, end = 0;
    xml_tools::FindNodeTextRange(text, Titled(mRoot, "I3"), 0, begin, end);
    EXPECT_EQ(text.find("<item title=\"I3\" v="), begin);
    EXPECT_EQ(text.find("/>", begin) + 2, end);

    // Only a style of that title: nothing to replace.
    const std::string styleOnly = "<rootnode>\n\t<style title=\"I3\"/>\n</rootnode>\n";
    begin = end = 77;
    xml_tools::FindNodeTextRange(styleOnly, Titled(mRoot, "I3"), 0, begin, end);
    EXPECT_EQ(77u, begin);
    EXPECT_EQ(77u, end);
}

TEST_F(XmlToolsReplace, ReplacesElementWithChildrenInPlace)
{
    Node* group = Titled(mRoot, "G1");
    SetAttr(Titled(group, "I2"), "v", "20");
    ASSERT_TRUE(xml_tools::ReplaceNodeInFile(mPath, group));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<rootnode>\n"
              "\t<group title=\"G1\">\n"
              "\t<item title=\"I1\" v=\"1\"/>\n"
              "\t<item title=\"I2\" v=\"20\"/>\n"
              "</group>\n"
              "\t<item title=\"I3\" v=\"3\"/>\n"
              "</rootnode>\n",
              ReadFileBytes(mPath));
    SKIP_WITHOUT_TOOL("xmllint");
    EXPECT_TRUE(XmllintAccepts(mPath));
    EXPECT_EQ("20", XmllintValue(mPath, "/rootnode/group/item[@title='I2']/@v"));
}

TEST_F(XmlToolsReplace, ReplacesChildlessElement)
{
    Node* item = Titled(mRoot, "I3");
    SetAttr(item, "v", "a&b");
    ASSERT_TRUE(xml_tools::ReplaceNodeInFile(mPath, item));
    std::string expected = kOriginal;
    expected.replace(expected.find("v=\"3\""), 5, "v=\"a&amp;b\"");
    EXPECT_EQ(expected, ReadFileBytes(mPath));
}

TEST_F(XmlToolsReplace, RefusesWhatItCannotLocate)
{
    Node* absent = mDocument.allocate_node(rapidxml::node_element, "item");
    absent->append_attribute(mDocument.allocate_attribute("title", "I9"));
    EXPECT_FALSE(xml_tools::ReplaceNodeInFile(mPath, absent));
    EXPECT_FALSE(xml_tools::ReplaceNodeInFile(mPath, nullptr));
    Node* untitled = mDocument.allocate_node(rapidxml::node_element, "item");
    EXPECT_FALSE(xml_tools::ReplaceNodeInFile(mPath, untitled));
    EXPECT_EQ(kOriginal, ReadFileBytes(mPath));

    const std::string empty = Scratch("empty-replace.xml");
    WriteFileBytes(empty, "");
    EXPECT_FALSE(xml_tools::ReplaceNodeInFile(empty, Titled(mRoot, "I3")));
    EXPECT_EQ("", ReadFileBytes(empty));
}
