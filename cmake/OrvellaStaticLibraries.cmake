# Libraries the deliverables carry.
#
# Orvella.so and liborvellaProcessor.so must load on a machine that has a
# desktop and a plug-in host and nothing else installed for us. A library that
# is not part of every desktop Linux is linked in from Debian's static archive
# where that archive is position-independent code, its symbols kept local by
# the version scripts so that they never meet a host's copy: OpenSSL's
# libcrypto and zlib (OPENSSL_USE_STATIC_LIBS, ZLIB_USE_STATIC_LIBS, set before
# their find_package) and FFTW (orvella::fftw3f below).
#
# Debian builds the archives of abseil, boost serialization and libresample
# as position-independent executable code (thread-local accesses in the
# local-exec model, direct references to the C and C++ libraries' data),
# which no shared object can hold. Those stay shared libraries: the bundle
# carries Debian's copies beside its binaries (cmake/CopyBundledLibraries.cmake)
# and the binaries find them there first (orvella_find_libraries_beside()).
#
# What the deliverables may name at run time is checked by
# cmake/CheckDeliverableLinks.cmake (test deliverables_LinkOnlySystemLibraries).

# The file names of those archives, for a shared object that links one and
# keeps its symbols local without a version script (--exclude-libs).
set(ORVELLA_SYSTEM_ARCHIVES libz.a libcrypto.a libfftw3f.a)

add_library(orvella::fftw3f STATIC IMPORTED GLOBAL)
find_library(_orvella_fftw3f_archive NAMES libfftw3f.a REQUIRED NO_CACHE)
set_target_properties(orvella::fftw3f PROPERTIES
  IMPORTED_LOCATION "${_orvella_fftw3f_archive}"
  INTERFACE_LINK_LIBRARIES m)

# orvella_find_libraries_beside(<target>)
# The binary looks for the libraries it needs in its own folder first
# ($ORIGIN), and so do the libraries it loads from there: an old-style
# DT_RPATH, which the loader also applies to the dependencies of those
# libraries (a DT_RUNPATH would not).
function(orvella_find_libraries_beside target)
  set_target_properties(${target} PROPERTIES
    BUILD_RPATH "\$ORIGIN"
    INSTALL_RPATH "\$ORIGIN"
    BUILD_WITH_INSTALL_RPATH ON)
  target_link_options(${target} PRIVATE "LINKER:--disable-new-dtags")
endfunction()

# orvella_bind_exit_handlers_to_module(<target>)
# A library's atexit() is the C library's per-module one (libc_nonshared.a,
# tied to the module's __dso_handle): its handlers run when the host unloads
# the module. ThreadSanitizer's runtime, linked ahead of it, exports an atexit
# of its own that forgets the module, so a handler the module registers would
# run at the host's exit, after the module's code is gone. Linking the
# per-module archive into the module keeps the binding every other build has.
function(orvella_bind_exit_handlers_to_module target)
  if(NOT ORVELLA_TSAN)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=libc_nonshared.a
    OUTPUT_VARIABLE _nonshared OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_nonshared}" OR NOT EXISTS "${_nonshared}")
    message(FATAL_ERROR "orvella_bind_exit_handlers_to_module(${target}): libc_nonshared.a not found")
  endif()
  target_link_options(${target} PRIVATE "LINKER:--whole-archive" "${_nonshared}" "LINKER:--no-whole-archive")
endfunction()
