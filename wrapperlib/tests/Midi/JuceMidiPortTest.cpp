// The ports over the toolkit's MIDI outputs: places outside the device list and
// unknown identifiers open nothing and say so, the failure text, and a real
// virtual port of the ALSA sequencer where this machine has one.

#include "Midi/JuceMidiOutputPort.h"

#include "../../../basictools/tests/LogLinesCapture.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <stdexcept>

namespace JuceMidiPortTest
{
using namespace Quilvane::WrapperLib;

TEST(JuceMidiPortTest, PlacesOutsideTheDeviceListAndUnknownIdentifiersOpenNoPortAndAreLogged)
{
    testsupport::LogLinesCapture capture({"midi"});
    JuceMidiOutputPortFactory factory;
    const auto count = static_cast<std::int32_t>(factory.GetDeviceNames().size());
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<IMidiOutputPort>()> open;
    } rows[] = {
        {"the place after the last device", [&] { return factory.OpenPort(count); }},
        {"place -1", [&] { return factory.OpenPort(-1); }},
        {"an identifier no device has", [&] { return factory.OpenPortByIdentifier("no such device 17"); }},
    };
    for (const auto& row : rows)
    {
        capture.Clear();
        EXPECT_EQ(row.open(), nullptr) << row.what;
        if (capture.Active())
        {
            EXPECT_EQ(capture.LinesWith("Couldn't open port").size(), 1u) << row.what;
        }
    }
    EXPECT_THROW(JuceMidiOutputPort(nullptr), std::runtime_error);
}

TEST(JuceMidiPortTest, TheFailureTextNamesThePortAsItIs)
{
    JuceMidiOutputPortFactory factory;
    EXPECT_EQ(factory.GetOpenFailureMessage(""), "Couldn't open port .");
    EXPECT_EQ(factory.GetOpenFailureMessage("Product Pad  MIDI 1"), "Couldn't open port Product Pad  MIDI 1.");
}

TEST(JuceMidiPortTest, AVirtualPortOfTheSequencerOpensAndSpeaks)
{
    // Without the sequencer's device the toolkit's port maker keeps the port it
    // could not make: it is not asked then.
    if (::access("/dev/snd/seq", R_OK | W_OK) != 0)
        GTEST_SKIP() << "the ALSA sequencer cannot be opened on this machine (no /dev/snd/seq), so no virtual "
                        "MIDI port can be made";
    std::unique_ptr<juce::MidiOutput> made = juce::MidiOutput::createNewDevice("Orvella Port Test");
    ASSERT_NE(made, nullptr) << "the sequencer is there but refused a virtual port";
    JuceMidiOutputPort port(std::move(made));
    EXPECT_TRUE(port.LockPort());
    EXPECT_TRUE(port.UnlockPort());
    EXPECT_TRUE(port.CanSpeak());
    EXPECT_TRUE(port.SendSoftDisconnect());
    EXPECT_EQ(port.GetLockState(), 0);
    EXPECT_TRUE(port.SendMessageNow({0x90, 60, 100}));
    EXPECT_TRUE(port.SendMessageNow({0xF0, 0x00, 0x7D, 0x01, 0xF7}));
    EXPECT_TRUE(port.SendBlockNow({{0x90, 60, 100}, {0x80, 60, 0}}));
}
} // namespace JuceMidiPortTest
