#pragma once
// Hands a drawable's look from the thread that changes it (the message
// thread) to a thread that paints it (the OpenGL render thread): the writer
// publishes stand-alone snapshots, the painter takes the latest one. The
// painter never reads the live drawable tree.

#include "graphics/ADrawable.h"

#include <atomic>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
class DrawableSnapshot
{
public:
    /** Writer: replaces the published look by a snapshot of the drawable. */
    void Publish(const ADrawable& drawable) { std::atomic_store(&mCurrent, drawable.Snapshot()); }
    /** Any thread: the latest published look; null before the first. The
        painter keeps it alive for as long as it paints. */
    std::shared_ptr<ADrawable> Acquire() const { return std::atomic_load(&mCurrent); }

private:
    std::shared_ptr<ADrawable> mCurrent;
};
} // namespace Quilvane::JuceQuilvaneLib
