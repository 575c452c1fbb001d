#pragma once
// The microtuning client. A tuning master (a program or plug-in that sets the
// tuning of every instrument at once) publishes its tuning through a shared
// master library, libMTS.so. The client binds that library at run time when
// one is installed and asks it, per note, for the tuning; without the library
// (or without a master behind it) it reports no master, filters no note and
// retunes nothing.
//
// How the processor uses it:
//   - creates one client with the processor: `MTS_RegisterClient()`;
//   - each block, for the "MTS_HasMaster" parameter: `MTS_HasMaster(client)`;
//   - before each note-on: `MTS_ShouldFilterNote(client, key & 0x7F, channel)`,
//     dropping the note when it answers true;
//   - at voice start and each block for the sounding voices:
//     `MTS_RetuningInSemitones(client, key, channel)`, added to the key;
//   - at teardown: `MTS_DeregisterClient(client)`, which deregisters from the
//     library when one is loaded and deletes the client.
// The three queries run on the audio thread: they only call into the master
// library and read its tables, never allocate, lock or log.

#include <string>
#include <vector>

namespace Quilvane::mtsesp
{
/** One registered client of the master library (or of none). */
struct MTSClient;

/** Creates a client and binds the master library "libMTS.so" from the first
    of these folders that holds it: /usr/local/lib, /usr/lib, $HOME/.local/lib.
    The current folder and the loader's search path are never used. Without a
    library the client still exists and answers "no master". */
MTSClient* MTS_RegisterClient();

/** Creates a client bound to the master library at an explicit path (a file
    path; a library that cannot be loaded or lacks the master's functions
    leaves the client without a library). */
MTSClient* MTS_RegisterClientWithLibrary(const std::string& libraryPath);

/** Deregisters the client from the master library (only when one is loaded),
    unloads the library and deletes the client. Null is accepted. */
void MTS_DeregisterClient(MTSClient* client);

/** True when a master library is loaded and it reports a master. */
bool MTS_HasMaster(const MTSClient* client);

/** True when the master wants this note ignored (an unmapped key, or a key the
    master uses for its own controls). The channel is 0-15, or -1 when
    unknown. False without a master. */
bool MTS_ShouldFilterNote(const MTSClient* client, char midinote, char midichannel);

/** The master's tuning of a note as an offset from twelve-tone equal
    temperament (A4 = 440 Hz), in semitones; 0 without a master. The channel is
    0-15, or -1 when unknown (then the master's common table is used). */
double MTS_RetuningInSemitones(const MTSClient* client, char midinote, char midichannel);

/** The path of the bound master library, "" when none is loaded. */
const std::string& MTS_GetLibraryPath(const MTSClient* client);

/** The master library paths that `MTS_RegisterClient` tries, in order
    (the one under $HOME only when HOME is set to an absolute path). */
std::vector<std::string> MTS_DefaultLibraryPaths();
} // namespace Quilvane::mtsesp
