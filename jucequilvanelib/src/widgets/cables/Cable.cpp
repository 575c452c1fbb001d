#include "widgets/cables/Cable.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** Pointer distance under which a cable fades, and the end zone where it does not. */
constexpr double kCableEndZone = 20.0;
constexpr std::int64_t kCableFadeDelayMs = 301;
} // namespace

Cable::Cable(const std::string& name, const CablePhysics& physics, double x0, double y0, double x1, double y1)
    : mView(name), mPhysics(&physics)
{
    mPoints.reserve(kPointCount);
    Reset(x0, y0, x1, y1);
}

void Cable::Reset(double x0, double y0, double x1, double y1)
{
    mPoints.clear();
    const double mass = mPhysics->mMass;
    const double inverse = mass <= 1e-25 ? 0.0 : 1.0 / mass;
    const double step = 1.0 / static_cast<double>(kPointCount - 1);
    for (std::size_t i = 0; i < kPointCount; ++i)
    {
        CablePoint point;
        point.mX = x0 + static_cast<double>(i) * (x1 - x0) * step;
        point.mY = y0 + static_cast<double>(i) * (y1 - y0) * step;
        point.mMass = mass;
        point.mInverseMass = inverse;
        point.mMovable = i != 0 && i != kPointCount - 1;
        mPoints.push_back(point);
    }
}

void Cable::ForcePass()
{
    const CablePhysics& physics = *mPhysics;
    const std::size_t n = mPoints.size();
    for (std::size_t k = 0; k < n; ++k)
    {
        CablePoint& p = mPoints[k];
        if (!p.mMovable)
            continue;
        double fx = 0.0;
        double fy = 0.0;
        const CablePoint* previous = k > 0 ? &mPoints[k - 1] : nullptr;
        const CablePoint* next = k + 1 < n ? &mPoints[k + 1] : nullptr;
        if (previous != nullptr)
        {
            fx += physics.mSpringStrength * (previous->mX - p.mX);
            fy += physics.mSpringStrength * (previous->mY - p.mY);
        }
        if (next != nullptr)
        {
            fx += physics.mSpringStrength * (next->mX - p.mX);
            fy += physics.mSpringStrength * (next->mY - p.mY);
        }
        fx -= physics.mAirDamping * p.mVelocityX;
        fy += p.mMass * physics.mGravity - physics.mAirDamping * p.mVelocityY;
        if (physics.mFingerActive && previous != nullptr && next != nullptr)
        {
            // The finger's reach grows where the rope is stretched.
            const double reach =
                std::sqrt(std::abs(previous->mX - next->mX) + std::abs(previous->mY - next->mY)) * physics.mFingerSize;
            const double dx = p.mX - physics.mFingerX;
            const double dy = p.mY - physics.mFingerY;
            const double d2 = dx * dx + dy * dy;
            if (d2 < reach * reach && d2 > 1e-25)
            {
                const double d = std::sqrt(d2);
                const double push = (1.0 - d / reach) * physics.mFingerStrength / d;
                fx += push * dx;
                fy += push * dy;
            }
        }
        const double scale = p.mInverseMass * physics.mDeltaTime;
        p.mVelocityX += scale * fx;
        p.mVelocityY += scale * fy;
    }
}

int Cable::Update(std::int32_t nowMs)
{
    int steps = static_cast<int>(static_cast<double>(static_cast<std::int64_t>(nowMs) - mLastUpdate) * 0.1);
    steps = std::clamp(steps, 1, kMaxSteps);
    mLastUpdate = nowMs;
    if (!mPhysics->mFingerActive && !mSolid)
        Fade(nowMs);
    for (int step = 0; step < steps; ++step)
    {
        ForcePass();
        ForcePass();
        for (CablePoint& p : mPoints)
        {
            p.mX += mPhysics->mDeltaTime * p.mVelocityX;
            p.mY += mPhysics->mDeltaTime * p.mVelocityY;
        }
    }
    return steps;
}

void Cable::Fade(std::int32_t nowMs)
{
    const double fingerX = mPhysics->mFingerX;
    const double fingerY = mPhysics->mFingerY;
    float nearest = 2147483648.0f;
    for (const CablePoint& p : mPoints)
        nearest = std::min(nearest, static_cast<float>(std::hypot(p.mX - fingerX, p.mY - fingerY)));
    const auto farFromEnd = [fingerX, fingerY](const CablePoint& p) {
        return std::hypot(p.mX - fingerX, p.mY - fingerY) > kCableEndZone;
    };
    const bool hovered = !mPoints.empty() && static_cast<double>(nearest) < mPhysics->mFingerStrength &&
                         farFromEnd(mPoints.front()) && farFromEnd(mPoints.back());
    float alpha = mView.getAlpha();
    if (hovered)
    {
        if (nowMs - mLastNotHovered >= kCableFadeDelayMs)
            alpha = std::max(alpha - 0.1f, 0.2f);
    }
    else
    {
        mLastNotHovered = nowMs;
        alpha = std::min(alpha + 0.1f, 0.8f);
    }
    mView.setAlpha(alpha); // the toolkit repaints only when its 8-bit alpha changes
}

void Cable::Redraw()
{
    if (mView.HasMovedEnough(mPoints))
        mView.UpdatePath(mPoints);
}
} // namespace Quilvane::JuceQuilvaneLib
