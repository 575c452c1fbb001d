#include "MTSClient.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>

namespace Quilvane::mtsesp
{
namespace
{
// The functions a master library exports for its clients, by their names.
using VoidFunction = void (*)();
using BoolFunction = bool (*)();
using NoteFilterFunction = bool (*)(char, char);
using TableFunction = const double* (*)();
using ChannelTableFunction = const double* (*)(char);
using ChannelFlagFunction = bool (*)(char);

constexpr const char* kLibraryName = "libMTS.so";

/** True when the path names an existing regular file (dlopen is only ever
    given such absolute paths, so the loader never searches for a name). */
bool IsRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

template <class F>
F Bind(void* handle, const char* name)
{
    return reinterpret_cast<F>(::dlsym(handle, name));
}

/** The frequency of a MIDI note in twelve-tone equal temperament, A4 = 440 Hz. */
double EqualTemperedFrequency(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}
} // namespace

struct MTSClient
{
    void* handle = nullptr;
    std::string path;
    VoidFunction registerClient = nullptr;
    VoidFunction deregisterClient = nullptr;
    BoolFunction hasMaster = nullptr;
    NoteFilterFunction shouldFilterNote = nullptr;
    NoteFilterFunction shouldFilterNoteMultiChannel = nullptr;
    TableFunction tuningTable = nullptr;
    ChannelTableFunction multiChannelTuningTable = nullptr;
    ChannelFlagFunction useMultiChannelTuning = nullptr;

    /** Binds the library at `libraryPath`; keeps it only when it has the
        functions every master library has, then registers with it. */
    bool Load(const std::string& libraryPath)
    {
        if (libraryPath.empty() || libraryPath.front() != '/' || !IsRegularFile(libraryPath))
            return false;
        handle = ::dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return false;
        registerClient = Bind<VoidFunction>(handle, "MTS_RegisterClient");
        deregisterClient = Bind<VoidFunction>(handle, "MTS_DeregisterClient");
        hasMaster = Bind<BoolFunction>(handle, "MTS_HasMaster");
        shouldFilterNote = Bind<NoteFilterFunction>(handle, "MTS_ShouldFilterNote");
        shouldFilterNoteMultiChannel = Bind<NoteFilterFunction>(handle, "MTS_ShouldFilterNoteMultiChannel");
        tuningTable = Bind<TableFunction>(handle, "MTS_GetTuningTable");
        multiChannelTuningTable = Bind<ChannelTableFunction>(handle, "MTS_GetMultiChannelTuningTable");
        useMultiChannelTuning = Bind<ChannelFlagFunction>(handle, "MTS_UseMultiChannelTuning");
        if (registerClient == nullptr || deregisterClient == nullptr || hasMaster == nullptr || tuningTable == nullptr)
        {
            Unload();
            return false;
        }
        path = libraryPath;
        registerClient();
        return true;
    }

    void Unload()
    {
        if (handle != nullptr)
            ::dlclose(handle);
        *this = MTSClient{};
    }

    bool Loaded() const { return handle != nullptr; }

    /** True when the master keeps a table of its own for this channel. */
    bool UsesChannel(char channel) const
    {
        return channel >= 0 && channel <= 15 && useMultiChannelTuning != nullptr && useMultiChannelTuning(channel);
    }

    /** The table of 128 frequencies that tunes this channel, or null. */
    const double* TableFor(char channel) const
    {
        if (UsesChannel(channel) && multiChannelTuningTable != nullptr)
        {
            if (const double* table = multiChannelTuningTable(channel))
                return table;
        }
        return tuningTable();
    }
};

std::vector<std::string> MTS_DefaultLibraryPaths()
{
    std::vector<std::string> paths = {std::string("/usr/local/lib/") + kLibraryName,
                                      std::string("/usr/lib/") + kLibraryName};
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
    {
        std::string folder = home;
        if (folder.back() != '/')
            folder += '/';
        paths.push_back(folder + ".local/lib/" + kLibraryName);
    }
    return paths;
}

MTSClient* MTS_RegisterClient()
{
    auto* client = new MTSClient;
    for (const std::string& path : MTS_DefaultLibraryPaths())
    {
        if (client->Load(path))
            break;
    }
    return client;
}

MTSClient* MTS_RegisterClientWithLibrary(const std::string& libraryPath)
{
    auto* client = new MTSClient;
    client->Load(libraryPath);
    return client;
}

void MTS_DeregisterClient(MTSClient* client)
{
    if (client == nullptr)
        return;
    if (client->Loaded())
        client->deregisterClient();
    client->Unload();
    delete client;
}

bool MTS_HasMaster(const MTSClient* client)
{
    return client != nullptr && client->Loaded() && client->hasMaster();
}

bool MTS_ShouldFilterNote(const MTSClient* client, char midinote, char midichannel)
{
    if (!MTS_HasMaster(client) || midinote < 0)
        return false;
    if (client->UsesChannel(midichannel) && client->shouldFilterNoteMultiChannel != nullptr)
        return client->shouldFilterNoteMultiChannel(midinote, midichannel);
    return client->shouldFilterNote != nullptr && client->shouldFilterNote(midinote, midichannel);
}

double MTS_RetuningInSemitones(const MTSClient* client, char midinote, char midichannel)
{
    if (!MTS_HasMaster(client) || midinote < 0)
        return 0.0;
    const double* table = client->TableFor(midichannel);
    if (table == nullptr)
        return 0.0;
    const double frequency = table[static_cast<int>(midinote)];
    // A table entry that is no frequency at all must not turn into a NaN or an
    // infinite pitch further down.
    if (!(frequency > 0.0) || !std::isfinite(frequency))
        return 0.0;
    return 12.0 * std::log2(frequency / EqualTemperedFrequency(midinote));
}

const std::string& MTS_GetLibraryPath(const MTSClient* client)
{
    static const std::string none;
    return client != nullptr ? client->path : none;
}
} // namespace Quilvane::mtsesp
