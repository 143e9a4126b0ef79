# Shared build settings and the helpers every folder uses.

set(ZENTHO_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)

add_library(zentho_options INTERFACE)
target_include_directories(zentho_options INTERFACE ${ZENTHO_ROOT} ${CMAKE_BINARY_DIR}/generated)
target_compile_options(zentho_options INTERFACE -Wall -Wextra)
# GCC 12's optimiser reports `"literal" + std::string` as an overlapping copy inside the standard headers
# (a known false -Wrestrict); no code of ours is involved.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zentho_options INTERFACE -Wno-restrict)
endif()
# Thin archives: a static library points at its objects instead of copying them, which halves the
# sanitizer trees on disk.
set(CMAKE_C_ARCHIVE_CREATE "<CMAKE_AR> qcTP <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_C_ARCHIVE_APPEND "<CMAKE_AR> qTP <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_CREATE "<CMAKE_AR> qcTP <TARGET> <LINK_FLAGS> <OBJECTS>")
set(CMAKE_CXX_ARCHIVE_APPEND "<CMAKE_AR> qTP <TARGET> <LINK_FLAGS> <OBJECTS>")
target_compile_definitions(zentho_options INTERFACE
  ZENTHO_SOURCE_DIR="${ZENTHO_ROOT}"
  $<$<BOOL:${ZENTHO_DEV_OPTIONS}>:ZENTHO_DEV_OPTIONS=1>)
if(ZENTHO_SANITIZE)
  # Line tables are all a sanitizer report needs; full debug info made the tree several GB. GCC's
  # `undefined` leaves out float-to-int casts that overflow (NaN or a huge value cast to int): named here.
  target_compile_options(zentho_options INTERFACE -fsanitize=address,undefined,float-cast-overflow
    -fno-omit-frame-pointer -fno-sanitize-recover=undefined,float-cast-overflow -g1)
  target_link_options(zentho_options INTERFACE -fsanitize=address,undefined,float-cast-overflow)
endif()
# A fuzz build instruments every library the targets link, so the fuzzer sees coverage inside them; the
# fuzz programs alone add libFuzzer's main (fuzz/CMakeLists.txt).
if(ZENTHO_BUILD_FUZZ)
  target_compile_options(zentho_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fno-omit-frame-pointer)
  target_link_options(zentho_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZENTHO_TSAN)
  target_compile_options(zentho_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  target_link_options(zentho_options INTERFACE -fsanitize=thread)
endif()

# zentho_library(<folder-target> [DEPS ...] [EXCLUDE ...]): one static library made of every .cpp under the
# folder, less the files and sub-folders named in EXCLUDE (relative to the folder; a sub-folder that is a
# library of its own). A folder with no sources yet becomes an interface library so its dependents still link.
function(zentho_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex IN LISTS ARG_EXCLUDE)
    set(kept)
    foreach(src IN LISTS srcs)
      file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
      string(FIND "${rel}/" "${ex}/" at)
      if(NOT at EQUAL 0)
        list(APPEND kept ${src})
      endif()
    endforeach()
    set(srcs ${kept})
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC zentho_options ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE zentho_options ${ARG_DEPS})
  endif()
endfunction()

# zentho_test_suite(<name> DEPS ...): one GoogleTest program made of every .cpp in the current folder.
function(zentho_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  if(ZENTHO_TSAN)
    # The ThreadSanitizer options are compiled in: every suite stops at its first report.
    list(APPEND srcs ${ZENTHO_ROOT}/tests/TsanOptions.cpp)
  endif()
  add_executable(${name} ${srcs} ${ZENTHO_ROOT}/tests/TestMain.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} zentho_engine GTest::gmock GTest::gtest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "ZENTHO_SOURCE_DIR=${ZENTHO_ROOT};ASAN_OPTIONS=detect_leaks=1")
endfunction()
