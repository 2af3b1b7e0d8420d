# tallyra_library(<folder> <link deps...>)
# Builds src/<folder>/*.cpp into the static library tallyra_<folder>. A folder that has no
# sources yet still yields a library (from a generated empty unit), so the stack can be
# linked in full while it grows.
#
# The library's module unit, src/<folder>/sx<Folder>Module.cpp, registers the module's start
# and end in the core's list of modules (core/sxModules.h). Nothing names it, so from a static
# library the linker would leave it out: it is compiled once, apart, and its object is linked
# into every program that links the library instead, so each program starts exactly the modules
# of the libraries it holds.
function(tallyra_library folder)
  file(GLOB _sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp"
       "${PROJECT_SOURCE_DIR}/src/${folder}/*.h")
  # main.cpp is a program's entry, never part of a library
  list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
  string(SUBSTRING "${folder}" 0 1 _first)
  string(TOUPPER "${_first}" _first)
  string(SUBSTRING "${folder}" 1 -1 _rest)
  set(_module "${PROJECT_SOURCE_DIR}/src/${folder}/sx${_first}${_rest}Module.cpp")
  if(EXISTS "${_module}")
    list(REMOVE_ITEM _sources "${_module}")
  else()
    unset(_module)
  endif()
  set(_target tallyra_${folder})
  if(NOT _sources)
    set(_empty "${PROJECT_BINARY_DIR}/empty/${folder}_empty.cpp")
    file(WRITE "${_empty}" "// ${folder}: no sources yet\nnamespace { [[maybe_unused]] int tallyra_${folder}_placeholder; }\n")
    set(_sources "${_empty}")
  endif()
  add_library(${_target} STATIC ${_sources})
  target_include_directories(${_target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${_target} PUBLIC ${ARGN})
  if(_module)
    add_library(${_target}_module OBJECT "${_module}")
    target_include_directories(${_target}_module PRIVATE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${_target}_module PRIVATE ${ARGN})
    set_target_properties(${_target}_module PROPERTIES AUTOMOC OFF)
    target_sources(${_target} INTERFACE
      "$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:$<TARGET_OBJECTS:${_target}_module>>")
  endif()
endfunction()

# tallyra_test_folder(<folder>)
# Builds tests/<folder>/*.cpp into one test program whose tests ctest lists one by one. It links
# its own library (which brings those it stands on) and the test support; the test main starts
# the modules among them.
function(tallyra_test_folder folder)
  file(GLOB _sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT _sources)
    return()
  endif()
  set(_target tests_${folder})
  add_executable(${_target} ${_sources})
  target_link_libraries(${_target} PRIVATE tallyra_testsupport tallyra_${folder})
  # The longest of these tests takes about 20 s on a quiet machine; a machine busy with other
  # builds runs it several times slower.
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 300)
endfunction()
