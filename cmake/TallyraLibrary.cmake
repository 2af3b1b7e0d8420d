# Units that compile alone rather than in a batch (see tallyra_unity): each holds, in its unnamed
# namespace, a name that a unit of the same batch holds too, or one that a header the batch
# includes declares, so the two would meet in one translation unit.
set(TALLYRA_UNITY_ALONE
    src/app/sxBackupsControl.cpp
    src/charts/sxCustomChart.cpp
    src/charts/sxGanttChart.cpp
    src/core/sxDateRoutines.cpp
    src/grid/sxFormula.cpp
    src/money/sxHistoryOperations.cpp
    src/pages/sxDepositListTab.cpp
    src/pages/sxDepositTab.cpp
    src/persistence/sxMainCurrencyRule.cpp
    src/persistence/sxMoneyOperationsLoader.cpp
    src/persistence/sxPortfolioControlLoader.cpp
    src/persistence/sxTagsControlLoader.cpp
    src/persistence/sxTreeGridLoader.cpp
    src/ui/frmMain.cpp
    src/ui/frmMoneyOperation.cpp
    src/ui/frmOperation.cpp
    tests/app/sxCommandServiceTest.cpp
    tests/app/sxCreditTabCurrencyTest.cpp
    tests/app/sxCustomActionsTest.cpp
    tests/app/sxDataExportServiceTest.cpp
    tests/app/sxMainCurrencyServiceTest.cpp
    tests/app/sxMoneyAppManagerTest.cpp
    tests/app/sxOperationsServiceTest.cpp
    tests/app/sxTabsServiceTest.cpp
    tests/grid/sxFilteredGridTest.cpp
    tests/model/sxHoldingTabsModel.cpp
    tests/model/sxModelSequenceTest.cpp
    tests/model/sxMoneyModel.cpp
    tests/money/sxCategoryRowTest.cpp
    tests/money/sxMoneyOperationsPerCategoryCmdTest.cpp
    tests/money/sxMoneyOperationsPlansTest.cpp
    tests/money/sxMoneyOperationsTest.cpp
    tests/online/sxInstrumentRatesUpdaterTest.cpp
    tests/online/sxPortfolioUpdaterTest.cpp
    tests/pages/sxInvestReviewGridTest.cpp
    tests/pages/sxLoanDebtLinksTest.cpp
    tests/pages/sxOperationBindingTest.cpp
    tests/ui/frmFullScreenTopToolbarTest.cpp
    tests/ui/frmMainTest.cpp
    tests/ui/frmMainYearTest.cpp
    tests/ui/frmOperationTest.cpp
    tests/ui/sxStoredValuesTest.cpp
    tests/ui/sxWndDialogsTest.cpp
)

# tallyra_unity(<target>)
# Compiles the target's units in batches of eight, each batch one translation unit: the Qt, the
# standard and the GoogleTest headers that every unit includes took most of each unit's compile
# time, and a clean build took most of CI's time on a two-core machine. Off with
# -DTALLYRA_UNITY_BUILD=OFF (a build that compiles each unit apart, to find what a unit lacks of its own).
function(tallyra_unity target)
  if(NOT TALLYRA_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # A batch includes its units as headers, so GCC takes a test fixture of an unnamed namespace,
  # the base of its tests, for one declared in a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  endif()
  get_target_property(_sources ${target} SOURCES)
  foreach(_source IN LISTS _sources)
    file(RELATIVE_PATH _relative "${PROJECT_SOURCE_DIR}" "${_source}")
    if(_relative IN_LIST TALLYRA_UNITY_ALONE)
      set_source_files_properties("${_source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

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
  tallyra_unity(${_target})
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
  tallyra_unity(${_target})
  # The longest of these tests takes about 20 s on a quiet machine; a machine busy with other
  # builds runs it several times slower.
  gtest_discover_tests(${_target}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 300)
endfunction()
