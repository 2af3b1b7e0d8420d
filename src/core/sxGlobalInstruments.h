#pragma once
// The four process-wide instrument lists with the built-in instruments and rates. Module
// initialisation fills them once; finalisation frees them. The portfolio and the quote
// feeds work on copies (Assign).

#include "core/sxMoneyInstruments.h"

namespace sxConstants {

// Default owner "RUS"; the first currency, RUB, is the main currency.
TsxCurrencyList& GlobalCurrencyList();
// No default owner.
TsxCustomMoneyInstrumentList& GlobalMutualFundList();
// Default owner "MICEX".
TsxCustomMoneyInstrumentList& GlobalSecuritiesList();
// Default owner "RUS".
TsxInternationalInstrumentList& GlobalMetalList();

void InitialiseInstrumentLists();
void FinaliseInstrumentLists();

} // namespace sxConstants
