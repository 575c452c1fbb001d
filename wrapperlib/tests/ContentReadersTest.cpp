// The readers of the contents XML one by one: constants, mapping tables,
// referenced files, parameter blocks and the `param` element's rules.

#include "ParamTestSupport.h"

#include "Content/ContentLoader.h"
#include "Content/ContentXml.h"
#include "Content/ProcessorDescriptors.h"
#include "Preset/AudioSample.h"

#include "CException.h"
#include "TablePotardMapping.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Quilvane::WrapperLib;
namespace fs = std::filesystem;

namespace
{
/** The processor every parameter of these tests is sent to, added to the process's list
    when it is not there (a test program run whole frees the list between test files, and
    this file's parameterised cases run after the other files' tests). */
const std::string& Engine()
{
    static const std::string name = "ReadersEngine" + std::to_string(::getpid());
    ProcessorDescriptors& processors = *ProcessorDescriptors::GetInstance();
    if (!processors.Contains(name))
        processors.Add("/bundle/libengine.so", name, true);
    return name;
}

/** A loader with a fresh descriptor set and the documents it reads. */
struct Reader
{
    Reader() : instrument(paramtest::FreshInstrument()), loader(instrument, 1, {}), info(loader.GetPredefinedInfo()) {}

    const rapidxml::xml_node<char>& Parse(const std::string& text)
    {
        documents.push_back(paramtest::ParseXml(text));
        return *documents.back()->FirstNode();
    }

    ParameterDescriptor Param(const std::string& text, bool inHost = false, ContentLoader::SBlockContext context = {})
    {
        return ContentLoader::ReadParamTag(Parse(text), info, inHost, context, Engine(), false, true);
    }

    /** The names a parameter list produces (internal list). */
    std::vector<std::string> List(const std::string& text)
    {
        ContentLoader::ParametersParsingHelper helper(paramtest::SetOf(instrument), false, false, false, true);
        helper.mMainProcessorName = Engine();
        const auto& node = Parse(text);
        const std::size_t before = paramtest::SetOf(instrument).GetInternalParamCount();
        counted = ContentLoader::CountParamsTags(node, info);
        ContentLoader::ReadAndInsertParamsTags(node, info, helper, {});
        std::vector<std::string> names;
        const auto& list = paramtest::SetOf(instrument).mInternalParamDescriptors;
        for (std::size_t i = before; i < list.size(); ++i)
            names.push_back(list[i].mName);
        return names;
    }

