# Generates, at configure time, the host's side of contract/host.json and the page half of the
# bridge as C++ headers in <build>/generated/include/bridge/; either file changing configures
# again. Included by CMakeLists.txt; sets ORVELA_GENERATED_INCLUDE.
set(CONTRACT_JSON "${PROJECT_SOURCE_DIR}/../contract/host.json")
set(PAGE_BRIDGE_JS "${PROJECT_SOURCE_DIR}/src/bridge/page_bridge.js")
set(ORVELA_GENERATED_INCLUDE "${CMAKE_BINARY_DIR}/generated/include")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CONTRACT_JSON}" "${PAGE_BRIDGE_JS}")

# Text as the body of a raw string literal; the delimiter must not occur in it.
function(orvela_raw_literal out text delimiter)
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "the text holds the raw string delimiter )${delimiter}\"")
  endif()
  set(${out} "R\"${delimiter}(${text})${delimiter}\"" PARENT_SCOPE)
endfunction()

file(READ "${CONTRACT_JSON}" contract)
string(JSON bridge_global GET "${contract}" bridgeGlobal)
string(JSON ipc_scheme GET "${contract}" ipcScheme)
string(JSON progress_event GET "${contract}" progressEvent)
string(JSON projection_event GET "${contract}" projectionEvent)
string(JSON companion_event GET "${contract}" companionEvent)
string(JSON companion_press_event GET "${contract}" companionPressEvent)
string(JSON media_event GET "${contract}" mediaEvent)
string(JSON pack_file GET "${contract}" packFileName)
string(JSON command_count LENGTH "${contract}" commands)
set(command_structs "")
math(EXPR last "${command_count} - 1")
foreach(i RANGE ${last})
  string(JSON name MEMBER "${contract}" commands ${i})
  string(JSON key_count LENGTH "${contract}" commands ${name})
  set(keys "")
  if(key_count GREATER 0)
    math(EXPR last_key "${key_count} - 1")
    foreach(k RANGE ${last_key})
      string(JSON key GET "${contract}" commands ${name} ${k})
      list(APPEND keys "\"${key}\"")
    endforeach()
  endif()
  list(JOIN keys ", " keys)
  string(APPEND command_structs "struct ${name} {
  static constexpr std::string_view name = \"${name}\";
  static constexpr std::array<std::string_view, ${key_count}> keys = {${keys}};
};
")
endforeach()
orvela_raw_literal(contract_literal "${contract}" "CONTRACT")

file(CONFIGURE OUTPUT "${ORVELA_GENERATED_INCLUDE}/bridge/contract.hpp" @ONLY CONTENT [==[#pragma once
// Generated from contract/host.json by cmake/contract.cmake. Do not edit.

#include <array>
#include <string_view>

namespace orvela::contract {

inline constexpr std::string_view kJson = @contract_literal@;
inline constexpr std::string_view kBridgeGlobal = "@bridge_global@";
inline constexpr std::string_view kIpcScheme = "@ipc_scheme@";
inline constexpr std::string_view kProgressEvent = "@progress_event@";
inline constexpr std::string_view kProjectionEvent = "@projection_event@";
inline constexpr std::string_view kCompanionEvent = "@companion_event@";
inline constexpr std::string_view kCompanionPressEvent = "@companion_press_event@";
inline constexpr std::string_view kMediaEvent = "@media_event@";
inline constexpr std::string_view kPackFileName = "@pack_file@";

// The host commands: each one's name and argument keys, in order.
@command_structs@
}  // namespace orvela::contract
]==])

file(READ "${PAGE_BRIDGE_JS}" page_bridge)
orvela_raw_literal(page_bridge_literal "${page_bridge}" "PAGEBRIDGE")
file(CONFIGURE OUTPUT "${ORVELA_GENERATED_INCLUDE}/bridge/page_bridge_js.hpp" @ONLY CONTENT [==[#pragma once
// Generated from src/bridge/page_bridge.js by cmake/contract.cmake. Do not edit.

#include <string_view>

namespace orvela::bridge {

inline constexpr std::string_view kPageBridgeJs = @page_bridge_literal@;

}  // namespace orvela::bridge
]==])
