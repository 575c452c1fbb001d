// Constants and macros of the GUI XML: the predefined constants, the three
// constant tables, substitution in plain and macro syntax, parameter-bound
// constants, constants files, and the error text of every malformed
// definition.

#include "BuilderTestSupport.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "ParsedXmlDocument.h"
#include "ScratchFolder.h"
#include "stlutils.h"

#include <gmock/gmock.h>

#include <fstream>

namespace
{
using namespace buildertest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

/** The text of the CException that the call throws; "<no error>" when it
    throws none. */
template <class Call>
std::string ErrorText(Call&& call)
{
    try
    {
        call();
    }
    catch (const Quilvane::CException& error)
    {
        return error.what();
    }
    return "<no error>";
}

/** A parameter of the fake parameter model. */
struct ConstantsParameter
{
    unsigned mId = 0;
    int mDiscreteValues = 0;
    float mNormalized = 0.0f;
    std::string mValueText;
};

class ConstantsController : public ui::IParameterController
{
public:
    explicit ConstantsController(ConstantsParameter parameter) : mParameter(std::move(parameter)) {}
    unsigned GetParamId() const override { return mParameter.mId; }
    int GetNbDiscreteValues() const override { return mParameter.mDiscreteValues; }
    float GetNormalizedValue() const override { return mParameter.mNormalized; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return {}; }
    std::string GetValueText() const override { return mParameter.mValueText; }
    void SetNormalizedValue(float) override {}
    void BeginEdit() override {}
    void PerformEdit(float) override {}
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()>) override {}

private:
    ConstantsParameter mParameter;
};

/** A builder over a fake parameter model: names resolve to ids, ids to
    controllers. */
class ParameterBuilder : public ui::UIBuilder
{
public:
    using UIBuilder::UIBuilder;

    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned id, int, void*) override
    {
        ++mControllersMade;
        for (const auto& [name, parameter] : mParameters)
            if (parameter.mId == id)
                return std::make_unique<ConstantsController>(parameter);
        return nullptr;
    }
    unsigned GetParamIdFromName(const std::string&, const std::string& name, bool& found) override
    {
        const auto parameter = mParameters.find(name);
        found = parameter != mParameters.end();
        return found ? parameter->second.mId : 0u;
    }

    std::map<std::string, ConstantsParameter> mParameters{
        {"Mode", {7, 4, 0.6f, "Three"}}, {"Level", {8, 0, 0.5f, "-6 dB"}}, {"Size", {9, 3, 0.5f, "150%"}}};
    int mControllersMade = 0;
};

class ConstantsAndMacros : public BuilderFixture
{
protected:
    bool BuildFile(const std::string& file, int slot = 0)
    {
        mBuilder.reset();
        mBuilder = std::make_unique<ParameterBuilder>(&mPresets, &mMidi, mRoot.get(), slot);
        return mBuilder->BuildUI(DataFolder() + file, "", "", true, nullptr);
    }
    ui::SShared& Shared() { return mBuilder->GetShared(); }
    double Number(const std::string& name) { return Shared().mNumericConstants.at(name); }
    const std::string& Text(const std::string& name) { return Shared().mStringConstants.at(name); }
    std::uint32_t Colour(const std::string& name) { return Shared().mColourConstants.at(name); }
};

TEST_F(ConstantsAndMacros, PredefinedConstantsDescribeTheRunningProduct)
{
    mPresets.mHasVariations = true;
    mPresets.mVariations = {"1", "3", "3"};
    mPresets.mSoundDesigner = true;
    ASSERT_TRUE(BuildFile("minimal.xml")) << mBuilder->GetBuildError();
    const std::string product = Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(
        Quilvane::JuceQuilvaneLib::InstrumentCatalog::kProductIndex, true);
    EXPECT_FALSE(product.empty());
    EXPECT_EQ(mBuilder->GetProductIdentifier(), product);
    EXPECT_EQ(Text("PRODUCT_NAME"), product);
    EXPECT_EQ(Number("INSTRUMENTS_NB"), 4.0);
    EXPECT_EQ(Number("VARIATIONS_NB"), 3.0); // 0, 1 and 3
    EXPECT_EQ(Number("SOUND_DESIGN_MODE"), 1.0);
    EXPECT_EQ(Number("__HOSTED__"), 0.0);
    EXPECT_EQ(Shared().mNumericConstants.count("PXC"), 0u);
}

