# Boost's header-only libraries for the cross build. The cross compiler must not see the host's
# /usr/include (its C library headers are Linux ones), so only Boost's own folder goes on the
# include path: a folder in the build tree that holds nothing but a link named "boost".
set(QUARROW_BOOST_HEADERS /usr/include/boost CACHE PATH "Boost's header folder (libboost1.81-dev)")
if(NOT EXISTS ${QUARROW_BOOST_HEADERS}/regex.hpp)
  message(FATAL_ERROR "Boost headers not found in ${QUARROW_BOOST_HEADERS}: install libboost1.81-dev")
endif()
set(QUARROW_BOOST_INCLUDE ${CMAKE_BINARY_DIR}/boost-include)
file(MAKE_DIRECTORY ${QUARROW_BOOST_INCLUDE})
file(CREATE_LINK ${QUARROW_BOOST_HEADERS} ${QUARROW_BOOST_INCLUDE}/boost SYMBOLIC)

# quarrow_use_boost(target): the target's own sources may include <boost/...>.
function(quarrow_use_boost target)
  target_include_directories(${target} SYSTEM PRIVATE ${QUARROW_BOOST_INCLUDE})
endfunction()
