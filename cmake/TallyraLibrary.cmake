# tallyra_library(<folder> <link deps...>)
# Builds src/<folder>/*.cpp into the static library tallyra_<folder>. A folder that has no
# sources yet still yields a library (from a generated empty unit), so the stack can be
# linked in full while it grows.
function(tallyra_library folder)
  file(GLOB _sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/${folder}/*.cpp"
       "${PROJECT_SOURCE_DIR}/src/${folder}/*.h")
  # main.cpp is a program's entry, never part of a library
  list(FILTER _sources EXCLUDE REGEX "/main\\.cpp$")
  set(_target tallyra_${folder})
  if(NOT _sources)
    set(_empty "${PROJECT_BINARY_DIR}/empty/${folder}_empty.cpp")
    file(WRITE "${_empty}" "// ${folder}: no sources yet\nnamespace { [[maybe_unused]] int tallyra_${folder}_placeholder; }\n")
    set(_sources "${_empty}")
  endif()
  add_library(${_target} STATIC ${_sources})
  target_include_directories(${_target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${_target} PUBLIC ${ARGN})
endfunction()

# tallyra_test_folder(<folder> <libs...>)
# Builds tests/<folder>/*.cpp into one test program whose tests ctest lists one by one.
function(tallyra_test_folder folder)
  file(GLOB _sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT _sources)
    return()
  endif()
  set(_target tests_${folder})
  add_executable(${_target} ${_sources})
  target_link_libraries(${_target} PRIVATE tallyra_testsupport ${ARGN})
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120)
endfunction()
