# The project's JUCE module library.
#
# Debian's juce::juce_<module> targets are INTERFACE libraries that carry the
# module sources, so every target linking them would compile JUCE again. This
# file builds the modules the project uses ONCE, into the static,
# position-independent library `orvella_juce`, and gives its consumers only
# what they need to use it: the module include folder, the module/settings
# compile definitions and the system libraries the modules call.
#
# To add a module, append it to ORVELLA_JUCE_MODULES (JUCE's own dependency
# order does not matter; each module's dependencies must be listed too) and,
# when it needs system libraries, add them to ORVELLA_JUCE_SYSTEM_LIBS.

set(ORVELLA_JUCE_MODULES
  juce_core
  juce_events
  juce_data_structures
  juce_graphics
  juce_gui_basics
  juce_gui_extra
  juce_opengl)

# The libraries the modules above link on Linux (juce_core: zlib, threads,
# dlopen, clock/shm functions; juce_graphics: freetype, through the
# pkg-config target the module declares, and the system PNG and JPEG
# libraries Debian builds it against; juce_opengl: GL). X11 and its
# extensions are loaded by name at run time.
set(ORVELLA_JUCE_SYSTEM_LIBS
  Threads::Threads
  ZLIB::ZLIB
  ${CMAKE_DL_LIBS}
  rt
  juce::pkgconfig_juce_graphics_LINUX_DEPS
  juce::pkgconfig_JUCE_IMG_LINUX_DEPS
  GL)

