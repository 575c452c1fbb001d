// The NKS metadata document: the attributes a parameter description gives, the
// validation rules with their codes and messages, and the MessagePack bytes,
// which a second reader (Python's msgpack) decodes to the golden document.

#include "NKS/NKSMetadata.h"
#include "VST3/NKSParameterMetadata.h"
#include "Params/ItemList.h"
#include "Params/ParameterDescriptor.h"
#include "VST3/ParameterGroups.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane::WrapperLib;
namespace md = nks::metadata;
using md::parameter_descriptive_info::Attributes;

struct NamedDocument
{
    std::string mName;
    md::Metadata mDocument;
};

md::Metadata ValidDocument()
{
    md::Metadata document;
    document.performance_mode = {{"Main", {{12, "Cutoff"}}}};
    document.groups = {{"Master", {{"Main", {{12, "Cutoff"}, {13, "Resonance"}}}}}};
    return document;
}

md::Metadata WithAttributes(Attributes attributes, std::uint32_t id = 7)
{
    md::Metadata document = ValidDocument();
    document.parameter_descriptive_info.emplace(id, std::move(attributes));
    return document;
}

/** Every rule of the format once, in the order the rules are checked, and valid documents. */
std::vector<NamedDocument> Cases()
{
    std::vector<NamedDocument> cases;
    cases.push_back({"valid", ValidDocument()});
    cases.push_back(
        {"valid with every kind of attributes", [] {
             md::Metadata document = ValidDocument();
             document.parameter_descriptive_info = {{3, {1, 0, 0, {}}},
                                                    {200, {2, 0, 2, {"Off", "On"}}},
                                                    {70000, {3, 6, 4, {"sine", "saw", "saw2", "Rand"}}},
                                                    {9, {4, 2, 3, {}}}};
             document.performance_mode[0].parameters.push_back({200, "Delay"});
             document.groups.push_back(
                 {"FX", {{"Delay", {{0xFFFFFFFFu, "none"}, {200, "Delay"}}}, {"Reverb", {{70000, "Shape"}}}}});
             return document;
         }()});
    cases.push_back({"code 2: toggle with an icon style", WithAttributes({2, 6, 2, {"Off", "On"}})});
    cases.push_back({"code 2: style 7 needs a discrete type", WithAttributes({0, 7, 0, {}})});
    cases.push_back({"code 3: discrete without values", WithAttributes({3, 0, 0, {}})});
    cases.push_back({"code 4: value count and display values differ", WithAttributes({3, 0, 4, {"a", "b", "c"}})});
    cases.push_back({"code 5: two values, not three", WithAttributes({3, 0, 2, {}})});
    cases.push_back({"code 5: two display values", WithAttributes({4, 0, 0, {"a", "b"}})});
    cases.push_back({"code 6: more than 128 values", WithAttributes({3, 0, 129, {}})});
    cases.push_back({"code 7: icon style without display values", WithAttributes({3, 7, 3, {}})});
    cases.push_back({"code 9: no performance section", [] {
                         md::Metadata document = ValidDocument();
                         document.performance_mode.clear();
                         return document;
                     }()});
    cases.push_back({"code 10: group names come before performance sections", [] {
                         md::Metadata document = ValidDocument();
                         document.groups.push_back({"", {}});
                         document.performance_mode[0].name.clear();
                         return document;
                     }()});
    cases.push_back({"code 11: unnamed performance section", [] {
                         md::Metadata document = ValidDocument();
                         document.performance_mode[0].name.clear();
                         return document;
                     }()});
    cases.push_back({"code 11: unnamed section of a group", [] {
                         md::Metadata document = ValidDocument();
                         document.groups[0].sections.push_back({"", {{1, "x"}}});
                         return document;
                     }()});
    cases.push_back({"code 12: empty performance page", [] {
                         md::Metadata document = ValidDocument();
                         document.performance_mode[0].parameters.clear();
                         return document;
                     }()});
    cases.push_back({"code 12: section of a group without a valid id", [] {
                         md::Metadata document = ValidDocument();
                         document.groups[0].sections[0].parameters = {{0xFFFFFFFFu, "none"}};
                         return document;
                     }()});
    return cases;
}

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char* kDigits = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : bytes)
    {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

TEST(NKSMetadata, DecodesToTheGoldenDocuments)
{
    // Debian's interpreter, which python3-msgpack (tools/setup.sh) serves.
    const std::string python = "/usr/bin/python3";
    SKIP_WITHOUT(testsupport::RunCommand(python + " -c 'import msgpack'") == 0, "Python's msgpack (python3-msgpack)");
    const std::string folder = testsupport::FreshScratchFolder("nks-metadata");
    const std::string cases = folder + "/cases.txt";
    {
        // One line per case: name, tab, result code, tab, message, tab, the bytes in hex.
        std::ofstream out(cases);
        for (const NamedDocument& named : Cases())
        {
            std::vector<std::uint8_t> bytes;
            const md::Result result = md::write(named.mDocument, bytes);
            out << named.mName << '\t' << result.code << '\t' << result.message << '\t' << Hex(bytes) << '\n';
        }
    }
    const std::string data = ORVELLA_TEST_DATA_DIR;
    const int status = testsupport::RunCommand(python + " " + testsupport::ShellQuote(data + "/nks_decode.py") + " " +
                                               testsupport::ShellQuote(cases) + " " +
                                               testsupport::ShellQuote(data + "/nks_metadata_golden.json") + " > " +
                                               testsupport::ShellQuote(folder + "/diff.txt"));
    EXPECT_EQ(status, 0) << testsupport::ReadFileBytes(folder + "/diff.txt");
}

TEST(NKSMetadata, HeadersTakeTheirSmallestForm)
{
    md::Metadata document = ValidDocument();
    document.performance_mode[0].parameters = {{200, "a"}, {70000, "b"}};
    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(md::write(document, bytes).code, 0);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, 38), std::string("\x83\xA7version\x01\xBAparameter_descriptive_info\x80", 38));
    EXPECT_NE(text.find("\xA2id\xCC\xC8"), std::string::npos);                             // 200
    EXPECT_NE(text.find(std::string("\xA2id\xCE\x00\x01\x11\x70", 8)), std::string::npos); // 70000
    EXPECT_NE(text.find("\xB0performance_mode"), std::string::npos);
}

