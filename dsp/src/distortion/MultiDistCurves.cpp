#include "distortion/MultiDistCurves.h"

#include "distortion/DistortionTools.h"
#include "tables/MultiDistCompensation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace Quilvane::dsp::multidist
{
namespace
{
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

/** A piece of a curve on [lo, hi): a line, an exponential segment
    S(P -> Q, c) or the parabola of the cubic soft clip. */
struct Piece
{
    enum Kind
    {
        kLine,
        kExp,
        kParabola
    };
    double lo = 0.0;
    double hi = kInf;
    Kind kind = kLine;
    // Line: y = m x + q.
    double m = 0.0;
    double q = 0.0;
    // Exponential: y = yP + delta expm1(c t) / expm1(c), t = (x - xP) / w.
    double xP = 0.0;
    double yP = 0.0;
    double w = 1.0;
    double delta = 0.0;
    double c = -1.0;
    double em1 = 0.0;
    /** F at `ref`, the finite end of the piece (lo, or hi when lo is -inf). */
    double ref = 0.0;
    double Fref = 0.0;

    double Value(double x) const
    {
        switch (kind)
        {
        case kLine:
            return m * x + q;
        case kParabola:
        {
            const double u = 2.0 - 3.0 * x;
            return (3.0 - u * u) / 3.0;
        }
        case kExp:
        default:
        {
            const double t = (x - xP) / w;
            const double y = yP + delta * std::expm1(c * t) / em1;
            const double a = std::min(yP, yP + delta);
            const double b = std::max(yP, yP + delta);
            return std::clamp(y, a, b);
        }
        }
    }

    /** A primitive of Value (any constant). */
    double Primitive(double x) const
    {
        switch (kind)
        {
        case kLine:
            return 0.5 * m * x * x + q * x;
        case kParabola:
        {
            const double u = 2.0 - 3.0 * x;
            return x + u * u * u / 27.0;
        }
        case kExp:
        default:
        {
            const double t = (x - xP) / w;
            return yP * x + delta / em1 * (w * std::exp(c * t) / c - (x - xP));
        }
        }
    }
};

Piece Line(double lo, double hi, double m, double q)
{
    Piece p;
    p.lo = lo;
    p.hi = hi;
    p.kind = Piece::kLine;
    p.m = m;
    p.q = q;
    return p;
}

Piece Exp(double lo, double hi, double xP, double yP, double xQ, double yQ, double c)
{
    Piece p;
    p.lo = lo;
    p.hi = hi;
    p.kind = Piece::kExp;
    p.xP = xP;
    p.yP = yP;
    p.w = xQ - xP;
    p.delta = yQ - yP;
    p.c = c;
    p.em1 = std::expm1(c);
    return p;
}

/** A curve made of pieces: on [0, inf) for an odd curve (mirrored), on the
    whole line otherwise. */
struct PiecewiseCurve
{
    bool odd = true;
    std::vector<Piece> pieces;

    /** Fills every piece's reference value so that F(0) = 0 and F is
        continuous. */
    void Link()
    {
        std::size_t zero = 0;
        while (zero + 1 < pieces.size() && !(pieces[zero].lo <= 0.0 && 0.0 < pieces[zero].hi))
            ++zero;
        pieces[zero].ref = 0.0;
        pieces[zero].Fref = 0.0;
        // Rightwards each piece starts where the previous one ends ...
        for (std::size_t k = zero + 1; k < pieces.size(); ++k)
        {
            const Piece& prev = pieces[k - 1];
            pieces[k].ref = pieces[k].lo;
            pieces[k].Fref = prev.Fref + prev.Primitive(pieces[k].lo) - prev.Primitive(prev.ref);
        }
        // ... and leftwards each one ends where the next one starts.
        for (std::size_t k = zero; k-- > 0;)
        {
            const Piece& next = pieces[k + 1];
            pieces[k].ref = pieces[k].hi;
            pieces[k].Fref = next.Fref + next.Primitive(pieces[k].hi) - next.Primitive(next.ref);
        }
    }

    const Piece& Find(double x) const
    {
        std::size_t k = 0;
        while (k + 1 < pieces.size() && x >= pieces[k].hi)
            ++k;
        return pieces[k];
    }

    double F(double x) const
    {
        const double a = odd ? std::fabs(x) : x;
        const Piece& p = Find(a);
        return p.Fref + p.Primitive(a) - p.Primitive(p.ref);
    }

    double f(double x) const
    {
        if (odd)
            return (x >= 0.0 ? 1.0 : -1.0) * Find(std::fabs(x)).Value(std::fabs(x));
        return Find(x).Value(x);
    }
};

/** Rational soft clip constants: f = A x / (K |x| + C). */
constexpr double kRationalA = 2.0501223;
constexpr double kRationalK = 2.055593 * 0.83233666;
constexpr double kRationalC = 0.5536444;
/** Curvature of the asymmetric fold's negative scallops. */
constexpr double kScallop = 4.7152257;

PiecewiseCurve MakeCurve(bool odd, std::vector<Piece> pieces)
{
    PiecewiseCurve c;
    c.odd = odd;
    c.pieces = std::move(pieces);
    c.Link();
    return c;
}

/** A curve given on [0, inf) and mirrored. */
PiecewiseCurve Odd(std::vector<Piece> pieces)
{
    return MakeCurve(true, std::move(pieces));
}

/** A curve given on the whole line. */
PiecewiseCurve Whole(std::vector<Piece> pieces)
{
    return MakeCurve(false, std::move(pieces));
}

/** The quantiser as steps in |x|: level j/16 from its threshold up to the next. */
std::vector<Piece> QuantiserPieces()
{
    std::vector<Piece> pieces;
    double lo = 0.0;
    for (int j = 1; j <= 16; ++j)
    {
        const double next = j < 16 ? (17.0 * j / 135.995 - 0.0588235) * 0.5 : (1.0 + 0.9411765) * 0.5;
        pieces.push_back(Line(lo, next, 0.0, (j - 1) / 16.0));
        lo = next;
    }
    pieces.push_back(Line(lo, kInf, 0.0, 1.0));
    return pieces;
}

std::vector<Piece> StaircasePieces()
{
    const double c = -3.6384306;
    std::vector<Piece> pieces;
    for (int j = 0; j < 5; ++j)
    {
        const double x0 = 0.1125 * j;
        const double mid = x0 + 0.05625;
        const double x1 = 0.1125 * (j + 1);
        const double ymid = 0.1875 * j + 0.09375;
        pieces.push_back(Exp(x0, mid, x0, 0.1875 * j, mid, ymid, c));
        pieces.push_back(Exp(mid, x1, x1, 0.1875 * (j + 1), mid, ymid, c));
    }
    pieces.push_back(Exp(0.5625, 1.0, 0.5625, 0.9375, 1.0, 1.0, -15.788583));
    pieces.push_back(Line(1.0, kInf, 0.0, 1.0));
    return pieces;
}

struct CurveSet
{
    std::array<PiecewiseCurve, kCurveCount> curves;
};

const CurveSet& Curves()
{
    static const CurveSet set = [] {
        CurveSet s;
        auto& c = s.curves;
        // 0, 7, 14 and 15 have closed forms of their own; their entries are unused.
        c[1] = Odd({Line(0.0, 1.0 / 3.0, 2.0, 0.0),
                    [] {
                        Piece p;
                        p.lo = 1.0 / 3.0;
                        p.hi = 2.0 / 3.0;
                        p.kind = Piece::kParabola;
                        return p;
                    }(),
                    Line(2.0 / 3.0, kInf, 0.0, 1.0)});
        c[2] = Odd({Line(0.0, 0.5, 2.0, 0.0), Line(0.5, kInf, 0.0, 1.0)});
        c[3] = Odd({Exp(0.0, 1.0, 0.0, 0.0, 1.0, 1.0, -4.5781655), Line(1.0, kInf, 0.0, 1.0)});
        c[4] =
            Whole({Line(-kInf, -1.0, 0.0, -0.5821325), Exp(-1.0, -0.9375, -0.9375, -0.6023055, -1.0, -0.5821325, -2.0),
                   Exp(-0.9375, -0.25, -0.25, -1.0, -0.9375, -0.6023055, -1.2114142),
                   Exp(-0.25, 0.0, 0.0, 0.0, -0.25, -1.0, -0.7714677), Line(0.0, 0.058495, 5.4193144, 0.0),
                   Exp(0.058495, 0.718663, 0.058495, 0.3170028, 0.718663, 1.0, -2.2265773),
                   Exp(0.718663, 1.0, 0.718663, 1.0, 1.0, 0.9052924, -0.34447402), Line(1.0, kInf, 0.0, 0.9052924)});
        c[5] = Whole({Line(-kInf, -0.5, 0.0, -1.0), Exp(-0.5, -0.125, -0.5, -1.0, -0.125, -0.5, -2.6771033),
                      Line(-0.125, 0.0, 4.0, 0.0), Line(0.0, 0.375, 1.3333334, 0.0),
                      Exp(0.375, 0.625, 0.375, 0.5, 0.625, 1.0, -3.3231502), Line(0.625, kInf, 0.0, 1.0)});
        c[6] = Odd(StaircasePieces());
        c[8] = Odd(QuantiserPieces());
        c[9] =
            Odd({Exp(0.0, 0.125, 0.0, 0.0, 0.125, 0.25, -4.72403), Exp(0.125, 0.25, 0.25, 0.0, 0.125, 0.25, -4.72403),
                 Exp(0.25, 1.0, 0.25, 0.0, 1.0, 1.0, -13.693368), Line(1.0, kInf, 0.0, 1.0)});
        c[10] = Odd({Exp(0.0, 0.06552262, 0.0, 0.0, 0.06552262, 0.29668674, -1.9456403),
                     Exp(0.06552262, 0.079563186, 0.079563186, 0.49246988, 0.06552262, 0.29668674, -4.5245762),
                     Exp(0.079563186, 0.3978159, 0.079563186, 0.49246988, 0.3978159, 0.935241, -1.4062476),
                     Exp(0.3978159, 0.5444617, 0.3978159, 0.935241, 0.5444617, 1.0, -0.6786957),
                     Line(0.5444617, kInf, 0.0, 1.0)});
        c[11] = Odd({Exp(0.0, 0.125, 0.0, 0.0, 0.125, 0.25, -2.999285), Line(0.125, 0.1875, 0.0, 0.25),
                     Line(0.1875, 0.5625, 2.0, -0.125), Line(0.5625, kInf, 0.0, 1.0)});
        c[12] = Odd({Line(0.0, 0.1875, 2.0, 0.0), Line(0.1875, 0.25, -2.0, 0.75), Line(0.25, 0.375, 4.0, -0.75),
                     Exp(0.375, 1.0, 0.375, 0.75, 1.0, 1.0, -10.496884), Line(1.0, kInf, 0.0, 1.0)});
        c[13] = Odd({Line(0.0, 0.25, 4.0, 0.0), Line(0.25, 0.75, -4.0, 2.0), Line(0.75, kInf, 0.0, -1.0)});
        return s;
    }();
    return set;
}

/** Distance from u to the nearest integer. */
inline double NearestIntDistance(double u)
{
    return std::fabs(u - std::nearbyint(u));
}

/** Sine of theta (|theta| <= pi/2) by the [7/6] Pade approximant. */
inline float PadeSine(float t)
{
    const float t2 = t * t;
    const float num = t * (1.151134e10f + t2 * (-1.6406359e9f + t2 * (5.278543e7f - 479249.0f * t2)));
    const float den = 1.151134e10f + t2 * (2.779207e8f + t2 * (3.17772e6f + 18361.0f * t2));
    return num / den;
}

/** Integral over [0, v] (v <= 0.5) of the asymmetric fold's scallop. */
inline double ScallopIntegral(double v)
{
    return (v + std::expm1(-2.0 * kScallop * v) / (2.0 * kScallop)) / std::expm1(-kScallop);
}
} // namespace

void InitCurves()
{
    (void)Curves();
}

float CurveSegment(float x0, float y0, float x1, float y1, float x, float c)
{
    if (x0 == x1)
        return 0.5f * (y0 + y1);
    float y;
    if (c == 0.0f)
        y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    else if (c >= 1000.0f)
        y = y0;
    else if (c <= -1000.0f)
        y = y1;
    else if (c < 0.0f)
        y = y0 + (y1 - y0) * std::expm1(c * (x - x0) / (x1 - x0)) / std::expm1(c);
    else
        y = y1 + (y0 - y1) * std::expm1(-c * (x1 - x) / (x1 - x0)) / std::expm1(-c);
    return std::clamp(y, std::min(y0, y1), std::max(y0, y1));
}

float Curve(std::uint32_t code, float x)
{
    const float a = std::fabs(x);
    const float s = distortion::SignOf(x);
    switch (code)
    {
    case 0:
        return float(kRationalA) * x / (float(kRationalK) * a + float(kRationalC));
    case 7:
    {
        const double d = NearestIntDistance(2.0 * double(x));
        if (x > 0.0f)
            return float(2.0 * d);
        return std::clamp(float(-std::expm1(-kScallop * 2.0 * d) / std::expm1(-kScallop)), -1.0f, 0.0f);
    }
    case 8:
    {
        const float v = 2.0f * a - 0.9411765f;
        if (v >= 1.0f)
            return s;
        const float t = std::trunc(135.995f * v + 135.995f);
        const int level = t > 0.0f ? static_cast<int>(t) / 17 : 0;
        return s * 0.0625f * float(level);
    }
    case 14:
    {
        if (a > 0.75f)
            return -s;
        const float theta = 6.2831855f * x;
        if (x > 0.25f)
            return -PadeSine(theta - 3.1415927f);
        if (x < -0.25f)
            return -PadeSine(theta + 3.1415927f);
        return PadeSine(theta);
    }
    case 15:
    {
        const float u = 2.0f * x;
        return 2.0f * ((u - 1.0f) - std::floor(u - 0.5f));
    }
    default:
        if (code >= kCurveCount)
            return 0.0f;
        return float(Curves().curves[code].f(double(x)));
    }
}

double Antiderivative(float xf, std::uint32_t code)
{
    const double x = xf;
    const double a = std::fabs(x);
    switch (code)
    {
    case 0:
        return kRationalA / kRationalK * (a - kRationalC / kRationalK * std::log1p(kRationalK * a / kRationalC));
    case 7:
    {
        const double U = 2.0 * a;
        const double whole = std::floor(U);
        const double w = U - whole;
        if (x > 0.0)
        {
            // Triangle 2 d(2x): each unit of 2x adds 1/4.
            const double part = w <= 0.5 ? 0.5 * w * w : 0.25 - 0.5 * (1.0 - w) * (1.0 - w);
            return 0.25 * whole + part;
        }
        const double half = ScallopIntegral(0.5);
        const double part = w <= 0.5 ? ScallopIntegral(w) : 2.0 * half - ScallopIntegral(1.0 - w);
        return -0.5 * (whole * 2.0 * half + part);
    }
    case 14:
        if (a <= 0.75)
            return (1.0 - std::cos(2.0 * kPi * a)) / (2.0 * kPi);
        return 1.0 / (2.0 * kPi) - (a - 0.75);
    case 15:
    {
        const double u = 2.0 * x - 0.5;
        const double fr = u - std::floor(u);
        return 0.5 * (fr * fr - fr + 0.25);
    }
    default:
        if (code >= kCurveCount)
            return 0.0;
        return Curves().curves[code].F(x);
    }
}

float AutoCompDb(std::uint32_t code, float driveDb)
{
    if (code >= kCurveCount)
        return 0.0f;
    return distortion::CompensationDb(tables::kMultiDistCompensation[code], driveDb);
}
} // namespace Quilvane::dsp::multidist
