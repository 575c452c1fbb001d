#pragma once
// A module that tells attached observers about every parameter it is given,
// as the modulation system's function generators need to follow their
// points and settings.

#include "modsources/IGenerator.h"

#include <cstdint>
#include <type_traits>

namespace Quilvane::dsp
{
/** `Base` (a unit module) whose `SetParameter` and `SetParameterValue` also
    call `OnParameterChanged` on each attached observer, in attachment order,
    synchronously on the thread that sets the parameter. Observers are linked
    through themselves, so attaching allocates nothing. A copy starts with no
    observers. */
template <class Base>
class Observable : public Base
{
public:
    /** Something that follows an observable's parameters. Detaches itself
        when destroyed; the observable detaches every observer when it goes. */
    class IObserver
    {
    public:
        virtual ~IObserver()
        {
            if (mObservable != nullptr)
                mObservable->RemoveObserver(*this);
        }
        /** A parameter was set: its index and its normalised position. */
        virtual void OnParameterChanged(std::uint32_t index, float normalised) = 0;

        /** The observable attached to, or null. */
        Observable* GetObservable() const { return mObservable; }

    protected:
        IObserver() = default;
        IObserver(const IObserver&) = delete;
        IObserver& operator=(const IObserver&) = delete;

    private:
        friend class Observable;
        IObserver* mNext = nullptr;
        Observable* mObservable = nullptr;
    };

    using Base::Base;

    Observable(const Observable& other) : Base(other) {}
    Observable& operator=(const Observable& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~Observable() override
    {
        for (IObserver* observer = mHead; observer != nullptr;)
        {
            IObserver* next = observer->mNext;
            observer->mNext = nullptr;
            observer->mObservable = nullptr;
            observer = next;
        }
        mHead = nullptr;
    }

    /** Appends an observer (moving it from any observable it follows). */
    void AddObserver(IObserver& observer)
    {
        if (observer.mObservable != nullptr)
            observer.mObservable->RemoveObserver(observer);
        IObserver** link = &mHead;
        while (*link != nullptr)
            link = &(*link)->mNext;
        *link = &observer;
        observer.mObservable = this;
    }

    /** Detaches an observer; nothing when it is not attached here. */
    void RemoveObserver(IObserver& observer)
    {
        for (IObserver** link = &mHead; *link != nullptr; link = &(*link)->mNext)
        {
            if (*link == &observer)
            {
                *link = observer.mNext;
                observer.mNext = nullptr;
                observer.mObservable = nullptr;
                return;
            }
        }
    }

    /** Stores the position as the base does, then tells every observer. */
    bool SetParameter(std::uint32_t index, float position) override
    {
        if (!Base::SetParameter(index, position))
            return false;
        Notify(index, position);
        return true;
    }

    /** Stores the plain value as the base does; when the value differs from
        the one held, tells every observer the parameter's new position. A
        value the record already holds as its newer side, with its changed
        byte clear, is neither stored nor told: the store would change
        nothing, and the value does not differ (a generator that reports the
        same feedback block after block makes no store). */
    bool SetParameterValue(std::uint32_t index, float value) override
    {
        static_assert(std::is_same_v<decltype(&Base::SetParameterValue), bool (UnitModule::*)(std::uint32_t, float)>,
                      "the base stores its values as UnitModule does");
        if (index < this->params.size() && StoreWouldKeep(this->params[index], this->changed[index], value, false))
            return true;
        const bool differs = index < this->params.size() && this->params[index].GetValue() != value;
        if (!Base::SetParameterValue(index, value))
            return false;
        if (differs)
            Notify(index, this->params[index].GetNormalized());
        return true;
    }

private:
    void Notify(std::uint32_t index, float normalised)
    {
        for (IObserver* observer = mHead; observer != nullptr;)
        {
            // An observer may detach itself while it is told.
            IObserver* next = observer->mNext;
            observer->OnParameterChanged(index, normalised);
            observer = next;
        }
    }

    IObserver* mHead = nullptr;
};

extern template class Observable<IGenerator>;
} // namespace Quilvane::dsp
