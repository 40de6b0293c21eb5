# Gives a Windows executable its version resource, whose ProductVersion is "<version>+<build>".
# Elsewhere the version is compiled in (platform/package_info.cpp) and this does nothing.
function(quillory_add_version_resource target description)
    if(NOT WIN32)
        return()
    endif()
    set(QUILLORY_RC_NAME ${target})
    set(QUILLORY_RC_DESCRIPTION ${description})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version_resource.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
