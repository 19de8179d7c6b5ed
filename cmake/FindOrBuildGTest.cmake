# zchart_find_or_build_gtest([REQUIRED])
#
# Makes GTest::gtest and GTest::gtest_main available and sets GTest_FOUND.
# A native build uses the installed GoogleTest. A cross build cannot link the
# build machine's libraries, so it builds GoogleTest for the target from its
# sources (Debian's googletest package puts them in /usr/src/googletest;
# ZCHART_GTEST_SOURCE_DIR names another copy).
set(ZCHART_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest sources, built for the target in a cross build")

macro(zchart_find_or_build_gtest)
  cmake_parse_arguments(zchart_gtest "REQUIRED" "" "" ${ARGN})
  if(NOT CMAKE_CROSSCOMPILING)
    if(zchart_gtest_REQUIRED)
      find_package(GTest REQUIRED)
    else()
      find_package(GTest QUIET)
    endif()
  elseif(TARGET GTest::gtest_main)
    set(GTest_FOUND TRUE)
  elseif(EXISTS "${ZCHART_GTEST_SOURCE_DIR}/CMakeLists.txt")
    message(STATUS "zchart: building GoogleTest for the target from ${ZCHART_GTEST_SOURCE_DIR}")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory("${ZCHART_GTEST_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
    # Its own code is not held to our warnings.
    set_target_properties(gtest gtest_main PROPERTIES COMPILE_WARNING_AS_ERROR OFF)
    set(GTest_FOUND TRUE)
  elseif(zchart_gtest_REQUIRED)
    message(FATAL_ERROR "zchart: no GoogleTest sources for the cross build in "
                        "${ZCHART_GTEST_SOURCE_DIR} (apt-get install googletest, or set ZCHART_GTEST_SOURCE_DIR)")
  else()
    set(GTest_FOUND FALSE)
  endif()
endmacro()
