# Shared helpers for the folders' CMakeLists.

# loomfold_test_environment(<key> <out>)
# A private HOME and XDG folders for the tests of one executable (key), made below the build tree,
# as an ENVIRONMENT_MODIFICATION list in <out>. Whatever a test, the office it starts (its profiles
# live in the cache folder) or Qt writes there stays out of the home of whoever runs the tests, and
# the cross-process lock in the runtime folder is never the desktop session's own.
function(loomfold_test_environment key out)
  set(_home "${CMAKE_BINARY_DIR}/test-homes/${key}")
  set(_runtime "${_home}/.runtime")
  file(MAKE_DIRECTORY "${_home}/.config" "${_home}/.cache" "${_home}/.local/share" "${_runtime}")
  # What a desktop session gives its runtime folder: its user alone.
  file(CHMOD "${_runtime}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  set(${out}
      "HOME=set:${_home}"
      "XDG_CONFIG_HOME=set:${_home}/.config"
      "XDG_CACHE_HOME=set:${_home}/.cache"
      "XDG_DATA_HOME=set:${_home}/.local/share"
      "XDG_RUNTIME_DIR=set:${_runtime}"
      PARENT_SCOPE)
endfunction()

# loomfold_add_tests(<name> SOURCES ... LIBS ...)
# One GoogleTest executable per folder; each test case becomes a CTest test so a
# failure names the behaviour that broke. Each links the shared test helpers
# (testsupport/test_support.h) and runs in the executable's private home (loomfold_test_environment).
function(loomfold_add_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT T_SOURCES)
    return()
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} loomfold_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    LOOMFOLD_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata"
    LOOMFOLD_DATA_DIR="${LOOMFOLD_DATA_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_TESTS
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  # gtest_discover_tests splits a list given as one property's value into separate arguments, so
  # the environment is set on the discovered tests by a file CTest reads after their list.
  loomfold_test_environment(${name} _environment)
  set(_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_environment.cmake")
  file(WRITE "${_file}"
       "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES ENVIRONMENT_MODIFICATION \"${_environment}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_file}")
endfunction()

# Tests that drive the real office run one CTest test per GoogleTest suite of the executable, one
# such test at a time: a suite shares a warm office across its cases (starting one costs seconds),
# two offices at once would only fight over the machine's cores, and a test per suite stays well
# inside its time limit on a busy machine where a whole program would not. The build lists the
# program's suites (office_suites.cmake); each test runs its suite alone with a filter on the full
# suite name, so no suite's filter takes another whose name ends the same. The suites of one
# program share its private home, where the office profiles stay warm between them.
function(loomfold_add_office_tests name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} loomfold_testsupport GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE LOOMFOLD_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/testdata")
  set(_suites "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(
    TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "PROGRAM=$<TARGET_FILE:${name}>" -D "OUTPUT=${_suites}"
            -P "${CMAKE_SOURCE_DIR}/cmake/office_suites.cmake"
    BYPRODUCTS "${_suites}"
    VERBATIM)
  loomfold_test_environment(${name} _environment)
  set(_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_office_tests.cmake")
  # A program not built yet shows as one test that cannot run, rather than as no test at all.
  file(GENERATE OUTPUT "${_file}" CONTENT
"if(EXISTS \"${_suites}\")
  include(\"${_suites}\")
  foreach(_suite IN LISTS loomfold_office_suites)
    add_test(\"${name}.\${_suite}\" \"$<TARGET_FILE:${name}>\" \"--gtest_filter=\${_suite}.*\")
    set_tests_properties(\"${name}.\${_suite}\" PROPERTIES RUN_SERIAL TRUE TIMEOUT 600 LABELS office
                         ENVIRONMENT_MODIFICATION \"${_environment}\")
  endforeach()
else()
  add_test(${name}_NOT_BUILT ${name}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_file}")
endfunction()

# loomfold_test_home(<test>)
# A test added with add_test in the current folder runs in a private home of its own, named after
# the test (loomfold_test_environment). The discovered GoogleTest cases get theirs in
# loomfold_add_tests.
function(loomfold_test_home test)
  loomfold_test_environment(${test} _environment)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT_MODIFICATION "${_environment}")
endfunction()

# loomfold_glob_sources(<sources> <tests> [<office tests>])
# The one way a folder finds its sources: every .cpp of the folder, the tests (*_test.cpp) apart.
# With a third variable the tests that drive the real office (*office_test.cpp) go there instead of
# into <tests>.
function(loomfold_glob_sources out_src out_tests)
  file(GLOB _all CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  list(SORT _all)
  set(_src "")
  set(_tests "")
  set(_office "")
  foreach(f IN LISTS _all)
    if(ARGC GREATER 2 AND f MATCHES "office_test\\.cpp$")
      list(APPEND _office "${f}")
    elseif(f MATCHES "_test\\.cpp$")
      list(APPEND _tests "${f}")
    else()
      list(APPEND _src "${f}")
    endif()
  endforeach()
  set(${out_src} "${_src}" PARENT_SCOPE)
  set(${out_tests} "${_tests}" PARENT_SCOPE)
  if(ARGC GREATER 2)
    set(${ARGV2} "${_office}" PARENT_SCOPE)
  endif()
endfunction()

# Qt's moc step for target runs again whenever the target's list of sources changes. Its step
# depends only on the headers it has already seen, so an incremental build never runs moc over a
# header added since, and the link fails on the new class's meta-object. Removing the step's stamp
# when the listing changes makes the next build run it.
function(loomfold_moc_follows_sources target)
  get_target_property(_sources ${target} SOURCES)
  list(SORT _sources)
  list(JOIN _sources "\n" _listing)
  set(_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.txt")
  set(_old "")
  if(EXISTS "${_file}")
    file(READ "${_file}" _old)
  endif()
  if(NOT _old STREQUAL _listing)
    file(WRITE "${_file}" "${_listing}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()

# loomfold_add_qt_folder(<library> <prefix> LIBS ... TEST_LIBS ...)
# A folder of Qt widgets: every .cpp but the tests becomes the static library <library> (linking
# LIBS publicly), and each *_test.cpp a QtTest program <prefix>_<name> linked with it and TEST_LIBS,
# run as the test <prefix>.<name> on the offscreen platform in a private home of its own. Tests that
# drive the real office (*office_test.cpp) take it one at a time, as every folder's office tests do.
function(loomfold_add_qt_folder library prefix)
  cmake_parse_arguments(Q "" "" "LIBS;TEST_LIBS" ${ARGN})
  loomfold_glob_sources(_src _tests)
  add_library(${library} STATIC ${_src})
  set_target_properties(${library} PROPERTIES AUTOMOC ON)
  loomfold_moc_follows_sources(${library})
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${library} PUBLIC ${Q_LIBS})
  foreach(test_src IN LISTS _tests)
    get_filename_component(test_name "${test_src}" NAME_WE)
    add_executable(${prefix}_${test_name} "${test_src}")
    set_target_properties(${prefix}_${test_name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${prefix}_${test_name} PRIVATE ${library} ${Q_TEST_LIBS} loomfold_testsupport Qt6::Test)
    target_compile_definitions(${prefix}_${test_name} PRIVATE LOOMFOLD_DATA_DIR="${LOOMFOLD_DATA_DIR}")
    add_test(NAME ${prefix}.${test_name} COMMAND ${prefix}_${test_name})
    set_tests_properties(${prefix}.${test_name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${LOOMFOLD_OFFSCREEN_PLATFORM}")
    loomfold_test_home(${prefix}.${test_name})
    if(test_name MATCHES "office_test$")
      set_tests_properties(${prefix}.${test_name} PROPERTIES RUN_SERIAL TRUE TIMEOUT 600 LABELS office)
    endif()
  endforeach()
endfunction()

# Every subfolder holding a CMakeLists.txt is a target of its own.
function(loomfold_add_subfolders)
  file(GLOB _children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT _children)
  foreach(c IN LISTS _children)
    if(IS_DIRECTORY "${c}" AND EXISTS "${c}/CMakeLists.txt")
      add_subdirectory("${c}")
    endif()
  endforeach()
endfunction()
include(GoogleTest)

# loomfold_install_control(<target> DESCRIPTION <text> HEADERS <header>...)
# A control library's public side: its headers under include/loomfold/<folder>/ and a pkg-config
# file <target>.pc that finds them and the library wherever the install prefix was put
# (cmake --install --prefix may differ from the prefix the build was configured with).
function(loomfold_install_control target)
  cmake_parse_arguments(C "" "DESCRIPTION" "HEADERS" ${ARGN})
  file(RELATIVE_PATH _folder "${CMAKE_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  install(FILES ${C_HEADERS} DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}/loomfold/${_folder}")
  file(RELATIVE_PATH LOOMFOLD_PC_TO_PREFIX "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" LOOMFOLD_PC_TO_PREFIX "${LOOMFOLD_PC_TO_PREFIX}")
  set(PC_NAME ${target})
  set(PC_DESCRIPTION "${C_DESCRIPTION}")
  configure_file("${CMAKE_SOURCE_DIR}/cmake/control.pc.in" "${CMAKE_CURRENT_BINARY_DIR}/${target}.pc" @ONLY)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${target}.pc" DESTINATION "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
endfunction()
