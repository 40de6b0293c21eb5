# The NSIS installer that CPack makes of what the project installs: per user, with a Start-menu entry, an
# uninstaller and a version resource. Needs PROJECT_VERSION, QUILLORY_BUILD_NUMBER and
# QUILLORY_PRODUCT_VERSION.

# CMake's own NSIS template, made per-user: no elevation, the current user's shortcuts
# and uninstall entry, a folder under %LOCALAPPDATA%\Programs.
set(template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${template} nsis)
foreach(change "RequestExecutionLevel admin|RequestExecutionLevel user"
               "SetShellVarContext all|SetShellVarContext current")
    string(REPLACE "|" ";" change "${change}")
    list(GET change 0 from)
    list(GET change 1 to)
    string(FIND "${nsis}" "${from}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${template} no longer holds \"${from}\": the per-user installer needs a look")
    endif()
    string(REPLACE "${from}" "${to}" nsis "${nsis}")
endforeach()
# A 64-bit installer for the 64-bit app: it also runs under a 64-bit-only Wine. The template's first line
# (a comment) starts with a byte-order mark, so the line goes after it.
string(FIND "${nsis}" "\n" first_line_end)
string(SUBSTRING "${nsis}" 0 ${first_line_end} first_line)
string(SUBSTRING "${nsis}" ${first_line_end} -1 rest)
file(WRITE ${CMAKE_BINARY_DIR}/nsis/NSIS.template.in "${first_line}\nTarget amd64-unicode${rest}")
set(CPACK_MODULE_PATH ${CMAKE_BINARY_DIR}/nsis)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Quillory)
set(CPACK_PACKAGE_VENDOR "Pelmar App Development")
set(CPACK_PACKAGE_VERSION ${QUILLORY_PRODUCT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "save the live-chat replay of a YouTube stream")
set(CPACK_PACKAGE_FILE_NAME Quillory-${QUILLORY_PRODUCT_VERSION}-setup)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Quillory)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Quillory)
set(CPACK_PACKAGE_EXECUTABLES quillory Quillory) # the Start-menu entry
set(CPACK_NSIS_INSTALL_ROOT "$LOCALAPPDATA\\\\Programs")
set(CPACK_NSIS_DISPLAY_NAME Quillory)
set(CPACK_NSIS_PACKAGE_NAME Quillory)
set(CPACK_NSIS_INSTALLED_ICON_NAME quillory.exe)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN quillory.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")
# The installer's own version resource: the same four numbers, and the product version as released.
set(CPACK_NSIS_DEFINES "VIProductVersion ${PROJECT_VERSION}.${QUILLORY_BUILD_NUMBER}
VIFileVersion ${PROJECT_VERSION}.${QUILLORY_BUILD_NUMBER}
VIAddVersionKey /LANG=1033 ProductName Quillory
VIAddVersionKey /LANG=1033 CompanyName 'Pelmar App Development'
VIAddVersionKey /LANG=1033 FileDescription 'Quillory Setup'
VIAddVersionKey /LANG=1033 FileVersion ${PROJECT_VERSION}.${QUILLORY_BUILD_NUMBER}
VIAddVersionKey /LANG=1033 ProductVersion ${QUILLORY_PRODUCT_VERSION}")
include(CPack)
