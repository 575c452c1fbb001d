#pragma once

// The VST3 objects the VST2 wrapper hands to the plug-in: its host context
// (application name, component handler), the editor's frame, and the
// fixed-capacity parameter-change and event lists of one process call.

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quilvane::Vst2
{
class Vst2Wrapper;

/** FUnknown for objects the wrapper owns outright: the reference count is not used. */
#define ORVELLA_VST2_OWNED_UNKNOWN                                                                                     \
    Steinberg::uint32 PLUGIN_API addRef() override                                                                     \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }                                                                                                                  \
    Steinberg::uint32 PLUGIN_API release() override                                                                    \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

/** The plug-in's host: its application name and the handler of its own parameter edits. */
class HostContext : public Steinberg::Vst::IHostApplication, public Steinberg::Vst::IComponentHandler
{
public:
    explicit HostContext(Vst2Wrapper& wrapper) : mWrapper(wrapper) {}
    virtual ~HostContext() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override;
    ORVELLA_VST2_OWNED_UNKNOWN

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

private:
    Vst2Wrapper& mWrapper;
};

/** The editor's frame: the plug-in's size requests go to the host's window, and its
    run loop is driven from the host's editor idle calls on the host's GUI thread (a VST2
    host gives the editor no other time): file descriptors are polled, timers fire when due. */
class EditorFrame : public Steinberg::IPlugFrame, public Steinberg::Linux::IRunLoop
{
public:
    explicit EditorFrame(Vst2Wrapper& wrapper) : mWrapper(wrapper) {}
    virtual ~EditorFrame();

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override;
    ORVELLA_VST2_OWNED_UNKNOWN
    Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    /** One turn of the run loop: ready descriptors, then due timers. */
    void Idle();

private:
    struct EventHandler
    {
        Steinberg::Linux::IEventHandler* mHandler;
        Steinberg::Linux::FileDescriptor mFd;
    };
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* mHandler;
        std::int64_t mInterval;
        std::int64_t mDue;
    };

    Vst2Wrapper& mWrapper;
    std::vector<EventHandler> mEventHandlers;
    std::vector<Timer> mTimers;
};

/** One point of a parameter's queue. */
struct ParamPoint
{
    Steinberg::int32 mOffset;
    Steinberg::Vst::ParamValue mValue;
};

/** One parameter's points within a block, in room its ParamChanges holds. */
class ParamQueue : public Steinberg::Vst::IParamValueQueue
{
public:
    static constexpr Steinberg::int32 kCapacity = 64;
    /** `points`: room for kCapacity of them, for the queue's life. */
    explicit ParamQueue(ParamPoint* points) : mPoints(points) {}
    virtual ~ParamQueue() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override;
    ORVELLA_VST2_OWNED_UNKNOWN
    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override;
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset, Steinberg::Vst::ParamValue value,
                                           Steinberg::int32& index) override;

    Steinberg::Vst::ParamID mId = 0;
    Steinberg::int32 mCount = 0;

private:
    ParamPoint* mPoints;
};

/** The parameter changes of a block; its queues are allocated once, up front.
    The queues' points share one block that is not written when it is made:
    with a queue for every parameter, only the room of the queues a block
    really uses comes into memory. */
class ParamChanges : public Steinberg::Vst::IParameterChanges
{
public:
    explicit ParamChanges(std::size_t capacity);
    virtual ~ParamChanges() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override;
    ORVELLA_VST2_OWNED_UNKNOWN
    Steinberg::int32 PLUGIN_API getParameterCount() override { return mUsed; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                  Steinberg::int32& index) override;
    void Clear() { mUsed = 0; }

private:
    std::unique_ptr<ParamPoint[]> mPoints;
    std::vector<ParamQueue> mQueues;
    Steinberg::int32 mUsed = 0;
};

/** The events of a block; room for a fixed number, later ones are dropped. */
class EventList : public Steinberg::Vst::IEventList
{
public:
    explicit EventList(std::size_t capacity) : mEvents(capacity) {}
    virtual ~EventList() = default;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override;
    ORVELLA_VST2_OWNED_UNKNOWN
    Steinberg::int32 PLUGIN_API getEventCount() override { return mUsed; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;
    void Clear() { mUsed = 0; }

private:
    std::vector<Steinberg::Vst::Event> mEvents;
    Steinberg::int32 mUsed = 0;
};
} // namespace Quilvane::Vst2
