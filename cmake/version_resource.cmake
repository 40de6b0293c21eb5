# The resource's FILEVERSION and PRODUCTVERSION hold four 16-bit numbers: a larger one would be cut short
# in silence, and the update checker would read another version than the one released.
function(quillory_check_version_fields major minor patch build)
    foreach(field IN ITEMS major minor patch build)
        if(${${field}} GREATER 65535)
            message(FATAL_ERROR "The Windows version resource holds numbers up to 65535: "
                                "the ${field} number ${${field}} does not fit")
        endif()
    endforeach()
endfunction()

if(WIN32)
    quillory_check_version_fields(${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR} ${PROJECT_VERSION_PATCH}
                                  ${QUILLORY_BUILD_NUMBER})
endif()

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
