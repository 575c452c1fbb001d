// Crossfades over the velocity, the key and controllers: two layers that fade
// into each other keep one layer's level across the fade (in amplitude or in
// power, as the curve says), and a layer faded in by a controller follows it.

#include "PlayerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace playertest;

class SfzCrossfadeTest : public PlayerFixture
{
protected:
    void SetUp() override
    {
        PlayerFixture::SetUp();
        if (IsSkipped())
            return;
        // 0.1 s at 48 kHz holds whole cycles of both: 44 of 440 Hz, 66 of 660 Hz.
        MakeSine(File("a.wav"), 440.0, 1.0);
        MakeSine(File("b.wav"), 660.0, 1.0);
    }

    /** The amplitude of `hz` in 4800 frames of `x` from frame 2400 on. */
    static double Amplitude(const std::vector<float>& x, double hz) { return playertest::Amplitude(x, hz, 2400, 4800); }

    /** The left channel of a note, 0.15 s. */
    std::vector<float> Note(int note, int velocity)
    {
        StartVoice(player, 0, note, velocity);
        std::vector<float> out = Render(0, 7200);
        KillVoice(player, 0);
        return out;
    }
};

// Layer a fades out and layer b fades in over velocities 40 to 80.
TEST_F(SfzCrossfadeTest, VelocityLayersKeepOneLayersLevelAcrossTheFade)
{
    struct Case
    {
        const char* curve;
        double (*gainIn)(double x); // of the position x across the fade
    };
    const Case cases[] = {{"power", [](double x) { return std::sqrt(x); }}, {"gain", [](double x) { return x; }}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.curve);
        ASSERT_TRUE(LoadText(std::string("<group> amp_veltrack=0 pitch_keytrack=0 xf_velcurve=") + c.curve +
                             "\n<region> sample=a.wav xfout_lovel=40 xfout_hivel=80\n"
                             "<region> sample=b.wav xfin_lovel=40 xfin_hivel=80\n"));
        for (const int velocity : {1, 30, 40, 50, 60, 70, 80, 100, 127})
        {
            SCOPED_TRACE(velocity);
            const double x = std::clamp((velocity - 40) / 40.0, 0.0, 1.0);
            const std::vector<float> out = Note(60, velocity);
            EXPECT_NEAR(Amplitude(out, 440.0), 0.5 * c.gainIn(1.0 - x), 0.005);
            EXPECT_NEAR(Amplitude(out, 660.0), 0.5 * c.gainIn(x), 0.005);
        }
    }
    // Equal power over two tones: their powers add up to one layer's across
    // the fade; equal gain over one sample in both layers: the amplitudes do.
    for (const char* const instrument : {"<group> amp_veltrack=0 pitch_keytrack=0\n"
                                         "<region> sample=a.wav xfout_lovel=40 xfout_hivel=80\n"
                                         "<region> sample=b.wav xfin_lovel=40 xfin_hivel=80\n",
                                         "<group> amp_veltrack=0 pitch_keytrack=0 xf_velcurve=gain\n"
                                         "<region> sample=a.wav xfout_lovel=40 xfout_hivel=80\n"
                                         "<region> sample=a.wav xfin_lovel=40 xfin_hivel=80\n"})
    {
        SCOPED_TRACE(instrument);
        ASSERT_TRUE(LoadText(instrument));
        for (const int velocity : {20, 45, 60, 75, 110})
        {
            const std::vector<float> out = Note(60, velocity);
            EXPECT_NEAR(Rms(out.data() + 2400, 4800), 0.3536, 0.004) << velocity;
        }
    }
}

// Layer a fades out and layer b fades in over keys 60 to 72.
TEST_F(SfzCrossfadeTest, KeyLayersKeepOneLayersLevelAcrossTheFade)
{
    ASSERT_TRUE(LoadText("<group> amp_veltrack=0 pitch_keytrack=0\n"
                         "<region> sample=a.wav hikey=72 xfout_lokey=60 xfout_hikey=72\n"
                         "<region> sample=b.wav lokey=60 xfin_lokey=60 xfin_hikey=72\n"));
    for (const int note : {40, 59, 60, 63, 66, 69, 72, 90})
    {
        SCOPED_TRACE(note);
        const double x = std::clamp((note - 60) / 12.0, 0.0, 1.0);
        const std::vector<float> out = Note(note, 100);
        EXPECT_NEAR(Amplitude(out, 440.0), 0.5 * std::sqrt(1.0 - x), 0.005);
        EXPECT_NEAR(Amplitude(out, 660.0), 0.5 * std::sqrt(x), 0.005);
        EXPECT_NEAR(Rms(out.data() + 2400, 4800), 0.3536, 0.004);
    }
}

