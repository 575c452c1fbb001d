# Shared build settings of tools/test.sh, tools/run.sh and tools/bench.sh (sourced).
# ccache hits from any checkout folder: paths are rewritten relative to it.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
# A miss (every compile of a cold run) costs the compile alone: the depend
# mode takes the headers from the compiler's own dependency output instead of
# running the preprocessor once more (about a tenth of a GUI file's compile).
export CCACHE_DEPEND="${CCACHE_DEPEND:-1}"
# Targets with precompiled headers (the GUI library) stay cacheable.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
ORVELLA_JOBS="${ORVELLA_JOBS:-$(nproc)}"
# Sanitizer settings for the test run. The leak checker of clang 14's runtime
# reads the dynamic TLS blocks it recorded through __tls_get_addr, and after a
# library with thread-local data was unloaded (the processor library between
# instances) it can follow a stale record and crash at the exit check; the
# records are not taken (intercept_tls_get_addr=0). The cost: a block that
# only a dynamic thread-local pointer holds would be reported as a leak.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The sanitizer trees are built with clang, whose runtimes write a report's
# file and line through LLVM's symbolizer.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export ASAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
if [ -z "${TSAN_SYMBOLIZER_PATH:-}" ] && [ -x /usr/lib/llvm-14/bin/llvm-symbolizer ]; then
  export TSAN_SYMBOLIZER_PATH=/usr/lib/llvm-14/bin/llvm-symbolizer
fi