# Settings every translation unit that includes a JUCE module header must see,
# identical in the library and in its consumers.
set(_orvella_juce_defs
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=0
  $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
foreach(_module IN LISTS ORVELLA_JUCE_MODULES)
  list(APPEND _orvella_juce_defs JUCE_MODULE_AVAILABLE_${_module}=1)
endforeach()

# Debian's juce_core asks for zlib by its bare name, which links the shared
# library; the deliverables carry zlib's static archive instead
# (cmake/OrvellaStaticLibraries.cmake).
get_target_property(_orvella_juce_core juce::juce_core ALIASED_TARGET)
if(NOT _orvella_juce_core)
  set(_orvella_juce_core juce::juce_core)
endif()
get_target_property(_orvella_juce_core_links ${_orvella_juce_core} INTERFACE_LINK_LIBRARIES)
if(_orvella_juce_core_links)
  list(TRANSFORM _orvella_juce_core_links REPLACE "^z$" "ZLIB::ZLIB")
  set_property(TARGET ${_orvella_juce_core} PROPERTY INTERFACE_LINK_LIBRARIES "${_orvella_juce_core_links}")
endif()

add_library(orvella_juce STATIC)
set_target_properties(orvella_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# PRIVATE: the module sources, include folders and definitions apply to this
# library's own compilation only.
foreach(_module IN LISTS ORVELLA_JUCE_MODULES)
  target_link_libraries(orvella_juce PRIVATE juce::${_module})
endforeach()
# JUCE's own sources: no warnings of ours, and none of theirs in our logs.
target_compile_options(orvella_juce PRIVATE -w)
# The toolkit is not ours to check: in the address-sanitizer tree it is built
# plain, lightly optimised and without debug info (our code around it stays
# instrumented), which cuts its share of the test build by more than half.
if(ORVELLA_SANITIZE)
  target_compile_options(orvella_juce PRIVATE -fno-sanitize=all -g0 -O1)
endif()
target_compile_definitions(orvella_juce PRIVATE ${_orvella_juce_defs})

# What consumers get. The project settings target is public (definitions only).
target_link_libraries(orvella_juce PUBLIC orvella_juce_settings ${ORVELLA_JUCE_SYSTEM_LIBS})
target_compile_definitions(orvella_juce INTERFACE ${_orvella_juce_defs})
target_compile_features(orvella_juce INTERFACE cxx_std_17)
get_target_property(_orvella_juce_includes juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)
target_include_directories(orvella_juce SYSTEM INTERFACE ${_orvella_juce_includes})

# The toolkit's audio basics (its Standard MIDI File reader, for the GUI's
# MIDI file import), compiled once into a library of their own: they stay out
# of `orvella_juce`, whose consumers' definitions would all change, and out of
# the VST3 host, which compiles them with its hosting modules.
add_library(orvella_juce_audio_basics STATIC)
set_target_properties(orvella_juce_audio_basics PROPERTIES POSITION_INDEPENDENT_CODE ON)
get_target_property(_orvella_audio_basics_sources juce::juce_audio_basics INTERFACE_SOURCES)
target_sources(orvella_juce_audio_basics PRIVATE ${_orvella_audio_basics_sources})
target_link_libraries(orvella_juce_audio_basics PUBLIC orvella_juce)
target_compile_options(orvella_juce_audio_basics PRIVATE -w)
if(ORVELLA_SANITIZE)
  target_compile_options(orvella_juce_audio_basics PRIVATE -fno-sanitize=all -g0 -O1)
endif()
target_compile_definitions(orvella_juce_audio_basics PRIVATE JUCE_MODULE_AVAILABLE_juce_audio_basics=1)
unset(_orvella_audio_basics_sources)

# The toolkit's MIDI devices (the hardware controllers' output ports when the
# maker's MIDI-output library is not installed), on top of the audio basics,
# in a library of their own for the same reason: ALSA's sequencer on, JACK off.
add_library(orvella_juce_audio_devices STATIC)
set_target_properties(orvella_juce_audio_devices PROPERTIES POSITION_INDEPENDENT_CODE ON)
get_target_property(_orvella_audio_devices_sources juce::juce_audio_devices INTERFACE_SOURCES)
target_sources(orvella_juce_audio_devices PRIVATE ${_orvella_audio_devices_sources})
target_link_libraries(orvella_juce_audio_devices PUBLIC orvella_juce_audio_basics asound)
target_compile_options(orvella_juce_audio_devices PRIVATE -w)
if(ORVELLA_SANITIZE)
  target_compile_options(orvella_juce_audio_devices PRIVATE -fno-sanitize=all -g0 -O1)
endif()
target_compile_definitions(orvella_juce_audio_devices PRIVATE JUCE_MODULE_AVAILABLE_juce_audio_basics=1
  JUCE_MODULE_AVAILABLE_juce_audio_devices=1 JUCE_ALSA=1 JUCE_JACK=0)
unset(_orvella_audio_devices_sources)

# The toolkit without its GUI modules, for the libraries that must not draw
# (the preset database): an include folder of the build tree that holds only
# the modules below, so that a GUI header named there does not compile; the
# definitions of the full toolkit, identical. A library links it PRIVATE and
# hands orvella_juce (the compiled modules) to its users.
set(ORVELLA_JUCE_HEADLESS_MODULES juce_core juce_events)
set(_orvella_juce_headless ${CMAKE_BINARY_DIR}/juce_headless)
file(MAKE_DIRECTORY ${_orvella_juce_headless})
foreach(_module IN LISTS ORVELLA_JUCE_HEADLESS_MODULES)
  set(_found "")
  foreach(_folder IN LISTS _orvella_juce_includes)
    if(NOT _found AND IS_DIRECTORY ${_folder}/${_module})
      set(_found ${_folder}/${_module})
    endif()
  endforeach()
  if(NOT _found)
    message(FATAL_ERROR "The JUCE module ${_module} is not in ${_orvella_juce_includes}")
  endif()
  file(CREATE_LINK ${_found} ${_orvella_juce_headless}/${_module} SYMBOLIC)
endforeach()
add_library(orvella_juce_headless INTERFACE)
target_link_libraries(orvella_juce_headless INTERFACE orvella_juce_settings)
target_compile_definitions(orvella_juce_headless INTERFACE ${_orvella_juce_defs})
target_compile_features(orvella_juce_headless INTERFACE cxx_std_17)
target_include_directories(orvella_juce_headless SYSTEM INTERFACE ${_orvella_juce_headless})

unset(_module)
unset(_orvella_juce_core)
unset(_orvella_juce_core_links)
unset(_orvella_juce_defs)
unset(_orvella_juce_includes)
unset(_orvella_juce_headless)
unset(_found)
unset(_folder)
