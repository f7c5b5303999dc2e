# Shared build helpers: warnings, sanitizers, library and test registration.

set(FIGUR_WARNINGS -Wall -Wextra -Wno-unused-parameter)
# FIGUR_TEST_OPTIONS: the compile options of test files. They compile against the
# precompiled test framework, where GCC 12's bounds and string-operation checks
# report std::string copies and concatenations inlined into a test body as overflows
# (false reports of that compiler, from the library's own string code); the
# libraries keep the checks.
set(FIGUR_TEST_OPTIONS ${FIGUR_WARNINGS})
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND FIGUR_TEST_OPTIONS -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# Test code is compiled lightly: a test file is mostly assertion macros that -O2 and
# debug information make two to three times dearer to compile, while the code under
# test keeps the build's own flags. The precompiled test framework is compiled with
# the same options (testsupport/main). FIGUR_TEST_FLAGS= (empty) compiles the tests
# as the libraries, e.g. to step through a test in a debugger.
if(CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release|MinSizeRel)$")
  set(FIGUR_TEST_FLAGS "-O1;-g0" CACHE STRING "Extra compile options of the test files")
else()
  set(FIGUR_TEST_FLAGS "" CACHE STRING "Extra compile options of the test files")
endif()
list(APPEND FIGUR_TEST_OPTIONS ${FIGUR_TEST_FLAGS})

if(FIGUR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Fuzz builds instrument every library, so that the fuzz targets see the coverage
# of the code they reach (the part-file loader, the parts, the library's classes).
if(FIGUR_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The standard headers that most library files include, precompiled once for every
# library of the project (figur_std_pch, reused by figur_add_library and
# figur_add_subsystem): without it three quarters of a library file's compile time is
# spent parsing them again. The libraries share one set of options (position-independent,
# the project's warnings), which is what lets them share the header.
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without.
set(FIGUR_STD_HEADERS <algorithm> <array> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <functional>
    <limits> <map> <memory> <ostream> <string> <string_view> <tuple> <unordered_map> <utility> <vector>)
add_library(figur_std_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/std_pch.cpp)
target_compile_options(figur_std_pch PRIVATE ${FIGUR_WARNINGS})
target_precompile_headers(figur_std_pch PRIVATE ${FIGUR_STD_HEADERS})

include(GNUInstallDirs)
# Installed libraries find each other beside themselves.
set(CMAKE_INSTALL_RPATH "$ORIGIN")

# figur_install_headers(<dir>)
# The headers under <dir> (each library keeps them in a directory of its own
# name, <dir>/<name>/*.h) go to the installed include directory as they stand,
# so that "<name>/<header>.h" names the same header in the build and the install.
function(figur_install_headers dir)
  if(EXISTS ${dir})
    install(DIRECTORY ${dir}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} FILES_MATCHING PATTERN "*.h")
  endif()
endfunction()

# figur_add_library(<target> SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...] [INCLUDE dir])
# A library with its public headers under <dir>/include.
function(figur_add_library target)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${target} ${A_SOURCES})
  target_precompile_headers(${target} REUSE_FROM figur_std_pch)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  figur_install_headers(${CMAKE_CURRENT_SOURCE_DIR}/include)
  install(TARGETS ${target} EXPORT figurTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  set_property(GLOBAL APPEND PROPERTY FIGUR_HOST_TARGETS ${target})
  target_compile_options(${target} PRIVATE ${FIGUR_WARNINGS})
  if(A_PUBLIC_LIBS)
    target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS})
  endif()
  if(A_PRIVATE_LIBS)
    target_link_libraries(${target} PRIVATE ${A_PRIVATE_LIBS})
  endif()
endfunction()

