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

file(GLOB YARSHIFT_BATCH_SOURCES CONFIGURE_DEPENDS src/batch/*.cpp)
add_library(yarshift_batch STATIC ${YARSHIFT_BATCH_SOURCES})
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
