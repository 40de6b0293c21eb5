# Packs Debian's yt_dlp module into one executable zipapp.
# Called as: cmake -DPYTHON=<python3> -DMODULE_DIR=<.../yt_dlp> -DSTAGING=<dir> -DOUTPUT=<file> -P make_ytdlp_zipapp.cmake
file(REMOVE_RECURSE "${STAGING}")
# Compiled caches belong to the build machine's Python, not to the app.
file(COPY "${MODULE_DIR}" DESTINATION "${STAGING}" PATTERN "__pycache__" EXCLUDE)
get_filename_component(output_dir "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${output_dir}")
# Another python3 earlier on PATH may lack the optional libraries yt-dlp uses, hence the fixed interpreter.
execute_process(
    COMMAND "${PYTHON}" -m zipapp "${STAGING}" --main "yt_dlp:main" --python "/usr/bin/python3" --compress
            --output "${OUTPUT}"
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "python3 -m zipapp failed: ${result}")
endif()
file(CHMOD "${OUTPUT}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