# figur_libraries_built(<result> <lib>...)
# Whether every library of the project named (figur_*) is a target already: a test
# of a library that this configuration does not build is left out.
function(figur_libraries_built result)
  set(${result} TRUE PARENT_SCOPE)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^figur_" AND NOT TARGET ${lib})
      set(${result} FALSE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# figur_add_tests(<prefix> LIBS ... [BOTH_CHECKING_LEVELS])
# The tests of a family or stand-in: every tests/*_test.cpp of the calling directory
# (a new file is picked up without a CMake edit). Each file has an object library of its
# own, <prefix>_<file>, to which the directory may give the file's own links, definitions
# and include directories after this call. All the files are linked into one executable,
# <prefix>_tests, one link for the family. In CTest each file stays a test of its own,
# <prefix>_<file>, which runs that file's tests alone, in a process of its own
# (--test_file, testsupport/main/test_main.cpp); with BOTH_CHECKING_LEVELS
# <prefix>_<file>_checking1 runs them again, from the same executable, at the host
# checking level 1. Every test links the test support's base layer (`testsupport`) and
# the counting system allocator; a test that uses a higher layer names it in LIBS
# (`testsupport_calculus`, ...). With EXECUTABLE_PER_FILE each file is linked into an
# executable of its own, <prefix>_tests_<file>: for tests that register classes of the
# same names from static initialisers.
#
# Units: at the end of the directory, the files whose object library was given nothing
# of its own are compiled FIGUR_TEST_UNIT_SIZE to a compilation unit
# (cmake/test_unit.cmake: each file in a namespace of its own), and their own object
# libraries are left out of the build; a file given its own links, definitions,
# options, include directories or dependencies, and a file that opens a named namespace
# or specializes a template at file scope (cmake/test_unit_rule.cmake), is compiled
# alone, as its object library says. A unit shares the parsing and template instantiations of the test framework
# and the library headers among its files, which is most of a test file's compile time.
# FIGUR_TEST_UNIT_SIZE=1 compiles every file alone.
set(FIGUR_TEST_UNIT_SIZE 8 CACHE STRING "Test files compiled together in one unit (1: each alone)")
set(FIGUR_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/test_unit_rule.cmake)
set(_FIGUR_TEST_OBJECT_PROPERTIES LINK_LIBRARIES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
    COMPILE_FEATURES SOURCES MANUALLY_ADDED_DEPENDENCIES)
function(figur_add_tests prefix)
  if(NOT FIGUR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "BOTH_CHECKING_LEVELS;EXECUTABLE_PER_FILE" "" "LIBS" ${ARGN})
  figur_libraries_built(built ${A_LIBS})
  if(NOT built)
    return()  # the library under test is not built yet
  endif()
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*_test.cpp)
  if(NOT files)
    return()
  endif()
  set(both)
  if(A_BOTH_CHECKING_LEVELS)
    set(both BOTH_CHECKING_LEVELS)
  endif()
  set(exes)
  foreach(f IN LISTS files)
    get_filename_component(n ${f} NAME_WE)
    if(A_EXECUTABLE_PER_FILE)
      set(exe ${prefix}_tests_${n})
    else()
      set(exe ${prefix}_tests)
    endif()
    if(NOT TARGET ${exe})
      add_executable(${exe})
      target_link_libraries(${exe} PRIVATE ${A_LIBS} testsupport testsupport_main testsupport_system_allocations)
      list(APPEND exes ${exe})
    endif()
    figur_add_test_object(${prefix}_${n} ${f} LIBS ${A_LIBS})
    # What the object library has now; anything added later makes the file its own unit.
    foreach(p IN LISTS _FIGUR_TEST_OBJECT_PROPERTIES)
      get_target_property(v ${prefix}_${n} ${p})
      set_property(TARGET ${prefix}_${n} PROPERTY FIGUR_INITIAL_${p} "${v}")
    endforeach()
    set_property(TARGET ${exe} APPEND PROPERTY FIGUR_TEST_FILES ${f})
    figur_register_test(${prefix}_${n} ${exe} --test_file=${n}.cpp ${both})
  endforeach()
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _figur_link_test_units [[${prefix}]] [[${exes}]] [[${A_LIBS}]])")
endfunction()

