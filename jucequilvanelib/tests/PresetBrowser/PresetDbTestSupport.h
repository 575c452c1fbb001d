#pragma once
// Fixtures of the preset database tests: scratch database files, and the real
// sqlite3 command-line tool as the reference that reads and writes them.

#include "ExternalTool.h"
#include "PresetBrowser/Database.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace presetdbtest
{
/** Runs the sqlite3 tool on a file with the statements on its standard input
    and answers what it printed (standard output only). */
inline std::string Sqlite3(const std::string& file, const std::string& statements)
{
    const std::string command = "printf '%s' " + testsupport::ShellQuote(statements) + " | sqlite3 -batch " +
                                testsupport::ShellQuote(file) + " 2>/dev/null";
    return testsupport::CommandOutput(command);
}

/** A fresh folder's path for a database file named "db.db3". */
inline std::string FreshDatabasePath(const std::string& name)
{
    return testsupport::FreshScratchFolder(name) + "/db.db3";
}

/** The bytes SQLite holds in this process, asked of the library the database
    binds (the first of its candidates that loads: a private copy in the shared
    folder, else the system's; the handle stays open); -1 without one. */
inline long long SqliteMemoryUsed()
{
    using MemoryUsed = long long (*)();
    static const MemoryUsed used = [] {
        for (const std::string& candidate : Quilvane::JuceQuilvaneLib::Database::LibraryCandidates())
            if (void* library = ::dlopen(candidate.c_str(), RTLD_NOW))
                if (void* function = ::dlsym(library, "sqlite3_memory_used"))
                    return reinterpret_cast<MemoryUsed>(function);
        return MemoryUsed{nullptr};
    }();
    return used != nullptr ? used() : -1;
}
} // namespace presetdbtest
