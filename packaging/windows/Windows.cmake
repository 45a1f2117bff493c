# Windows: the program's icon and version resource, the Qt libraries and
# plugins it needs beside it, and the NSIS installer (cpack). Included by
# packaging/CMakeLists.txt.
#
# Installed layout (under C:\Program Files\Quillmere Gen2):
#   bin\QuillmereGen2.exe, its panels, the manuals, the Qt and MinGW DLLs,
#   libsodium-LICENSE.txt (libsodium is linked into the program)
#   bin\platforms\qwindows.dll, bin\styles\qwindowsvistastyle.dll
#   lib\quillmere-gen2\qmg2-serial.dll (the COM ports, loaded at the first use)
#   bin\fonts\*.ttf (the program registers them at start), their licences in licenses
#   Uninstall.exe

set(QMG2_WINDOWS_ICON ${CMAKE_CURRENT_SOURCE_DIR}/windows/quillmere-gen2.ico)
configure_file(windows/QuillmereGen2.rc.in ${CMAKE_CURRENT_BINARY_DIR}/QuillmereGen2.rc @ONLY)
target_sources(QuillmereGen2 PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/QuillmereGen2.rc)

# ---- what the program loads ---------------------------------------------------

if(MINGW)
  # The platform plugin (without it no window opens) and the native style;
  # then every DLL that the program, its serial module and these plugins link,
  # found among Qt's and MinGW's DLLs: exactly those, nothing else of Qt.
  set(qmg2_plugins
    "Qt6::QWindowsIntegrationPlugin|platforms"
    "Qt6::QWindowsVistaStylePlugin|styles")
  set(deploy_plugins)
  set(deploy_binaries
    ${CMAKE_INSTALL_BINDIR}/QuillmereGen2.exe
    ${QMG2_SERIAL_MODULE_DIR}/${QMG2_SERIAL_MODULE_NAME}.dll)
  foreach(plugin ${qmg2_plugins})
    string(REPLACE "|" ";" parts "${plugin}")
    list(GET parts 0 target)
    list(GET parts 1 folder)
    get_target_property(location ${target} IMPORTED_LOCATION_RELEASE)
    install(FILES ${location} DESTINATION ${CMAKE_INSTALL_BINDIR}/${folder})
    get_filename_component(name ${location} NAME)
    list(APPEND deploy_binaries ${CMAKE_INSTALL_BINDIR}/${folder}/${name})
    list(APPEND deploy_plugins ${CMAKE_INSTALL_BINDIR}/${folder}/${name})
  endforeach()

  # libsodium is linked in statically; its licence goes beside the manuals.
  if(QMG2_SODIUM_ROOT AND EXISTS ${QMG2_SODIUM_ROOT}/LICENSE)
    install(FILES ${QMG2_SODIUM_ROOT}/LICENSE DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME libsodium-LICENSE.txt)
  endif()

  get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
  get_filename_component(qt_bin_dir ${qt_core_dll} DIRECTORY)
  set(deploy_search ${qt_bin_dir})
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "The MinGW run-time ${dll} is not where ${CMAKE_CXX_COMPILER} says (${found})")
    endif()
    get_filename_component(dir ${found} DIRECTORY)
    list(APPEND deploy_search ${dir})
  endforeach()
  list(REMOVE_DUPLICATES deploy_search)
  install(CODE "
    set(QMG2_DEPLOY_BINARIES \"${deploy_binaries}\")
    set(QMG2_DEPLOY_SEARCH \"${deploy_search}\")
    set(QMG2_DEPLOY_DESTINATION \"${CMAKE_INSTALL_BINDIR}\")
    set(QMG2_DEPLOY_OBJDUMP \"${CMAKE_OBJDUMP}\")
    set(QMG2_DEPLOY_STRIP \"${CMAKE_STRIP}\")
    set(QMG2_DEPLOY_PLUGINS \"${deploy_plugins}\")
    include(\"${CMAKE_CURRENT_SOURCE_DIR}/windows/DeployDlls.cmake\")")
else()
  message(STATUS "Not a MinGW build: deploy the Qt DLLs into the installed bin folder with windeployqt")
endif()

# ---- the licences --------------------------------------------------------------

# The installer's licence page shows the project's licence (MIT), which is
# also installed; so are the licences of what the installer ships beside the
# program: Qt (built from Debian's qtbase source: that package's copyright
# file, and the licence texts it names) and, for a MinGW build, the MinGW-w64
# run-time DLLs (GCC's run-time libraries and winpthreads: the copyright
# files of the Debian packages that hold them).
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REPLACE "\n" "\r\n" licence "${licence}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt "${licence}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt)
set(QMG2_LICENSES_DIR licenses)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LICENSE.txt DESTINATION ${QMG2_LICENSES_DIR}
        RENAME "Quillmere Gen2 (MIT).txt")
if(MINGW)
  # The Debian package that holds a file, for its copyright file.
  function(qmg2_package_of file out)
    execute_process(COMMAND dpkg-query -S ${file} OUTPUT_VARIABLE owner RESULT_VARIABLE result
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(REGEX REPLACE ":.*" "" owner "${owner}")
    if(NOT result EQUAL 0 OR owner STREQUAL "")
      message(FATAL_ERROR "No Debian package holds ${file}: its licence cannot be shipped")
    endif()
    set(${out} ${owner} PARENT_SCOPE)
  endfunction()
  set(qmg2_licences
    "/usr/share/doc/libqt6core6/copyright|Qt 6 (copyright).txt"
    "/usr/share/common-licenses/LGPL-3|Qt 6 - GNU LGPL 3.txt"
    "/usr/share/common-licenses/GPL-3|GNU GPL 3.txt"
    "/usr/share/common-licenses/GPL-2|GNU GPL 2.txt")
  foreach(dll libstdc++-6.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll} OUTPUT_VARIABLE found
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH ${found} found)
    qmg2_package_of(${found} package)
    list(APPEND qmg2_licences "/usr/share/doc/${package}/copyright|MinGW-w64 run-time - ${package} (copyright).txt")
  endforeach()
  list(REMOVE_DUPLICATES qmg2_licences)
  foreach(entry ${qmg2_licences})
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 source)
    list(GET parts 1 name)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "The licence ${source} is missing: the installer must ship it")
    endif()
    install(FILES ${source} DESTINATION ${QMG2_LICENSES_DIR} RENAME "${name}")
  endforeach()
endif()

# ---- signatures ---------------------------------------------------------------

# With a signing certificate in cpack's environment (packaging/windows/Sign.cmake):
# the program and its serial module, the uninstaller and the installer.
set(QMG2_SIGN_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/windows/Sign.cmake)
set(CPACK_QMG2_SIGN_FILES
    ${CMAKE_INSTALL_BINDIR}/QuillmereGen2.exe ${QMG2_SERIAL_MODULE_DIR}/${QMG2_SERIAL_MODULE_NAME}.dll)
set(CPACK_PRE_BUILD_SCRIPTS ${QMG2_SIGN_SCRIPT})
set(CPACK_POST_BUILD_SCRIPTS ${QMG2_SIGN_SCRIPT})

# ---- the fonts ----------------------------------------------------------------

# The fonts of the Debian packages fonts-dejavu-core and fonts-droid-fallback
# (scripts/setup.sh --windows installs them on the build machine), so that
# the panels and the certificates draw every name as on Linux: the PDF
# embeds the subsets that it uses.
set(qmg2_fonts
  /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
  /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
  /usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf)
foreach(font ${qmg2_fonts})
  if(NOT EXISTS ${font})
    message(FATAL_ERROR "${font} is missing: scripts/setup.sh --windows installs it")
  endif()
endforeach()
install(FILES ${qmg2_fonts} DESTINATION ${CMAKE_INSTALL_BINDIR}/fonts)
install(FILES /usr/share/doc/fonts-dejavu-core/copyright DESTINATION ${QMG2_LICENSES_DIR}
  RENAME "DejaVu fonts (copyright).txt")
install(FILES /usr/share/doc/fonts-droid-fallback/copyright DESTINATION ${QMG2_LICENSES_DIR}
  RENAME "Droid Sans Fallback font (copyright).txt")

# ---- the installer ----------------------------------------------------------

set(QMG2_WINDOWS_BINDIR ${CMAKE_INSTALL_BINDIR})
set(QMG2_WINDOWS_WORK_FOLDER "Quillmere Gen2")
set(QMG2_WINDOWS_SHORTCUT "Quillmere Gen2")
set(QMG2_NSIS_DELETE_PANELS)
foreach(panel ${QMG2_RESOURCE_FILES})
  get_filename_component(name ${panel} NAME)
  string(APPEND QMG2_NSIS_DELETE_PANELS "  Delete \"\${QMG2_WORK_DIR}\\${name}\"\n")
endforeach()
configure_file(windows/QuillmereGen2.nsh.in ${CMAKE_CURRENT_BINARY_DIR}/QuillmereGen2.nsh @ONLY)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_FILE_NAME QuillmereGen2-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Quillmere Gen2")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Quillmere Gen2")
set(CPACK_NSIS_PACKAGE_NAME "Quillmere Gen2 Calibration Tool")
set(CPACK_NSIS_DISPLAY_NAME "Quillmere Gen2 Calibration Tool ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_MUI_ICON ${QMG2_WINDOWS_ICON})
set(CPACK_NSIS_MUI_UNIICON ${QMG2_WINDOWS_ICON})
set(CPACK_NSIS_INSTALLED_ICON_NAME "${CMAKE_INSTALL_BINDIR}\\\\QuillmereGen2.exe")
# A 64-bit installer for a 64-bit program (NSIS makes 32-bit ones unless
# told), with our own steps.
set(CPACK_NSIS_DEFINES "Target amd64-unicode\n!include \\\"${CMAKE_CURRENT_BINARY_DIR}/QuillmereGen2.nsh\\\"")
set(CPACK_NSIS_CREATE_ICONS_EXTRA "!insertmacro QMG2_CREATE_SHORTCUT")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "!insertmacro QMG2_DELETE_SHORTCUT\n!insertmacro QMG2_REMOVE_VENDOR_KEY")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro QMG2_INSTALL_WORK_DIR")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro QMG2_REMOVE_WORK_DIR")