# The end of figur_add_tests, at the end of the directory: links each executable's test
# files, alone or in units.
function(_figur_link_test_units prefix exes libs)
  foreach(exe IN LISTS exes)
    get_target_property(files ${exe} FIGUR_TEST_FILES)
    set(unit_files)
    foreach(f IN LISTS files)
      get_filename_component(n ${f} NAME_WE)
      set(own FALSE)
      foreach(p IN LISTS _FIGUR_TEST_OBJECT_PROPERTIES)
        get_target_property(v ${prefix}_${n} ${p})
        get_target_property(initial ${prefix}_${n} FIGUR_INITIAL_${p})
        if(NOT "${v}" STREQUAL "${initial}")
          set(own TRUE)
        endif()
      endforeach()
      file(STRINGS ${f} opens REGEX "${FIGUR_TEST_FILE_SCOPE_REGEX}")
      if(opens)
        set(own TRUE)
      endif()
      if(own OR FIGUR_TEST_UNIT_SIZE LESS_EQUAL 1)
        target_link_libraries(${exe} PRIVATE ${prefix}_${n})
      else()
        set_target_properties(${prefix}_${n} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        list(APPEND unit_files ${f})
      endif()
    endforeach()
    set(k 0)
    list(LENGTH unit_files count)
    set(first 0)
    while(first LESS count)
      list(SUBLIST unit_files ${first} ${FIGUR_TEST_UNIT_SIZE} members)
      math(EXPR first "${first} + ${FIGUR_TEST_UNIT_SIZE}")
      set(unit ${CMAKE_CURRENT_BINARY_DIR}/${exe}_unit_${k}.cpp)
      string(JOIN "|" joined ${members})
      add_custom_command(OUTPUT ${unit}
                         COMMAND ${CMAKE_COMMAND} "-DOUT=${unit}" "-DFILES=${joined}" -P ${FIGUR_CMAKE_DIR}/test_unit.cmake
                         DEPENDS ${members} ${FIGUR_CMAKE_DIR}/test_unit.cmake ${FIGUR_CMAKE_DIR}/test_unit_rule.cmake
                         COMMENT "Writing the test unit ${exe}_unit_${k}" VERBATIM)
      figur_add_test_object(${exe}_unit_${k} ${unit} LIBS ${libs})
      target_link_libraries(${exe} PRIVATE ${exe}_unit_${k})
      math(EXPR k "${k} + 1")
    endwhile()
  endforeach()
endfunction()

# figur_add_test(<name> SOURCES ... LIBS ... [BOTH_CHECKING_LEVELS])
# A test executable of its own, for a test that cannot share its family's: one
# built from generated sources, or linked with another library than its family's.
# Registered as figur_add_tests registers a file.
function(figur_add_test name)
  if(NOT FIGUR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "BOTH_CHECKING_LEVELS" "" "SOURCES;LIBS" ${ARGN})
  figur_libraries_built(built ${A_LIBS})
  if(NOT built)
    return()  # the library under test is not built yet
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${FIGUR_TEST_OPTIONS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} testsupport testsupport_main testsupport_system_allocations)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_precompile_headers(${name} REUSE_FROM testsupport_main)
  set(both)
  if(A_BOTH_CHECKING_LEVELS)
    set(both BOTH_CHECKING_LEVELS)
  endif()
  figur_register_test(${name} ${name} "" ${both})
endfunction()

# figur_add_test_object(<target> <source> LIBS ...)
# One test file compiled for a test executable, with the precompiled test framework
# and standard headers (testsupport_main) and as position-independent executable
# code, as the executable's own sources are.
function(figur_add_test_object target source)
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_library(${target} OBJECT ${source})
  target_compile_options(${target} PRIVATE ${FIGUR_TEST_OPTIONS})
  target_link_libraries(${target} PRIVATE ${A_LIBS} testsupport testsupport_main)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_precompile_headers(${target} REUSE_FROM testsupport_main)
endfunction()

# figur_register_test(<name> <executable> <argument> [BOTH_CHECKING_LEVELS])
# The CTest test <name>: the executable with the argument (may be empty), at the host
# checking level 0 (production); with BOTH_CHECKING_LEVELS <name>_checking1 runs it
# again at the checking level 1 (checks on). Tests run side by side (ctest -j): an
# OpenBLAS serving as the system's LAPACK keeps to one thread in each, as its threads
# would otherwise contend for the cores and turn small solves from microseconds into
# seconds.
function(figur_register_test name exe argument)
  cmake_parse_arguments(A "BOTH_CHECKING_LEVELS" "" "" ${ARGN})
  set(command ${exe})
  if(argument)
    list(APPEND command ${argument})
  endif()
  add_test(NAME ${name} COMMAND ${command})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "BEDROCK_CHECKING_LEVEL=0;OPENBLAS_NUM_THREADS=1")
  if(A_BOTH_CHECKING_LEVELS)
    add_test(NAME ${name}_checking1 COMMAND ${command})
    set_tests_properties(${name}_checking1 PROPERTIES ENVIRONMENT "BEDROCK_CHECKING_LEVEL=1;OPENBLAS_NUM_THREADS=1")
  endif()
