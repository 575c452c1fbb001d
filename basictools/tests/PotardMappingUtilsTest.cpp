#include "CException.h"
#include "PotardMappingUtils.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

using namespace Quilvane::MappingTools;

namespace
{
const std::string kMalformedTail =
    " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX";

// Expects a CException whose text is exactly the message followed by the
// "(file:line)" of the factory source.
void ExpectFailure(const std::function<void()>& action, const std::string& message)
{
    try
    {
        action();
        ADD_FAILURE() << "no exception, expected: " << message;
    }
    catch (const Quilvane::CException& e)
    {
        const std::string text = e.what();
        EXPECT_EQ(0u, text.rfind(message + "(", 0)) << text;
        EXPECT_EQ(')', text.back()) << text;
    }
}

std::uint32_t Bits(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::string ScratchFolder()
{
    return testsupport::ScratchRoot();
}
} // namespace

// ---------------------------------------------------------------------------
// By type id

TEST(CreatePotardMapping, EveryTypeId)
{
    struct Case
    {
        std::uint32_t id;
        float order;
        float center;
        std::int32_t alternative;
        float expectedOrder;
        float expectedCenter;
        bool raw;
        float position;
        double value; // holder value over the range 10..20 (raw: the mapping's own value)
    };
    const std::vector<Case> cases = {
        {0, 3.0f, 0.3f, PotardMapping::kLinear, 0.0f, 0.0f, false, 0.4f, 0.4}, // range forced to 0..1
        {1, 3.0f, 0.3f, PotardMapping::kLinear, 0.0f, 0.0f, false, 0.4f, 14.0},
        {2, 2.0f, 0.3f, PotardMapping::kPolynomial, 2.0f, 0.0f, false, 0.5f, 12.5},
        {3, 2.0f, 0.3f, PotardMapping::kInvPolynomial, 2.0f, 0.0f, false, 0.5f, 17.5},
        {4, 5.0f, 0.3f, PotardMapping::kExponential, 5.0f, 0.0f, false, 0.5f, 10.7585818},
        {5, 4.0f, 0.3f, PotardMapping::kBipolarExp, 4.0f, 0.0f, false, 0.75f, 15.5960146},
        {6, 3.0f, 0.3f, PotardMapping::kBipolarPolynomial, 3.0f, 0.0f, false, 0.75f, 15.625},
        {7, 3.0f, 0.25f, PotardMapping::kBipolarVariableCenterInvPow, 3.0f, 0.25f, false, 0.125f, 10.3125},
        {8, 3.0f, 0.3f, PotardMapping::kExponential, 4.429489f, 0.0f, false, 0.5f, 10.9843421},
        {9, 3.0f, 0.3f, PotardMapping::kEnveloppeTime, 0.0f, 0.0f, false, 0.5f, 10.37835404},
        {10, 3.0f, 0.3f, PotardMapping::kMixerTime, 0.0f, 0.0f, false, 1.0f / 9.0f, 10.014065391},
        {11, 3.0f, 0.3f, PotardMapping::kVuMeter, 0.0f, 0.0f, false, 0.5f, 10.0 + 10.0 / 3.0},
        {12, 4.0f, 0.3f, PotardMapping::kHarmonic, 4.0f, 0.0f, true, 0.75f, 2.5},
        {13, 3.0f, 0.3f, PotardMapping::kReverse, 0.0f, 0.0f, false, 0.25f, 17.5},
        {14, 0.5f, 0.3f, PotardMapping::kPiecewiseLinear, 0.5f, 0.0f, false, 0.875f, 17.5},
        {15, 10.0f, 1000.0f, PotardMapping::kInverse, 10.0f, 1000.0f, false, 1.0f, 10.0},
        {16, 20.0f, 121.0f, PotardMapping::kSemiToneToFreq, 20.0f, 121.0f, true, 1.0f, 20480.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("type " + std::to_string(c.id));
        const PotardMapping holder = CreatePotardMapping(c.id, 42, 10.0f, 20.0f, c.order, c.center);
        EXPECT_EQ(c.alternative, holder.GetAlternative());
        EXPECT_EQ(c.expectedOrder, holder.GetMapping().GetOrder());
        EXPECT_EQ(c.expectedCenter, holder.GetMapping().GetCenter());
        EXPECT_EQ(c.raw, holder.IsRaw());
        EXPECT_EQ(c.id == 0 ? 0.0f : 10.0f, holder.GetMinimum());
        EXPECT_EQ(c.id == 0 ? 1.0f : 20.0f, holder.GetMaximum());
        EXPECT_EQ(42, holder.GetFirstUserValue());
        EXPECT_EQ(42, holder.GetSecondUserValue());
        EXPECT_FALSE(holder.IsInverted());
        EXPECT_NEAR(c.value, holder.GetValue(c.position), 2e-5 * std::max(1.0, std::fabs(c.value)));
        EXPECT_NEAR(c.position, holder.GetPosition(static_cast<float>(c.value)), 1e-4);
    }
}

TEST(CreatePotardMapping, CommonCall)
{
    const PotardMapping holder = CreatePotardMapping(1, -1, 0.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(PotardMapping::kLinear, holder.GetAlternative());
    EXPECT_EQ(-1, holder.GetFirstUserValue());
    EXPECT_EQ(-1, holder.GetSecondUserValue());
    EXPECT_FLOAT_EQ(0.6f, holder.GetValue(0.6f));
}

TEST(CreatePotardMapping, TypeZeroForcesTheUnitRange)
{
    const PotardMapping holder = CreatePotardMapping(0, -1, -5.0f, 5.0f, 1.0f, 0.5f);
    EXPECT_EQ(0.0f, holder.GetMinimum());
    EXPECT_EQ(1.0f, holder.GetMaximum());
    EXPECT_FLOAT_EQ(0.25f, holder.GetValue(0.25f));
}

TEST(CreatePotardMapping, ExponentialFactorsInSinglePrecision)
{
    const PotardMapping exp = CreatePotardMapping(4, -1, 0.0f, 1.0f, 6.0f, 0.5f);
    EXPECT_EQ(1.0f / (std::exp(6.0f) - 1.0f) * (std::exp(6.0f) - 1.0f), exp.GetValue(1.0f));
    const PotardMapping potA = CreatePotardMapping(8, -1, 0.0f, 1.0f, 9.0f, 9.0f);
    EXPECT_EQ(0x408DBE60u, Bits(potA.GetMapping().GetOrder()));
    // The fixed factor, seen through Map at the end of the travel.
    EXPECT_EQ((std::exp(4.429489f) - 1.0f) * 0.012064393f, potA.GetMapping().Map(1.0f));
    EXPECT_NEAR(0.0984, potA.GetMapping().Map(0.5f), 1e-4);
}

TEST(CreatePotardMapping, Failures)
{
    ExpectFailure([] { CreatePotardMapping(17, -1, 0.0f, 1.0f, 1.0f, 0.5f); }, "Potard Mapping not found.");
    ExpectFailure([] { CreatePotardMapping(0xFFFFFFFFu, -1, 0.0f, 1.0f, 1.0f, 0.5f); }, "Potard Mapping not found.");
    ExpectFailure([] { CreatePotardMapping(15, -1, 0.0f, 1.0f, 0.0f, 1.0f); },
                  "Inverse Mapping range should not cross 0 value");
    ExpectFailure([] { CreatePotardMapping(15, -1, 0.0f, 1.0f, 5.0f, 2.0f); },
                  "Max value must be bigger than min value");
}

// ---------------------------------------------------------------------------
// Parameters of the text form

TEST(ParseMappingParameters, ReadsOrderAndCenter)
{
    struct Case
    {
        const char* text;
        float order;
        float center;
    };
    const std::vector<Case> cases = {
        {"X", 1.0f, 0.5f},         {"X(2)", 2.0f, 0.5f},
        {"X(2, 0.3)", 2.0f, 0.3f}, {"BipolarVariableCenterInvPow(3,0.25)", 3.0f, 0.25f},
        {"X(1,2,3)", 1.0f, 3.0f}, // the order is read from "1,2" up to its comma
        {"Exp( 4 )", 4.0f, 0.5f},  {"Exp(\t-2.5e1)", -25.0f, 0.5f},
        {"X(+2,.5)", 2.0f, 0.5f},  {"X(2]", 2.0f, 0.5f},  // the last character is dropped whatever it is
        {"X(3x,4y)", 3.0f, 4.0f},  {"X((7)", 7.0f, 0.5f}, // from the last "("
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const MappingParameters parameters = ParseMappingParameters(c.text);
        EXPECT_EQ(c.order, parameters.order);
        EXPECT_EQ(c.center, parameters.center);
    }
}

TEST(ParseMappingParameters, RefusesWhatIsNotANumber)
{
    for (const char* text : {"X()", "X(1", "X(", "(", "linear(abc)", "X(,2)", "X(2,)", "X(2,abc)", "X(1e999)",
                             "X(1e-60)", "X(+-1)", "X(++1)", "X( )"})
    {
        SCOPED_TRACE(text);
        ExpectFailure([&] { ParseMappingParameters(text); },
                      std::string("Not well formed mapping tag ") + text + kMalformedTail);
    }
}

// Numbers are read the same way whatever number format the process (or the
// host it runs in) has chosen.
TEST(ParseMappingParameters, IndependentOfTheLocale)
{
    if (std::system("command -v localedef >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "localedef missing";
    const std::string folder = ScratchFolder();
    const std::string build = "localedef -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' >/dev/null 2>&1";
    std::system(build.c_str());
    setenv("LOCPATH", folder.c_str(), 1);
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no decimal-comma locale could be made";
    ASSERT_EQ(0.0f, std::strtof("0.5", nullptr)); // the locale is in force

    const MappingParameters parameters = ParseMappingParameters("X(2.5,0.25)");
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(2.5f, parameters.order);
    EXPECT_EQ(0.25f, parameters.center);
}

// ---------------------------------------------------------------------------
// From text

TEST(CreatePotardMappingFromText, EveryWord)
{
    struct Case
    {
        const char* text;
        std::int32_t alternative;
        float order;
        float center;
    };
    const std::vector<Case> cases = {
        {"linear", PotardMapping::kLinear, 0.0f, 0.0f},
        {"reverse", PotardMapping::kReverse, 0.0f, 0.0f},
        {"X", PotardMapping::kPolynomial, 1.0f, 0.0f},
        {"X(2)", PotardMapping::kPolynomial, 2.0f, 0.0f},
        {"InvX(2)", PotardMapping::kInvPolynomial, 2.0f, 0.0f},
        {"Exp(3)", PotardMapping::kExponential, 3.0f, 0.0f},
        {"BipolarExp(3)", PotardMapping::kBipolarExp, 3.0f, 0.0f},
        {"BipolarX(2)", PotardMapping::kBipolarPolynomial, 2.0f, 0.0f},
        {"BipolarVariableCenterInvPow(3,0.25)", PotardMapping::kBipolarVariableCenterInvPow, 3.0f, 0.25f},
        {"PotA", PotardMapping::kExponential, 4.429489f, 0.0f},
        {"PotA(12)", PotardMapping::kExponential, 4.429489f, 0.0f},
        {"EnveloppeTime", PotardMapping::kEnveloppeTime, 0.0f, 0.0f},
        {"MixerTime(x,y)", PotardMapping::kMixerTime, 0.0f, 0.0f},
        {"VuMeter(abc)", PotardMapping::kVuMeter, 0.0f, 0.0f}, // parentheses never read
        {"Harmonic(4)", PotardMapping::kHarmonic, 4.0f, 0.0f},
        {"PiecewiseLinear(0.5)", PotardMapping::kPiecewiseLinear, 0.5f, 0.0f},
        {"Inverse(10,1000)", PotardMapping::kInverse, 10.0f, 1000.0f},
        {"StToFreq(20,121)", PotardMapping::kSemiToneToFreq, 20.0f, 121.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        const PotardMapping holder = CreatePotardMappingFromText(c.text, 5, -2.0f, 2.0f);
        EXPECT_EQ(c.alternative, holder.GetAlternative());
        EXPECT_EQ(c.order, holder.GetMapping().GetOrder());
        EXPECT_EQ(c.center, holder.GetMapping().GetCenter());
        EXPECT_EQ(-2.0f, holder.GetMinimum());
        EXPECT_EQ(2.0f, holder.GetMaximum());
        EXPECT_EQ(5, holder.GetFirstUserValue());
        EXPECT_EQ(5, holder.GetSecondUserValue());
        EXPECT_FALSE(holder.IsInverted());
    }
}

TEST(CreatePotardMappingFromText, MappingsFromTextBehave)
{
    const PotardMapping frequency = CreatePotardMappingFromText("StToFreq(20,121)", -1, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(20.0f, frequency.GetValue(0.0f));
    EXPECT_FLOAT_EQ(20480.0f, frequency.GetValue(1.0f));
    EXPECT_FLOAT_EQ(0.5f, frequency.GetPosition(640.0f));

    const PotardMapping inverse = CreatePotardMappingFromText("Inverse(10,1000)", -1, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(1.0f, inverse.GetValue(0.0f));
    EXPECT_FLOAT_EQ(0.0f, inverse.GetValue(1.0f));

    const PotardMapping potA = CreatePotardMappingFromText("PotA", -1, 0.0f, 1.0f);
    EXPECT_NEAR(0.0984, potA.GetValue(0.5f), 1e-4);
}

TEST(CreatePotardMappingFromText, Failures)
{
    struct Case
    {
        const char* text;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"Foo(1,2)", "Potard Mapping not found Foo(1,2)"},
        {"Linear", "Potard Mapping not found Linear"},
        {"exp(2)", "Potard Mapping not found exp(2)"},
        {"", "Potard Mapping not found "},
        {"X((2)", "Potard Mapping not found X((2)"},
        // A malformed list is reported even for an unknown word.
        {"Foo(abc)", std::string("Not well formed mapping tag Foo(abc)") + kMalformedTail},
        {"linear(abc)", std::string("Not well formed mapping tag linear(abc)") + kMalformedTail},
        {"X()", std::string("Not well formed mapping tag X()") + kMalformedTail},
        {"Inverse(0,1)", "Inverse Mapping range should not cross 0 value"},
        {"Inverse(5,2)", "Max value must be bigger than min value"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ExpectFailure([&] { CreatePotardMappingFromText(c.text, -1, 0.0f, 1.0f); }, c.message);
    }
}
