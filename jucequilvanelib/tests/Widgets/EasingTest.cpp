// The easing curves: names to curves byte for byte, every curve against a
// single-precision reference of its formula (easing_reference.py prints the
// table) in and out of [0, 1], the exact ends, and the borders of the
// bounce arcs.

#include "widgets/common/Easing.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace EasingTest
{
namespace Easing = Quilvane::Easing;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::array<float, 9> kPoints = {-0.5f, 0.1f, 0.25f, 0.35f, 0.5f, 0.73f, 0.9f, 1.5f, 2.0f};

struct Row
{
    int curve;
    std::array<float, 9> values;
};

const Row kReference[] = {
    {1,
     {0.25f, 0.010000000707805157f, 0.0625f, 0.1224999949336052f, 0.25f, 0.5329000353813171f, 0.809999942779541f, 2.25f,
      4.0f}},
    {2,
     {-1.25f, 0.1899999976158142f, 0.4375f, 0.5774999856948853f, 0.75f, 0.9271000027656555f, 0.9900000095367432f, 0.75f,
      0.0f}},
    {3,
     {0.5f, 0.020000001415610313f, 0.125f, 0.2449999898672104f, 0.5f, 0.854200005531311f, 0.9800000190734863f, 0.5f,
      -1.0f}},
    {4,
     {-0.125f, 0.0010000000474974513f, 0.015625f, 0.04287499934434891f, 0.125f, 0.3890170454978943f, 0.7289999127388f,
      3.375f, 8.0f}},
    {5,
     {-2.375f, 0.27100008726119995f, 0.578125f, 0.7253750562667847f, 0.875f, 0.9803169965744019f, 0.9990000128746033f,
      1.125f, 2.0f}},
    {6,
     {-0.5f, 0.004000000189989805f, 0.0625f, 0.17149999737739563f, 0.5f, 0.9212679862976074f, 0.9959999918937683f, 1.5f,
      5.0f}},
    {7,
     {0.0625f, 0.00010000001202570274f, 0.00390625f, 0.015006248839199543f, 0.0625f, 0.28398245573043823f,
      0.6560999155044556f, 5.0625f, 16.0f}},
    {8,
     {-4.0625f, 0.34390008449554443f, 0.68359375f, 0.8214938044548035f, 0.9375f, 0.9946855902671814f,
      0.9998999834060669f, 0.9375f, 0.0f}},
    {9,
     {0.5f, 0.000800000037997961f, 0.03125f, 0.12004999816417694f, 0.5f, 0.9574847221374512f, 0.9991999864578247f, 0.5f,
      -7.0f}},
    {10,
     {-0.03125f, 1.0000000656873453e-05f, 0.0009765625f, 0.005252187140285969f, 0.03125f, 0.20730720460414886f,
      0.59048992395401f, 7.59375f, 32.0f}},
    {11,
     {-6.59375f, 0.40951007604599f, 0.7626953125f, 0.8839709758758545f, 0.96875f, 0.998565137386322f,
      0.9999899864196777f, 1.03125f, 2.0f}},
    {12,
     {-0.5f, 0.00016000001050997525f, 0.015625f, 0.0840349942445755f, 0.5f, 0.9770417809486389f, 0.9998400211334229f,
      1.5f, 17.0f}},
    {13,
     {0.2928932309150696f, 0.01231163740158081f, 0.07612049579620361f, 0.14735978841781616f, 0.2928932309150696f,
      0.5884857177734375f, 0.8435654640197754f, 1.7071068286895752f, 2.0f}},
    {14,
     {-0.7071067690849304f, 0.15643447637557983f, 0.3826834559440613f, 0.5224985480308533f, 0.7071067690849304f,
      0.9114032983779907f, 0.9876883625984192f, 0.7071067690849304f, -8.742277657347586e-08f}},
    {15,
     {0.5f, 0.02447172999382019f, 0.1464466154575348f, 0.2730047106742859f, 0.5f, 0.8306560516357422f,
      0.9755282402038574f, 0.5f, 0.0f}},
    {16,
     {0.1339746117591858f, 0.005012571811676025f, 0.031754136085510254f, 0.06325030326843262f, 0.1339746117591858f,
      0.31655287742614746f, 0.5641100406646729f, kNaN, kNaN}},
    {17,
     {kNaN, 0.4358898997306824f, 0.6614378094673157f, 0.7599341869354248f, 0.8660253882408142f, 0.9628603458404541f,
      0.994987428188324f, 0.8660253882408142f, 0.0f}},
    {18,
     {0.5f, 0.010102063417434692f, 0.0669873058795929f, 0.1429285705089569f, 0.5f, 0.9208325147628784f,
      0.9898979663848877f, 0.5f, kNaN}},
    {19,
     {3.0517578125e-05f, 0.001953125f, 0.005524271633476019f, 0.011048543266952038f, 0.03125f, 0.15389306843280792f,
      0.5f, 32.0f, 1024.0f}},
    {20,
     {-31.0f, 0.5f, 0.8232232928276062f, 0.9116116762161255f, 0.96875f, 0.9936542510986328f, 0.998046875f,
      0.999969482421875f, 0.9999990463256836f}},
    {21,
     {4.76837158203125e-07f, 0.001953125f, 0.015625f, 0.0625f, 0.5f, 0.9793826937675476f, 0.998046875f,
      0.9999995231628418f, 1.0f}},
    {22,
     {2.1579193344223313e-05f, 0.0017402470111846924f, -0.005103760864585638f, 0.008401378989219666f,
      -0.022097093984484673f, 0.11051452159881592f, -0.2269953042268753f, -22.62739372253418f,
      -0.0014079126995056868f}},
    {23,
     {23.627424240112305f, 1.2269959449768066f, 0.9323505163192749f, 0.942596435546875f, 1.022097110748291f,
      1.0044161081314087f, 0.9982597827911377f, 0.9999784231185913f, 1.0000009536743164f}},
    {24,
     {-4.76837158203125e-07f, -0.0015801115659996867f, -0.011048546992242336f, 0.0617305189371109f, 0.5f,
      1.0206071138381958f, 1.0015801191329956f, 1.0000004768371582f, 1.0f}},
    {25,
     {-0.254409521818161f, -0.0042335959151387215f, -0.01700654998421669f, -0.020907435566186905f,
      -0.004409521818161011f, 0.11673592776060104f, 0.3204084634780884f, 2.3143396377563477f, 6.267949104309082f}},
    {26,
     {-2.625f, 0.3173525929450989f, 0.6665133237838745f, 0.8219007253646851f, 0.9583333134651184f, 1.014072060585022f,
      1.0041502714157104f, 1.2083333730697632f, 2.0f}},
    {27,
     {-0.4999999701976776f, -0.05477852374315262f, -0.1875f, -0.11165595799684525f, 0.4999999403953552f,
      1.1891390085220337f, 1.0547785758972168f, 1.5f, 5.0f}},
    {28,
     {-3.2400007247924805f, 1.9073486328125e-06f, 0.041136741638183594f, 0.20081210136413574f, 0.2812497615814209f,
      0.44869381189346313f, 0.9243749380111694f, -0.890625f, -6.5625f}},
    {29,
     {1.890625f, 0.07562500238418579f, 0.47265625f, 0.92640620470047f, 0.7187502384185791f, 0.9944043159484863f,
      0.9999980926513672f, 4.2400007247924805f, 12.880000114440918f}},
    {30,
     {-5.940000057220459f, 0.04387855529785156f, 0.14062488079071045f, 0.15968745946884155f, 0.5f, 0.8831350803375244f,
      0.9561214447021484f, 6.940000057220459f, 23.680002212524414f}},
};

TEST(EasingTest, NamesSelectTheirCurveExactly)
{
    const std::pair<std::string, Easing::EasingType> cases[] = {{"Linear", Easing::Linear},
                                                                {"OutCubic", Easing::OutCubic},
                                                                {"BounceEaseInOut", Easing::BounceEaseInOut},
                                                                {"SineEaseIn", Easing::SineEaseIn},
                                                                {"outcubic", Easing::Linear},
                                                                {" OutCubic", Easing::Linear},
                                                                {"OutCubic ", Easing::Linear},
                                                                {"", Easing::Linear},
                                                                {"Bounce", Easing::Linear},
                                                                {"EaseInSine", Easing::Linear}};
    for (const auto& [name, curve] : cases)
        EXPECT_EQ(Easing::FromString(name), curve) << '"' << name << '"';
    EXPECT_EQ(static_cast<int>(Easing::FromString("OutCubic")), 5);
    EXPECT_EQ(static_cast<int>(Easing::FromString("BounceEaseOut")), 29);
}

TEST(EasingTest, EveryCurveFollowsItsFormulaInAndOutOfTheUnitRange)
{
    for (const auto& row : kReference)
        for (std::size_t i = 0; i < kPoints.size(); ++i)
        {
            const float got = Easing::Apply(static_cast<Easing::EasingType>(row.curve), kPoints[i]);
            const float want = row.values[i];
            if (std::isnan(want))
            {
                EXPECT_TRUE(std::isnan(got)) << "curve " << row.curve << " t " << kPoints[i];
                continue;
            }
            EXPECT_NEAR(got, want, 2e-6f + 4e-6f * std::fabs(want)) << "curve " << row.curve << " t " << kPoints[i];
        }
}

TEST(EasingTest, ValuesOutsideTheUnitRangeAreNotClamped)
{
    EXPECT_FLOAT_EQ(Easing::Apply(Easing::InQuad, 2.0f), 4.0f);
    EXPECT_FLOAT_EQ(Easing::Apply(Easing::OutQuad, 2.0f), 0.0f);
    EXPECT_FLOAT_EQ(Easing::Apply(Easing::InCubic, -1.0f), -1.0f);
    EXPECT_FLOAT_EQ(Easing::Apply(Easing::OutCubic, 0.5f), 0.875f);
    for (const int curve : {0, -1, 31})
        EXPECT_EQ(Easing::Apply(static_cast<Easing::EasingType>(curve), 2.5f), 2.5f) << curve;
}

TEST(EasingTest, EveryCurveStartsAtZeroAndEndsAtOneExactly)
{
    for (int curve = -1; curve <= 31; ++curve)
    {
        EXPECT_EQ(Easing::Apply(static_cast<Easing::EasingType>(curve), 0.0f), 0.0f) << curve;
        EXPECT_EQ(Easing::Apply(static_cast<Easing::EasingType>(curve), 1.0f), 1.0f) << curve;
    }
}

TEST(EasingTest, TheInOutCurvesSwitchFormulaAtOneHalf)
{
    EXPECT_FLOAT_EQ(Easing::Apply(Easing::InOutQuad, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Easing::Apply(Easing::InOutCubic, 0.5f), 0.5f);
    // Just below one half the first formula holds.
    const float below = std::nextafter(0.5f, 0.0f);
    EXPECT_FLOAT_EQ(Easing::Apply(Easing::InOutQuad, below), 2.0f * below * below);
}

TEST(EasingTest, TheBounceArcsSwitchWhereTheFractionsAre)
{
    // The float nearest each border may lie on either side of the fraction:
    // the arc is the one of the value's own side.
    struct Border
    {
        double fraction;
        float (*before)(float);
        float (*after)(float);
    };
    const Border borders[] = {
        {4.0 / 11.0, [](float p) { return 7.5625f * p * p; }, [](float p) { return (9.075f * p - 9.9f) * p + 3.4f; }},
        {8.0 / 11.0, [](float p) { return (9.075f * p - 9.9f) * p + 3.4f; },
         [](float p) { return (12.066482f * p - 19.635458f) * p + 8.898061f; }},
        {9.0 / 10.0, [](float p) { return (12.066482f * p - 19.635458f) * p + 8.898061f; },
         [](float p) { return (10.8f * p - 20.52f) * p + 10.72f; }}};
    for (const auto& border : borders)
    {
        const float nearest = static_cast<float>(border.fraction);
        for (const float p : {std::nextafter(nearest, 0.0f), nearest, std::nextafter(nearest, 1.0f)})
        {
            const float want = static_cast<double>(p) < border.fraction ? border.before(p) : border.after(p);
            EXPECT_EQ(Easing::Apply(Easing::BounceEaseOut, p), want) << p;
        }
    }
    EXPECT_NEAR(Easing::Apply(Easing::BounceEaseOut, std::nextafter(1.0f, 0.0f)), 1.0f, 1e-5f);
}

TEST(EasingTest, TheElasticCurvesSwingPastTheirEnds)
{
    EXPECT_NEAR(Easing::Apply(Easing::ElasticEaseIn, 0.5f), std::sin(13.0 * M_PI / 4.0) / 32.0, 1e-6);
    EXPECT_LT(Easing::Apply(Easing::ElasticEaseIn, 0.5f), 0.0f);
    EXPECT_GT(Easing::Apply(Easing::ElasticEaseOut, 0.1f), 1.0f);
}
} // namespace EasingTest
