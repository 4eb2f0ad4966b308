# A folder is one library (crv_<folder>) made of components, and one test program
# (<folder>_tests) made of every component's tests.
#
#   crv_folder(runtime)
#   crv_component(runtime decimal SOURCES decimal.cpp TESTS tests/decimal_test.cpp
#                 DEPS crv_runtime_strings LIBS PkgConfig::SQLITE TEST_DEPS crv_ui_script)
#   crv_folder_tests(runtime)
#
# A component whose files are not all there yet is left out of the build with a note,
# so work in progress in one component never stops another from building; CI builds
# with CRV_STRICT, where a missing file is an error. Each component also gets its own
# test program (<folder>_<component>_tests, not built by default) for quick turns.
# TEST_DEPS are linked into the tests only (the script driver, which needs GoogleTest).

function(crv_folder folder)
  add_library(crv_${folder} INTERFACE)
  set_property(GLOBAL PROPERTY CRV_${folder}_TESTS "")
endfunction()

function(crv_component folder comp)
  cmake_parse_arguments(C "" "" "SOURCES;TESTS;DEPS;LIBS;TEST_DEPS" ${ARGN})
  foreach(f IN LISTS C_SOURCES C_TESTS)
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${f})
      if(CRV_STRICT)
        message(FATAL_ERROR "component ${folder}/${comp}: ${f} is missing")
      endif()
      message(STATUS "component ${folder}/${comp} left out: ${f} not written yet")
      return()
    endif()
  endforeach()
  set(target crv_${folder}_${comp})
  if(C_SOURCES)
    add_library(${target} STATIC ${C_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${C_DEPS} ${C_LIBS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${C_DEPS} ${C_LIBS})
  endif()
  target_link_libraries(crv_${folder} INTERFACE ${target})
  if(C_TESTS)
    set(abs "")
    foreach(t IN LISTS C_TESTS)
      list(APPEND abs ${CMAKE_CURRENT_SOURCE_DIR}/${t})
    endforeach()
    add_executable(${folder}_${comp}_tests EXCLUDE_FROM_ALL ${abs})
    target_link_libraries(${folder}_${comp}_tests PRIVATE ${target} ${C_TEST_DEPS} GTest::gtest_main GTest::gmock)
    set_property(GLOBAL APPEND PROPERTY CRV_${folder}_TESTS ${abs})
    set_property(GLOBAL APPEND PROPERTY CRV_${folder}_TEST_DEPS ${C_TEST_DEPS})
  endif()
endfunction()

function(crv_folder_tests folder)
  get_property(tests GLOBAL PROPERTY CRV_${folder}_TESTS)
  if(NOT tests)
    return()
  endif()
  get_property(test_deps GLOBAL PROPERTY CRV_${folder}_TEST_DEPS)
  add_executable(${folder}_tests ${tests})
  target_link_libraries(${folder}_tests PRIVATE crv_${folder} ${test_deps} GTest::gtest_main GTest::gmock ${ARGN})
  # CRV_SOURCE_DIR: tests find their data files through it, not through __FILE__, which ccache
  # (with a base folder) turns into a path relative to the build folder.
  gtest_discover_tests(${folder}_tests DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp"
               ENVIRONMENT_MODIFICATION "CRV_SOURCE_DIR=set:${PROJECT_SOURCE_DIR}")
endfunction()
