// The texts a musician reads for frequencies, times, pitches and pans, the
// same in the host's lanes (a host parameter's text) and under the editor's
// knobs, and the way back from typed text.

#include "ParamTestSupport.h"

#include "Params/MusicalText.h"
#include "Params/VstParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

using namespace Quilvane::WrapperLib;
using Quilvane::MappingTools::PotardMapping;

namespace
{
struct Face
{
    const char* name;
    const char* unit;
    float minimum;
    float maximum;
};

const Face kPan{"Layer A Part 1 Pan", "%", -100.0f, 100.0f};
const Face kCutoff{"Layer A Filter Cutoff", "Hz", 20.0f, 20000.0f};
const Face kRate{"Vibrato LFO Rate", "Hz", 0.01f, 200.0f};
const Face kTuning{"Layer A Tuning", "st", -24.0f, 24.0f};
const Face kFine{"Synth 1 Fine", "ct", -100.0f, 100.0f};
const Face kAttack{"Layer A Filter Envelope Attack", "s", 0.0f, 20.0f};
const Face kDelayTime{"Delay Time", "ms", 0.0f, 2000.0f};
const Face kTwoWay{"Release", "s-ms", 0.0f, 10.0f};
const Face kLevel{"Master Volume", "dB", -70.0f, 12.0f};
const Face kWidth{"Stereo Width", "%", -100.0f, 100.0f}; // bipolar, not a pan
const Face kPhase{"Arp Start Phase", "deg", 0.0f, 360.0f};
const Face kKey{"Layer A Filter Envelope Keyboard Note", "key", 0.0f, 127.0f};
const Face kCurve{"Layer A Filter Envelope Attack Curve", "+/-", -20.0f, 20.0f};
const Face kLowHigh{"Layer A Filter SEM Multi Mode", "LP-HP", 0.0f, 1.0f};
const Face kVowel{"Layer A Filter Formant Vowel", "vowel", 0.0f, 4.0f};
const Face kCycleShare{"LFO 1 Smooth", "cycles", 0.0f, 5.0f}; // a smoothing that follows the rate

std::unique_ptr<VstParam> Param(const Face& face)
{
    PotardMapping mapping;
    mapping.SetRange(face.minimum, face.maximum);
    return std::make_unique<VstParam>(1000007, false, face.name, face.unit, 1, 0.5f, nullptr, 0, mapping, nullptr);
}

std::string TextAtPlain(const VstParam& param, double plain)
{
    String128 text;
    param.toString(param.toNormalized(plain), text);
    return String128ToUtf8(text);
}
} // namespace

