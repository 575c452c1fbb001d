// The content loader's extension points, the parameter readers' shared object
// and the loader's teardown.

#include "ParamTestSupport.h"

#include "Content/ContentLoader.h"
#include "Params/ParamIds.h"

#include "CException.h"
#include "xml_tools.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace Quilvane::WrapperLib;
using paramtest::Descriptor;
using Quilvane::ConstantsTable;

namespace
{
/** A loader whose hooks record their calls, as a product's loader would override them. */
class RecordingLoader : public ContentLoader
{
public:
    using ContentLoader::ContentLoader;

    void AfterConstantsRead(ConstantsTable& constants) override
    {
        constants["added"] = 2.0;
        ++mConstantsCalls;
    }
    void AfterTablesRead(SPredefinedInfo& info) override { mTablesInfo = &info; }

    /** Runs a hook through the base class, as the run does. */
    static void CallHooks(ContentLoader& loader)
    {
        loader.AfterConstantsRead(loader.GetPredefinedInfo().mArithmeticConstants);
        loader.AfterTablesRead(loader.GetPredefinedInfo());
    }

    int mConstantsCalls = 0;
    SPredefinedInfo* mTablesInfo = nullptr;
};

/** A parsing object whose hook changes the descriptor before it is added. */
class RenamingHelper : public ContentLoader::ParametersParsingHelper
{
public:
    using ParametersParsingHelper::ParametersParsingHelper;
    void OnParameterParsed(ParameterDescriptor& descriptor, const rapidxml::xml_node<char>&) override
    {
        descriptor.mUnit = "dB";
    }
};
} // namespace

TEST(ContentLoaderHooks, DefaultsChangeNothing)
{
    const std::uint32_t instrument = paramtest::FreshInstrument();
    ContentLoader loader(instrument, 0, {"Talvex"});
    ContentLoader::SPredefinedInfo& info = loader.GetPredefinedInfo();
    EXPECT_EQ(&paramtest::SetOf(instrument), info.mDescriptors);
    EXPECT_EQ(&loader, info.mLoader);
    EXPECT_LE(info.mArithmeticConstants.max_load_factor(), 0.8f);

    info.mArithmeticConstants["x"] = 1.0;
    RecordingLoader::CallHooks(loader);
    EXPECT_EQ((ConstantsTable{{"x", 1.0}}), info.mArithmeticConstants);
    EXPECT_TRUE(info.mNamedItemLists.Empty());
}

TEST(ContentLoaderHooks, DerivedLoaderOverrides)
{
    RecordingLoader loader(paramtest::FreshInstrument(), 0, {});
    RecordingLoader::CallHooks(loader);
    EXPECT_EQ(1, loader.mConstantsCalls);
    EXPECT_EQ(2.0, loader.GetPredefinedInfo().mArithmeticConstants.at("added"));
    EXPECT_EQ(&loader.GetPredefinedInfo(), loader.mTablesInfo);
}

TEST(ContentLoaderHooks, PotardMappingFromText)
{
    ContentLoader loader(paramtest::FreshInstrument(), 0, {});
    const Quilvane::MappingTools::PotardMapping mapping = loader.CreatePotardMapping("Exp(4)");
    EXPECT_EQ(Quilvane::MappingTools::PotardMapping::kExponential, mapping.GetAlternative());
    EXPECT_EQ(0.0f, mapping.GetMinimum());
    EXPECT_EQ(1.0f, mapping.GetMaximum());
    EXPECT_EQ(-1, mapping.GetFirstUserValue());
    EXPECT_THROW(loader.CreatePotardMapping("NoSuchMapping"), Quilvane::CException);
}

TEST(ParametersParsingHelper, CreatedReady)
{
    ContentLoader loader(paramtest::FreshInstrument(), 0, {});
    ParameterDescriptors set;
    const auto helper = loader.CreateParametersParsingHelper(set, true, true, false, true);
    EXPECT_EQ(&set, helper->mDescriptors);
    EXPECT_TRUE(helper->mVstParameters);
    EXPECT_TRUE(helper->mMidiCCHelpersEnabled);
    EXPECT_FALSE(helper->mAllowAssignableInternalParam);
    EXPECT_TRUE(helper->mMidiAssignableByDefault);
    EXPECT_TRUE(helper->mPreviousAutomatable);
    EXPECT_GE(helper->mEntries.bucket_count(), 101u);
    EXPECT_EQ(1.0f, helper->mEntries.max_load_factor());
}

