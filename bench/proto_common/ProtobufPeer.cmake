# zentho_protobuf_peer_bench(<target> SOURCES ... PROTOS ...): a benchmark program beside libprotobuf's
# generated code for the named .proto files (paths below proto/). Only those files become C++, in
# ${CMAKE_BINARY_DIR}/generated/<target>, so the whole catalogue is never compiled by protoc.
include_guard(GLOBAL)

function(zentho_protobuf_peer_bench target)
  cmake_parse_arguments(ARG "" "" "SOURCES;PROTOS" ${ARGN})
  set(gen ${CMAKE_BINARY_DIR}/generated/${target})
  set(srcs)
  set(inputs)
  foreach(p IN LISTS ARG_PROTOS)
    string(REGEX REPLACE "\\.proto$" "" stem ${p})
    list(APPEND srcs ${gen}/${stem}.pb.cc)
    list(APPEND inputs ${ZENTHO_ROOT}/proto/${p})
  endforeach()
  add_custom_command(
    OUTPUT ${srcs}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${gen}
    COMMAND protobuf::protoc --cpp_out=${gen} -I ${ZENTHO_ROOT}/proto ${ARG_PROTOS}
    DEPENDS ${inputs}
    COMMENT "libprotobuf peer code for ${target}")
  set_source_files_properties(${srcs} PROPERTIES COMPILE_OPTIONS "-w")

  add_executable(${target} ${ARG_SOURCES} ${srcs})
  target_include_directories(${target} PRIVATE ${gen})
  target_link_libraries(${target} PRIVATE zentho_proto_events protobuf::libprotobuf benchmark::benchmark)
endfunction()
