#pragma once
// The one loader of libraries bound at run time (the processor library,
// libsndfile, SQLite, the MIDI-output library). One object holds one library;
// keep it alive for as long as any address obtained from it is used.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quilvane
{
class DynamicLibrary
{
public:
    DynamicLibrary() = default;
    /** Closes the library, if one is loaded. */
    ~DynamicLibrary();

    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    /** Opens a shared library (`isBundle` false) or a plug-in bundle folder
        ("X.vst3", whose "Contents/x86_64-linux/X.so" is opened). True when a
        handle was obtained; in shared-library mode a failure leaves the loader's
        reason in GetLastError(). */
    bool Load(const char* path, bool isBundle);

    /** The address of an exported function, or null. In bundle mode with
        `callBundleEntry` set, the bundle's entry function is run first. */
    void* GetSymbol(const char* name, bool callBundleEntry);

    /** The loader's message of the last failed load or lookup (shared-library mode). */
    const std::string& GetLastError() const { return mLastError; }

    /** True while a library is loaded. */
    bool IsLoaded() const { return mHandle != nullptr; }

    /** Marks the calling thread as one that a module's unloading may wait for
        (a message thread of our own, joined by a static destructor while the
        loader holds its lock). Libraries such a thread closes are only set
        aside, as if closed, and ClosePending closes them on another thread:
        closing them there would wait for the loader's lock forever. */
    static void SetClosesDeferredOnThisThread(bool deferred);
    /** True when the calling thread sets its closes aside. */
    static bool AreClosesDeferredOnThisThread();
    /** Closes the libraries set aside so far and answers how many; does
        nothing on a thread that sets its closes aside. */
    static std::size_t ClosePending();
    /** Libraries set aside and not closed yet. */
    static std::size_t PendingCloseCount();

    /** Whole pages of a loaded module's relocation table (DT_RELA/DT_REL,
        with the packed DT_RELR beside it, or the larger of the two apart),
        `mBegin` to `mEnd`; empty when none lies in a read-only segment. */
    struct PageRange
    {
        std::uintptr_t mBegin = 0;
        std::uintptr_t mEnd = 0;
        std::size_t Size() const { return mEnd - mBegin; }
    };

    /** The relocation table pages of the loaded module that holds `address`
        (empty when no module holds it). */
    static PageRange RelocationTablePages(const void* address);

    /** Gives the resident pages of that table back to the system and answers
        the range. The loader reads the table once, while it binds the module;
        nothing reads it afterwards, and a page read again is read from the
        file. Load does it for every library it opens; a module loaded by
        someone else can do it for itself. */
    static PageRange ReleaseRelocationTable(const void* address);

private:
    void Close();
    /** ReleaseRelocationTable for the library just opened, if any. */
    void ReleaseLoadedRelocationTable() const;

    void* mHandle = nullptr;
    bool mIsBundle = false;
    std::string mLastError;
};
} // namespace Quilvane
