#pragma once
// A patch cable as a rope: a chain of point masses pinned at both ends,
// pulled together by springs and down by gravity, slowed by the air and
// pushed away by the pointer (the "finger"). When the finger does not push,
// the cable fades while the pointer rests over it.

#include "widgets/cables/CableStyle.h"

#include <cstdint>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The settings of every cable of one manager. */
struct CablePhysics
{
    double mGravity = 500.0;
    double mAirDamping = 0.04;
    double mSpringStrength = 15.0;
    double mDeltaTime = 0.01;
    double mMass = 0.01;
    bool mFingerActive = true;
    double mFingerX = -40.0;
    double mFingerY = -40.0;
    double mFingerStrength = 50.0;
    double mFingerSize = 20.0;
};

struct CablePoint
{
    double mX = 0.0;
    double mY = 0.0;
    double mVelocityX = 0.0;
    double mVelocityY = 0.0;
    double mMass = 0.0;
    double mInverseMass = 0.0;
    bool mMovable = true;
};

class Cable
{
public:
    static constexpr std::size_t kPointCount = CableStyle::kPointCount;
    /** Simulated steps per update at most. */
    static constexpr int kMaxSteps = 100;

    Cable(const std::string& name, const CablePhysics& physics, double x0, double y0, double x1, double y1);

    /** Lays the rope at rest along the line between the ends. */
    void Reset(double x0, double y0, double x1, double y1);
    /** Advances the rope to `nowMs` (a monotonic clock's milliseconds): one
        step per 10 ms elapsed, at least one, at most kMaxSteps; then the fade.
        Answers the number of steps run. */
    int Update(std::int32_t nowMs);
    /** UpdatePath when HasMovedEnough. */
    void Redraw();

    CableStyle& GetView() { return mView; }
    std::vector<CablePoint>& GetPoints() { return mPoints; }
    const std::vector<CablePoint>& GetPoints() const { return mPoints; }
    bool mSolid = false;

private:
    void Fade(std::int32_t nowMs);
    void ForcePass();

    CableStyle mView;
    std::int64_t mLastUpdate = 0;
    std::int64_t mLastNotHovered = 0;
    std::vector<CablePoint> mPoints;
    const CablePhysics* mPhysics;
};
} // namespace Quilvane::JuceQuilvaneLib
