# Runs as a CTest script: install, build the host against the install, run it.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${out}")
endif()

# Only the install's own pkg-config files, never the build tree's.
set(ENV{PKG_CONFIG_PATH} "${prefix}/${LIBDIR}/pkgconfig")
execute_process(COMMAND pkg-config --cflags --libs quillfast2 pagesift
                RESULT_VARIABLE rc OUTPUT_VARIABLE flags ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "pkg-config does not know the controls:\n${err}")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
# The project's own compiler flags: a sanitizer build's libraries need the host built the same way.
separate_arguments(hostFlags UNIX_COMMAND "${HOST_FLAGS}")

execute_process(COMMAND "${CXX}" -std=c++20 -Wall -Werror ${hostFlags} -o "${WORK_DIR}/host" "${HOST_SOURCE}" ${flags}
                        "-Wl,-rpath,${prefix}/${LIBDIR}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the host does not build against the installed controls:\n${out}")
endif()

set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/config")
# A cache folder below a regular file: the Word control's office cannot take a profile, so the
# host meets the control's failures without an office.
file(WRITE "${WORK_DIR}/not-a-folder" "")
set(ENV{XDG_CACHE_HOME} "${WORK_DIR}/not-a-folder/cache")
execute_process(COMMAND "${WORK_DIR}/host" "${WORK_DIR}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the host failed (${rc}):\n${out}")
endif()
message(STATUS "${out}")
