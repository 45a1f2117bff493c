# Run by cmake --install (and so by cpack): copies beside the program every
# DLL that the installed program, its serial module and the Qt plugins
# import, directly or through one another, from the folders given: Qt's
# DLLs and MinGW's run-time. A DLL found in none of them is Windows' own
# and stays where it is. DLL names are matched without regard to case, as
# Windows does.
#
# Variables (set by packaging/windows/Windows.cmake):
#   QMG2_DEPLOY_BINARIES     installed binaries, relative to the install prefix
#   QMG2_DEPLOY_SEARCH       folders that hold the DLLs that may be deployed
#   QMG2_DEPLOY_DESTINATION  folder for them, relative to the install prefix
#   QMG2_DEPLOY_OBJDUMP      objdump for Windows binaries
#   QMG2_DEPLOY_STRIP        strip for Windows binaries; a stripped install
#                            (cpack, cmake --install --strip) strips the DLLs
#                            copied here and the Qt plugins too (MinGW's C++
#                            run-time alone carries 17 MB of symbols)
#   QMG2_DEPLOY_PLUGINS      the Qt plugins among QMG2_DEPLOY_BINARIES
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

set(available) # lower-case name, path, lower-case name, path, ...
foreach(dir ${QMG2_DEPLOY_SEARCH})
  file(GLOB dlls "${dir}/*.dll")
  foreach(dll ${dlls})
    get_filename_component(name "${dll}" NAME)
    string(TOLOWER "${name}" key)
    list(APPEND available "${key}" "${dll}")
  endforeach()
endforeach()

function(qmg2_strip binary)
  if(CMAKE_INSTALL_DO_STRIP AND QMG2_DEPLOY_STRIP)
    execute_process(COMMAND "${QMG2_DEPLOY_STRIP}" --strip-unneeded "${binary}" COMMAND_ERROR_IS_FATAL ANY)
  endif()
endfunction()
foreach(plugin ${QMG2_DEPLOY_PLUGINS})
  qmg2_strip("${prefix}/${plugin}")
endforeach()

set(pending)
foreach(binary ${QMG2_DEPLOY_BINARIES})
  list(APPEND pending "${prefix}/${binary}")
endforeach()
set(deployed)
while(pending)
  list(POP_FRONT pending binary)
  execute_process(COMMAND "${QMG2_DEPLOY_OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${QMG2_DEPLOY_OBJDUMP} cannot read ${binary}")
  endif()
  string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${dump}")
  foreach(import ${imports})
    string(REGEX REPLACE "^DLL Name: " "" name "${import}")
    string(TOLOWER "${name}" key)
    list(FIND available "${key}" at)
    list(FIND deployed "${key}" done)
    if(at EQUAL -1 OR NOT done EQUAL -1)
      continue()
    endif()
    math(EXPR at "${at} + 1")
    list(GET available ${at} dll)
    file(INSTALL "${dll}" DESTINATION "${prefix}/${QMG2_DEPLOY_DESTINATION}")
    list(APPEND deployed "${key}")
    get_filename_component(name "${dll}" NAME)
    qmg2_strip("${prefix}/${QMG2_DEPLOY_DESTINATION}/${name}")
    list(APPEND pending "${prefix}/${QMG2_DEPLOY_DESTINATION}/${name}")
  endforeach()
endwhile()
