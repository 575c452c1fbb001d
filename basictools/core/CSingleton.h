#pragma once
// Process-wide objects created on first use. Each deliverable has its own
// instances, since each instantiation's statics live in the module that
// instantiates it.

#include <atomic>
#include <cstdint>
#include <mutex>

template <class T>
class CSingleton
{
public:
    /** Returns the instance, creating it on first use (double-checked). */
    static T* GetInstance()
    {
        if (sCreated.load(std::memory_order_acquire))
            return sInstance;
        std::lock_guard<std::mutex> lock(sMutex);
        if (!sCreated.load(std::memory_order_relaxed))
        {
            T* fresh = new T();
            delete sInstance;
            sInstance = fresh;
            sCreated.exchange(true, std::memory_order_acq_rel);
        }
        return sInstance;
    }

    /** True while an instance exists. */
    static bool Exists() { return sCreated.load(std::memory_order_acquire); }

    /** Destroys the instance (if any); the next GetInstance creates a fresh one. */
    static void DestroyInstance()
    {
        std::lock_guard<std::mutex> lock(sMutex);
        DestroyInstanceLocked();
    }

protected:
    CSingleton() = default;
    virtual ~CSingleton() = default;

    /** Caller holds the singleton mutex. */
    static void DestroyInstanceLocked()
    {
        if (!sCreated.load(std::memory_order_acquire))
            return;
        T* old = sInstance;
        sInstance = nullptr;
        sCreated.store(false, std::memory_order_release);
        delete old;
    }

    static std::mutex& SingletonMutex() { return sMutex; }

private:
    static inline T* sInstance = nullptr;
    static inline std::atomic<bool> sCreated{false};
    static inline std::mutex sMutex;
};

/** A process-wide instance that lives while at least one reference exists. */
template <class T>
class CRefCountedSingleton : public CSingleton<T>
{
public:
    /** A handle whose construction takes one reference and destruction gives it back. */
    class Ref
    {
    public:
        Ref() { CRefCountedSingleton<T>::GetInstance(); }
        virtual ~Ref() { CRefCountedSingleton<T>::Release(); }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        T* operator->() const { return CSingleton<T>::GetInstance(); }
    };

    /** Takes one reference and returns the instance. */
    static T* GetInstance()
    {
        {
            std::lock_guard<std::mutex> lock(sCountMutex);
            ++sCount;
        }
        return CSingleton<T>::GetInstance();
    }

    /** Gives back one reference; the last one destroys the instance. */
    static void Release()
    {
        std::lock_guard<std::mutex> lock(sCountMutex);
        if (sCount <= 0)
            return;
        if (--sCount == 0)
        {
            std::lock_guard<std::mutex> single(CSingleton<T>::SingletonMutex());
            CSingleton<T>::DestroyInstanceLocked();
        }
    }

    static int64_t RefCount()
    {
        std::lock_guard<std::mutex> lock(sCountMutex);
        return sCount;
    }

private:
    static inline int64_t sCount = 0;
    static inline std::mutex sCountMutex;
};
