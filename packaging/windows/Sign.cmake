# Sign.cmake - Authenticode signatures (osslsigncode) on what the Windows
# installer ships, when a signing certificate is given in the environment
# of cpack (scripts/windows-installer.sh passes it on):
#   QMG2_SIGN_CERT           the certificate (PEM; the chain to its CA after it)
#   QMG2_SIGN_KEY            its private key (PEM)
#   QMG2_SIGN_PASSWORD_FILE  a file that holds the key's password (optional)
#   QMG2_SIGN_TIMESTAMP      an RFC 3161 time-stamping server's URL (optional)
# Without QMG2_SIGN_CERT nothing is signed. A signing that fails ends the
# packaging: a signature asked for is never left out in silence. The key
# and its password stay in their files; nothing of them reaches the build
# tree, a cache or a command line.
#
# Run three ways: by CPack before it packs (CPACK_PRE_BUILD_SCRIPTS: the
# program's own binaries in the staging folder, CPACK_QMG2_SIGN_FILES), by
# NSIS on the uninstaller before it goes into the installer
# (!uninstfinalize: cmake -DQMG2_SIGN_FILE=... -P Sign.cmake), and by CPack
# after it packed (CPACK_POST_BUILD_SCRIPTS: the installer).
cmake_minimum_required(VERSION 3.25)

if("$ENV{QMG2_SIGN_CERT}" STREQUAL "")
  return()
endif()
if("$ENV{QMG2_SIGN_KEY}" STREQUAL "")
  message(FATAL_ERROR "QMG2_SIGN_CERT is set but QMG2_SIGN_KEY (its private key) is not")
endif()
find_program(QMG2_OSSLSIGNCODE osslsigncode)
if(NOT QMG2_OSSLSIGNCODE)
  message(FATAL_ERROR "a signing certificate is given, but osslsigncode is missing (apt-get install osslsigncode)")
endif()

function(qmg2_sign file)
  set(options -certs $ENV{QMG2_SIGN_CERT} -key $ENV{QMG2_SIGN_KEY} -h sha256
      -n "Quillmere Gen2 Calibration Tool")
  if(NOT "$ENV{QMG2_SIGN_PASSWORD_FILE}" STREQUAL "")
    list(APPEND options -readpass $ENV{QMG2_SIGN_PASSWORD_FILE})
  endif()
  if(NOT "$ENV{QMG2_SIGN_TIMESTAMP}" STREQUAL "")
    list(APPEND options -ts $ENV{QMG2_SIGN_TIMESTAMP})
  endif()
  execute_process(COMMAND ${QMG2_OSSLSIGNCODE} sign ${options} -in ${file} -out ${file}.signed
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(REMOVE ${file}.signed)
    message(FATAL_ERROR "signing ${file} failed: ${output}")
  endif()
  file(RENAME ${file}.signed ${file})
  message(STATUS "signed ${file}")
endfunction()

if(DEFINED QMG2_SIGN_FILE)
  qmg2_sign(${QMG2_SIGN_FILE})
elseif(DEFINED CPACK_PACKAGE_FILES)
  foreach(package ${CPACK_PACKAGE_FILES})
    qmg2_sign(${package})
  endforeach()
else()
  foreach(binary ${CPACK_QMG2_SIGN_FILES})
    qmg2_sign(${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${binary})
  endforeach()
endif()
