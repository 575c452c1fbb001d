#pragma once
// The one loader of libraries bound at run time (the processor library,
// libsndfile, SQLite, the MIDI-output library). One object holds one library;
// keep it alive for as long as any address obtained from it is used.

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

private:
    void Close();

    void* mHandle = nullptr;
    bool mIsBundle = false;
    std::string mLastError;
};
} // namespace Quilvane