endfunction()

# figur_add_subsystem(<name> SOURCES ... [LIBS ...] [OLDER_BUILD_ONLY])
# One family of libfigur (core, numerics, ...): an object library whose objects go
# into the single shared library `figur`. Its headers are public under include/.
# OLDER_BUILD_ONLY (the family `legacy`): the object library is figur_<name>_objects,
# and its objects go into the older build's library `figur_legacy` alone.
# Its generated code comes with it: the registrants drv/*.cpp are compiled and the
# generated headers, drv/include/<name>/*.h, are public as "<name>/<Schema>.h".
# LIBS names host libraries only: the families it links are those of its row in
# cmake/Families.cmake, all below it, so that it can include nothing above it.
function(figur_add_subsystem name)
  cmake_parse_arguments(A "OLDER_BUILD_ONLY" "" "SOURCES;LIBS" ${ARGN})
  set(target figur_${name})
  if(A_OLDER_BUILD_ONLY)
    set(target figur_${name}_objects)
  endif()
  if(NOT name IN_LIST FIGUR_FAMILIES)
    message(FATAL_ERROR "family ${name} has no row in cmake/Families.cmake")
  endif()
  foreach(lib IN LISTS A_LIBS)
    if(lib MATCHES "^figur_")
      message(FATAL_ERROR "family ${name} links ${lib}: the families it uses come from cmake/Families.cmake")
    endif()
  endforeach()
  set(drv ${CMAKE_CURRENT_SOURCE_DIR}/drv)
  file(GLOB generated CONFIGURE_DEPENDS ${drv}/*.cpp)
  list(APPEND A_SOURCES ${generated})
  list(REMOVE_DUPLICATES A_SOURCES)
  if(NOT A_SOURCES)
    message(STATUS "subsystem ${name}: no sources yet, skipped")
    return()
  endif()
  add_library(${target} OBJECT ${A_SOURCES})
  target_precompile_headers(${target} REUSE_FROM figur_std_pch)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${target} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    figur_install_headers(${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(EXISTS ${drv}/include)
    target_include_directories(${target} PUBLIC ${drv}/include)
    figur_install_headers(${drv}/include)
  endif()
  target_compile_options(${target} PRIVATE ${FIGUR_WARNINGS})
  foreach(used IN LISTS FIGUR_FAMILY_USES_${name})
    if(NOT TARGET figur_${used})
      message(FATAL_ERROR "family ${name} uses ${used}, which was not built before it")
    endif()
    target_link_libraries(${target} PUBLIC figur_${used})
  endforeach()
  if(A_LIBS)
    target_link_libraries(${target} PUBLIC ${A_LIBS})
  endif()
  if(A_OLDER_BUILD_ONLY)
    set_property(GLOBAL APPEND PROPERTY FIGUR_OLDER_BUILD_TARGETS ${target})
  else()
    set_property(GLOBAL APPEND PROPERTY FIGUR_SUBSYSTEM_TARGETS ${target})
  endif()
endfunction()

# figur_find_occt(<prefix> <lib>...)
# OpenCASCADE by plain paths (its CMake package drags in optional dependencies the
# machine need not have): sets <prefix>_OCC_INCLUDE and <prefix>_OCC_LIBS.
function(figur_find_occt prefix)
  find_path(FIGUR_OCC_INCLUDE Standard.hxx PATH_SUFFIXES opencascade REQUIRED)
  set(libs)
  foreach(l IN LISTS ARGN)
    find_library(FIGUR_OCC_${l} ${l} REQUIRED)
    list(APPEND libs ${FIGUR_OCC_${l}})
  endforeach()
  set(${prefix}_OCC_INCLUDE ${FIGUR_OCC_INCLUDE} PARENT_SCOPE)
  set(${prefix}_OCC_LIBS ${libs} PARENT_SCOPE)
endfunction()

# figur_add_older_build_library()
# The older build: the shared library `figur_legacy` of the same build, made of the
# objects of every family of `figur` and those of the OLDER_BUILD_ONLY families.
# A family's source that names FIGUR_OLDER_BUILD holds a compile-time difference
# between the builds: it is compiled a second time with FIGUR_OLDER_BUILD defined
# (object library figur_<family>_older), and that object replaces the current one
# in `figur_legacy`. Keep such differences in few, small files: each is compiled
# twice. The kernel `tvkernel` is no link dependency of `figur_legacy`: every
# kernel call of its objects goes to a trampoline of legacy/src/tvkernel_loader.cpp
# (hidden, so it binds there), which loads the kernel on first use; linked with
# --as-needed, the library names no kernel library it does not call directly.
function(figur_add_older_build_library)
  get_property(current GLOBAL PROPERTY FIGUR_SUBSYSTEM_TARGETS)
  get_property(older GLOBAL PROPERTY FIGUR_OLDER_BUILD_TARGETS)
  add_library(figur_legacy SHARED)
  add_library(figur::figur_legacy ALIAS figur_legacy)
  set(all_objects)
  foreach(t IN LISTS current)
    get_target_property(sources ${t} SOURCES)
    get_target_property(source_dir ${t} SOURCE_DIR)
    set(objects $<TARGET_OBJECTS:${t}>)
    set(variants)
    foreach(s IN LISTS sources)
      if(NOT IS_ABSOLUTE ${s})
        set(s ${source_dir}/${s})
      endif()
      file(STRINGS ${s} marks REGEX "FIGUR_OLDER_BUILD" LIMIT_COUNT 1)
      if(marks)
        list(APPEND variants ${s})
        file(RELATIVE_PATH relative ${source_dir} ${s})
        string(REPLACE "." "\\." pattern "/${relative}.o$")
        set(objects "$<FILTER:${objects},EXCLUDE,${pattern}>")
      endif()
    endforeach()
    if(variants)
      # An edit of a variant file reconfigures, so that the list stays true.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${variants})
      add_library(${t}_older OBJECT ${variants})
      target_precompile_headers(${t}_older REUSE_FROM figur_std_pch)
      target_compile_definitions(${t}_older PRIVATE FIGUR_OLDER_BUILD)
      target_compile_options(${t}_older PRIVATE ${FIGUR_WARNINGS})
      target_link_libraries(${t}_older PRIVATE $<BUILD_INTERFACE:${t}>)
      target_sources(figur_legacy PRIVATE $<TARGET_OBJECTS:${t}_older>)
      list(APPEND all_objects $<TARGET_OBJECTS:${t}_older>)
    endif()
    target_sources(figur_legacy PRIVATE ${objects})
    list(APPEND all_objects ${objects})
  endforeach()
  foreach(t IN LISTS older)
    target_sources(figur_legacy PRIVATE $<TARGET_OBJECTS:${t}>)
    list(APPEND all_objects $<TARGET_OBJECTS:${t}>)
  endforeach()
  # Linking an object library would bring its objects along, the current build's
  # variants among them: the families' headers are given as include directories.
  # Their own libraries are linked as they link them, the kernel excepted.
  foreach(t IN LISTS current older)
    target_include_directories(figur_legacy PUBLIC $<BUILD_INTERFACE:$<TARGET_PROPERTY:${t},INTERFACE_INCLUDE_DIRECTORIES>>)
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(libs)
      list(FILTER libs EXCLUDE REGEX "^figur_|^tvkernel$")
      target_link_libraries(figur_legacy PRIVATE ${libs})
    endif()
  endforeach()
  # The objects of the library, one a line, for the test of its kernel calls.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/figur_legacy_objects.txt CONTENT "$<JOIN:${all_objects},\n>\n")
  get_property(hosts GLOBAL PROPERTY FIGUR_HOST_TARGETS)
  list(REMOVE_ITEM hosts tvkernel)
  target_link_libraries(figur_legacy PUBLIC ${hosts} PRIVATE ${CMAKE_DL_LIBS})
  target_link_options(figur_legacy PRIVATE "LINKER:--as-needed")
  target_include_directories(figur_legacy INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  install(TARGETS figur_legacy EXPORT figurTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()
