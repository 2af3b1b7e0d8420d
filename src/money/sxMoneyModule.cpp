#include "money/sxMoneyModule.h"

#include "money/sxMoneyRowClasses.h"

void sxMoneyModule::Initialise()
{
  sxMoneyRowClasses::Register();
}

void sxMoneyModule::Finalise()
{
  sxMoneyRowClasses::UnRegister();
}
