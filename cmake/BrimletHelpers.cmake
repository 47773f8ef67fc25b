# Warnings for our own targets only.
function(brimlet_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
endfunction()

# Whether any of the link items is Qt5::Widgets or one of our libraries that
# passes it on. A private link ($<LINK_ONLY:...>) does not: its user does not
# get Qt Widgets' include folders from it.
function(brimlet_uses_widgets out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(item IN LISTS ARGN)
    if(item STREQUAL "Qt5::Widgets")
      set(${out} TRUE PARENT_SCOPE)
      return()
    elseif(item MATCHES "^brimlet_" AND TARGET ${item})
      get_target_property(used ${item} INTERFACE_LINK_LIBRARIES)
      if(used)
        brimlet_uses_widgets(found ${used})
        if(found)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
      endif()
    endif()
  endforeach()
endfunction()

# Compiles the target with the shared precompiled header of Qt Core, Gui and
# Widgets (BRIMLET_PCH), if it uses Qt Widgets: a library of Qt Core alone does
# not see the rest of Qt.
function(brimlet_use_pch target)
  brimlet_uses_widgets(widgets ${ARGN})
  if(TARGET brimlet_pch AND widgets)
    target_precompile_headers(${target} REUSE_FROM brimlet_pch)
    # A header compiled with other flags is skipped in silence otherwise.
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    brimlet_empty_moc_without_pch(${target})
  endif()
endfunction()

# The moc file of a target whose listed headers declare no Q_OBJECT, Q_GADGET
# or Q_NAMESPACE holds nothing (a test's own .moc is included by its source),
# yet loading the precompiled header for it costs seconds: it compiles without.
# Should moc find something after all, it is only compiled slower.
function(brimlet_empty_moc_without_pch target)
  get_target_property(sources ${target} SOURCES)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.h$")
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
      file(STRINGS ${source} declares REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(declares)
        return()
      endif()
    endif()
  endforeach()
  set_source_files_properties(
    ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Unity builds (BRIMLET_UNITY_BUILD): each library of src/ is compiled in
# batches of BRIMLET_UNITY_BATCH sources, so that Qt's headers are read once a
# batch instead of once a source. A source that cannot share a batch is marked
# SKIP_UNITY_BUILD_INCLUSION beside its reason. The dev preset builds source
# by source and so still catches a source that leans on another's includes.
option(BRIMLET_UNITY_BUILD "Compile the libraries in batches of sources" OFF)
# 16: the widget library's 55 sources took 51 s on two cores (90 s of CPU),
# 65 s (107) in batches of 8 and 187 s (341) one by one, with the sanitizers.
set(BRIMLET_UNITY_BATCH 16 CACHE STRING "Sources per batch of a unity build")

function(brimlet_unity target)
  if(BRIMLET_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${BRIMLET_UNITY_BATCH})
  endif()
endfunction()

# brimlet_library(<name> SOURCES ... [PUBLIC ...] [PRIVATE ...])
# One static library per subsystem. PUBLIC and PRIVATE name every library of
# src/ and every package whose headers it includes itself, nothing it only
# gets through another: PUBLIC what its public headers include, PRIVATE what
# only its sources and private headers (name_p.h) do. The layer check
# (tests/layers) holds the libraries of src/ to this.
function(brimlet_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  # From this file's place, not the top project's: the fuzz build adds src/
  # from a project of its own.
  cmake_path(SET src NORMALIZE "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src")
  target_include_directories(${name} PUBLIC ${src})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  brimlet_warnings(${name})
  brimlet_use_pch(${name} ${ARG_PUBLIC} ${ARG_PRIVATE})
  brimlet_unity(${name})
  brimlet_sources_alone(${name} ${ARG_SOURCES})
endfunction()

# A batch of a unity build hides a source that leans on what another source
# of its batch included, and a build without batches (./run.sh's) fails on
# it. So each library built in batches also gets an object library of its
# sources one by one, with the library's own flags and without the
# precompiled header, left out of the default build; test_sources builds it
# (tests/headers). Made here, not there: source properties (a definition of
# one source) count only for targets of the folder that set them.
function(brimlet_sources_alone name)
  if(NOT BRIMLET_UNITY_BUILD)
    return()
  endif()
  set(sources ${ARGN})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  set(check ${name}_alone)
  add_library(${check} OBJECT EXCLUDE_FROM_ALL ${sources})
  target_link_libraries(${check} PRIVATE ${name})
  set_target_properties(${check} PROPERTIES
    AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:${name},INCLUDE_DIRECTORIES>"
    COMPILE_DEFINITIONS "$<TARGET_PROPERTY:${name},COMPILE_DEFINITIONS>"
    COMPILE_OPTIONS "$<TARGET_PROPERTY:${name},COMPILE_OPTIONS>")
  set_property(GLOBAL APPEND PROPERTY BRIMLET_SOURCES_ALONE ${check})
endfunction()

set(BRIMLET_XVFB_ARGS -a -s "-screen 0 1280x1024x24 -dpi 96")

# The system data and configuration folders the tests see.
set(BRIMLET_TEST_DATA_DIRS "${CMAKE_BINARY_DIR}/test-xdg/data")
set(BRIMLET_TEST_CONFIG_DIRS "${CMAKE_BINARY_DIR}/test-xdg/config")
file(MAKE_DIRECTORY "${BRIMLET_TEST_DATA_DIRS}" "${BRIMLET_TEST_CONFIG_DIRS}")

# brimlet_add_test(<name> SOURCES ... [LIBS ...] [X11])
# A Qt Test executable registered with CTest. Tests marked X11 run under a
# real X server (xvfb-run); the rest use the offscreen platform.
function(brimlet_add_test name)
  cmake_parse_arguments(ARG "X11" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE brimlet_testsupport Qt5::Test ${ARG_LIBS})
  brimlet_warnings(${name})
  brimlet_use_pch(${name} brimlet_testsupport)
  set(env
    "QT_FONT_DPI=96"
    # No session bus: libdbus would try to start one and leak. Tests that need
    # a bus start their own.
    "DBUS_SESSION_BUS_ADDRESS=disabled:"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
    # Allocation stacks by frame pointers: they end at the first frame of Qt
    # (built without them), which names the Qt function that allocated for
    # the suppressions, and hold all of our own frames. The unwinder of whole
    # stacks (fast_unwind_on_malloc=0) made tests that allocate much take up
    # to ten times their CPU time, minutes for some, and CPU bounds measure
    # it. To see a leak's whole stack, run that one test's executable
    # (through xvfb-run -a for an X11 test) with this environment, but
    # fast_unwind_on_malloc=0 and a copy of tests/lsan.supp without its
    # plugin line (see there).
    "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:fast_unwind_on_malloc=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    # The machine's own applications, icons, MIME types and desktop settings
    # stay out of every test: each sees only these fixture folders (empty
    # unless a test fills its own).
    "XDG_DATA_DIRS=${BRIMLET_TEST_DATA_DIRS}"
    "XDG_CONFIG_DIRS=${BRIMLET_TEST_CONFIG_DIRS}"
    "XDG_CURRENT_DESKTOP="
    # Nothing here draws with OpenGL, but Qt's GLX integration asks the GL
    # driver about every new X window (the tests' own and those of the
    # programs they start under their X servers): that loads Mesa, whose
    # block LeakSanitizer reports once the driver is unloaded at exit.
    "QT_XCB_GL_INTEGRATION=none")
  if(ARG_X11)
    find_program(XVFB_RUN xvfb-run REQUIRED)
    add_test(NAME ${name} COMMAND ${XVFB_RUN} ${BRIMLET_XVFB_ARGS} $<TARGET_FILE:${name}>)
    list(APPEND env "QT_QPA_PLATFORM=xcb")
    set_tests_properties(${name} PROPERTIES LABELS "x11")
  else()
    add_test(NAME ${name} COMMAND ${name})
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # Beside the whole suite at load 30 the slowest ones took 170-270 s under
  # the sanitizers; a limit twice that keeps them on a slower, busier
  # machine, and costs nothing while they pass.
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  # Qt Test's watchdog (5.15) can miss the end of one function and the start
  # of the next when its thread does not run in between, as on a loaded
  # machine; it then ends the whole run when its limit for one function has
  # passed since an earlier function began. Its limit follows the test's own,
  # a little before it so that the stack it prints comes first.
  math(EXPR function_timeout "(${ARG_TIMEOUT} - 10) * 1000")
  list(APPEND env "QTEST_FUNCTION_TIMEOUT=${function_timeout}")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
  if(DEFINED BRIMLET_TEST_COST_${name})
    set_tests_properties(${name} PROPERTIES COST ${BRIMLET_TEST_COST_${name}})
  endif()
endfunction()