TEST(NKSMetadata, AFailedValidationLeavesTheOutputAlone)
{
    std::vector<std::uint8_t> bytes = {1, 2, 3};
    const md::Result result = md::write(WithAttributes({3, 0, 0, {}}, 42), bytes);
    EXPECT_EQ(result.code, md::kNoValueCount);
    EXPECT_EQ(result.message, "Parameter Descriptive Information: Attributes for parameter id '42' define it as a "
                              "discrete parameter type, but 'display values' is empty and 'value count' is set to `0`");
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(md::validate(ValidDocument()).code, md::kOk);
    EXPECT_TRUE(md::validate(ValidDocument()).message.empty());
}

TEST(NKSMetadata, ATypeOutsideTheFormatIsMsgpacksTypeError)
{
    std::vector<std::uint8_t> bytes;
    // Style 0 goes with every type, so only the writer sees type 5.
    EXPECT_THROW(md::write(WithAttributes({5, 0, 0, {}}), bytes), msgpack::type_error);
    EXPECT_TRUE(bytes.empty());
}

// ---------------------------------------------------------------------------
// What a parameter's description gives

struct DescribedParameter
{
    std::unique_ptr<ParamItemList> mItems;
    ParameterDescriptor mDescriptor;
};

DescribedParameter Described(const std::string& name, float minimum, float maximum,
                             const std::vector<std::string>& items = {})
{
    DescribedParameter described;
    described.mDescriptor.mName = name;
    described.mDescriptor.mDisplayName = name;
    described.mDescriptor.mMapping.SetRange(minimum, maximum);
    if (!items.empty())
    {
        described.mItems = std::make_unique<ParamItemList>();
        described.mItems->mTexts = items;
        described.mDescriptor.mItemList = described.mItems.get();
        described.mDescriptor.mIsList = true;
    }
    return described;
}

