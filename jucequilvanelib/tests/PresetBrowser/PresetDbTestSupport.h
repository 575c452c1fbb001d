#pragma once
// Fixtures of the preset database tests: scratch database files, and the real
// sqlite3 command-line tool as the reference that reads and writes them.

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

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
} // namespace presetdbtest
