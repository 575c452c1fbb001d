#pragma once
// A fixed-size, lock-free, single-producer single-consumer ring of small
// commands. The audio thread and the engine's workers hand work to each other
// through it without locking or allocating.

#include "LockFreeRing.h"
#include "framework/StackFunction.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Quilvane::dsp
{
namespace CommandQueueHelper
{
/** Keeps a member's parameter types out of template argument deduction, so
    that the arguments of `CommandQueue::Enqueue` convert to the member's own
    signature. */
template <class T>
struct identity
{
    using type = T;
};

/** A command calling `object.member(args...)` with arguments captured by
    value; cancelled, it does nothing. */
template <class T, class... Args>
class MemberCall
{
public:
    using Member = void (T::*)(Args...);

    template <class... Captured>
    MemberCall(T& object, Member member, Captured&&... args)
        : mMember(member), mObject(&object), mArgs(std::forward<Captured>(args)...)
    {
    }

    void operator()(bool cancelled)
    {
        if (cancelled)
            return;
        Call(std::index_sequence_for<Args...>{});
    }

private:
    template <std::size_t... I>
    void Call(std::index_sequence<I...>)
    {
        // A command runs once: by-value parameters take the captured values
        // over instead of copying them again.
        (mObject->*mMember)(static_cast<Args&&>(std::get<I>(mArgs))...);
    }

    Member mMember;
    T* mObject;
    std::tuple<std::decay_t<Args>...> mArgs;
};

/** A command of two callables: `run()` normally, `cancel()` when cancelled. */
template <class Run, class Cancel>
class RunOrCancel
{
public:
    template <class R, class C>
    RunOrCancel(R&& run, C&& cancel) : mRun(std::forward<R>(run)), mCancel(std::forward<C>(cancel))
    {
    }

    void operator()(bool cancelled)
    {
        if (cancelled)
            mCancel();
        else
            mRun();
    }

private:
    Run mRun;
    Cancel mCancel;
};
} // namespace CommandQueueHelper

/** A ring of at most `M` commands of at most `N` bytes each (interface pointer
    and captures), for exactly one producer thread and one consumer thread.
    A command is a `void(bool)` callable; the flag tells it that it is being
    cancelled. Nothing is allocated after construction and no lock is taken. */
template <std::size_t N, std::size_t M>
class CommandQueue
{
    // The storage of one command followed by its empty flag; the entry size
    // is a multiple of 16 bytes (80 for N = 64, 336 for N = 328).
    struct alignas(16) Entry
    {
        alignas(16) unsigned char mStorage[N];
        bool mEmpty = true;
    };

public:
    using Command = stlutils::stack_function_base<void, bool>;

    /** Entries in the ring: one always stays free to tell full from empty. */
    static constexpr std::size_t kCapacity = M + 1;
    /** Bytes per entry: the command storage and its flag, rounded up to 16. */
    static constexpr std::size_t kEntrySize = sizeof(Entry);

    CommandQueue();
    /** Destroys the commands still queued without running them. */
    ~CommandQueue();

    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    /** Producer side: queues `object.member(args...)`. Answers false, and
        releases what the command captured, when the queue is full. */
    template <class T, class... Args>
    bool Enqueue(T& object, void (T::*member)(Args...), typename CommandQueueHelper::identity<Args>::type... args)
    {
        CommandQueueHelper::MemberCall<T, Args...> command(object, member, std::move(args)...);
        return Push(std::move(command));
    }

    /** Producer side: queues a command that calls `run()`, or `cancel()` when
        it is cancelled. Answers false, and releases both, when full. */
    template <
        class Run, class Cancel,
        class = std::enable_if_t<std::is_invocable_v<std::decay_t<Run>&> && std::is_invocable_v<std::decay_t<Cancel>&>>>
    bool Enqueue(Run&& run, Cancel&& cancel)
    {
        CommandQueueHelper::RunOrCancel<std::decay_t<Run>, std::decay_t<Cancel>> command(std::forward<Run>(run),
                                                                                         std::forward<Cancel>(cancel));
        return Push(std::move(command));
    }

    /** Consumer side: takes the oldest command out of the ring and runs it
        with the given flag. Answers false when the queue was empty. */
    bool RunNext(bool cancelled);

    /** Consumer side: runs every queued command, oldest first, until the queue
        is empty (commands queued meanwhile included). */
    void Drain();

    /** Consumer side: destroys every queued command without running it. */
    void Clear();

    /** True when nothing is queued (exact only on the consumer thread). */
    bool IsEmpty() const;
    /** True when no command fits (exact only on the producer thread). */
    bool IsFull() const;

private:
    template <class F>
    bool Push(F&& command)
    {
        using Impl = stlutils::stack_function_impl<std::decay_t<F>, void, bool>;
        static_assert(stlutils::stack_function_fits_v<std::decay_t<F>, N, 16, void, bool>,
                      "the command does not fit into this queue's entries");

        // The consumer has finished moving the command out of the entry
        // about to be reused.
        std::size_t place = 0;
        if (!mIndices.Writable(place))
            return false;

        Entry& entry = mEntries[place];
        Impl::construct(entry.mStorage, std::forward<F>(command));
        entry.mEmpty = false;
        mIndices.Written(place);
        return true;
    }

    // Producer and consumer indices on separate cache lines.
    LockFreeRingIndices<kCapacity, 64> mIndices;
    alignas(64) std::unique_ptr<Entry[]> mEntries;
};

template <std::size_t N, std::size_t M>
CommandQueue<N, M>::CommandQueue() : mEntries(new Entry[kCapacity])
{
}

template <std::size_t N, std::size_t M>
CommandQueue<N, M>::~CommandQueue()
{
    Clear();
}

template <std::size_t N, std::size_t M>
bool CommandQueue<N, M>::RunNext(bool cancelled)
{
    std::size_t read = 0;
    if (!mIndices.Readable(read))
        return false;

    // Move the command out before publishing the read index, so that the
    // producer may refill the entry while the command runs.
    alignas(16) unsigned char local[N];
    Command* command = nullptr;
    Entry& entry = mEntries[read];
    if (!entry.mEmpty)
    {
        Command* stored = Command::from_storage(entry.mStorage);
        stored->move_into(local);
        stored->~Command();
        entry.mEmpty = true;
        command = Command::from_storage(local);
    }
    mIndices.Consumed(read);

    if (command == nullptr)
        return true;
    struct Destroy
    {
        Command* mCommand;
        ~Destroy() { mCommand->~Command(); }
    } destroy{command};
    command->invoke(cancelled);
    return true;
}

template <std::size_t N, std::size_t M>
void CommandQueue<N, M>::Drain()
{
    while (RunNext(false))
    {
    }
}

template <std::size_t N, std::size_t M>
void CommandQueue<N, M>::Clear()
{
    mIndices.ConsumeAll([&](std::size_t place) {
        Entry& entry = mEntries[place];
        if (!entry.mEmpty)
        {
            Command::from_storage(entry.mStorage)->~Command();
            entry.mEmpty = true;
        }
    });
}

template <std::size_t N, std::size_t M>
bool CommandQueue<N, M>::IsEmpty() const
{
    return mIndices.IsEmpty();
}

template <std::size_t N, std::size_t M>
bool CommandQueue<N, M>::IsFull() const
{
    return mIndices.IsFull();
}

// The queue sizes the engine uses, instantiated once in CommandQueue.cpp.
extern template class CommandQueue<64, 10>;
extern template class CommandQueue<64, 12>;
extern template class CommandQueue<328, 10>;
} // namespace Quilvane::dsp
