#pragma once
// Fixtures of the preset database tests: scratch database files, and the real
// sqlite3 command-line tool as the reference that reads and writes them.

#include "ExternalTool.h"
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
    binds (Debian's, found by the loader; the handle stays open); -1 without it. */
inline long long SqliteMemoryUsed()
{
    using MemoryUsed = long long (*)();
    static const MemoryUsed used = [] {
        void* library = ::dlopen("libsqlite3.so.0", RTLD_NOW);
        return library != nullptr ? reinterpret_cast<MemoryUsed>(::dlsym(library, "sqlite3_memory_used")) : nullptr;
    }();
    return used != nullptr ? used() : -1;
}
} // namespace presetdbtest
