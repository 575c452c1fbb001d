#include "Vst2Objects.h"

#include "vst2platform/Vst2Wrapper.h"

#include "pluginterfaces/base/funknown.h"

#include <poll.h>

#include <chrono>
#include <cstring>

namespace Quilvane::Vst2
{
using namespace Steinberg;

namespace
{
/** Answers FUnknown and the one face `Face` of `self`. */
template <class Face>
tresult Answer(Face* self, const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(iid, Face::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = self;
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
} // namespace

// ---- Host context

tresult PLUGIN_API HostContext::queryInterface(const TUID queried, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(queried, Vst::IComponentHandler::iid))
    {
        *obj = static_cast<Vst::IComponentHandler*>(this);
        return kResultOk;
    }
    return Answer(static_cast<Vst::IHostApplication*>(this), queried, obj);
}

tresult PLUGIN_API HostContext::getName(Vst::String128 name)
{
    const char* text = Vst2Wrapper::kHostApplicationName;
    std::size_t i = 0;
    for (; text[i] != '\0' && i < 127; ++i)
        name[i] = static_cast<Vst::TChar>(text[i]);
    name[i] = 0;
    return kResultOk;
}

tresult PLUGIN_API HostContext::createInstance(TUID /*cid*/, TUID /*iid*/, void** obj)
{
    if (obj != nullptr)
        *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API HostContext::beginEdit(Vst::ParamID id)
{
    const std::int32_t index = mWrapper.IndexOfParameter(id);
    if (mWrapper.IsOffered(index))
        mWrapper.CallHost(kHostBeginEdit, index, 0, nullptr, 0.0f);
    return kResultOk;
}

tresult PLUGIN_API HostContext::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    mWrapper.OnPluginEdit(id, value);
    return kResultOk;
}

tresult PLUGIN_API HostContext::endEdit(Vst::ParamID id)
{
    const std::int32_t index = mWrapper.IndexOfParameter(id);
    if (mWrapper.IsOffered(index))
        mWrapper.CallHost(kHostEndEdit, index, 0, nullptr, 0.0f);
    return kResultOk;
}

tresult PLUGIN_API HostContext::restartComponent(int32 flags)
{
    if ((flags & (Vst::kParamTitlesChanged | Vst::kParamValuesChanged)) != 0)
        mWrapper.CallHost(kHostUpdateDisplay, 0, 0, nullptr, 0.0f);
    if ((flags & Vst::kLatencyChanged) != 0)
        mWrapper.CallHost(kHostIOChanged, 0, 0, nullptr, 0.0f);
    return kResultOk;
}

// ---- Editor frame

EditorFrame::~EditorFrame()
{
    for (const EventHandler& handler : mEventHandlers)
        handler.mHandler->release();
    for (const Timer& timer : mTimers)
        timer.mHandler->release();
}

tresult PLUGIN_API EditorFrame::queryInterface(const TUID queried, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (FUnknownPrivate::iidEqual(queried, Linux::IRunLoop::iid))
    {
        *obj = static_cast<Linux::IRunLoop*>(this);
        return kResultOk;
    }
    return Answer(static_cast<IPlugFrame*>(this), queried, obj);
}

tresult PLUGIN_API EditorFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    mWrapper.CallHost(kHostSizeWindow, newSize->getWidth(), newSize->getHeight(), nullptr, 0.0f);
    return view->onSize(newSize);
}

namespace
{
std::int64_t NowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

tresult PLUGIN_API EditorFrame::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;
    handler->addRef();
    mEventHandlers.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API EditorFrame::unregisterEventHandler(Linux::IEventHandler* handler)
{
    bool found = false;
    for (auto it = mEventHandlers.begin(); it != mEventHandlers.end();)
        if (it->mHandler == handler)
        {
            it->mHandler->release();
            it = mEventHandlers.erase(it);
            found = true;
        }
        else
            ++it;
    return found ? kResultOk : kInvalidArgument;
}

tresult PLUGIN_API EditorFrame::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    handler->addRef();
    const auto interval = static_cast<std::int64_t>(milliseconds);
    mTimers.push_back({handler, interval, NowMilliseconds() + interval});
    return kResultOk;
}

tresult PLUGIN_API EditorFrame::unregisterTimer(Linux::ITimerHandler* handler)
{
    bool found = false;
    for (auto it = mTimers.begin(); it != mTimers.end();)
        if (it->mHandler == handler)
        {
            it->mHandler->release();
            it = mTimers.erase(it);
            found = true;
        }
        else
            ++it;
    return found ? kResultOk : kInvalidArgument;
}

void EditorFrame::Idle()
{
    // Handlers may register and unregister while they run: work on copies, and call a
    // handler only while it is still registered.
    std::vector<pollfd> fds;
    const std::vector<EventHandler> handlers = mEventHandlers;
    for (const EventHandler& handler : handlers)
        fds.push_back({handler.mFd, POLLIN, 0});
    if (!fds.empty() && ::poll(fds.data(), static_cast<nfds_t>(fds.size()), 0) > 0)
        for (std::size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                for (const EventHandler& registered : mEventHandlers)
                    if (registered.mHandler == handlers[i].mHandler && registered.mFd == handlers[i].mFd)
                    {
                        registered.mHandler->onFDIsSet(registered.mFd);
                        break;
                    }
    const std::int64_t now = NowMilliseconds();
    std::vector<Linux::ITimerHandler*> due;
    for (Timer& timer : mTimers)
        if (timer.mDue <= now)
        {
            due.push_back(timer.mHandler);
            timer.mDue = now + timer.mInterval;
        }
    for (Linux::ITimerHandler* handler : due)
        for (const Timer& timer : mTimers)
            if (timer.mHandler == handler)
            {
                handler->onTimer();
                break;
            }
}

// ---- Parameter changes

tresult PLUGIN_API ParamQueue::queryInterface(const TUID queried, void** obj)
{
    return Answer(static_cast<Vst::IParamValueQueue*>(this), queried, obj);
}

tresult PLUGIN_API ParamQueue::getPoint(int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    if (index < 0 || index >= mCount)
        return kInvalidArgument;
    sampleOffset = mPoints[index].mOffset;
    value = mPoints[index].mValue;
    return kResultOk;
}

tresult PLUGIN_API ParamQueue::addPoint(int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // A later point at the same offset replaces the last one.
    if (mCount > 0 && mPoints[mCount - 1].mOffset == sampleOffset)
    {
        mPoints[mCount - 1].mValue = value;
        index = mCount - 1;
        return kResultOk;
    }
    if (mCount >= kCapacity)
        return kResultFalse;
    mPoints[mCount] = ParamPoint{sampleOffset, value};
    index = mCount++;
    return kResultOk;
}

ParamChanges::ParamChanges(std::size_t capacity)
    : mPoints(new ParamPoint[capacity * static_cast<std::size_t>(ParamQueue::kCapacity)])
{
    mQueues.reserve(capacity);
    for (std::size_t i = 0; i < capacity; ++i)
        mQueues.emplace_back(&mPoints[i * static_cast<std::size_t>(ParamQueue::kCapacity)]);
}

tresult PLUGIN_API ParamChanges::queryInterface(const TUID queried, void** obj)
{
    return Answer(static_cast<Vst::IParameterChanges*>(this), queried, obj);
}

Vst::IParamValueQueue* PLUGIN_API ParamChanges::getParameterData(int32 index)
{
    return index >= 0 && index < mUsed ? &mQueues[static_cast<std::size_t>(index)] : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParamChanges::addParameterData(const Vst::ParamID& id, int32& index)
{
    for (int32 i = 0; i < mUsed; ++i)
        if (mQueues[static_cast<std::size_t>(i)].mId == id)
        {
            index = i;
            return &mQueues[static_cast<std::size_t>(i)];
        }
    if (static_cast<std::size_t>(mUsed) >= mQueues.size())
        return nullptr;
    ParamQueue& queue = mQueues[static_cast<std::size_t>(mUsed)];
    queue.mId = id;
    queue.mCount = 0;
    index = mUsed++;
    return &queue;
}

// ---- Events

tresult PLUGIN_API EventList::queryInterface(const TUID queried, void** obj)
{
    return Answer(static_cast<Vst::IEventList*>(this), queried, obj);
}

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& e)
{
    if (index < 0 || index >= mUsed)
        return kInvalidArgument;
    e = mEvents[static_cast<std::size_t>(index)];
    return kResultOk;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& e)
{
    if (static_cast<std::size_t>(mUsed) >= mEvents.size())
        return kResultFalse;
    mEvents[static_cast<std::size_t>(mUsed++)] = e;
    return kResultOk;
}
} // namespace Quilvane::Vst2