TEST(MusicalText, ValuesReadInMusiciansUnitsWithTheirUnitInTheText)
{
    const struct
    {
        const Face& face;
        double plain;
        const char* text;
    } cases[] = {
        {kPan, 0.0, "C"},
        {kPan, -50.0, "L 50"},
        {kPan, 20.0, "R 20"},
        {kPan, 100.0, "R 100"},
        {kPan, -0.4, "C"},
        {kPan, -100.0, "L 100"},
        {kCutoff, 20000.0, "20.0 kHz"},
        {kCutoff, 1250.0, "1.25 kHz"},
        {kCutoff, 440.0, "440 Hz"},
        {kCutoff, 20.0, "20.0 Hz"},
        {kCutoff, 999.7, "1.00 kHz"},
        {kCutoff, 9996.0, "10.0 kHz"},
        {kCutoff, 999.4, "999 Hz"},
        {kRate, 0.01, "0.0100 Hz"},
        {kRate, 2.5, "2.50 Hz"},
        {kTuning, 0.0, "0 st"},
        {kTuning, 7.0, "+7 st"},
        {kTuning, -12.0, "-12 st"},
        {kTuning, 7.25, "+7.25 st"},
        {kTuning, -0.001, "0 st"},
        {kFine, 5.0, "+5 ct"},
        {kFine, -3.5, "-3.5 ct"},
        {kFine, 0.0, "0 ct"},
        {kAttack, 0.25, "250 ms"},
        {kAttack, 1.2, "1.20 s"},
        {kAttack, 0.0, "0 ms"},
        {kAttack, 0.005, "5.0 ms"},
        {kAttack, 0.012, "12 ms"},
        {kAttack, 0.9996, "1.00 s"},
        {kAttack, 20.0, "20.0 s"},
        {kDelayTime, 250.0, "250 ms"},
        {kDelayTime, 1500.0, "1.50 s"},
        {kTwoWay, 0.3, "300 ms"},
        // A level and a share keep their unit in the units field beside the number.
        {kLevel, -8.0, "-8.0"},
        {kLevel, 0.04, "0.0"},
        {kLevel, -70.0, "-70.0"},
        {kWidth, 0.0, "0"},
        {kWidth, -50.0, "-50"},
        {kWidth, 35.0, "35"},
        {kWidth, 5.5, "5.5"},
        {kWidth, 9.96, "10"},
        {kWidth, 0.04, "0"},
        // A phase in whole degrees, its sign in the text.
        {kPhase, 0.0, "0\u00B0"},
        {kPhase, 90.0, "90\u00B0"},
        {kPhase, 359.6, "360\u00B0"},
        {kPhase, 44.4, "44\u00B0"},
        {kPhase, 0.3, "0\u00B0"},
        // A key by its note name, middle C "C3", rounded to the nearest key.
        {kKey, 60.0, "C3"},
        {kKey, 61.0, "C#3"},
        {kKey, 69.4, "A3"},
        {kKey, 0.0, "C-2"},
        {kKey, 127.0, "G8"},
        {kKey, 59.6, "C3"},
        // A signed amount: its sign, whole from 10 up.
        {kCurve, 0.0, "0"},
        {kCurve, 20.0, "+20"},
        {kCurve, -20.0, "-20"},
        {kCurve, -5.0, "-5.0"},
        {kCurve, 2.54, "+2.5"},
        {kCurve, 0.02, "0"},
        {kCurve, 9.96, "+10"},
        // A morph from low pass (0) through the notch (the middle) to high pass (1).
        {kLowHigh, 0.0, "LP 100 %"},
        {kLowHigh, 0.3, "LP 40 %"},
        {kLowHigh, 0.5, "Notch"},
        {kLowHigh, 0.5002, "Notch"},
        {kLowHigh, 0.52, "HP 4.0 %"},
        {kLowHigh, 0.65, "HP 30 %"},
        {kLowHigh, 1.0, "HP 100 %"},
        // A vowel morph: the vowel it stands on, or the way from one to the next.
        {kVowel, 0.0, "A"},
        {kVowel, 0.3, "A-E 30 %"},
        {kVowel, 1.0, "E"},
        {kVowel, 2.5, "I-O 50 %"},
        {kVowel, 3.999, "U"},
        {kVowel, 4.0, "U"},
        {kVowel, 2.0004, "I"},
        // A share of the modulator's cycle.
        {kCycleShare, 0.0, "0 cycles"},
        {kCycleShare, 0.25, "0.25 cycles"},
        {kCycleShare, 1.0, "1 cycle"},
        {kCycleShare, 0.999, "1 cycle"},
        {kCycleShare, 2.5, "2.50 cycles"},
        {kCycleShare, 5.0, "5 cycles"},
        {kCycleShare, 0.001, "0 cycles"},
    };
    for (const auto& c : cases)
    {
        const auto param = Param(c.face);
        EXPECT_EQ(c.text, TextAtPlain(*param, c.plain)) << c.face.name << " at " << c.plain;
    }
}

TEST(MusicalText, TheHostsUnitsFieldStaysEmptyWhereTheTextCarriesTheUnit)
{
    const struct
    {
        const Face& face;
        const char* units;
    } cases[] = {{kPan, ""},    {kCutoff, ""},    {kTuning, ""},  {kFine, ""},   {kAttack, ""},
                 {kTwoWay, ""}, {kDelayTime, ""}, {kLevel, "dB"}, {kWidth, "%"}, {kPhase, ""},
                 {kKey, ""},    {kCurve, ""},     {kLowHigh, ""}, {kVowel, ""},  {kCycleShare, ""}};
    for (const auto& c : cases)
    {
        const auto param = Param(c.face);
        EXPECT_EQ(c.units, String128ToUtf8(param->getInfo().units)) << c.face.name;
        EXPECT_EQ(c.units, param->ShownUnit()) << c.face.name;
        EXPECT_EQ(c.face.unit, param->GetUnit()) << c.face.name; // the descriptor's unit is kept
    }
}

