# Runs as a CTest script: install, build the host against the install, run it; then hold each
# library's exports against its installed header.
cmake_minimum_required(VERSION 3.20)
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

# ---- What each library exports against what its installed header declares ----
# Clang reads the header as a host's compiler would and names every member with its link name.

# The link names of the members of the record `json` (a clang AST node) and of its public nested
# records: `outRequired` those a host may call that are defined out of line, which the library must
# export; `outAllowed` those it may export besides (defined in the header, defaulted, implicit).
function(collect_members json outRequired outAllowed)
  set(req ${${outRequired}})
  set(all ${${outAllowed}})
  string(JSON count ERROR_VARIABLE noInner LENGTH "${json}" inner)
  if(noInner OR count EQUAL 0)
    set(${outRequired} "${req}" PARENT_SCOPE)
    set(${outAllowed} "${all}" PARENT_SCOPE)
    return()
  endif()
  math(EXPR last "${count} - 1")
  # Members up to the first access label of a class are private, of a struct public.
  string(JSON tag ERROR_VARIABLE none GET "${json}" tagUsed)
  set(access private)
  if(tag STREQUAL "struct")
    set(access public)
  endif()
  foreach(i RANGE ${last})
    string(JSON member GET "${json}" inner ${i})
    string(JSON kind GET "${member}" kind)
    if(kind STREQUAL "AccessSpecDecl")
      string(JSON access GET "${member}" access)
    endif()
    if(NOT access STREQUAL "public")
      continue()
    endif()
    if(kind STREQUAL "CXXRecordDecl")
      collect_members("${member}" req all)
    elseif(kind MATCHES "^CXX(Method|Constructor|Destructor)Decl$")
      string(JSON mangled GET "${member}" mangledName)
      string(JSON deleted ERROR_VARIABLE none GET "${member}" explicitlyDeleted)
      if(deleted)
        continue()
      endif()
      string(JSON implicit ERROR_VARIABLE none GET "${member}" isImplicit)
      string(JSON defaulted ERROR_VARIABLE none GET "${member}" explicitlyDefaulted)
      string(FIND "${member}" "\"CompoundStmt\"" body)
      list(APPEND all "${mangled}")
      if(NOT implicit AND NOT defaulted AND body EQUAL -1)
        list(APPEND req "${mangled}")
      endif()
    endif()
  endforeach()
  set(${outRequired} "${req}" PARENT_SCOPE)
  set(${outAllowed} "${all}" PARENT_SCOPE)
endfunction()

function(demangle names out)
  string(REPLACE ";" "\n" text "${names}")
  file(WRITE "${WORK_DIR}/mangled.txt" "${text}\n")
  execute_process(COMMAND c++filt INPUT_FILE "${WORK_DIR}/mangled.txt" OUTPUT_VARIABLE plain RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "c++filt failed")
  endif()
  string(STRIP "${plain}" plain)
  string(REPLACE "\n" ";" plain "${plain}")
  set(${out} "${plain}" PARENT_SCOPE)
endfunction()

execute_process(COMMAND pkg-config --cflags quillfast2 pagesift OUTPUT_VARIABLE includeFlags
                OUTPUT_STRIP_TRAILING_WHITESPACE)
separate_arguments(includeFlags UNIX_COMMAND "${includeFlags}")

# check_exports(<library file> <header> <class> <C entry> <version node>)
function(check_exports library header class entry node)
  set(probe "${WORK_DIR}/probe_${entry}.cpp")
  file(WRITE "${probe}" "#include \"${header}\"\n")
  execute_process(COMMAND "${CLANGXX}" -std=c++20 -fsyntax-only ${includeFlags} -Xclang -ast-dump=json
                          -Xclang "-ast-dump-filter=${class}" "${probe}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE ast ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "clang cannot read ${header}:\n${err}")
  endif()
  # One JSON object per declaration the filter matched, each opening at the start of a line; the
  # class's definition is the one that is complete.
  string(FIND "${ast}" "\n  \"completeDefinition\": true" complete)
  if(complete EQUAL -1)
    message(FATAL_ERROR "${header} does not define ${class}")
  endif()
  string(SUBSTRING "${ast}" 0 ${complete} before)
  string(FIND "${before}" "\n{\n" begin REVERSE)
  if(begin EQUAL -1)
    set(begin 0)
  endif()
  string(SUBSTRING "${ast}" ${begin} -1 rest)
  string(FIND "${rest}" "\n}\n" end)
  math(EXPR end "${end} + 2")
  string(SUBSTRING "${rest}" 0 ${end} record)

  set(required "")
  set(allowed "")
  collect_members("${record}" required allowed)
  demangle("${required}" required)
  demangle("${allowed}" allowed)
  list(APPEND allowed "typeinfo for ${class}" "typeinfo name for ${class}" "vtable for ${class}" "${entry}")
  list(APPEND required "${entry}")

  execute_process(COMMAND nm -D --defined-only "${library}" OUTPUT_VARIABLE table RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm cannot read ${library}")
  endif()
  string(REGEX MATCHALL "[^ \n]+@@${node}" exported "${table}")
  list(TRANSFORM exported REPLACE "@@${node}$" "")
  demangle("${exported}" exported)

  set(problems "")
  foreach(name IN LISTS exported)
    if(NOT name IN_LIST allowed)
      string(APPEND problems "\n  exported, but no public member of ${header}: ${name}")
    endif()
  endforeach()
  foreach(name IN LISTS required)
    if(NOT name IN_LIST exported)
      string(APPEND problems "\n  declared in ${header}, but not exported: ${name}")
    endif()
  endforeach()
  list(LENGTH exported exportCount)
  if(problems OR exportCount LESS 10)
    message(FATAL_ERROR "${library} and its header differ (${exportCount} exports):${problems}")
  endif()
endfunction()

check_exports("${prefix}/${LIBDIR}/libpagesift.so.1" pdftextctl/siftx.h pdftextctl::Siftx PagesiftCreateDispatch
              PAGESIFT_1)
check_exports("${prefix}/${LIBDIR}/libquillfast2.so.1" wordctl/quillfast2.h wordctl::Quillfast2Ctrl
              Quillfast2CreateDispatch QUILLFAST2_1)
message(STATUS "each library exports exactly its installed header's public face")
