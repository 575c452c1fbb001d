// The controller's NKS metadata call: the performance page of the "Pocora 3"
// configuration's knobs, attributes from the parameter descriptions, and a
// failed request (no knob assigned) answered without throwing.

#include "ControllerTestSupport.h"

#include "Midi/MidiConfigXml.h"
#include "Params/InstrumentParamDescArray.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <msgpack.hpp>

#include <string>

namespace
{
using namespace Quilvane::WrapperLib;
using namespace Steinberg;

constexpr std::uint32_t kProduct = BaseController::kProductIndex;

class ControllerNKS : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "controller-nks",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Delay On/Off\"/>\n"
            "<param name=\"Osc Wave\"><item text=\"Sine\"/><item text=\"Saw Up\"/><item text=\"Square\"/></param>\n",
            "");
    }

protected:
    static std::uint32_t Index(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return index;
    }

    /** The controller's document, decoded; a nil object when the request failed. */
    static msgpack::object_handle Metadata(BaseController& controller, tresult& result)
    {
        IPtr<MemoryStream> stream = owned(new MemoryStream());
        result = controller.getNKSMetadata(stream);
        return msgpack::unpack(stream->getData(), static_cast<std::size_t>(stream->getSize()));
    }

    /** The value of a text key of a msgpack map. */
    static const msgpack::object& At(const msgpack::object& map, const std::string& key)
    {
        for (std::uint32_t i = 0; i < map.via.map.size; ++i)
            if (map.via.map.ptr[i].key.type == msgpack::type::STR && map.via.map.ptr[i].key.as<std::string>() == key)
                return map.via.map.ptr[i].val;
        throw std::out_of_range(key);
    }
};
} // namespace

TEST_F(ControllerNKS, MetadataHoldsThePerformanceKnobsAndTheDescribedParameters)
{
    controllertest::ControllerPtr controller = controllertest::InitialisedInHost("NKS Host");
    MidiConfigEntry pocora;
    pocora.mName = "Pocora 3";
    pocora.mAssignments.Assign(Index("Cutoff"), 74, 0);
    pocora.mAssignments.Assign(Index("Delay On/Off"), 71, 0);
    controller->mConfigList.push_back(pocora);

    const std::vector<nks::metadata::Parameter> page = controller->GetNKSPerformanceParameters();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].id, Index("Cutoff"));
    EXPECT_EQ(page[1].id, Index("Delay On/Off"));

    tresult result = kResultFalse;
    const msgpack::object_handle handle = Metadata(*controller, result);
    ASSERT_EQ(result, kResultOk);
    const msgpack::object& document = handle.get();
    EXPECT_EQ(At(document, "version").as<unsigned>(), 1u);
    const auto performance =
        At(At(document, "parameter_navigation"), "performance_mode").as<std::vector<msgpack::object>>();
    ASSERT_EQ(performance.size(), 1u);
    EXPECT_EQ(At(performance[0], "name").as<std::string>(), "Main");
    EXPECT_EQ(At(performance[0], "parameters").via.array.size, 2u);
    // The toggle and the waveform icons, by parameter id.
    const auto info = At(document, "parameter_descriptive_info").as<std::map<std::uint32_t, msgpack::object>>();
    ASSERT_EQ(info.count(Index("Delay On/Off")), 1u);
    EXPECT_EQ(At(info.at(Index("Delay On/Off")), "type").as<int>(), 2);
    ASSERT_EQ(info.count(Index("Osc Wave")), 1u);
    EXPECT_EQ(At(info.at(Index("Osc Wave")), "display_values").as<std::vector<std::string>>(),
              (std::vector<std::string>{"sine", "saw", "square"}));
    EXPECT_EQ(info.count(Index("Cutoff")), 0u);
}

TEST_F(ControllerNKS, WithoutAssignedKnobsTheRequestFailsQuietly)
{
    controllertest::ControllerPtr controller = controllertest::InitialisedInHost("NKS Host");
    controller->mConfigList.clear();
    controller->GetConfig(0) = MidiAssignments();
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    // The page "Main" has no parameter: the document is not valid and nothing is written.
    EXPECT_EQ(controller->getNKSMetadata(stream), kResultFalse);
    EXPECT_EQ(stream->getSize(), 0);
    EXPECT_EQ(controller->getNKSMetadata(nullptr), kResultFalse);
}
