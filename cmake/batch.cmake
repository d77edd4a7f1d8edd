# The batch program yarshift-batch: the front end in src/batch on the core
# library. Its command line, diffs and JSON report use the header-only
# libraries CLI11, dtl and nlohmann-json (Debian libcli11-dev, libdtl-dev,
# nlohmann-json3-dev). Their headers are copied into the build tree, so that
# the cross build finds them without the host's whole include folder.
set(YARSHIFT_HEADER_ROOT /usr/include CACHE PATH "Where the CLI, dtl and nlohmann headers are")
set(YARSHIFT_HEADER_LIBRARIES ${CMAKE_BINARY_DIR}/header-libraries)
foreach(library CLI dtl nlohmann)
  if(NOT EXISTS ${YARSHIFT_HEADER_ROOT}/${library})
    message(FATAL_ERROR "${YARSHIFT_HEADER_ROOT}/${library} is missing: install libcli11-dev, "
                        "libdtl-dev and nlohmann-json3-dev (scripts/setup.sh does)")
  endif()
  file(COPY ${YARSHIFT_HEADER_ROOT}/${library} DESTINATION ${YARSHIFT_HEADER_LIBRARIES})
endforeach()

# Review pages copy the explanation of each message from docs/messages.md as
# it is at build time (the glob notices the file appearing, the configure
# dependency its changes); without it the pages name the messages only.
file(GLOB YARSHIFT_MESSAGES_DOCUMENT CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/messages.md)
set(YARSHIFT_MESSAGES_BYTES "")
if(YARSHIFT_MESSAGES_DOCUMENT)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${YARSHIFT_MESSAGES_DOCUMENT})
  file(READ ${YARSHIFT_MESSAGES_DOCUMENT} YARSHIFT_MESSAGES_HEX HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," YARSHIFT_MESSAGES_BYTES
         "${YARSHIFT_MESSAGES_HEX}")
endif()
configure_file(src/batch/messages_document.cpp.in
               ${CMAKE_BINARY_DIR}/generated/messages_document.cpp @ONLY)

file(GLOB YARSHIFT_BATCH_SOURCES CONFIGURE_DEPENDS src/batch/*.cpp)
add_library(yarshift_batch STATIC ${YARSHIFT_BATCH_SOURCES}
            ${CMAKE_BINARY_DIR}/generated/messages_document.cpp)
target_link_libraries(yarshift_batch PUBLIC yarshift_core)
target_include_directories(yarshift_batch SYSTEM PUBLIC ${YARSHIFT_HEADER_LIBRARIES})

if(WIN32)
  add_executable(yarshift-batch src/platform/win32/batch_main.cpp src/platform/win32/batch.rc)
  if(MINGW)
    target_link_options(yarshift-batch PRIVATE -static)
  endif()
else()
  add_executable(yarshift-batch src/platform/posix/batch_main.cpp)
endif()
target_link_libraries(yarshift-batch PRIVATE yarshift_batch yarshift_platform)
# It finds the shipped definitions file where the single-script program does.
add_dependencies(yarshift-batch yarshift)
