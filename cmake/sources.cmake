# The source lists of the converter, set here and nowhere else: the
# program's build and the fuzzing build both read them.
get_filename_component(YARSHIFT_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# The converter core: no platform calls, no global state.
file(GLOB YARSHIFT_CORE_SOURCES CONFIGURE_DEPENDS
  ${YARSHIFT_ROOT}/src/log/*.cpp ${YARSHIFT_ROOT}/src/text/*.cpp
  ${YARSHIFT_ROOT}/src/definitions/*.cpp ${YARSHIFT_ROOT}/src/model/*.cpp
  ${YARSHIFT_ROOT}/src/convert/*.cpp ${YARSHIFT_ROOT}/src/reference/*.cpp
  ${YARSHIFT_ROOT}/src/app/*.cpp)
list(FILTER YARSHIFT_CORE_SOURCES EXCLUDE REGEX "_test\\.cpp$")
# The path rules of the target system, the one choice the core makes by it.
if(WIN32)
  list(FILTER YARSHIFT_CORE_SOURCES EXCLUDE REGEX "path_rules_posix\\.cpp$")
else()
  list(FILTER YARSHIFT_CORE_SOURCES EXCLUDE REGEX "path_rules_windows\\.cpp$")
endif()

# One platform backend (posix or win32) without the programs' entry points.
function(yarshift_platform_sources backend result)
  file(GLOB sources CONFIGURE_DEPENDS ${YARSHIFT_ROOT}/src/platform/${backend}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "(main|winmain)\\.cpp$")
  set(${result} ${sources} PARENT_SCOPE)
endfunction()