TEST(NKSParameterMetadata, DescriptionsGiveTheirAttributes)
{
    struct Case
    {
        const char* mWhat;
        DescribedParameter mParameter;
        std::optional<Attributes> mExpected;
    };
    std::vector<Case> cases;
    cases.push_back({"symmetric range", Described("Pitch", -12.0f, 12.0f), Attributes{1, 0, 0, {}}});
    cases.push_back({"asymmetric range", Described("Pitch", -12.0f, 24.0f), std::nullopt});
    cases.push_back({"on/off switch", Described("Delay On/Off", 0.0f, 1.0f), Attributes{2, 0, 2, {"Off", "On"}}});
    cases.push_back({"waveform list", Described("Osc1_Wave", 0.0f, 3.0f, {"Sine", "Saw Up", "Saw Down", "Random"}),
                     Attributes{3, 6, 4, {"sine", "saw", "saw2", "Rand"}}});
    cases.push_back({"waveform list with an off value", Described("Osc1_Wave", 0.0f, 2.0f, {"Off", "Sine", "Square"}),
                     std::nullopt});
    cases.push_back({"two shapes only", Described("LFO Shape", 0.0f, 1.0f, {"Sine", "Square"}), std::nullopt});
    cases.push_back({"list named otherwise", Described("Mode", 0.0f, 2.0f, {"Sine", "Saw", "Tri"}), std::nullopt});
    cases.push_back({"on/off list", Described("Delay On/Off", 0.0f, 1.0f, {"Off", "On"}), std::nullopt});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        const std::optional<Attributes> actual = AttributesFor(c.mParameter.mDescriptor);
        ASSERT_EQ(actual.has_value(), c.mExpected.has_value());
        if (!actual)
            continue;
        EXPECT_EQ(actual->type, c.mExpected->type);
        EXPECT_EQ(actual->style, c.mExpected->style);
        EXPECT_EQ(actual->value_count, c.mExpected->value_count);
        EXPECT_EQ(actual->display_values, c.mExpected->display_values);
    }
}

TEST(NKSParameterMetadata, WaveformNamesAndOnOffSuffixes)
{
    const std::vector<std::pair<std::string, std::string>> icons = {
        {"Random", "Rand"},   {"White Noise", "noise"}, {"Square", "square"}, {"Saw Up", "saw"},
        {"Saw Down", "saw2"}, {"Sawtooth", "saw3"},     {"Sine", "sine"},     {"Triangle", "triangle"},
        {"S & H", "S&H"},     {"SnH", "S&H"},           {"Pulse", "default"}};
    for (const auto& [text, icon] : icons)
        EXPECT_EQ(WaveformIconName(text).value_or("(none)"), icon) << text;
    EXPECT_FALSE(WaveformIconName("Off").has_value());
    EXPECT_FALSE(WaveformIconName("ON").has_value());

    EXPECT_EQ(StripOnOffSuffix("Chorus On/Off"), "Chorus");
    EXPECT_EQ(StripOnOffSuffix("On/Off"), "On/Off");
    EXPECT_EQ(StripOnOffSuffix("  Delay\tON/OFF tail"), "Delay");
    EXPECT_EQ(StripOnOffSuffix("Cutoff"), "Cutoff");
}

TEST(NKSParameterMetadata, TheDocumentSkipsHelpersAndUnsavedParameters)
{
    std::vector<DescribedParameter> parameters;
    parameters.push_back(Described("Pitch", -12.0f, 12.0f));
    parameters.push_back(Described("CC helper", -1.0f, 1.0f));
    parameters.back().mDescriptor.mVstFlags = ParameterDescriptor::kVstMidiCCHelper;
    parameters.push_back(Described("Meter", -1.0f, 1.0f));
    parameters.back().mDescriptor.mFlags = 0;
    parameters.push_back(Described("Delay On/Off", 0.0f, 1.0f));
    ParameterGroup group{"FX", {{"Delay", {{3, "Delay On/Off"}}}}};
    const md::Metadata document =
        BuildNKSMetadata(static_cast<std::uint32_t>(parameters.size()),
                         [&](std::uint32_t id) -> const ParameterDescriptor& { return parameters[id].mDescriptor; },
                         {{0, "Pitch"}}, {group});
    EXPECT_EQ(document.parameter_descriptive_info.size(), 2u);
    EXPECT_EQ(document.parameter_descriptive_info.count(0), 1u);
    EXPECT_EQ(document.parameter_descriptive_info.count(3), 1u);
    ASSERT_EQ(document.performance_mode.size(), 1u);
    EXPECT_EQ(document.performance_mode[0].name, "Main");
    ASSERT_EQ(document.groups.size(), 1u);
    EXPECT_EQ(document.groups[0].sections[0].parameters[0].name, "Delay");
    EXPECT_EQ(md::validate(document).code, md::kOk);
}
} // namespace