TEST(ParametersParsingHelper, AddsVstThenInternalParameters)
{
    ParameterDescriptors set;
    ContentLoader::ParametersParsingHelper helper(set, true, false, false, false);
    ParameterDescriptor named = Descriptor("Cutoff");
    helper.AddParameter(std::move(named));
    ParameterDescriptor withDisplay = Descriptor("Res");
    withDisplay.mDisplayName = "Resonance";
    helper.AddParameter(std::move(withDisplay));
    ParameterDescriptor fixed = Descriptor("Meter");
    fixed.mVstFlags = 0;
    helper.AddParameter(std::move(fixed));
    EXPECT_FALSE(helper.mPreviousAutomatable);

    ParameterDescriptor late = Descriptor("Late");
    try
    {
        helper.AddParameter(std::move(late));
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(
            0,
            std::string(error.what())
                .rfind("Parameter Late can't be automatable because the previous parameter  is non automatable.", 0));
    }
    EXPECT_EQ(3u, set.GetVstParamCount());
    EXPECT_EQ("Cutoff", set.GetDescriptor(0).mDisplayName);
    EXPECT_EQ("Resonance", set.GetDescriptor(1).mDisplayName);

    // The section reader switches to internal parameters: automatable or not, they go to the internal list.
    helper.mVstParameters = false;
    helper.mPreviousAutomatable = true;
    helper.AddParameter(Descriptor("Hidden"));
    helper.AddParameter(Descriptor("Hidden2"));
    EXPECT_EQ((std::optional<std::uint32_t>(kInternalParamFlag | 1)), set.FindParamId("Hidden2"));
    EXPECT_EQ(2u, set.GetInternalParamCount());
}

TEST(ParametersParsingHelper, HookSeesTheDescriptorBeforeItIsAdded)
{
    ParameterDescriptors set;
    RenamingHelper helper(set, true, false, false, false);
    auto element = paramtest::ParseXml(R"(<param name="Gain"/>)");
    ParameterDescriptor descriptor = Descriptor("Gain");
    ContentLoader::ParametersParsingHelper& base = helper;
    base.OnParameterParsed(descriptor, *element->FirstNode());
    base.AddParameter(std::move(descriptor));
    EXPECT_EQ("dB", set.GetDescriptor(0).mUnit);

    ContentLoader::ParametersParsingHelper plain(set, true, false, false, false);
    ParameterDescriptor untouched = Descriptor("Other");
    plain.OnParameterParsed(untouched, *element->FirstNode());
    EXPECT_TRUE(untouched.mUnit.empty());
}

TEST(ContentLoaderTeardown, ReleasesWhatARunLeft)
{
    // A run that failed after reading included files leaves their documents;
    // destroying the loader releases them (the sanitizer checks the memory).
    {
        auto loader =
            std::make_unique<ContentLoader>(paramtest::FreshInstrument(), 0, std::vector<std::string>{"A", "B"});
        ContentLoader::SPredefinedInfo& info = loader->GetPredefinedInfo();
        std::string large = "<rootnode>";
        for (int i = 0; i < 5000; ++i) // more than the document's first memory block
            large += "<param name=\"p" + std::to_string(i) + "\" value=\"" + std::to_string(i) + "\"/>";
        large += "</rootnode>";
        info.mParsedDocuments.emplace("/a.xml", paramtest::ParseXml(large));
        info.mParsedDocuments.emplace("/b.xml", paramtest::ParseXml("<rootnode/>"));
        info.mStringConstants["name"] = "value";
        info.mArithmeticConstants["n"] = 3.0;
        info.mContentsPath = "/contents.xml";
        ASSERT_NE(nullptr, info.mParsedDocuments.at("/a.xml")->FirstNode());
        info.mNamedItemLists.Insert("list", info.mDescriptors->NewItemList());
    }
    // A loader that never ran.
    ContentLoader idle(paramtest::FreshInstrument(), 1, {});
}

TEST(ContentLoaderTeardown, RunWithoutAContentsFile)
{
    testsupport::LogLinesCapture capture({"description"});
    ContentLoader loader(paramtest::FreshInstrument(), 0, {});
    const std::string missing = testsupport::FreshScratchFolder("loader") + "/missing.xml";
    EXPECT_EQ(Quilvane::MultiThreadLoader::kFailed, loader.Load(missing, "Host"));
    if (capture.Active())
    {
        // A missing file yields no document, so the required root element is missing.
        EXPECT_EQ(1u, capture.LinesWith("Node (rootnode) required not defined").size());
    }
}
