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

# tallyra_links_to(<target> <library> <result var>): whether <target> links <library>, directly
# or through the libraries it links.
function(tallyra_links_to target library result)
  set(_found FALSE)
  get_target_property(_deps ${target} INTERFACE_LINK_LIBRARIES)
  if(_deps)
    foreach(_dep ${_deps})
      if(_dep STREQUAL library)
        set(_found TRUE)
      elseif(_dep MATCHES "^tallyra_" AND TARGET ${_dep})
        tallyra_links_to(${_dep} ${library} _below)
        if(_below)
          set(_found TRUE)
        endif()
      endif()
    endforeach()
  endif()
  set(${result} ${_found} PARENT_SCOPE)
endfunction()

# tallyra_test_folder(<folder>)
# Builds tests/<folder>/*.cpp into one test program whose tests ctest lists one by one. It links
# its own library (which brings those it stands on) and the test support;
# support/sxTestModules.cpp starts the modules among them.
function(tallyra_test_folder folder)
  file(GLOB _sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT _sources)
    return()
  endif()
  set(_target tests_${folder})
  add_executable(${_target} ${_sources} "${PROJECT_SOURCE_DIR}/tests/support/sxTestModules.cpp")
  target_link_libraries(${_target} PRIVATE tallyra_testsupport tallyra_${folder})
  tallyra_links_to(tallyra_${folder} tallyra_grid _grid)
  if(folder STREQUAL "grid" OR _grid)
    target_compile_definitions(${_target} PRIVATE TALLYRA_TEST_GRID=1)
  endif()
  tallyra_links_to(tallyra_${folder} tallyra_money _money)
  if(folder STREQUAL "money" OR _money)
    target_compile_definitions(${_target} PRIVATE TALLYRA_TEST_MONEY=1)
  endif()
  tallyra_links_to(tallyra_${folder} tallyra_persistence _persistence)
  if(folder STREQUAL "persistence" OR _persistence)
    target_compile_definitions(${_target} PRIVATE TALLYRA_TEST_PERSISTENCE=1)
  endif()
  tallyra_links_to(tallyra_${folder} tallyra_app _app)
  if(folder STREQUAL "app" OR _app)
    target_compile_definitions(${_target} PRIVATE TALLYRA_TEST_APP=1)
  endif()
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120)
endfunction()