    std::uint32_t instrument;
    ContentLoader loader;
    ContentLoader::SPredefinedInfo& info;
    std::vector<std::unique_ptr<Quilvane::ParsedXmlDocument>> documents;
    std::uint64_t counted = 0;
};

/** The message of the CException the call throws ("" when none). */
template <class Call>
std::string ErrorOf(Call call)
{
    try
    {
        call();
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return {};
}

#define EXPECT_ERROR(call, text)                                                                                       \
    EXPECT_NE(std::string::npos, ErrorOf([&] { call; }).find(text)) << ErrorOf([&] { call; })

TEST(ContentConstants, ReadInDocumentOrderWithTheirRules)
{
    Reader r;
    EXPECT_TRUE(ContentLoader::ParseConstants(r.Parse("<rootnode/>"), r.info));
    EXPECT_TRUE(ContentLoader::ParseConstants(
        r.Parse("<r><constants><double name='a' value='2'/><double name='b' value='a*3'/>"
                "<double name='a' value='9' ignore-if-exists='1'/><string name='RED' value='r'/>"
                "<string name='BLUE' value='RED-b'/></constants></r>"),
        r.info));
    EXPECT_DOUBLE_EQ(6.0, r.info.mArithmeticConstants.at("b"));
    EXPECT_DOUBLE_EQ(2.0, r.info.mArithmeticConstants.at("a"));
    EXPECT_EQ("r-b", r.info.mStringConstants.at("BLUE"));

    const auto parse = [&](const std::string& body) {
        Reader fresh;
        return ErrorOf([&] {
            ContentLoader::ParseConstants(fresh.Parse("<r><constants>" + body + "</constants></r>"), fresh.info);
        });
    };
    EXPECT_NE(std::string::npos, parse("<double name='b' value='a*3'/><double name='a' value='2'/>").find("a"));
    EXPECT_NE(std::string::npos,
              parse("<double name='x-y' value='1'/>")
                  .find("Invalid arithmetic constant name \"x-y\": contains reserved characters ( ()*/\\%+-<>=!&|)"));
    EXPECT_NE(std::string::npos,
              parse("<double name='1x' value='1'/>").find("Constants can't begin with a '-' or a number: 1x"));
    EXPECT_NE(std::string::npos,
              parse("<double name='a' value='1'/><double name='a' value='2' ignore-if-exists='true'/>")
                  .find("Arithmetic constant \"a\" already exists !"));
    EXPECT_NE(std::string::npos,
              parse("<string name='COLOR' value='1'/><string name='COLOR2' value='2'/>")
                  .find("Conflict in constant names (one is a substring of the other): COLOR2 vs COLOR "));
    Reader unsupported;
    EXPECT_FALSE(ContentLoader::ParseConstants(
        unsupported.Parse("<r><constants><int name='X' value='1'/></constants></r>"), unsupported.info));
}

TEST(ContentMappingTables, ValuesAndErrors)
{
    Reader r;
    ContentLoader::ReadMappingTables(r.Parse("<r><mapping-table name='T' values='0, 0.25f, 1'/></r>"), r.info);
    const auto* table = paramtest::SetOf(r.instrument).FindCustomMapping("T");
    ASSERT_NE(nullptr, table);
    EXPECT_FLOAT_EQ(1.0f, table->Map(1.0f));
    EXPECT_ERROR(
        ContentLoader::ReadMappingTables(r.Parse("<r><mapping-table name='U' values='0 0.5 0.5'/></r>"), r.info),
        "TablePotardMapping: table is not striclty increasing.");
    EXPECT_ERROR(ContentLoader::ReadMappingTables(r.Parse("<r><mapping-table name='V' values='0, x'/></r>"), r.info),
                 "mapping-table 'V': Can't convert value to float: x");
    EXPECT_ERROR(ContentLoader::ReadMappingTables(r.Parse("<r><mapping-table name='T' values='0 1'/></r>"), r.info),
                 "Custom mapping 'T' already defined");
}

TEST(ContentReferencedFiles, ResolvedAgainstTheCurrentFileAndParsedOnce)
{
    Reader r;
    const std::string folder = testsupport::FreshScratchFolder("referenced");
    fs::create_directories(folder + "/sub");
    std::ofstream(folder + "/sub/c.xml") << "<rootnode><constants><double name='C' value='1'/></constants></rootnode>";
    std::ofstream(folder + "/sub/empty.xml");
    r.info.mContentsPath = folder + "/main.xml";
    std::string first;
    std::string second;
    auto& a = ContentLoader::LoadReferencedXmlFile(r.Parse("<x filename='sub/c.xml'/>"), r.info, first);
    auto& b = ContentLoader::LoadReferencedXmlFile(r.Parse("<x filename='sub/../sub/c.xml'/>"), r.info, second);
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(first, second);
    EXPECT_EQ(1u, r.info.mParsedDocuments.size());
    EXPECT_ERROR(ContentLoader::LoadReferencedXmlFile(r.Parse("<x filename='sub/none.xml'/>"), r.info, first),
                 "xml file '" + folder + "/sub/none.xml' not found.");
    EXPECT_ERROR(ContentLoader::LoadReferencedXmlFile(r.Parse("<x filename='sub/empty.xml'/>"), r.info, first),
                 "Failed to parse xml file '" + fs::canonical(folder + "/sub/empty.xml").string() + "'");
}

TEST(ContentBlocks, NamesCountsAndConditions)
{
    Reader r;
    r.info.mArithmeticConstants["ONE"] = 1;
    r.info.mArithmeticConstants["TWO"] = 2;
    EXPECT_EQ((std::vector<std::string>{"Osc1_Wave", "Osc2_Wave", "Osc3_Wave"}),
              r.List("<internal><block name='Osc' nbblock='3'><param name='Wave' "
                     "transmittedtoprocessor='0'/></block></internal>"));
    EXPECT_EQ(3u, r.counted);
    EXPECT_EQ((std::vector<std::string>{"V0_W", "V1_W"}),
              r.List("<internal><block name='V' nbblock='2' firstblock='0'><param name='W'/></block></internal>"));
    EXPECT_EQ((std::vector<std::string>{"S_W"}),
              r.List("<internal><block name='S'><param name='W'/></block></internal>"));
    EXPECT_EQ((std::vector<std::string>{"Osc1Wave", "Osc2Wave"}),
              r.List("<internal><block name='Osc' nbblock='2' underscore='0'><param name='Wave'/></block></internal>"));
    const std::vector<std::string> nested = r.List("<internal><block name='A' nbblock='2'><block name='B' "
                                                   "nbblock='3'><param name='P'/></block></block></internal>");
    EXPECT_EQ(6u, r.counted);
    ASSERT_EQ(6u, nested.size());
    EXPECT_EQ("A1_B1_P", nested.front());
    EXPECT_EQ("A1_B2_P", nested[1]);
    EXPECT_EQ("A2_B3_P", nested.back());
    EXPECT_EQ(
        (std::vector<std::string>{"Band1_G", "Mid_G", "Band3_G"}),
        r.List("<internal><block name='Band' nbblock='3' block2_name='Mid'><param name='G'/></block></internal>"));
    EXPECT_EQ((std::vector<std::string>{"In"}), r.List("<internal><if constant='ONE'><param name='In'/></if><if "
                                                       "constant='0.4'><param name='Out'/></if></internal>"));
    EXPECT_ERROR(r.List("<internal><if constant='TWO'><param name='X'/></if></internal>"),
                 "<if>: constant must evaluate to 0 or 1.");
    EXPECT_ERROR(r.List("<internal><block name='N' nbblock='-1'><param name='X'/></block></internal>"),
                 "Bad nbblock in block N: -1");
    EXPECT_TRUE(r.List("<internal><block name='Z' nbblock='0'><param name='X'/></block></internal>").empty());
    EXPECT_ERROR(r.List("<vst><bar/></vst>"), "Node not enabled bar under parent vst");
}

TEST(ContentParamElement, DefaultsOfAPlainParameter)
{
    Reader r;
    const ParameterDescriptor d = r.Param("<param name='Plain'/>", true);
    EXPECT_FLOAT_EQ(0.5f, d.mDefaultValue.GetFloat());
    EXPECT_FLOAT_EQ(0.5f, d.mResetValue);
    EXPECT_EQ(ParameterDescriptor::kVstCanAutomate, d.mVstFlags);
    EXPECT_EQ(0x10003u, d.mFlags);
    EXPECT_EQ(ParameterDescriptor::kTargetProcessor, d.mTarget);
    EXPECT_EQ("Plain", d.mProcessorParamName);
    EXPECT_EQ("Plain", d.mDisplayName);

    ContentLoader::SBlockContext osc;
    osc.mNamePrefix = "Osc1";
    EXPECT_EQ("Osc1_Cutoff", r.Param("<param name='Cutoff'/>", true, osc).mName);
    EXPECT_EQ("Cutoff", r.Param("<param name='Cutoff'/>", true, osc).mDisplayName);
    EXPECT_EQ("Osc1", r.Param("<param name=''/>", true, osc).mName);
    ContentLoader::SBlockContext shown;
    shown.mDisplayNamePrefix = "Osc 1";
    EXPECT_EQ("Osc 1 Cutoff", r.Param("<param name='Cutoff'/>", true, shown).mDisplayName);
    EXPECT_EQ("Cutoff", r.Param("<param name='Cutoff'/>", true, shown).mName);
    osc.mUseUnderscore = false;
    EXPECT_EQ("Osc1Cutoff", r.Param("<param name='Cutoff'/>", true, osc).mName);

    EXPECT_TRUE(r.Param("<param name='T' preprocessor='1' send_to_prepro_during_transition='0'/>")
                    .mSendToPreprocessorDuringTransition);
    EXPECT_EQ(ParameterDescriptor::kTargetSharedByPreAndProcessor,
              r.Param("<param name='S' preprocessor='0' shared_by_pre_and_processor='1'/>").mTarget);
    EXPECT_EQ(ParameterDescriptor::kVstIsReadOnly,
              r.Param("<param name='A' automatable='0' bypass='1'/>", true).mVstFlags);
    EXPECT_EQ("", r.Param("<param name='U' unit='noUnit'/>").mUnit);
    EXPECT_FLOAT_EQ(1.0f, r.Param("<param name='R' rpnscalefactor='0'/>").mRpnScaleFactor);
    const ParameterDescriptor pick =
        r.Param("<param name='Pick' default_item='2'><item text='a'/><item text='b'/><item text='c'/><item text='d'/>"
                "<item text='e'/></param>");
    EXPECT_FLOAT_EQ(0.5f, pick.mDefaultValue.GetFloat());
    EXPECT_FLOAT_EQ(0.5f, pick.mResetValue);
    const ParameterDescriptor mapped =
        r.Param("<param name='M' mapping-min='0' mapping-max='10' defaultvalmapped='20' mapping-precision='3' "
                "mapping-precision-finetune='-1'/>");
    EXPECT_FLOAT_EQ(1.0f, mapped.mDefaultValue.GetFloat());
    EXPECT_EQ(3, mapped.mMapping.GetSecondUserValue());
    const ParameterDescriptor bytes =
        r.Param("<param name='B' datasize='3' datainittype='bytes' datainitval='1,2,3' transmittedtoprocessor='0'/>");
    ASSERT_EQ(3u, bytes.GetDataSize());
    EXPECT_EQ(3, bytes.mDefaultValue.GetData()[2]);
    EXPECT_EQ(3u, r.Param("<param name='Str' datainittype='string' datainitval='abc' datasize='99'/>").GetDataSize());
}

/** The stored sample reference of a data default. */
ISamplesManager::AudioSample StoredSample(const ParameterDescriptor& d)
{
    ISamplesManager::AudioSample sample("garbage", 7, 7);
    const auto* bytes = reinterpret_cast<const char*>(d.mDefaultValue.GetData());
    EXPECT_TRUE(sample.LoadFromString(std::string(bytes, d.GetDataSize())));
    return sample;
}

TEST(ContentParamElement, AnAudioSampleObjectDefaultsToASampleReference)
{
    Reader r;
    const ParameterDescriptor withPath =
        r.Param("<param name='S' is_audio_sample_object='1' transmittedtoprocessor='0' "
                "default_sample_path='Pads/Warm Pad.wav'/>");
    EXPECT_TRUE(withPath.HasFlag(ParameterDescriptor::kAudioSampleObject));
    EXPECT_TRUE(withPath.HasFlag(ParameterDescriptor::kVariableSize));
    ASSERT_TRUE(withPath.IsData());
    const std::string stored(reinterpret_cast<const char*>(withPath.mDefaultValue.GetData()), withPath.GetDataSize());
    EXPECT_EQ(std::string("\x89"
                          "ASR\x01\x11\0\0\0\0\0\0\0"
                          "Pads/Warm Pad.wav"
                          "\0\0\0\0\xFF\xFF\xFF\xFF",
                          38),
              stored);
    const auto sample = StoredSample(withPath);
    EXPECT_EQ("Pads/Warm Pad.wav", sample.GetPath());
    EXPECT_EQ(0, sample.mFirst);
    EXPECT_EQ(-1, sample.mSecond);

    const auto none = StoredSample(r.Param("<param name='N' is_audio_sample_object='1' transmittedtoprocessor='0'/>"));
    EXPECT_EQ("", none.GetPath());
    EXPECT_EQ(-1, none.mFirst);
    EXPECT_EQ(-1, none.mSecond);
}

TEST(AudioSampleReference, KeepsAtMost255CharactersAndRefusesWhatIsNotAReference)
{
    const std::string longPath(300, 'p');
    ISamplesManager::AudioSample cut(longPath.c_str(), 3, 4);
    EXPECT_EQ(255u, cut.mPathLength);
    EXPECT_EQ('\0', cut.mPath[255]);
    ISamplesManager::AudioSample back;
    ASSERT_TRUE(back.LoadFromString(cut.SaveToString()));
    EXPECT_EQ(longPath.substr(0, 255), back.GetPath());
    EXPECT_EQ(3, back.mFirst);
    EXPECT_EQ(4, back.mSecond);

    const ISamplesManager::AudioSample spaces("a b  c", -1, -1);
    ASSERT_TRUE(back.LoadFromString(spaces.SaveToString()));
    EXPECT_EQ("a b  c", back.GetPath());

    const std::string good = ISamplesManager::AudioSample("x.wav", 0, -1).SaveToString();
    for (const std::string& bad :
         {std::string(), std::string("x.wav"), good.substr(0, good.size() - 3),
          std::string("22 serialization::archive 10 999 x"),
          std::string("22 serialization::archive 10 300 ") + std::string(300, 'a') + " 0 0",
          std::string("22 serialization::archive 10 -5 abc 0 0"), good + std::string(600, ' ')})
    {
        ISamplesManager::AudioSample kept("kept", 1, 2);
        EXPECT_FALSE(kept.LoadFromString(bad)) << bad;
        EXPECT_EQ("kept", kept.GetPath());
        EXPECT_EQ(1, kept.mFirst);
        EXPECT_EQ(2, kept.mSecond);
    }
}

TEST(AudioSampleReference, StoredFormIsLittleEndianBinaryAndRefusesDamagedBytes)
{
    // Signature, version 1, the path length on eight bytes, the path, then both numbers.
    const ISamplesManager::AudioSample sample("ab", 0x01020304, -2);
    const std::string stored = sample.SaveToString();
    EXPECT_EQ(std::string("\x89"
                          "ASR\x01\x02\0\0\0\0\0\0\0"
                          "ab"
                          "\x04\x03\x02\x01\xFE\xFF\xFF\xFF",
                          23),
              stored);

    for (const ISamplesManager::AudioSample& original :
         {ISamplesManager::AudioSample(), ISamplesManager::AudioSample("", 0, 0),
          ISamplesManager::AudioSample("Pads/\xC3\xA9t\xC3\xA9 \"x\"\n.wav", INT32_MIN, INT32_MAX),
          ISamplesManager::AudioSample(std::string(255, '~').c_str(), -1, 7)})
    {
        ISamplesManager::AudioSample back("other", 5, 5);
        ASSERT_TRUE(back.LoadFromString(original.SaveToString()));
        EXPECT_EQ(original.GetPath(), back.GetPath());
        EXPECT_EQ(original.mPathLength, back.mPathLength);
        EXPECT_EQ(original.mFirst, back.mFirst);
        EXPECT_EQ(original.mSecond, back.mSecond);
        EXPECT_EQ(0, std::memcmp(original.mPath, back.mPath, sizeof(back.mPath)));
    }

    std::vector<std::string> damaged;
    for (std::size_t length = 0; length < stored.size(); ++length)
        damaged.push_back(stored.substr(0, length)); // every truncation
    const auto changed = [&](std::size_t at, char value) {
        std::string bytes = stored;
        bytes[at] = value;
        return bytes;
    };
    damaged.push_back(stored + '\0');  // a byte too many
    damaged.push_back(changed(4, 2));  // an unknown layout version
    damaged.push_back(changed(5, 3));  // a length past the bytes
    damaged.push_back(changed(5, 1));  // a length short of them
    damaged.push_back(changed(12, 1)); // a length of 2^56 + 2
    damaged.push_back(changed(13, 0)); // a NUL in the path
    std::string tooLong =
        stored.substr(0, 5) + std::string("\0\1\0\0\0\0\0\0", 8) + std::string(256, 'p') + std::string(8, '\0');
    damaged.push_back(tooLong); // 256 characters
    for (const std::string& bad : damaged)
    {
        ISamplesManager::AudioSample kept("kept", 1, 2);
        EXPECT_FALSE(kept.LoadFromString(bad)) << testing::PrintToString(bad);
        EXPECT_EQ("kept", kept.GetPath());
        EXPECT_EQ(1, kept.mFirst);
        EXPECT_EQ(2, kept.mSecond);
    }

    // States saved before hold the archive text form; it still reads.
    ISamplesManager::AudioSample earlier;
    ASSERT_TRUE(earlier.LoadFromString("22 serialization::archive 10 12 Pads/a b.wav 0 -1"));
    EXPECT_EQ("Pads/a b.wav", earlier.GetPath());
    EXPECT_EQ(0, earlier.mFirst);
    EXPECT_EQ(-1, earlier.mSecond);
}

struct ParamError
{
    const char* mXml;
    bool mInHost;
    const char* mMessage;
};

class ContentParamErrors : public testing::TestWithParam<ParamError>
{
};

TEST_P(ContentParamErrors, ThrowsItsMessage)
{
    Reader r;
    paramtest::SetOf(r.instrument)
        .AddCustomMapping("T",
                          std::make_unique<Quilvane::MappingTools::TablePotardMapping>(std::vector<float>{0.0f, 1.0f}));
    EXPECT_ERROR(r.Param(GetParam().mXml, GetParam().mInHost), GetParam().mMessage);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ContentParamErrors,
    testing::Values(
        ParamError{"<param/>", true, "Attribute (name) required not defined"},
        ParamError{"<param name='P' transmittedtoprocessor='0' preprocessor='0'/>", false,
                   "P: `preprocessor` param MUST have transmittedtoprocessor=\"1\""},
        ParamError{"<param name='P' preprocessor='1' shared_by_pre_and_processor='1'/>", false, "are exclusive"},
        ParamError{"<param name='P' datasize='6' datainittype='float' datainitval='1'/>", false,
                   "P: When using datainitval, the datasize should be a multiple of 4"},
        ParamError{"<param name='P' datasize='3' datainittype='bytes' datainitval='1,2'/>", false,
                   "Expected `3` but found `2`"},
        ParamError{"<param name='P' datasize='1' datainittype='byte' datainitval='-1'/>", false,
                   "P: byte datainitval must be between 0 and 255."},
        ParamError{"<param name='P' datasize='1' datainittype='word' datainitval='1'/>", false,
                   "P: unknown value `word` for attribute `datainittype`"},
        ParamError{"<param name='P' datasize='4'/>", true, "Param Data not allowed in vst params P"},
        ParamError{"<param name='P' vstnoflag='true'/>", true, "Useless parameters vstnoflag"},
        ParamError{"<param name='P' automatable='1' bypass='1'/>", true,
                   "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive."},
        ParamError{"<param name='P' bypass='1'/>", false, "Internal parameter P can't have vst flags."},
        ParamError{"<param name='P' optimizesaveload='1' ignoreonload='1'/>", false,
                   "P: Can't have optimizeload and ignoreonload on a parameter."},
        ParamError{"<param name='P' mapping='Exp' mapping-min='1'/>", false,
                   "P: Attribute (mapping-max) required not defined"},
        ParamError{"<param name='P' mapping-min='0' mapping-table='T'/>", false,
                   "mapping-table is not compatible with mapping, mapping-min, and mapping-max."},
        ParamError{"<param name='P' mapping-table='Nope'/>", false, "mapping-table 'Nope' not found."},
        ParamError{"<param name='P' mapping='Bogus' mapping-min='0' mapping-max='1'/>", false,
                   "Potard Mapping not found Bogus"},
        ParamError{"<param name='P' mapping-flipped='yes' mapping='linear' mapping-min='0' mapping-max='1'/>", false,
                   "Invalid argument for attribute mapping-flipped in node param"},
        ParamError{"<param name='P' is_mapping_param='1' mappable_param='Q' is_mapping_minvalue_param='1' "
                   "mapping_index='0'/>",
                   false, "Param P can't have is_mapping_param and is_mapping_minvalue_param at the same time."},
        ParamError{"<param name='P' is_mapping_amount_param='0'/>", false,
                   "Attribute (mappable_param) required not defined"},
        ParamError{"<param name='P' midiassignable='1'/>", false, "An internal parameter cannot be midiassignable : P"},
        ParamError{"<param name='P' is_audio_sample_object='1' processor_paramname='X'/>", false,
                   "P: audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
        ParamError{"<param name='P' defaultvalnorm='1' defaultvalmapped='1'/>", false,
                   "Param P: can't have both defaultvalnorm and defaultvalmapped."},
        ParamError{"<param name='P'><item_list name='A' version='1.0.0'/><item text='x'/></param>", false,
                   "P: can't have versionned item_list and normal items in the same param."},
        ParamError{
            "<param name='P' mapping='linear' mapping-min='0' mapping-max='1'><mapping version='1.0.0'/></param>",
            false, "P: can't have <mapping> child node if the param already has mapping attributes"},
        ParamError{"<param name='P'><mapping version='1.0.0'/></param>", false,
                   "P: missing mapping info in <mapping> child node."},
        ParamError{"<param name='P' processor_instance='Ghost'/>", false, "Processor name not defined Ghost"},
        ParamError{"<param name='P' datasize='0 - 1' transmittedtoprocessor='0'/>", false,
                   "P: datasize -1 out of range"},
        // Counts and indices out of the 64-bit range name the parameter and the attribute.
        ParamError{"<param name='P' datasize='1000000 * 1000000 * 1000000' transmittedtoprocessor='0'/>", false,
                   "P: datasize: value out of range: 1000000 * 1000000 * 1000000"},
        ParamError{"<param name='P' default_item='0 - 1000000 * 1000000 * 1000000'><item text='a'/></param>", false,
                   "P: default_item: value out of range: 0 - 1000000 * 1000000 * 1000000"},
        ParamError{"<param name='P' mappable='1' mapping_param='M' nb_mapping='1000000 * 1000000 * 1000000'/>", false,
                   "P: nb_mapping: value out of range: 1000000 * 1000000 * 1000000"},
        ParamError{"<param name='P' is_mapping_amount_param='1' mappable_param='M' "
                   "mapping_index='1000000 * 1000000 * 1000000'/>",
                   false, "P: mapping_index: value out of range: 1000000 * 1000000 * 1000000"}));
} // namespace

namespace
{
TEST(ContentValueRanges, HugeRangesAreRefusedBeforeAllocation)
{
    Reader r;
    EXPECT_ERROR(
        ContentLoader::ReadItemLists(
            r.Parse("<r><item_list name='Big'><item from='0' nb='1000000000'/></item_list></r>"), r.info, true),
        "more than 100000.");
    EXPECT_ERROR(
        ContentLoader::ReadItemLists(
            r.Parse("<r><item_list name='Far'><item from='0' to='1000000 * 1000000 * 1000000'/></item_list></r>"),
            r.info, false),
        "more than 100000.");
    ContentLoader::ReadItemLists(r.Parse("<r><item_list name='Ok'><item from='1' to='16'/></item_list></r>"), r.info,
                                 false);
    ASSERT_NE(nullptr, r.info.mNamedItemLists.Find("Ok"));
    EXPECT_EQ(16u, r.info.mNamedItemLists.Find("Ok")->Size());
}
} // namespace

namespace
{
TEST(ContentVersionedItemLists, EveryVersionIsKeptAndTheNewestIsCurrent)
{
    Reader r;
    ContentLoader::ReadItemLists(r.Parse("<r><item_list name='Old'><item text='a'/><item text='b'/></item_list>"
                                         "<item_list name='New'><item text='a'/><item text='b'/><item text='c'/>"
                                         "</item_list></r>"),
                                 r.info, false);
    const ParamItemList* oldList = r.info.mNamedItemLists.Find("Old");
    const ParamItemList* newList = r.info.mNamedItemLists.Find("New");
    ASSERT_NE(nullptr, oldList);
    ASSERT_NE(nullptr, newList);

    // 1.10.0 is newer than 1.2.0: versions compare as numbers, not as text.
    const ParameterDescriptor d = r.Param("<param name='Mode'><item_list name='Old' version='1.2.0'/>"
                                          "<item_list name='New' version='1.10.0'/></param>");
    ASSERT_EQ(2u, d.mVersionedMappings.size());
    EXPECT_EQ(oldList, d.mVersionedMappings[0].mItemList);
    EXPECT_EQ(newList, d.mVersionedMappings[1].mItemList);
    EXPECT_EQ(Quilvane::stlutils::Version("1.2.0"), d.mVersionedMappings[0].mVersion);
    EXPECT_EQ(newList, d.mItemList);
    EXPECT_TRUE(d.mIsList);

    EXPECT_EQ(2u, r.Param("<param name='Same'><item_list name='Old' version='2.0'/>"
                          "<item_list name='New' version='2.0'/></param>")
                      .mVersionedMappings.size());
    EXPECT_ERROR(r.Param("<param name='Back'><item_list name='Old' version='2.0'/>"
                         "<item_list name='New' version='1.9.9'/></param>"),
                 "Versionned item lists must be ordered by version number");
    EXPECT_ERROR(r.Param("<param name='Ghost'><item_list name='Nope' version='1.0'/></param>"),
                 "Item List Nope not existing");
    // A plain parameter keeps no versioned entries.
    EXPECT_TRUE(r.Param("<param name='Plain'><item text='x'/></param>").mVersionedMappings.empty());
}
} // namespace

TEST(ContentNumbers, ReadToTheBitsThatAtofReads)
{
    // Plain decimals, the forms the fast reading passes on (a leading '+',
    // spaces, hexadecimal, words, trailing text) and values at the ends of the
    // double range.
    for (const char* text : {"0",
                             "1",
                             "-1",
                             "0.5",
                             "-0",
                             "-0.0",
                             "0.1",
                             "0.30000000000000004",
                             "123456789012345678901234567890",
                             "1e-3",
                             "2.5E+2",
                             "1e308",
                             "1e309",
                             "-1e309",
                             "4.9e-324",
                             "1e-400",
                             "3.4028235e38",
                             ".5",
                             "5.",
                             "+0.5",
                             " 0.5",
                             "0.5 ",
                             "0x1p3",
                             "inf",
                             "-nan",
                             "1.5e",
                             "--1",
                             ".",
                             "",
                             "1-2",
                             "0.25dB",
                             "e5"})
    {
        const double expected = std::atof(text);
        const double read = ContentXml::ToDouble(text);
        std::uint64_t expectedBits = 0;
        std::uint64_t readBits = 0;
        std::memcpy(&expectedBits, &expected, sizeof expected);
        std::memcpy(&readBits, &read, sizeof read);
        EXPECT_EQ(expectedBits, readBits) << '"' << text << '"';
    }
}

namespace
{
/** Each parameter's processor index is the one its processor name has, whether
    the name is the default or its own, repeated or alternating, and after a
    parameter whose name is unknown. */
TEST(ContentParamElement, EachParameterGetsTheIndexOfTheProcessorItNames)
{
    static const std::string second = [] {
        const std::string instance = "ReadersSecond" + std::to_string(::getpid());
        ProcessorDescriptors::GetInstance()->Add("/bundle/libsecond.so", instance, false);
        return instance;
    }();
    const std::int32_t engine = ProcessorDescriptors::GetInstance()->GetIndexByInstance(Engine());
    const std::int32_t other = ProcessorDescriptors::GetInstance()->GetIndexByInstance(second);
    ASSERT_GE(engine, 0);
    ASSERT_GE(other, 0);
    ASSERT_NE(engine, other);
    const std::string explicitEngine = " processor_instance='" + Engine() + "'";
    const std::string explicitSecond = " processor_instance='" + second + "'";
    const struct
    {
        std::string mAttributes;
        std::int32_t mIndex; // -1: the read throws
    } rows[] = {{"", engine},
                {"", engine},
                {explicitSecond, other},
                {explicitSecond, other},
                {"", engine},
                {explicitEngine, engine},
                {explicitSecond, other},
                {" processor_instance='Ghost'", -1},
                {explicitSecond, other},
                {" processor_instance='" + second + "x'", -1},
                {" processor_instance='" + second.substr(0, second.size() - 1) + "'", -1},
                {"", engine}};
    Reader r;
    for (const auto& row : rows)
    {
        const std::string text = "<param name='P'" + row.mAttributes + "/>";
        if (row.mIndex < 0)
        {
            EXPECT_ERROR(r.Param(text), "Processor name not defined ");
            continue;
        }
        EXPECT_EQ(static_cast<std::uint32_t>(row.mIndex), r.Param(text).mProcessorIndex) << text;
    }
}

/** A memo answers every look-up as the plain look-up does, while descriptors
    are added and dropped between the look-ups and two memos are used in turn. */
TEST(ProcessorDescriptorsMemo, AnswersAsThePlainLookUpThroughAddsAndTruncations)
{
    ProcessorDescriptors& list = *ProcessorDescriptors::GetInstance();
    const std::string tag = std::to_string(::getpid());
    const std::string a = "MemoA" + tag;
    const std::string b = "MemoB" + tag;
    const std::string c = "MemoC" + tag;
    const std::size_t start = list.Size();
    const auto base = static_cast<std::int32_t>(start);
    ProcessorIndexMemo first;
    ProcessorIndexMemo second;
    const auto both = [&](ProcessorIndexMemo& memo, const std::string& name, std::int32_t expected, const char* step) {
        EXPECT_EQ(expected, list.GetIndexByInstance(name)) << step << ": plain " << name;
        EXPECT_EQ(expected, list.GetIndexByInstance(std::string_view(name), memo)) << step << ": memo " << name;
    };
    list.Add("/a.so", a, false);
    list.Add("/b.so", b, false);
    both(first, a, base, "a first");
    both(first, a, base, "a again");
    both(first, b, base + 1, "b after a");
    both(second, a, base, "a in the other memo");
    both(first, b, base + 1, "b again");
    both(first, "Ghost", -1, "an unknown name");
    both(first, b, base + 1, "b after an unknown name");
    list.TruncateTo(start + 1);
    both(first, b, -1, "b once dropped");
    both(second, a, base, "a kept");
    list.Add("/c.so", c, false);
    list.Add("/b2.so", b, false);
    both(first, b, base + 2, "b added again after c");
    both(second, c, base + 1, "c");
    list.TruncateTo(start);
    both(second, c, -1, "c once dropped");
    both(first, b, -1, "b once dropped again");
    both(second, a, -1, "a once dropped");
    EXPECT_EQ(start, list.Size());
}

/** A memo filled before a read's descriptors are removed does not keep answering the
    index its name had before: removal gives the list a new state. */
TEST(ProcessorDescriptorsMemo, AnswersTheNewIndexAfterAReadsDescriptorsAreRemoved)
{
    ProcessorDescriptors& list = *ProcessorDescriptors::GetInstance();
    const std::string tag = std::to_string(::getpid());
    const std::string a = "RemovedA" + tag;
    const std::string b = "KeptB" + tag;
    const std::size_t start = list.Size();
    const auto base = static_cast<std::int32_t>(start);
    const std::uint64_t failing = ProcessorDescriptors::NewReading();
    const std::uint64_t other = ProcessorDescriptors::NewReading();
    list.Add("/a.so", a, false, failing);
    list.Add("/b.so", b, false, other);
    ProcessorIndexMemo memo;
    EXPECT_EQ(base + 1, list.GetIndexByInstance(std::string_view(b), memo));
    list.RemoveAddedBy(failing);
    EXPECT_FALSE(list.Contains(a));
    EXPECT_EQ(base, list.GetIndexByInstance(b));
    EXPECT_EQ(base, list.GetIndexByInstance(std::string_view(b), memo));
    list.TruncateTo(start);
    EXPECT_EQ(start, list.Size());
}
} // namespace
