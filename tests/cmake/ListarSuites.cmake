# Writes OUT: one CTest test per GoogleTest suite of EXE (named PREFIX + the suite), which runs
# the suite's cases in one process, with the ENVIRONMENT AMBIENTE when given. Run after each
# build of EXE.
execute_process(COMMAND "${EXE}" --gtest_list_tests
                OUTPUT_VARIABLE _lista ERROR_VARIABLE _erro RESULT_VARIABLE _status TIMEOUT 60)
if(NOT _status EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_status}): ${_erro}")
endif()
string(REPLACE "\n" ";" _linhas "${_lista}")
set(_conteudo "")
foreach(_l IN LISTS _linhas)
  # suite lines start in the first column and end with "." (a comment may follow)
  if(_l MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(_suite "${CMAKE_MATCH_1}")
    string(APPEND _conteudo
      "add_test([==[${PREFIX}${_suite}]==] [==[${EXE}]==] [==[--gtest_filter=${_suite}.*]==])\n"
      "set_tests_properties([==[${PREFIX}${_suite}]==] PROPERTIES TIMEOUT ${TIMEOUT})\n")
    if(AMBIENTE)
      string(APPEND _conteudo
        "set_tests_properties([==[${PREFIX}${_suite}]==] PROPERTIES ENVIRONMENT [==[${AMBIENTE}]==])\n")
    endif()
  endif()
endforeach()
file(WRITE "${OUT}" "${_conteudo}")
