# Shared support of the host tests and benchmarks: temporary folders, the fake application
# handle, archive writing, a loopback HTTP server and the texts the host promises.
#   orvela_test_support(<target> <core library>)   builds it against a given core
set(ORVELA_TEST_SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/files.cpp ${CMAKE_CURRENT_LIST_DIR}/fake_app.cpp
  ${CMAKE_CURRENT_LIST_DIR}/archives.cpp ${CMAKE_CURRENT_LIST_DIR}/commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bibles.cpp CACHE INTERNAL "")

function(orvela_test_support target core)
  add_library(${target} STATIC ${ORVELA_TEST_SUPPORT_SOURCES})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PUBLIC ${core} PkgConfig::LIBZIP)
  target_compile_definitions(${target} PRIVATE ORVELA_CONTRACT_DIR="${PROJECT_SOURCE_DIR}/../contract")
endfunction()
