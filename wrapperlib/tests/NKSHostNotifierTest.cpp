// The NKS notifier: the host's requests ('NI' values, 'Ni' sizes, 'ni' settings)
// and the plug-in's notifications through a VST3 host link or a VST2 host
// callback; and the VST2 parameter label in NKS hosts.

#include "VST2/NKSVst2Wrapper.h"
#include "VST3/NKSHostNotifier.h"
#include "VST3/NKSInterfaces.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
using Quilvane::NKSHostNotifier;
namespace Vst2 = Quilvane::Vst2;

constexpr std::int32_t Index(std::uint32_t high, std::int32_t kind)
{
    return static_cast<std::int32_t>(high | static_cast<std::uint32_t>(kind));
}

TEST(NKSHostNotifier, AnswersValueRequests)
{
    NKSHostNotifier notifier;
    struct Case
    {
        std::int32_t mKind;
        std::vector<std::uint8_t> mWritten;
    };
    const std::vector<Case> cases = {{12, {3, 0, 0, 0}}, {13, {0, 0, 0, 0}}, {28, {1}}, {32, {2, 0, 0, 0, 0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        std::array<std::uint8_t, 16> record;
        record.fill(0xEE);
        EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kGetValue, c.mKind), 0, record.data()), 1) << c.mKind;
        EXPECT_TRUE(std::equal(c.mWritten.begin(), c.mWritten.end(), record.begin())) << c.mKind;
        EXPECT_EQ(record[c.mWritten.size()], 0xEE) << "wrote past the value of kind " << c.mKind;
    }
    // Without a record, or for a kind it does not know, nothing is answered.
    EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kGetValue, 32), 0, nullptr), 0);
    std::int32_t untouched = 7;
    EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kGetValue, 22), 0, &untouched), 0);
    EXPECT_EQ(untouched, 7);
}

TEST(NKSHostNotifier, DescribesTheKindsItKnows)
{
    NKSHostNotifier notifier;
    struct Case
    {
        std::int32_t mKind;
        std::int32_t mAnswer;
        std::int64_t mSize;
        std::uint8_t mSettable;
    };
    const std::vector<Case> cases = {{12, 1, 4, 0}, {13, 1, 4, 1},     {22, 1, 1, 0},    {28, 1, 1, 0},
                                     {32, 1, 8, 1}, {19, 0, -1, 0xEE}, {20, 0, -1, 0xEE}};
    for (const Case& c : cases)
    {
        std::array<std::uint8_t, 16> record;
        record.fill(0xEE);
        EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kDescribe, c.mKind), 0, record.data()), c.mAnswer);
        std::int64_t size = -1;
        if (c.mAnswer == 1)
            std::memcpy(&size, record.data(), 8);
        EXPECT_EQ(size, c.mSize) << c.mKind;
        EXPECT_EQ(record[8], c.mSettable) << c.mKind;
    }
    // A size request without a record is still answered.
    EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kDescribe, 32), 0, nullptr), 1);
}

TEST(NKSHostNotifier, TakesTheHostsViewModeAndVersion)
{
    NKSHostNotifier notifier;
    std::int32_t mode = 7;
    // A wrong size changes nothing.
    EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kSetValue, 13), 2, &mode), 0);
    EXPECT_FALSE(notifier.ConsumeViewModeChanged());
    testing::internal::CaptureStdout();
    EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kSetValue, 13), 4, &mode), 1);
    mode = 2;
    EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kSetValue, 13), 4, &mode), 1);
    std::int64_t version = 1234567890123;
    EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kSetValue, 32), 8, &version), 1);
    EXPECT_EQ(notifier.HandleRequest(Index(NKSHostNotifier::kSetValue, 32), 8, nullptr), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Set the plugin to not embedded view\n"
                                                      "Set the plugin to compact view\n"
                                                      "Current host version is: 1234567890123\n");
    EXPECT_TRUE(notifier.ConsumeViewModeChanged());
    EXPECT_FALSE(notifier.ConsumeViewModeChanged());
    // Another high half is not the notifier's.
    EXPECT_EQ(notifier.HandleRequest(0x73744341, 0, &mode), 0);
}

// ---------------------------------------------------------------------------
// Notifications

struct FakeVst2Host
{
    static inline std::set<std::string> sCanDo;
    static inline std::vector<std::pair<std::int32_t, std::vector<std::uint8_t>>> sReceived;

