# Fuzz targets. A target is one source defining LLVMFuzzerTestOneInput, with a seed corpus in
# the tree:
#
#   crv_fuzz_target(import_line_fuzz SOURCES line_fuzz.cpp CORPUS corpus/line DEPS crv_exchange_format)
#
# With CRV_FUZZ (the `fuzz` preset: clang, only fuzz targets) it is a libFuzzer program:
#   cmake --preset fuzz && cmake --build --preset fuzz
#   build/fuzz/exchange/fuzz/import_line_fuzz exchange/fuzz/corpus/line -max_total_time=60
# A target standing on the module (host/fuzz) is built by the fuzz preset only with
# -DCRV_FUZZ_MODULE=ON, and then only when asked for by name.
# In every other build it is <name>_replay, a plain program that runs the target once over each
# corpus file, and the test <name>_corpus replays the corpus (no libFuzzer needed).
set(CRV_FUZZ_REPLAY_MAIN ${CMAKE_CURRENT_LIST_DIR}/fuzz_replay_main.cpp)

function(crv_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/${F_CORPUS})
  if(CRV_FUZZ)
    add_executable(${name} ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_DEPS})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name}_replay ${F_SOURCES} ${CRV_FUZZ_REPLAY_MAIN})
    target_link_libraries(${name}_replay PRIVATE ${F_DEPS})
    add_test(NAME ${name}_corpus COMMAND ${name}_replay ${corpus})
    # As the other tests: fontconfig's caches, kept for the life of the process, are no leak.
    set_tests_properties(${name}_corpus PROPERTIES
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/scripts/lsan.supp")
  endif()
endfunction()
