# The bench of real network peers (tests/peers/README.md). A module whose tests talk to them:
#   include(${PROJECT_SOURCE_DIR}/tests/peers/Peers.cmake)
#   quarrow_test(my_tests SOURCES ... LIBS ... quarrow_peers)
#   quarrow_use_peers(my_tests)
include_guard(GLOBAL)
add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/tests/peers)

# Runs the test inside the fixture "http_peers" and tells it where the peers file is.
function(quarrow_use_peers test)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED http_peers)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "QUARROW_PEERS=${CMAKE_BINARY_DIR}/tests/peers/run/peers.env")
endfunction()

# The same for the FTP peers: FIXTURES_REQUIRED ftp_peers, QUARROW_PEERS = their ports file.
function(quarrow_use_ftp_peers test)
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED ftp_peers)
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
    "QUARROW_PEERS=${CMAKE_BINARY_DIR}/tests/peers/ftp/run/peers.env")
endfunction()
