#pragma once
// The sound-engine processors named by the contents XML: which library to load
// and under which instance name the parameters address it. Process-wide,
// filled once by the contents loader and afterwards only read.

#include "CSingleton.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace Quilvane::WrapperLib
{
/** One processor: its library file, its instance name, its position in the
    list and whether it is the main processor. */
struct ProcessorDescriptor
{
    std::string mLibraryPath;
    std::string mInstanceName;
    std::int32_t mIndex = -1;
    bool mIsMain = false;
};

/** A reader's last found instance name and its index: tens of thousands of
    parameters read one after the other name the same processor. It answers
    again only while the list is as it was when it was filled. */
struct ProcessorIndexMemo
{
    std::uint64_t mVersion = 0;
    std::string mName;
    std::int32_t mIndex = -1;
};

class ProcessorDescriptors : public CSingleton<ProcessorDescriptors>
{
public:
    ProcessorDescriptors();
    ~ProcessorDescriptors() override = default;

    /** Appends a descriptor; its index becomes its position. Returns that index.
        `reading` names the read that adds it (NewReading), for RemoveAddedBy. */
    std::int32_t Add(const std::string& libraryPath, const std::string& instanceName, bool isMain,
                     std::uint64_t reading = 0);
    /** A number no other read of this process has: what a read passes to Add. */
    static std::uint64_t NewReading();
    /** Drops the descriptors that the read `reading` (not 0) added, and no others: a
        read takes back what it added (a failed one, or one that wanted only the
        descriptor set) while other reads of other contents may have added theirs after
        it. The descriptors after them move down and take their new positions as
        indexes, but parameters already set up for them by another read keep the old
        index: the result is consistent only when the removed descriptors are the
        last ones. A descriptor of another read that moves is logged as an error. */
    void RemoveAddedBy(std::uint64_t reading);
    /** True when a descriptor has that instance name. */
    bool Contains(const std::string& instanceName) const;
    /** The first main descriptor; logs and answers the empty default when none is main. */
    ProcessorDescriptor GetMainProcessor() const;
    /** The first descriptor of that instance name (exact); logs and answers the
        empty default when none matches. */
    ProcessorDescriptor GetProcessorByInstance(const std::string& instanceName) const;
    /** The index of that descriptor, read as GetProcessorByInstance reads it;
        -1 when none matches (logged) or its instance name is empty. */
    std::int32_t GetIndexByInstance(const std::string& instanceName) const;
    /** GetIndexByInstance, answered from `memo` when it holds that name and no
        descriptor was added or dropped since it was filled; a name found fills it. */
    std::int32_t GetIndexByInstance(std::string_view instanceName, ProcessorIndexMemo& memo) const;
    /** A copy of every descriptor, in reading order. */
    std::vector<ProcessorDescriptor> GetAll() const;
    std::size_t Size() const;
    /** Drops the descriptors from `size` on: a failed read takes back what it added. */
    void TruncateTo(std::size_t size);

private:
    /** The first descriptor of that instance name; the caller holds the mutex. */
    const ProcessorDescriptor* FindByInstance(std::string_view instanceName) const;

    mutable std::mutex mMutex;
    std::vector<ProcessorDescriptor> mDescriptors;
    /** The read that added each descriptor (0: none named). */
    std::vector<std::uint64_t> mReadings;
    /** A number no other state of any list in the process had: taken afresh at
        construction and at every change (under the mutex). A memo of another
        number is not read; memos start at 0, which no list has. */
    std::atomic<std::uint64_t> mVersion;
};

/** The folder of a bundle's binaries, beside its resources folder. */
inline constexpr const char* kBundleBinaryFolder = "x86_64-linux";

/** The library file of a `processor` element: "<libpath>/lib<libname>.so",
    looked up first in the bundle's binary folder (the resources folder's
    sibling "x86_64-linux", where the bundle installs it beside its module),
    then inside the resources folder; when it exists in neither, the path in
    the resources folder is answered. A library path that is absolute, climbs
    with "..", or leads out of the folder it is resolved in through a symbolic
    link is refused: it logs an error (category "description") and throws
    CException. `resourcesFolder` empty means the process's resources folder. */
std::string ResolveProcessorLibraryPath(const std::string& libPath, const std::string& libName,
                                        const std::string& resourcesFolder = {});
} // namespace Quilvane::WrapperLib
