# Helpers that keep the build free of per-file lists: sources are found by folder.
#
# Every area of src/ is one library that sees only its own folders and those of the areas it
# links: its include root (build/areas/<name>) holds links to its folders under their paths in
# src/, so "Classes/TuKaKit/Api/TKApiAccess.h" resolves only where the Api area is a dependency.
# An include into an area that is not a dependency does not build.

# Source files are compiled a few to a unit: the units share the parse of the headers and the
# template instantiations the files have in common, which is most of a clean build's work. Names
# in a file's unnamed namespace must therefore be unique within its library or test program.
# -DTUKA_UNITY=OFF compiles file by file (quicker when one file changes again and again).
option(TUKA_UNITY "Compile sources in batches (unity build)" ON)
set(TUKA_UNITY_BATCH 8 CACHE STRING "Source files compiled together in one unit")

# Unity batches are made per folder: a folder's sources, in name order, TUKA_UNITY_BATCH to a
# unit. A file added to one folder moves no other folder's batch boundaries.
function(tuka_unity_groups target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${TUKA_UNITY} UNITY_BUILD_MODE GROUP)
  if(NOT TUKA_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  set(dirs "")
  foreach(src ${sources})
    if(src MATCHES "\\.(cpp|cc)$")
      get_filename_component(dir "${src}" DIRECTORY)
      list(APPEND dirs "${dir}")
      list(APPEND "files_${dir}" "${src}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(dir ${dirs})
    set(files ${files_${dir}})
    list(SORT files)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${dir}")
    string(MAKE_C_IDENTIFIER "${rel}" tag)
    set(index 0)
    foreach(src ${files})
      math(EXPR batch "${index} / ${TUKA_UNITY_BATCH}")
      set_source_files_properties("${src}" TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${tag}_${batch}")
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
endfunction()

# Warnings, sanitizers and the linker settings of every target of the project. The precompiled
# headers are reused across targets only when these are the same everywhere.
function(tuka_options_target)
  add_library(tuka_options INTERFACE)
  # -pthread everywhere: Pango and GLib bring it (it defines _REENTRANT), and a precompiled
  # header is only used by a compile with the same definitions.
  target_compile_options(tuka_options INTERFACE -Wall -Wextra -pthread)
  target_link_options(tuka_options INTERFACE -pthread)
  if(TUKA_WERROR)
    target_compile_options(tuka_options INTERFACE -Werror)
  endif()
  if(TUKA_SANITIZE)
    target_compile_options(tuka_options INTERFACE
      -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(tuka_options INTERFACE -fsanitize=address,undefined)
  endif()
  if(TUKA_FUZZ)
    # Coverage counters in every library too, so the fuzzers steer by the project's own code;
    # only the fuzz programs link libFuzzer itself.
    target_compile_options(tuka_options INTERFACE -fsanitize=fuzzer-no-link)
    target_link_options(tuka_options INTERFACE -fsanitize=fuzzer-no-link)
  endif()
  if(TUKA_SANITIZE OR TUKA_ASSERT_MAIN)
    target_compile_definitions(tuka_options INTERFACE TUKA_ASSERT_MAIN)
  endif()
  # A program loads only the shared libraries it calls into.
  target_link_options(tuka_options INTERFACE -Wl,--as-needed)
endfunction()

# One precompiled header per kind of target, built once and reused by all of that kind.
function(tuka_pch_target name)
  add_library(${name} STATIC "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  target_link_libraries(${name} PRIVATE tuka_options ${ARGN})
  target_precompile_headers(${name} PRIVATE ${TUKA_PCH})
endfunction()

# tuka_area(name DIRS dir... [ROOT_DIRS dir...] [EXCLUDE file...] [PUBLIC dep...] [PRIVATE dep...])
# DIRS: folders of src/ that are the area's (sources and headers).
# ROOT_DIRS: folders whose headers the area exposes but whose sources other areas build.
function(tuka_area name)
  cmake_parse_arguments(ARG "" "" "DIRS;ROOT_DIRS;EXCLUDE;PUBLIC;PRIVATE" ${ARGN})
  set(root "${CMAKE_BINARY_DIR}/areas/${name}")
  set(sources "")
  foreach(dir ${ARG_DIRS} ${ARG_ROOT_DIRS})
    get_filename_component(parent "${root}/${dir}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    # A folder that does not exist yet gets its link too; it resolves once the folder is made.
    file(REMOVE "${root}/${dir}")
    file(CREATE_LINK "${TUKA_SRC}/${dir}" "${root}/${dir}" SYMBOLIC)
  endforeach()
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS "${TUKA_SRC}/${dir}/*.cpp")
    list(APPEND sources ${found})
  endforeach()
  foreach(claimed ${TUKA_CLAIMED_SOURCES})
    list(REMOVE_ITEM sources ${claimed})
  endforeach()
  foreach(ex ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources "${TUKA_SRC}/${ex}")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC "${root}")
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE} tuka_options)
    target_precompile_headers(${name} REUSE_FROM tuka_pch)
    tuka_unity_groups(${name})
    # Types of a file's unnamed namespace used by that file's own classes are fine; the warning
    # only fires because the file is included into its unit.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${root}")
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC} ${ARG_PRIVATE})
  endif()
  set(TUKA_CLAIMED_SOURCES ${TUKA_CLAIMED_SOURCES} ${sources} PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY TUKA_AREAS ${name})
endfunction()

