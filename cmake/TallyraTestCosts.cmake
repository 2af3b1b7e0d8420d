# Read by ctest (tests/CMakeLists.txt adds it after the test programs' lists): the COST of the
# unit tests that take long, so that `ctest -j` starts them first, beside the end-to-end walks,
# rather than last, when one of them alone would stretch the run. ctest takes the times of an
# earlier run over these, so they matter on a clean build. The costs are about the seconds each
# took on a busy machine of two cores, the scale of the walks' COST (tests/e2e/CMakeLists.txt);
# a test that matches no line keeps its cost of 0.
set(_tallyra_costs
  "^Writes/WriteFaultTest\\..*/Restore" 35
  "^StoredValues\\.ANumberTheNextLoadWouldRefuse" 27
  "^Writes/WriteFaultTest\\..*WithUnsavedWork$" 15
  "^Writes/WriteFaultTest\\." 12
  "^FileLoaders\\.ADocumentOfMoreRecords" 15
  "^Seeds/OperationBindingSequence\\." 13
  "^Parts/SaveReliabilityKillPart\\." 11
  "^frmMain\\." 3
  "^Changes/TakenBackChange\\." 5
  "^NewFileReopen\\." 4
  "^ReadAgainFails\\." 4
  "^Parts/BackupRestoreKillPart\\." 7
  "^BackupThinning\\." 6
  "^SettingsPages\\." 5
  "^PortfolioUpdaterFixture\\.RestartedOrLetGoOfAtEveryStepOfTheProbe" 5
  "^frmMainYear\\." 4
  "^Files/CurrencySequenceToEveryOffered\\." 4
)

foreach(_tallyra_program platform core grid money charts pages persistence online app ui model)
  foreach(_tallyra_test IN LISTS tests_${_tallyra_program}_TESTS)
    set(_tallyra_rest ${_tallyra_costs})
    while(_tallyra_rest)
      list(POP_FRONT _tallyra_rest _tallyra_pattern _tallyra_cost)
      if(_tallyra_test MATCHES "${_tallyra_pattern}")
        set_tests_properties("${_tallyra_test}" PROPERTIES COST ${_tallyra_cost})
        break()
      endif()
    endwhile()
  endforeach()
endforeach()
