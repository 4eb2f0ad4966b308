# Read by ctest, not by the build: lists the cases of one GoogleTest program and writes the
# ctest tests that run them (see crv_discover_tests in crv.cmake).
#
# A sanitized program of the whole product takes seconds to start and to check for leaks at
# its end, so a process per case spent most of the suite's time starting. A ctest test runs up
# to CHUNK cases of one suite in one process; the cases it ran are named in its output. A
# suite of more cases is split into numbered parts ("Suite [2/3]"), so one long suite does not
# hold back the end of a parallel run.
#
# Variables: EXE, WORKDIR, CTEST_FILE, LSAN_SUPP, SOURCE_DIR, CHUNK, PG_URL (empty for none),
# PG_ALL (every case needs the database server; otherwise only cases named "...Postgres...").

execute_process(COMMAND "${EXE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKDIR}" TIMEOUT 120
  OUTPUT_VARIABLE listing ERROR_VARIABLE listing_err RESULT_VARIABLE listing_rc)
if(NOT listing_rc EQUAL 0)
  message(FATAL_ERROR "Listing the cases of ${EXE} failed (${listing_rc}):\n${listing}\n${listing_err}")
endif()

set(suites "")
# Names never hold brackets or semicolons; the comments that follow them might, and either
# would upset the list the lines become.
string(REPLACE "[" "(" listing "${listing}")
string(REPLACE "]" ")" listing "${listing}")
string(REPLACE ";" "," listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suite "")
foreach(line IN LISTS lines)
  # A parameterised suite or case is followed by a comment naming its parameter.
  string(REGEX REPLACE " +#.*$" "" line "${line}")
  if(line MATCHES "^([^ ].*)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    string(MAKE_C_IDENTIFIER "${suite}" key)
    list(APPEND suites "${suite}")
    set(cases_${key} "")
  elseif(suite AND line MATCHES "^  ([^ ]+)$")
    list(APPEND cases_${key} "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(out "")
foreach(suite IN LISTS suites)
  string(MAKE_C_IDENTIFIER "${suite}" key)
  list(LENGTH cases_${key} count)
  if(count EQUAL 0)
    continue()
  endif()
  math(EXPR parts "(${count} + ${CHUNK} - 1) / ${CHUNK}")
  math(EXPR last_part "${parts} - 1")
  foreach(part RANGE ${last_part})
    math(EXPR first "${part} * ${CHUNK}")
    math(EXPR take "${count} - ${first}")
    if(take GREATER CHUNK)
      set(take ${CHUNK})
    endif()
    list(SUBLIST cases_${key} ${first} ${take} chunk)
    set(filter "")
    set(needs_pg ${PG_ALL})
    foreach(c IN LISTS chunk)
      string(APPEND filter ":${suite}.${c}")
      if(c MATCHES "Postgres" OR suite MATCHES "Postgres")
        set(needs_pg TRUE)
      endif()
    endforeach()
    string(SUBSTRING "${filter}" 1 -1 filter)
    if(parts EQUAL 1)
      set(name "${suite}")
    else()
      math(EXPR n "${part} + 1")
      set(name "${suite} [${n}/${parts}]")
    endif()
    set(env_mod "CRV_SOURCE_DIR=set:${SOURCE_DIR}")
    if(PAGE_CHECK)
      string(APPEND env_mod ";CRV_PAGE_CHECK=set:1")
    endif()
    set(fixture "")
    if(needs_pg AND PG_URL)
      string(APPEND env_mod ";CRV_PG_URL=set:${PG_URL}")
      set(fixture " FIXTURES_REQUIRED crv_pg")
    endif()
    string(APPEND out
      "add_test([=[${name}]=] \"${EXE}\" [==[--gtest_filter=${filter}]==] --gtest_also_run_disabled_tests)\n"
      "set_tests_properties([=[${name}]=] PROPERTIES WORKING_DIRECTORY \"${WORKDIR}\""
      " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]"
      " ENVIRONMENT [==[LSAN_OPTIONS=suppressions=${LSAN_SUPP}]==]"
      " ENVIRONMENT_MODIFICATION [==[${env_mod}]==]${fixture})\n")
  endforeach()
endforeach()
file(WRITE "${CTEST_FILE}" "${out}")