# Writes <build>/area-links.txt: a line per area (and per library that gathers areas, such as
# `plat`), "name: the areas it links", read from the targets themselves. The test docs_match_build
# holds docs/development.md's table of layers to it.
function(tuka_write_area_links)
  get_property(areas GLOBAL PROPERTY TUKA_AREAS)
  set(nodes ${areas} ${ARGN})
  set(text "")
  foreach(node ${nodes})
    get_target_property(type ${node} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${node} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${node} LINK_LIBRARIES)
    endif()
    set(own "")
    foreach(link ${links})
      if(link IN_LIST nodes)
        list(APPEND own ${link})
      endif()
    endforeach()
    list(SORT own)
    list(JOIN own " " own)
    string(APPEND text "${node}: ${own}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/area-links.txt" CONTENT "${text}")
endfunction()

# Test programs: one per platform area (it links that area only, so one area's work never
# blocks another's build) and one per other top folder of tests/ (tests/support excluded).
# gtest_discover_tests runs every test in its own process; one_process_<program> runs them all
# in one.
function(tuka_tests)
  file(GLOB_RECURSE support CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/support/*.cpp")
  add_library(tuka_test_support STATIC ${support} "${CMAKE_SOURCE_DIR}/cmake/empty.cpp")
  target_include_directories(tuka_test_support PUBLIC "${CMAKE_SOURCE_DIR}/tests")
  target_link_libraries(tuka_test_support PUBLIC plat_foundation GTest::gtest GTest::gmock PRIVATE tuka_options)
  # The UI driver's core (tools/uidriver), shared with the order demo.
  target_link_libraries(tuka_test_support PUBLIC ui_driver)
  # Every test program can start the dev server in-process.
  if(TARGET devserver_lib)
    target_link_libraries(tuka_test_support PUBLIC devserver_lib)
  endif()
  # Test code is compiled without optimisation and with line tables only: it is half of what the
  # build compiles and runs in milliseconds either way; the code under test keeps its own flags.
  add_library(tuka_test_options INTERFACE)
  target_compile_options(tuka_test_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-O0 -g1>)
  target_link_libraries(tuka_test_support PRIVATE tuka_test_options)
  tuka_pch_target(tuka_test_pch GTest::gtest tuka_test_options)
  target_precompile_headers(tuka_test_pch PRIVATE <gtest/gtest.h>)
  target_precompile_headers(tuka_test_support REUSE_FROM tuka_test_pch)

  file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/*_test.cpp")
  set(groups "")
  foreach(t ${tests})
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}/tests" ${t})
    if(rel MATCHES "^platform/ui/pageboundary/")
      # A program of its own, beside a stand-in page program (CMakeLists.txt).
      set(group platform/ui/pageboundary)
    elseif(rel MATCHES "^(platform/[^/]+)/")
      set(group ${CMAKE_MATCH_1})
    else()
      string(REGEX REPLACE "/.*" "" group ${rel})
    endif()
    string(REGEX REPLACE "[/ -]" "_" exe "test_${group}")
    list(APPEND groups ${exe})
    list(APPEND ${exe}_sources ${t})
    set(${exe}_group ${group})
  endforeach()
  list(REMOVE_DUPLICATES groups)
  foreach(exe ${groups})
    add_executable(${exe} ${${exe}_sources} "${CMAKE_SOURCE_DIR}/tests/support/main.cc")
    set(lib tuka_lib)
    if(${exe}_group MATCHES "^platform/([a-z]+)")
      set(lib plat_${CMAKE_MATCH_1})
      # The view tests use the UI driver (tests/support/UiDriver.h), which drives the whole
      # platform: the renderer, the map, the network, the sound simulator.
      if(lib MATCHES "^plat_(ui|render|map|sdk|display)$")
        set(lib plat)
      endif()
    endif()
    target_link_libraries(${exe} PRIVATE tuka_test_support ${lib} tuka_options tuka_test_options)
    tuka_unity_groups(${exe})
    # The client's own tests start each test from installServices() (tests/support/main.cc).
    if(lib STREQUAL "tuka_lib")
      target_compile_definitions(${exe} PRIVATE TUKA_TEST_LINKS_CLIENT)
    endif()
    # A fixture in a file's unnamed namespace is fine: the file is its only user.
    target_compile_options(${exe} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    # The network tests run a real HTTP server on 127.0.0.1 (Debian's cpp-httplib is compiled).
    if(exe STREQUAL "test_platform_net")
      target_link_libraries(${exe} PRIVATE PkgConfig::HTTPLIB)
    endif()
    target_precompile_headers(${exe} REUSE_FROM tuka_test_pch)
    # Web views start the page program of the build tree.
    if(TARGET tuka-page)
      add_dependencies(${exe} tuka-page)
    endif()
    # Time-outs guard against hangs, not speed: a CPU-heavy test on a machine running three
    # times its cores' work takes several times its quiet time.
    gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300
      ENVIRONMENT "TUKA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    # The same tests all in one process: no test may leave state behind for the next. Hundreds
    # of tests under the sanitizers on a busy machine take over half an hour.
    if(TUKA_SANITIZE)
      set(one_process_timeout 5400)
    else()
      set(one_process_timeout 1800)
    endif()
    add_test(NAME one_process_${exe} COMMAND ${exe})
    set_tests_properties(one_process_${exe} PROPERTIES TIMEOUT ${one_process_timeout}
      ENVIRONMENT "TUKA_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  endforeach()
endfunction()
