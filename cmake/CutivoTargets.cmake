# Shared helpers for the project's targets.

# Warnings every target of ours compiles with.
function(cutivo_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()

# cutivo_library(NAME SOURCES ... ) : a layer library with warnings and its folder as include root.
function(cutivo_library name)
  add_library(${name} STATIC ${ARGN})
  cutivo_warnings(${name})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
endfunction()

# Adds every immediate sub-folder of the current folder (that has a CMakeLists.txt)
# in the order given, so layers can arrive one by one without editing this list.
# CUTIVO_SKIP_DIRS (a list of folder names) leaves folders out of a local build.
set(CUTIVO_SKIP_DIRS "" CACHE STRING "Folders to leave out of this build")
function(cutivo_add_existing_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt AND NOT dir IN_LIST CUTIVO_SKIP_DIRS)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# cutivo_test(NAME [QT_MAIN] SOURCES ... LIBS ... [LABELS ...] [LOCKS ...]) : a GoogleTest program
# registered with CTest. QT_MAIN runs the tests inside a QCoreApplication (plugins, event loop).
# LOCKS names shared resources (for instance the stored login in the keyring) that tests of
# different programs must not use at the same time.
function(cutivo_test name)
  cmake_parse_arguments(T "QT_MAIN" "" "SOURCES;LIBS;LABELS;LOCKS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  cutivo_warnings(${name})
  if(T_QT_MAIN)
    target_link_libraries(${name} PRIVATE cutivo_test_qtmain)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock cutivo_test_crash_trace)
  target_compile_definitions(${name} PRIVATE CUTIVO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  include(GoogleTest)
  set(properties TIMEOUT 600)
  if(T_LABELS)
    list(APPEND properties LABELS "${T_LABELS}")
  endif()
  if(T_LOCKS)
    list(APPEND properties RESOURCE_LOCK "${T_LOCKS}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
endfunction()
