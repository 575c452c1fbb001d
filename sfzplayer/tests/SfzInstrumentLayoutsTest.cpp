// Instruments laid out as free instruments lay themselves out, over samples
// made in the test: a stereo electric piano of five velocity layers that fade
// into each other across key zones, behind a stray first line and an
// unsupported header; a saxophone whose program includes its maps from
// another folder, blends two microphones by a controller, alternates round
// robins and adds wind noise that a controller brings in. Each loads, plays
// at its pitch and at the level its layout gives, and never clips.

#include "PlayerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using namespace playertest;

double NoteHz(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}

/** A sine of `hz` at peak `level` for `seconds`, starting at `phase` (percent of a cycle). */
void MakeTone(const std::string& path, double hz, double level, int channels, double phase, double seconds = 1.0)
{
    const std::string command = "sox -n -r 44100 -b 24 -c " + std::to_string(channels) + " " +
                                testsupport::ShellQuote(path) + " synth " + std::to_string(seconds) + " sine " +
                                std::to_string(hz) + " 0 " + std::to_string(phase) + " vol " + std::to_string(level);
    ASSERT_EQ(testsupport::RunCommand(command), 0) << command;
}

class SfzInstrumentLayoutsTest : public PlayerFixture
{
protected:
    /** The amplitude of `hz` in `x` from frame 2400 on, over whole cycles of
        `windowHz` (of every tone that sounds). */
    static double Amplitude(const std::vector<float>& x, double hz, double windowHz = 0.0)
    {
        return playertest::Amplitude(x, hz, 2400, 9600, windowHz);
    }

    static float Peak(const std::vector<float>& left, const std::vector<float>& right)
    {
        float peak = 0.0f;
        for (size_t i = 0; i < left.size(); ++i)
            peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
        return peak;
    }
};

// Five layers over velocities 1..127, each fading into the next, in three key
// zones; the loudest layer at peak 0.45 under a master volume of +6 dB. The
// layers alternate their phase by a quarter cycle, as recordings of one note
// at two strengths do not add up in phase.
TEST_F(SfzInstrumentLayoutsTest, AnElectricPianoOfFiveCrossfadedLayers)
{
    const int zones[][3] = {{21, 44, 29}, {45, 68, 55}, {69, 108, 81}}; // lokey, hikey, key centre
    const double levels[] = {0.45, 0.3, 0.2, 0.12, 0.06};               // layer 1 (loudest) to 5
    fs::create_directories(File("Rhodes-st"));
    for (const auto& zone : zones)
        for (int layer = 1; layer <= 5; ++layer)
            MakeTone(File("Rhodes-st/k" + std::to_string(zone[2]) + "_" + std::to_string(layer) + "-ST.wav"),
                     NoteHz(zone[2]), levels[layer - 1], 2, layer % 2 == 0 ? 25.0 : 0.0);
    // Velocity bounds of the layers, softest first: lovel, xfin lo..hi, xfout lo..hi, hivel.
    struct Layer
    {
        int number, lovel, inLow, inHigh, outLow, outHigh, hivel;
    };
    const Layer layers[] = {{5, 1, 0, 0, 25, 60, 60},
                            {4, 25, 25, 60, 61, 84, 84},
                            {3, 61, 61, 84, 85, 103, 103},
                            {2, 85, 85, 103, 104, 119, 119},
                            {1, 104, 104, 119, 127, 127, 127}};
    std::string text = "A0 bankname: Rhodes\n// designer: someone\n<control>\nlabel_cc1=Mod:width\nset_hdcc1=0.5\n"
                       "default_path=Rhodes-st/\nampeg_dynamic=1\n<curve> curve_index=11 v000=0 v127=1\n"
                       "<master>\nvolume=6\nwidth_oncc1=100\n";
    for (const Layer& l : layers)
    {
        text += "<group> lovel=" + std::to_string(l.lovel) + " hivel=" + std::to_string(l.hivel);
        if (l.inHigh > 0)
            text += " xfin_lovel=" + std::to_string(l.inLow) + " xfin_hivel=" + std::to_string(l.inHigh);
        if (l.outLow < 127)
            text += " xfout_lovel=" + std::to_string(l.outLow) + " xfout_hivel=" + std::to_string(l.outHigh);
        text += "\n";
        for (const auto& zone : zones)
            text += "<region> sample=k" + std::to_string(zone[2]) + "_" + std::to_string(l.number) +
                    "-ST.wav lokey=" + std::to_string(zone[0]) + " hikey=" + std::to_string(zone[1]) +
                    " pitch_keycenter=" + std::to_string(zone[2]) + " ampeg_release=0.3\n";
    }
    ASSERT_TRUE(LoadText(text, "Rhodes-st.sfz"));
    EXPECT_TRUE(messages.Contains(kLogError, File("Rhodes-st.sfz") + ":1: "));

    const double master = std::pow(10.0, 6.0 / 20.0);
    for (const int note : {21, 33, 43, 57, 69, 84, 100})
        for (const int velocity : {1, 20, 25, 40, 60, 61, 72, 84, 90, 103, 110, 119, 127})
        {
            SCOPED_TRACE("note " + std::to_string(note) + " velocity " + std::to_string(velocity));
            // The two layers that sound, in power, the fade's position between them.
            double power = 0.0;
            for (const Layer& l : layers)
            {
                if (velocity < l.lovel || velocity > l.hivel)
                    continue;
                double gain = 1.0;
                if (l.inHigh > 0)
                    gain *= std::clamp((velocity - l.inLow) / double(l.inHigh - l.inLow), 0.0, 1.0);
                if (l.outLow < 127)
                    gain *= std::clamp((l.outHigh - velocity) / double(l.outHigh - l.outLow), 0.0, 1.0);
                power += gain * levels[l.number - 1] * levels[l.number - 1];
            }
            const double velocityGain = (velocity * velocity) / (127.0 * 127.0);
            const double expected = master * velocityGain * std::sqrt(power);
            const int centre = note <= 44 ? 29 : note <= 68 ? 55 : 81;
            const double hz = NoteHz(centre) * std::exp2((note - centre) / 12.0);
            StartVoice(player, 0, note, velocity);
            std::vector<float> right;
            const std::vector<float> left = Render(0, 14400, &right);
            KillVoice(player, 0);
            EXPECT_NEAR(Amplitude(left, hz), expected, expected * 0.02 + 1e-4);
            EXPECT_NEAR(Amplitude(right, hz), expected, expected * 0.02 + 1e-4);
            EXPECT_NEAR(ZeroCrossingHz(left, kRate), hz, hz * 0.005);
            EXPECT_LT(Peak(left, right), 1.0f);
        }
}

