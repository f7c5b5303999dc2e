# Shared build helpers: warnings, sanitizers, library and test registration.

set(FIGUR_WARNINGS -Wall -Wextra -Wno-unused-parameter)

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

# figur_add_test(<name> SOURCES ... LIBS ... [BOTH_CHECKING_LEVELS] [LABELS ...])
# One GoogleTest executable, registered with CTest. With BOTH_CHECKING_LEVELS it
# runs twice: at the host checking level 0 (production) and 1 (checks on). Every
# test links the test support's base layer (`testsupport`); a test that uses a
# higher layer names it in LIBS (`testsupport_calculus`, ...).
function(figur_add_test name)
  if(NOT FIGUR_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "BOTH_CHECKING_LEVELS" "" "SOURCES;LIBS;LABELS" ${ARGN})
  foreach(lib IN LISTS A_LIBS)
    if(lib MATCHES "^figur_" AND NOT TARGET ${lib})
      return()  # the library under test is not built yet
    endif()
  endforeach()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE ${FIGUR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_LIBS} testsupport GTest::gtest GTest::gtest_main)
  # Tests run side by side (ctest -j): an OpenBLAS serving as the system's LAPACK
  # keeps to one thread in each, as its threads would otherwise contend for the
  # cores and turn small solves from microseconds into seconds.
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "BEDROCK_CHECKING_LEVEL=0;OPENBLAS_NUM_THREADS=1")
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
  if(A_BOTH_CHECKING_LEVELS)
    add_test(NAME ${name}_checking1 COMMAND ${name})
    set_tests_properties(${name}_checking1 PROPERTIES ENVIRONMENT "BEDROCK_CHECKING_LEVEL=1;OPENBLAS_NUM_THREADS=1")
  endif()
endfunction()

# figur_add_subsystem(<name> SOURCES ... [LIBS ...])
# One family of libfigur (core, numerics, ...): an object library whose objects go
# into the single shared library `figur`. Its headers are public under include/.
# Its generated code comes with it: the registrants drv/*.cpp are compiled and the
# generated headers, drv/include/<name>/*.h, are public as "<name>/<Schema>.h".
# LIBS names host libraries only: the families it links are those of its row in
# cmake/Families.cmake, all below it, so that it can include nothing above it.
function(figur_add_subsystem name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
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
  add_library(figur_${name} OBJECT ${A_SOURCES})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(figur_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
    figur_install_headers(${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  if(EXISTS ${drv}/include)
    target_include_directories(figur_${name} PUBLIC ${drv}/include)
    figur_install_headers(${drv}/include)
  endif()
  target_compile_options(figur_${name} PRIVATE ${FIGUR_WARNINGS})
  foreach(used IN LISTS FIGUR_FAMILY_USES_${name})
    if(NOT TARGET figur_${used})
      message(FATAL_ERROR "family ${name} uses ${used}, which was not built before it")
    endif()
    target_link_libraries(figur_${name} PUBLIC figur_${used})
  endforeach()
  if(A_LIBS)
    target_link_libraries(figur_${name} PUBLIC ${A_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY FIGUR_SUBSYSTEM_TARGETS figur_${name})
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
