/* A stand-in for the SQLite library that exports every entry point the preset
   database binds except sqlite3_column_name: the binding must refuse it. None
   of these is ever called. */
#define STUB(name)                                                                                                     \
    int name(void);                                                                                                    \
    int name(void)                                                                                                     \
    {                                                                                                                  \
        return 1;                                                                                                      \
    }

STUB(sqlite3_close)
STUB(sqlite3_open)
STUB(sqlite3_busy_timeout)
STUB(sqlite3_exec)
STUB(sqlite3_free)
STUB(sqlite3_wal_checkpoint_v2)
STUB(sqlite3_errmsg)
STUB(sqlite3_prepare)
STUB(sqlite3_prepare_v2)
STUB(sqlite3_bind_blob)
STUB(sqlite3_step)
STUB(sqlite3_finalize)
STUB(sqlite3_column_bytes)
STUB(sqlite3_column_blob)
STUB(sqlite3_bind_text)
STUB(sqlite3_bind_int64)
STUB(sqlite3_bind_double)
STUB(sqlite3_bind_null)
STUB(sqlite3_column_count)
STUB(sqlite3_column_text)
