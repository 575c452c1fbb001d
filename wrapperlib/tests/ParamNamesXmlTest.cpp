// The parameter-names dump of an instrument.

#include "ParamTestSupport.h"

#include "Params/ParamNamesXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

using namespace Quilvane::WrapperLib;
using paramtest::AddInternal;
using paramtest::AddVst;
using paramtest::Descriptor;

TEST(ParamNamesXml, ExactLayout)
{
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ParameterDescriptors& set = paramtest::SetOf(instrument);
    ParameterDescriptor cutoff = Descriptor("Cutoff");
    cutoff.mDisplayName = "Filter Cutoff";
    AddVst(set, cutoff);
    ParameterDescriptor helper = Descriptor("MIDI CC helper 1 [0]");
    helper.mVstFlags = ParameterDescriptor::kVstMidiCCHelper;
    AddVst(set, helper);

    const std::string path = testsupport::FreshScratchFolder("names") + "/names.xml";
    ASSERT_TRUE(WriteParamNamesXml(path, instrument));
    EXPECT_EQ("<rootnode>\n<vst>\n<param name=\"Cutoff\" display_name=\"Filter Cutoff\"/>\n</vst>\n<internal>\n"
              "</internal>\n</rootnode>\n\n",
              testsupport::ReadFileBytes(path));
}

TEST(ParamNamesXml, InternalParametersAndEscaping)
{
    SKIP_WITHOUT_TOOL("xmllint");
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ParameterDescriptors& set = paramtest::SetOf(instrument);
    AddVst(set, Descriptor("Plain")); // no display name
    ParameterDescriptor odd = Descriptor("A&B <\"x\">");
    odd.mDisplayName = "Ünïcode";
    AddInternal(set, odd);
    ParameterDescriptor meter = Descriptor("Meter");
    meter.mVstFlags = ParameterDescriptor::kVstMeterValue;
    AddInternal(set, meter);

    const std::string path = testsupport::FreshScratchFolder("names-escaped") + "/names.xml";
    ASSERT_TRUE(WriteParamNamesXml(path, instrument));
    const std::string text = testsupport::ReadFileBytes(path);
    EXPECT_NE(std::string::npos, text.find("<param name=\"Plain\" display_name=\"\"/>\n</vst>"));
    EXPECT_NE(std::string::npos,
              text.find("<internal>\n<param name=\"A&amp;B &lt;&quot;x&quot;&gt;\" display_name=\"Ünïcode\"/>\n"
                        "<param name=\"Meter\" display_name=\"\"/>\n</internal>"));
    EXPECT_EQ(0, testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(path)));
}

TEST(ParamNamesXml, Failures)
{
    const std::uint32_t instrument = paramtest::FreshInstrument();
    const std::string missingFolder = testsupport::FreshScratchFolder("names-missing") + "/no/such/folder/names.xml";
    EXPECT_FALSE(WriteParamNamesXml(missingFolder, instrument));
    EXPECT_FALSE(std::filesystem::exists(missingFolder));

    const std::string path = testsupport::FreshScratchFolder("names-unknown") + "/names.xml";
    EXPECT_THROW(WriteParamNamesXml(path, 999), std::out_of_range);
    EXPECT_FALSE(std::filesystem::exists(path)); // nothing written before the lookup
}