    static std::intptr_t Callback(Vst2::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                                  void* ptr, float)
    {
        if (opcode == Vst2::kHostCanDo)
            return sCanDo.count(static_cast<const char*>(ptr)) != 0 ? 1 : 0;
        if (opcode == Vst2::kHostVendorSpecific)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(ptr);
            sReceived.emplace_back(index, std::vector<std::uint8_t>(bytes, bytes + value));
            return 1;
        }
        return 0;
    }
};

TEST(NKSHostNotifier, SendsThroughTheVst2HostOnlyWhenItDoesTheCallbacks)
{
    FakeVst2Host::sCanDo.clear();
    FakeVst2Host::sReceived.clear();
    Vst2::AEffect effect;
    NKSHostNotifier notifier;
    EXPECT_FALSE(notifier.Send(20, "\x3c\x11", 2)) << "no host at all";
    notifier.mHostEffect = &effect;
    notifier.mHostCallback = &FakeVst2Host::Callback;
    effect.flags = Vst2::kFlagHasEditor;
    EXPECT_FALSE(notifier.IsConnectedToNKSHost()) << "the host lacks the can-do text";
    EXPECT_FALSE(notifier.Send(20, "\x3c\x11", 2));
    FakeVst2Host::sCanDo.insert(NKSHostNotifier::kHostCanDoText);
    effect.flags = 0;
    EXPECT_FALSE(notifier.IsConnectedToNKSHost()) << "no editor";
    effect.flags = Vst2::kFlagHasEditor;
    EXPECT_TRUE(notifier.IsConnectedToNKSHost());
    notifier.SendKeyColour(60, 17);
    notifier.SendKeyState(61, 1);
    notifier.SendByte22(5);
    ASSERT_EQ(FakeVst2Host::sReceived.size(), 3u);
    EXPECT_EQ(FakeVst2Host::sReceived[0].first, 0x4B490014);
    EXPECT_EQ(FakeVst2Host::sReceived[0].second, (std::vector<std::uint8_t>{60, 17}));
    EXPECT_EQ(FakeVst2Host::sReceived[1].first, 0x4B490013);
    EXPECT_EQ(FakeVst2Host::sReceived[1].second, (std::vector<std::uint8_t>{61, 1}));
    EXPECT_EQ(FakeVst2Host::sReceived[2].first, 0x4B490016);
    EXPECT_EQ(FakeVst2Host::sReceived[2].second, (std::vector<std::uint8_t>{5}));
}

class FakeNotification : public Quilvane::WrapperLib::INKSHostNotification
{
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override
    {
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    std::intptr_t PLUGIN_API Notify(Steinberg::int32 index, Steinberg::int64 value, void* ptr, float) override
    {
        mIndex = index;
        mSize = value;
        mFirst = *static_cast<const std::uint8_t*>(ptr);
        return mAccept;
    }
    std::int32_t mIndex = 0;
    std::int64_t mSize = 0;
    std::uint8_t mFirst = 0;
    std::intptr_t mAccept = 1;
};

TEST(NKSHostNotifier, PrefersTheVst3HostLink)
{
    FakeVst2Host::sReceived.clear();
    FakeNotification host;
    NKSHostNotifier notifier;
    notifier.mVst3HostLink = &host;
    EXPECT_TRUE(notifier.IsConnectedToNKSHost());
    const std::uint8_t bytes[2] = {36, 10};
    EXPECT_TRUE(notifier.Send(20, bytes, 2));
    EXPECT_EQ(host.mIndex, 0x4B490014);
    EXPECT_EQ(host.mSize, 2);
    EXPECT_EQ(host.mFirst, 36);
    host.mAccept = 0;
    EXPECT_FALSE(notifier.Send(20, bytes, 2));
}

TEST(Vst2ParameterLabel, SemitonesReadSemiInNksHostsOnly)
{
    EXPECT_EQ(Quilvane::WrapperLib::Vst2ParameterLabel("Semitones", false), "Semitone");
    EXPECT_EQ(Quilvane::WrapperLib::Vst2ParameterLabel("Semitones", true), "semi");
    EXPECT_EQ(Quilvane::WrapperLib::Vst2ParameterLabel("SEMITONE steps", true), "semi");
    EXPECT_EQ(Quilvane::WrapperLib::Vst2ParameterLabel("Hz", true), "Hz");
    EXPECT_EQ(Quilvane::WrapperLib::Vst2ParameterLabel("", true), "");
}
} // namespace