// A program in one folder includes its maps, which name samples in another
// folder with backslashes; two microphones blend by controller 120 (the
// dynamic one, a fifth up here to tell them apart, faded in, the condenser
// faded out); two round robins per key; wind noise on a controller that the
// program leaves at 0; master volume and pan on controllers it sets.
TEST_F(SfzInstrumentLayoutsTest, ASaxophoneOfMicrophonesRoundRobinsAndWindNoise)
{
    fs::create_directories(File("Programs"));
    fs::create_directories(File("Samples/alto"));
    const int keys[] = {49, 50, 51, 52};
    const char* const names[] = {"db2", "d2", "eb2", "e2"};
    for (int k = 0; k < 4; ++k)
        for (const char* dynamic : {"f", "p"})
            for (int rr = 1; rr <= 2; ++rr)
            {
                const double level = (dynamic[0] == 'f' ? 0.6 : 0.35) * (rr == 1 ? 1.0 : 0.8);
                const std::string stem = File("Samples/alto/") + names[k] + "_" + dynamic + "_rr" + std::to_string(rr);
                MakeTone(stem + "_cnd.wav", NoteHz(keys[k]), level, 1, 0.0);
                MakeTone(stem + "_dnm.wav", NoteHz(keys[k]) * 1.5, level, 1, 0.0);
            }
    const auto map = [&](const std::string& dynamic, const std::string& mic, const std::string& group) {
        std::string text = "\n<group>\n" + group + "\nseq_length=2\n";
        for (int k = 0; k < 4; ++k)
            for (int rr = 1; rr <= 2; ++rr)
                text += "\n<region>\nsample=..\\Samples\\alto\\" + std::string(names[k]) + "_" + dynamic + "_rr" +
                        std::to_string(rr) + "_" + mic + ".wav\nlokey=" + std::to_string(keys[k]) +
                        "\nhikey=" + std::to_string(keys[k]) + (rr == 2 ? "\nseq_position=2" : "") +
                        "\npitch_keycenter=" + std::to_string(keys[k]) + "\n";
        WriteText(File("Programs/alto_map_" + dynamic + "_" + mic + ".sfz"), text);
    };
    map("f", "dnm", "lovel=64\ngroup=1\noff_by=1\namp_veltrack=52\nxfin_hicc120=127");
    map("p", "dnm", "hivel=63\ngroup=2\noff_by=2\namp_veltrack=77\nxfin_hicc120=127\namp_velcurve_63=1");
    map("f", "cnd", "lovel=64\ngroup=1\noff_by=1\namp_veltrack=52\nxfout_locc120=0");
    map("p", "cnd", "hivel=63\ngroup=2\noff_by=2\namp_veltrack=77\nxfout_locc120=0\namp_velcurve_63=1");
    WriteText(File("Programs/alto_map_wind_noise.sfz"),
              "<group>\n<region>\nsample=*noise\nlokey=49\nhikey=80\namp_veltrack=44\namplitude_oncc122=100\n"
              "ampeg_attack=0.01\nlfo02_volume_oncc110=-7\ncutoff=3000\nfil_type=lpf_1p");
    WriteText(File("Programs/Sax.sfz"),
              "<control>\nlabel_cc7=Master Vol\nlabel_cc10=Master Pan\nlabel_cc120=Mic Blend\nlabel_cc122=Noise Level\n"
              "set_cc7=100\nset_cc10=64\n\n<global>\namplitude_oncc7=100 //Master volume and pan\npan=-100\n"
              "pan_oncc10=200\nampeg_attack=0.001\nampeg_release=0.001\nlfo01_freq=2\nbend_up=500\noff_mode=fast\n\n"
              "#include \"alto_map_wind_noise.sfz\"\n#include \"alto_map_f_dnm.sfz\"\n#include \"alto_map_p_dnm.sfz\"\n"
              "#include \"alto_map_f_cnd.sfz\"\n#include \"alto_map_p_cnd.sfz\"\n");
    ASSERT_TRUE(Load(player, File("Programs/Sax.sfz").c_str()));
    EXPECT_FALSE(messages.Contains(kLogError, "")) << "an error while loading";
    ASSERT_NE(GetControllerLabel(player, 120), nullptr);
    EXPECT_STREQ(GetControllerLabel(player, 120), "Mic Blend");

    const double volume = 100.0 / 127.0;
    const double pan = -100.0 + 200.0 * 64.0 / 127.0;
    struct Case
    {
        float micBlend;
        int velocity;
    };
    const Case cases[] = {{0.0f, 40}, {0.0f, 100}, {0.0f, 127}, {64.0f / 127.0f, 100}, {1.0f, 1}, {1.0f, 127}};
    int voice = 0;
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k)
            for (int rr = 1; rr <= 2; ++rr)
            {
                SCOPED_TRACE("key " + std::to_string(keys[k]) + " velocity " + std::to_string(c.velocity) + " blend " +
                             std::to_string(c.micBlend) + " round " + std::to_string(rr));
                const bool forte = c.velocity >= 64;
                const double track = forte ? 0.52 : 0.77;
                const double velocityGain = 1.0 - track + track * c.velocity * c.velocity / (127.0 * 127.0);
                const double level = (forte ? 0.6 : 0.35) * (rr == 1 ? 1.0 : 0.8) * volume * velocityGain;
                const double dynamicGain = std::sqrt(c.micBlend), condenserGain = std::sqrt(1.0 - c.micBlend);
                // Each voice id anew: the controllers are the instrument's and the blend's.
                voice = (voice + 1) % 16;
                SetController(player, voice, 120, c.micBlend);
                StartVoice(player, voice, keys[k], c.velocity);
                std::vector<float> right;
                const std::vector<float> left = Render(voice, 14400, &right);
                KillVoice(player, voice);
                const double hz = NoteHz(keys[k]);
                // Whole cycles of half the note's frequency hold whole cycles of both tones.
                EXPECT_NEAR(Amplitude(right, hz, hz / 2), level * condenserGain, level * 0.02 + 1e-4);
                EXPECT_NEAR(Amplitude(left, hz, hz / 2), level * condenserGain * (1.0 - pan / 100.0),
                            level * 0.02 + 1e-4);
                EXPECT_NEAR(Amplitude(right, hz * 1.5, hz / 2), level * dynamicGain, level * 0.02 + 1e-4);
                // The wind noise stays silent: the sines are all there is.
                const double tones = level * level * (condenserGain * condenserGain + dynamicGain * dynamicGain) / 2.0;
                EXPECT_NEAR(Rms(right.data() + 2400, 9600), std::sqrt(tones), std::sqrt(tones) * 0.02 + 1e-4);
                EXPECT_LT(Peak(left, right), 1.0f);
            }

    // Controller 122 brings the wind noise in under every note of its keys.
    SetController(player, -1, 120, 0.0f);
    SetController(player, -1, 122, 1.0f);
    StartVoice(player, 0, 60, 100);
    std::vector<float> right;
    std::vector<float> left = Render(0, 14400, &right);
    const double noiseGain = volume * (1.0 - 0.44 + 0.44 * 100.0 * 100.0 / (127.0 * 127.0));
    EXPECT_NEAR(Rms(right.data() + 2400, 9600), noiseGain / std::sqrt(3.0), noiseGain * 0.05);
    EXPECT_LT(Peak(left, right), 1.0f);
}
} // namespace
