// The modules a test program starts before each test: those of the libraries it links, in the
// program's module order. Compiled into each test program; TALLYRA_TEST_GRID,
// TALLYRA_TEST_MONEY, TALLYRA_TEST_PERSISTENCE and TALLYRA_TEST_APP are set when the program
// links the grid, the money, the persistence or the app library, so a test program never pulls
// in a library above its own.

#include "sxTestSupport.h"

#include "core/sxCoreModule.h"
#ifdef TALLYRA_TEST_GRID
#include "grid/sxGridModule.h"
#endif
#ifdef TALLYRA_TEST_MONEY
#include "money/sxMoneyModule.h"
#endif
#ifdef TALLYRA_TEST_PERSISTENCE
#include "persistence/sxPersistenceModule.h"
#endif
#ifdef TALLYRA_TEST_APP
#include "app/sxAppModule.h"
#endif

namespace sxTest {

void InitialiseModules()
{
  sxCoreModule::Initialise();
#ifdef TALLYRA_TEST_GRID
  sxGridModule::Initialise();
#endif
#ifdef TALLYRA_TEST_MONEY
  sxMoneyModule::Initialise();
#endif
#ifdef TALLYRA_TEST_PERSISTENCE
  sxPersistenceModule::Initialise();
#endif
#ifdef TALLYRA_TEST_APP
  sxAppModule::Initialise();
#endif
}

void FinaliseModules()
{
#ifdef TALLYRA_TEST_APP
  sxAppModule::Finalise();
#endif
#ifdef TALLYRA_TEST_PERSISTENCE
  sxPersistenceModule::Finalise();
#endif
#ifdef TALLYRA_TEST_MONEY
  sxMoneyModule::Finalise();
#endif
#ifdef TALLYRA_TEST_GRID
  sxGridModule::Finalise();
#endif
  sxCoreModule::Finalise();
}

} // namespace sxTest
