# Installs the build tree FIGUR_BUILD into FIGUR_WORK/install, configures and
# builds the consumer project FIGUR_CONSUMER against it (nothing of the build tree
# on its paths), and runs the consumer. Any step that fails fails the test.
file(REMOVE_RECURSE ${FIGUR_WORK})
set(prefix ${FIGUR_WORK}/install)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}")
  endif()
  message("${what}: done\n${out}")
endfunction()

# Stripped: the installed libraries need no debug information here, and the copy is quicker.
run("install" ${CMAKE_COMMAND} --install ${FIGUR_BUILD} --prefix ${prefix} --strip)
# Every installed header in one translation unit, and every function they declare
# linked against the installed libraries.
separate_arguments(flags UNIX_COMMAND "${FIGUR_CXX_FLAGS}")
run("headers together, declared functions linked" ${FIGUR_PYTHON} ${FIGUR_HEADER_CHECK} ${prefix} ${FIGUR_CXX}
    ${FIGUR_WORK}/headers ${flags})
set(launcher)
if(FIGUR_LAUNCHER)
  set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${FIGUR_LAUNCHER})
endif()
run("configure the consumer" ${CMAKE_COMMAND} -S ${FIGUR_CONSUMER} -B ${FIGUR_WORK}/consumer -G ${FIGUR_GENERATOR}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=${FIGUR_CXX} ${launcher} -DCMAKE_PREFIX_PATH=${prefix}
    "-DCMAKE_CXX_FLAGS=${FIGUR_CXX_FLAGS}")
run("build the consumer" ${CMAKE_COMMAND} --build ${FIGUR_WORK}/consumer)
run("run the consumer" ${FIGUR_WORK}/consumer/figur_consumer)
run("run the consumer of the older build" ${FIGUR_WORK}/consumer/figur_consumer_legacy)
file(REMOVE_RECURSE ${FIGUR_WORK})