TEST_F(ConstantsAndMacros, PredefinedConstantsKeepExistingValuesAndVariationsCountOnlyInSlotZero)
{
    mPresets.mHasVariations = true;
    mPresets.mVariations = {"2"};
    auto& builder = MakeBuilder(1);
    builder.SetHosted(true);
    builder.GetShared().mNumericConstants["SOUND_DESIGN_MODE"] = 5.0;
    builder.GetShared().mNumericConstants["PW"] = 320.0;
    const auto [ok, elapsed] = builder.BuildConstantsAndMacrosNode(nullptr, true);
    EXPECT_TRUE(ok);
    EXPECT_GE(elapsed, 0);
    EXPECT_EQ(Number("SOUND_DESIGN_MODE"), 5.0);
    EXPECT_EQ(Number("__HOSTED__"), 1.0);
    EXPECT_EQ(Number("PW"), 0.0); // the position names are reset
    EXPECT_EQ(Shared().mNumericConstants.count("INSTRUMENTS_NB"), 0u);
}

TEST_F(ConstantsAndMacros, PlainSyntaxDefinitions)
{
    ASSERT_TRUE(BuildFile("constants-plain.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(Number("WIDTH"), 100.0);
    EXPECT_EQ(Number("HALF"), 50.0);
    EXPECT_EQ(Number("ZOOM"), 2.0);
    EXPECT_EQ(Colour("ACCENT"), 0xFF008FF7u);
    EXPECT_EQ(Colour("ACCENT_SOFT"), 0x80008FF7u);
    EXPECT_EQ(Text("TITLE"), "Big Title");
    EXPECT_EQ(Text("KEPT"), "first");
    EXPECT_EQ(Text("PRODUCT_NAME"), mBuilder->GetProductIdentifier());
}

TEST_F(ConstantsAndMacros, MacroSyntaxDefinitions)
{
    ASSERT_TRUE(BuildFile("constants-macros.xml")) << mBuilder->GetBuildError();
    EXPECT_TRUE(Shared().mMacroSyntax);
    EXPECT_EQ(Text("PICK"), "red");
    EXPECT_EQ(Text("COLOR"), "y"); // names that contain each other are accepted
    EXPECT_EQ(Text("MY_BLOCK_IDX_2"), "z");
    EXPECT_EQ(Colour("PICKED"), 0xFFFF0000u);
}

TEST_F(ConstantsAndMacros, ParameterBoundConstantsTakeTheCurrentDiscreteValue)
{
    ASSERT_TRUE(BuildFile("constants-param.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(Number("GAIN"), 30.0); // 0.6 of 4 values: index 2
    EXPECT_EQ(Text("MODE_TEXT"), "three");
    EXPECT_EQ(Number("FREE"), 0.0);
    EXPECT_EQ(Text("FREE_TEXT"), "");
    EXPECT_EQ(Shared().mSizeParamId, 9);
    EXPECT_EQ(Shared().mSizeParamText, "150%"); // the second "__SIZE__" changes nothing
    EXPECT_EQ(Shared().mStringConstants.count("__SIZE__"), 0u);
}

TEST_F(ConstantsAndMacros, UnknownElementIsLoggedAndTheRestIsRead)
{
    EXPECT_FALSE(BuildFile("constants-unknown-tag.xml"));
    EXPECT_EQ(mBuilder->GetBuildError(), "");
    EXPECT_FALSE(mLog.LinesWith("[XML] Constants Node not existing integer title = COUNT").empty());
    EXPECT_EQ(Number("AFTER"), 2.0);
}

TEST_F(ConstantsAndMacros, ConstantsFileSeesTheConstantsDefinedBeforeIt)
{
    ASSERT_TRUE(BuildFile("constants-with-file.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(Number("FROM_FILE"), 2.0);
}

TEST_F(ConstantsAndMacros, MalformedDefinitionsFailTheBuildWithTheirText)
{
    const struct
    {
        const char* file;
        std::string text;
    } cases[] = {
        {"constants-name-digit.xml", "Constants can't begin with a '-' or a number: 2D("},
        {"constants-name-dash.xml", "Constants can't begin with a '-' or a number: -X("},
        {"constants-name-empty.xml", "Constants can't begin with a '-' or a number: ("},
        {"constants-product-again.xml", "String constant PRODUCT_NAME already exists !("},
        {"constants-plain-substring.xml",
         "Conflict in constant names (one is a substring of the other): COLOR vs BG_COLOR ("},
        {"constants-plain-block.xml", "Constant BLOCK conflicts with macro BLOCK_IDX reserved by ParamBlockSelector.("},
        {"constants-macro-block.xml", "Constant BLOCK_IDX is reserved by ParamBlockSelector.("},
        {"constants-double-twice.xml", "Double constant Xalready exists !("},
        {"constants-color-twice.xml", "Color constant C already exists !("},
        {"constants-missing-value.xml", "Attribute (value) required not defined("},
        {"constants-macro-numeric.xml", "In string \"${NUM}\", constant not found: NUM("},
        {"constants-macro-brackets.xml", "Brackets mismatch in string: ${A("},
        {"constants-param-count.xml",
         "Number of values node of constant GAIN doesn't match with nb of discrete values of param Mode : 3 vs 4 ("},
        {"constants-bad-colour.xml", "Attribute color malformed #fff("},
        {"constants-include-absent.xml", "template-xml-file: File constants-absent.xml not found("},
    };
    for (const auto& c : cases)
    {
        EXPECT_FALSE(BuildFile(c.file)) << c.file;
        EXPECT_THAT(mBuilder->GetBuildError(),
                    StartsWith("[XML] Error on parse file " + std::string(c.file) + " : " + c.text))
            << c.file;
    }
}

TEST_F(ConstantsAndMacros, SelfReferringMacroEndsWithAnError)
{
    EXPECT_FALSE(BuildFile("constants-macro-cycle.xml"));
    EXPECT_THAT(mBuilder->GetBuildError(),
                HasSubstr("In string \"${Q${A}}\", macro A expands into a reference to itself"));
    EXPECT_EQ(Text("A"), "x${A}");
}

TEST_F(ConstantsAndMacros, ConstantsFileThatIncludesItselfEndsWithAnError)
{
    EXPECT_FALSE(BuildFile("constants-include-self.xml"));
    EXPECT_THAT(mBuilder->GetBuildError(),
                HasSubstr("File " + DataFolder() + "constants-include-self.xml includes itself"));
}

TEST_F(ConstantsAndMacros, IncludedFileOfAnotherSyntaxVersionIsRefused)
{
    EXPECT_FALSE(BuildFile("constants-include-v2.xml"));
    EXPECT_EQ(mBuilder->GetBuildError().rfind("[XML] Error on parse file constants-file-v2.xml : "
                                              "The file has an incompatible syntax version.\n"
                                              "  constants-include-v2.xml uses version 1.\n"
                                              "  constants-file-v2.xml uses version 2.\n",
                                              0),
              0u)
        << mBuilder->GetBuildError();
}

TEST_F(ConstantsAndMacros, UnreadableIncludedFilesAreNamed)
{
    const std::string folder = testsupport::FreshScratchFolder("constants-files");
    std::ofstream(folder + "/empty.xml");
    std::ofstream(folder + "/declaration-only.xml") << "<?xml version=\"1.0\"?>\n";
    auto& builder = MakeBuilder();
    EXPECT_THAT(ErrorText([&] { builder.LoadXMLFile(folder + "/empty.xml"); }),
                StartsWith("Failed to read file " + folder + "/empty.xml("));
    int version = 0;
    EXPECT_THAT(ErrorText([&] { builder.ParseXMLFile(folder + "/declaration-only.xml", version); }),
                StartsWith("File " + folder + "/declaration-only.xml has no root node.("));
}

// ---------------------------------------------------------------- substitution and constant tables

class ConstantTables : public ::testing::Test
{
protected:
    ui::SShared mShared;
};

TEST_F(ConstantTables, MacroExpansion)
{
    mShared.mStringConstants = {{"X", "1"}, {"B", "X"}, {"AX", "ok"}, {"E", ""}, {"L", "${X}"}};
    const struct
    {
        std::string text;
        std::string expanded;
    } cases[] = {
        {"a${X}b", "a1b"},    {"${A${B}}", "ok"}, {"${X}${X}", "11"}, {"no reference", "no reference"},
        {"$X } {", "$X } {"}, {"${L}", "${X}"}, // inserted text is not rescanned
        {"${E}${X}", "1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XMLUtils::ExpandMacros(c.text, mShared.mStringConstants), c.expanded) << c.text;
    EXPECT_EQ(Quilvane::stlutils::ExpandMacros("${Y}-${X}", mShared.mStringConstants), "${Y}-1");
}

TEST_F(ConstantTables, MacroExpansionFailures)
{
    mShared.mStringConstants = {{"X", "1"}, {"SELF", "z${SELF}"}, {"P", "q${R}"}, {"R", "r${P}"}};
    const struct
    {
        std::string text;
        std::string message;
    } cases[] = {
        {"${X", "Brackets mismatch in string: ${X("},
        {"a${Y}", "In string \"a${Y}\", constant not found: Y("},
        {"${N${SELF}}", "In string \"${N${SELF}}\", macro SELF expands into a reference to itself("},
        {"${N${P}}", "In string \"${N${P}}\", macro P expands into a reference to itself("},
    };
    for (const auto& c : cases)
        EXPECT_THAT(ErrorText([&] { XMLUtils::ExpandMacros(c.text, mShared.mStringConstants); }), StartsWith(c.message))
            << c.text;
}

TEST_F(ConstantTables, DeeplyNestedReferencesDoNotExhaustTheStack)
{
    std::string text;
    for (int i = 0; i < 200000; ++i)
        text += "${";
    EXPECT_THROW(XMLUtils::ExpandMacros(text, mShared.mStringConstants), Quilvane::CException);
}

TEST_F(ConstantTables, AttributeReadersApplyTheConstants)
{
    Quilvane::ParsedXmlDocument document("<e size=\"W * 2\" big=\"3000000000\" flag=\"ON\" on=\"true\" text=\"T\"/>",
                                         false, "inline");
    const auto* element = document.FirstNode();
    mShared.mNumericConstants["W"] = 21;
    mShared.mStringConstants = {{"ON", "1"}, {"T", "text"}};
    EXPECT_EQ(XMLUtils::GetIntAttributeMax("size", element, nullptr, mShared, 0, 100), 42);
    EXPECT_EQ(XMLUtils::GetIntAttributeMax("absent", element, nullptr, mShared, 7, 100), 7);
    EXPECT_TRUE(XMLUtils::GetBoolAttribute("flag", element, nullptr, mShared, false));
    EXPECT_TRUE(XMLUtils::GetBoolAttribute("on", element, nullptr, mShared, false));
    EXPECT_EQ(XMLUtils::GetExpandedAttribute(element, "text", mShared, "", nullptr), "text");
    EXPECT_THAT(ErrorText([&] { XMLUtils::GetIntAttributeMax("big", element, nullptr, mShared, 0, 2147483647); }),
                StartsWith("attribute big too big: 3000000000 (max 2147483647)("));
}

TEST_F(ConstantTables, PrefixedAttributeNamesAreFoundAsTheJoinedName)
{
    Quilvane::ParsedXmlDocument document("<e hover-bg-colour=\"a\" hover-bg=\"b\" hov=\"d\" hover-bg=\"second\"/>",
                                         false, "element");
    Quilvane::ParsedXmlDocument styleDocument("<s hover-text=\"s\" hover-bg=\"style\" hover-fgx=\"x\"/>", false,
                                              "style");
    const auto* element = document.FirstNode();
    const auto* style = styleDocument.FirstNode();
    const struct
    {
        std::string prefix;
        std::string name;
        const char* value; // null: not found
    } cases[] = {
        {"hover-", "bg-colour", "a"},
        {"hover-", "bg", "b"},
        {"hover", "-bg", "b"},
        {"", "hover-bg", "b"},
        {"hover-bg", "", "b"},
        {"hover-", "text", "s"},
        {"hov", "", "d"},
        {"hover-", "fg", nullptr},
        {"hover-", "bg-col", nullptr},
        {"hover-bg-colour", "x", nullptr},
        {"", "", nullptr},
        {"hover-", "fgx", "x"},
    };
    for (const auto& c : cases)
    {
        const auto* joined = XMLUtils::FindAttributeWithFallback(c.prefix + c.name, element, style);
        const auto* found = XMLUtils::FindAttributeWithFallback(c.prefix, c.name, element, style);
        const std::string where = c.prefix + "|" + c.name;
        EXPECT_EQ(found, joined) << where;
        const std::string value = found != nullptr ? std::string(found->value(), found->value_size()) : "(none)";
        EXPECT_EQ(value, c.value != nullptr ? c.value : "(none)") << where;
    }
    EXPECT_EQ(XMLUtils::GetExpandedAttribute(element, "bg-colour", mShared, "none", style, "hover-"), "a");
    EXPECT_EQ(XMLUtils::GetExpandedAttribute(element, "fg", mShared, "none", style, "hover-"), "none");
}

TEST_F(ConstantTables, ColourTexts)
{
    mShared.mColourConstants = {{"accent", 0xFF008FF7u}};
    mShared.mStringConstants = {{"c", "accent"}, {"g", "#00FF00"}};
    const auto red = juce::Colours::red.getARGB();
    const auto blue = juce::Colours::blue.getARGB();
    const struct
    {
        std::string text;
        std::uint32_t argb;
    } cases[] = {
        {"#FF0000", 0xFFFF0000u},    {"ff0000", 0xFFFF0000u},
        {"0x80ff0000", 0x80FF0000u}, {" red ", red},
        {"white", 0xFFFFFFFFu},      {"accent", 0xFF008FF7u},
        {"accent/50", 0x80008FF7u},  {"accent/10", 0x1A008FF7u},
        {"accent/-5", 0x00008FF7u},  {"accent/150", 0xFF008FF7u},
        {"accent//50", 0x80008FF7u}, {"{accent}", 0xFF008FF7u},
        {"c", 0xFF008FF7u},          {"g", 0xFF00FF00u},
        {"mix(red,blue,2)", blue},   {"mix(red,blue,-1)", red},
        {"mix(red,blue,.0)", red},   {"mix(red,blue,+1.5)", blue},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Quilvane::JuceQuilvaneLib::AColour::ParseColour(mShared, c.text).getARGB(), c.argb) << c.text;

    const struct
    {
        std::string text;
        std::string message;
    } failures[] = {
        {"", "Attribute color empty("},
        {"#fff", "Attribute color malformed #fff("},
        {"accent/", "Attribute color malformed accent/. Expecting color formated as COLOR_NAME/alpha_value.("},
        {"red/50", "red is not a valid color constant name.("},
        {"mix(red,mix(blue,green,0.5),0.25)", "Attribute color malformed red,mix(blue,green. Expecting color"},
        {"mix(red,blue,1.)", "Attribute color malformed mix(red,blue,1.). Expecting color"},
        {"mix(red,blue)", "Attribute color malformed mix(red,blue). Expecting color"},
        {"mix(red,blue,0.5", "Attribute color malformed mix(red,blue,0.5. Expecting color"},
    };
    for (const auto& c : failures)
        EXPECT_THAT(ErrorText([&] { Quilvane::JuceQuilvaneLib::AColour::ParseColour(mShared, c.text); }),
                    StartsWith(c.message))
            << c.text;
}

TEST_F(ConstantTables, ParameterDeclarations)
{
    Quilvane::ParsedXmlDocument document("<w param=\"Cut\" param-tooltip=\"0\" param-tooltip-popup=\"true\">"
                                         "<multiple_params param=\"Res\" title=\"res\"/>"
                                         "<multiple_params param=\"12\"/></w>",
                                         false, "inline");
    mShared.mParamIdResolver = [](const std::string&, const std::string& name, bool& found) {
        found = name == "Cut" || name == "Res";
        return name == "Cut" ? 3u : 4u;
    };
    const auto attributes = ui::AddMultipleParameterNodes(document.FirstNode(), "w", mShared, "param");
    EXPECT_EQ(attributes.mParamName, "Cut");
    EXPECT_EQ(attributes.mMainParamId, 3);
    EXPECT_EQ(attributes.mParamIds, (std::vector<int>{4, 12}));
    EXPECT_EQ(attributes.mParamTitles, (std::vector<std::string>{"res", ""}));
    EXPECT_FALSE(attributes.mTooltip);
    EXPECT_EQ(attributes.mTooltipPopup, 1);
    EXPECT_TRUE(attributes.mTooltipDescription);
    EXPECT_EQ(ui::AddMultipleParameterNodes(document.FirstNode(), "param", mShared), (std::vector<unsigned>{3, 4, 12}));
}

TEST_F(ConstantTables, InternalParameterIdsSurviveEveryDeclarationForm)
{
    // Internal parameters have bit 31 set; only an unresolved name gives no id.
    constexpr unsigned kInternal = 0x80000000u;
    Quilvane::ParsedXmlDocument document("<w param=\"Mix\"><multiple_params param=\"Env\"/>"
                                         "<multiple_params param=\"Gone\"/><multiple_params param=\"Cut\"/></w>",
                                         false, "inline");
    mShared.mParamIdResolver = [](const std::string&, const std::string& name, bool& found) {
        found = name != "Gone";
        return name == "Mix" ? kInternal | 7u : name == "Env" ? kInternal : 5u;
    };
    const auto attributes = ui::AddMultipleParameterNodes(document.FirstNode(), "w", mShared, "param");
    EXPECT_EQ(static_cast<unsigned>(attributes.mMainParamId), kInternal | 7u);
    EXPECT_EQ(ui::AddMultipleParameterNodes(document.FirstNode(), "param", mShared),
              (std::vector<unsigned>{kInternal | 7u, kInternal, 5u}));
    EXPECT_EQ(ui::RequireMainParamId(document.FirstNode(), "w", mShared), kInternal | 7u);

    Quilvane::ParsedXmlDocument unknown("<w param=\"Gone\"/>", false, "inline");
    EXPECT_TRUE(ui::AddMultipleParameterNodes(unknown.FirstNode(), "param", mShared).empty());
    EXPECT_THAT(ErrorText([&] { ui::RequireMainParamId(unknown.FirstNode(), "w", mShared); }),
                StartsWith("w: parameter Gone not found"));
}

TEST_F(ConstantTables, ParameterIndexRange)
{
    Quilvane::ParsedXmlDocument document("<w multi-param=\"Osc PARAM_IDX\" param-idx-min=\"1\" param-idx-max=\"3\"/>",
                                         false, "inline");
    mShared.mParamIdResolver = [](const std::string&, const std::string& name, bool& found) {
        found = true;
        return static_cast<unsigned>(100 + name.back() - '0');
    };
    EXPECT_THAT(ErrorText([&] { ui::AddMultipleParameterNodes(document.FirstNode(), "w", mShared, "param"); }),
                StartsWith("PARAM_MIN need to be defined as double when using multi-param("));
    mShared.mNumericConstants = {{"PARAM_MIN", 0}, {"PARAM_MAX", 0}};
    mShared.mStringConstants = {{"PARAM_IDX", "none"}};
    const auto attributes = ui::AddMultipleParameterNodes(document.FirstNode(), "w", mShared, "param");
    EXPECT_EQ(attributes.mParamIds, (std::vector<int>{101, 102, 103}));
    EXPECT_EQ(attributes.mParamTitles, (std::vector<std::string>{"Osc 1", "Osc 2", "Osc 3"}));
    EXPECT_EQ(attributes.mMainParamId, 101);
    EXPECT_EQ(mShared.mStringConstants.at("PARAM_IDX"), "none");
}
} // namespace