// A layer faded in by controller 105 is silent with the controller at 0, and
// follows the controller while the note plays; one faded out by controller 1
// goes quiet as that rises.
TEST_F(SfzCrossfadeTest, ControllerLayersFollowTheirControllers)
{
    ASSERT_TRUE(LoadText("<group> amp_veltrack=0 pitch_keytrack=0 xf_cccurve=gain\n"
                         "<region> sample=a.wav xfin_locc105=0 xfin_hicc105=127\n"
                         "<region> sample=b.wav xfout_locc1=32 xfout_hicc1=96\n"));
    StartVoice(player, 0, 60, 100);
    std::vector<float> out = Render(0, 7200);
    EXPECT_LT(Amplitude(out, 440.0), 1e-6) << "layer faded in by controller 105 sounds with it at 0";
    EXPECT_NEAR(Amplitude(out, 660.0), 0.5, 0.005);
    struct Step
    {
        float cc105, cc1;
        double a, b; // amplitudes of the two layers
    };
    const Step steps[] = {{0.5f, 0.0f, 0.25, 0.5}, {1.0f, 64.0f / 127.0f, 0.5, 0.25}, {1.0f, 1.0f, 0.5, 0.0}};
    for (const Step& step : steps)
    {
        SetController(player, 0, 105, step.cc105);
        SetController(player, 0, 1, step.cc1);
        out = Render(0, 7200);
        EXPECT_NEAR(Amplitude(out, 440.0), step.a, 0.005) << step.cc105;
        EXPECT_NEAR(Amplitude(out, 660.0), step.b, 0.005) << step.cc1;
        EXPECT_FALSE(IsVoiceFinished(player, 0));
    }
    // A change ramps over one block: no step from one frame to the next.
    SetController(player, 0, 105, 0.0f);
    SetController(player, 0, 1, 0.0f);
    out = Render(0, kBlock);
    float largest = 0.0f;
    for (size_t i = 1; i < out.size(); ++i)
        largest = std::max(largest, std::abs(out[i] - out[i - 1]));
    // The sines alone move by at most 2 pi 660 / 48000 x 0.5 = 0.043 a frame.
    EXPECT_LT(largest, 0.05f);
    KillVoice(player, 0);

    // The power curve, and a controller's value set by the instrument before any change.
    ASSERT_TRUE(LoadText("<control> set_cc105=32\n<group> amp_veltrack=0 pitch_keytrack=0\n"
                         "<region> sample=a.wav xfin_locc105=0 xfin_hicc105=127\n"));
    // Voice 0 keeps the values set above; voice 1 has had none.
    StartVoice(player, 1, 60, 100);
    out = Render(1, 7200);
    EXPECT_NEAR(Amplitude(out, 440.0), 0.5 * std::sqrt(32.0 / 127.0), 0.005);
}
// The amplitude and the pan follow their controllers (amplitude_onccN
// multiplies, pan_onccN adds), from the values the instrument sets on.
TEST_F(SfzCrossfadeTest, AmplitudeAndPanFollowTheirControllers)
{
    ASSERT_TRUE(LoadText("<control> set_cc7=100 set_cc10=64\n"
                         "<global> amp_veltrack=0 pitch_keytrack=0 amplitude_oncc7=100 pan=-100 pan_oncc10=200\n"
                         "<region> sample=a.wav key=60\n<region> sample=a.wav key=61 amplitude=50\n"
                         "<region> sample=a.wav key=62 amplitude_oncc122=100\n"));
    const double pan = -100.0 + 200.0 * 64.0 / 127.0;
    struct Case
    {
        int note;
        double left, right; // amplitudes
    };
    const double cc7 = 100.0 / 127.0;
    const Case cases[] = {{60, 0.5 * cc7 * (1.0 - pan / 100.0), 0.5 * cc7},
                          {61, 0.25 * cc7 * (1.0 - pan / 100.0), 0.25 * cc7},
                          {62, 0.0, 0.0}}; // controller 122 at 0
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.note);
        StartVoice(player, 2, c.note, 100);
        std::vector<float> right;
        const std::vector<float> left = Render(2, 7200, &right);
        EXPECT_NEAR(Amplitude(left, 440.0), c.left, 0.003);
        EXPECT_NEAR(Amplitude(right, 440.0), c.right, 0.003);
        KillVoice(player, 2);
    }
    // Controller 10 at 0 pans hard left while the note plays; 122 brings the third in.
    StartVoice(player, 2, 60, 100);
    StartVoice(player, 3, 62, 100);
    SetController(player, 2, 10, 0.0f);
    SetController(player, 3, 122, 1.0f);
    Render(2, kBlock);
    Render(3, kBlock);
    std::vector<float> right;
    std::vector<float> left = Render(2, 7200, &right);
    EXPECT_NEAR(Amplitude(left, 440.0), 0.5 * cc7, 0.003);
    EXPECT_LT(Amplitude(right, 440.0), 1e-6);
    left = Render(3, 7200, &right);
    EXPECT_NEAR(Amplitude(left, 440.0), 0.5 * cc7 * (1.0 - pan / 100.0), 0.003);
    EXPECT_NEAR(Amplitude(right, 440.0), 0.5 * cc7, 0.003);
}
} // namespace