TEST(MusicalText, TypedTextsReadBackInTheirKind)
{
    const struct
    {
        const Face& face;
        std::u16string typed;
        bool accepted;
        double plain;
    } cases[] = {
        {kPan, u"C", true, 0.0},
        {kPan, u" c ", true, 0.0},
        {kPan, u"L 50", true, -50.0},
        {kPan, u"R 20", true, 20.0},
        {kPan, u"-30", true, -30.0},
        {kPan, u"l50", true, -50.0},
        {kPan, u"Left", false, 0.0},
        {kCutoff, u"1.25 kHz", true, 1250.0},
        {kCutoff, u"440 Hz", true, 440.0},
        {kCutoff, u"440", true, 440.0},
        {kCutoff, u"2,5 KHZ", true, 2500.0},
        {kCutoff, u"kHz", false, 0.0},
        {kAttack, u"250 ms", true, 0.25},
        {kAttack, u"1.2 s", true, 1.2},
        {kAttack, u"1.2", true, 1.2},
        {kDelayTime, u"1.5 s", true, 1500.0},
        {kDelayTime, u"250 ms", true, 250.0},
        {kDelayTime, u"250", true, 250.0},
        {kTuning, u"+7 st", true, 7.0},
        {kTuning, u"-12 st", true, -12.0},
        {kFine, u"+5 ct", true, 5.0},
        {kPhase, u"90\u00B0", true, 90.0},
        {kPhase, u"45", true, 45.0},
        {kKey, u"C3", true, 60.0},
        {kKey, u" c#3", true, 61.0},
        {kKey, u"Db3", true, 61.0},
        {kKey, u"C-2", true, 0.0},
        {kKey, u"a4", true, 81.0},
        {kKey, u"64", true, 64.0},
        {kKey, u"H3", false, 0.0},
        {kKey, u"C", false, 0.0},
        {kCurve, u"+12", true, 12.0},
        {kCurve, u"-5.0", true, -5.0},
        {kLowHigh, u"Notch", true, 0.5},
        {kLowHigh, u"lp 40 %", true, 0.3},
        {kLowHigh, u"HP 30", true, 0.65},
        {kLowHigh, u"HP", true, 1.0},
        {kLowHigh, u"25", true, 0.25},
        {kLowHigh, u"Band", false, 0.0},
        {kVowel, u"O", true, 3.0},
        {kVowel, u"a-e 25 %", true, 0.25},
        {kVowel, u"A-I 25", false, 0.0},
        {kVowel, u"1.5", true, 1.5},
        {kVowel, u"Y", false, 0.0},
        {kCycleShare, u"0.25 cycles", true, 0.25},
        {kCycleShare, u"1 cycle", true, 1.0},
        {kCycleShare, u"2", true, 2.0},
    };
    for (const auto& c : cases)
    {
        const auto param = Param(c.face);
        double normalized = -1.0;
        EXPECT_EQ(c.accepted, param->fromString(c.typed.c_str(), normalized)) << c.face.name;
        if (c.accepted)
            EXPECT_NEAR(c.plain, param->toPlain(normalized), 1e-3 * (1.0 + std::abs(c.plain))) << c.face.name;
        else
            EXPECT_EQ(-1.0, normalized) << c.face.name;
    }
}

TEST(MusicalText, EveryShownTextReadsBackAsTheValueItShows)
{
    // Across each range: the text typed back gives a value that shows the same text.
    for (const Face* face : {&kPan, &kCutoff, &kRate, &kTuning, &kFine, &kAttack, &kDelayTime, &kTwoWay, &kPhase, &kKey,
                             &kCurve, &kLowHigh, &kVowel, &kCycleShare})
    {
        const auto param = Param(*face);
        for (int step = 0; step <= 200; ++step)
        {
            const double normalized = step / 200.0;
            String128 shown;
            param->toString(normalized, shown);
            double back = -1.0;
            ASSERT_TRUE(param->fromString(shown, back)) << face->name << " " << String128ToUtf8(shown);
            String128 again;
            param->toString(back, again);
            EXPECT_EQ(String128ToUtf8(shown), String128ToUtf8(again)) << face->name << " at " << normalized;
        }
    }
}

TEST(MusicalText, ThreeSignificantDigitsAcrossMagnitudes)
{
    const struct
    {
        double value;
        const char* text;
    } cases[] = {{0.01, "0.0100"}, {0.1234, "0.123"}, {1.25, "1.25"},   {9.996, "10.0"},  {20.0, "20.0"},
                 {99.96, "100"},   {440.0, "440"},    {1000.0, "1000"}, {-1.25, "-1.25"}, {0.0, "0"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, ThreeSignificant(c.value)) << c.value;
}
