#pragma once
// The operation record's rate into the main currency, read one way wherever the record's amounts
// in the main currency are worked out (the operations grids, the tabs' lists).

#include "core/sxCommonTypes.h"

#include <QUuid>

// The units of the main currency per unit of the operation's own, at which its amounts in the
// main currency (its interest, its commission) count. A record kept without a rate (a file keeps
// one only above 0: an older file, or one written elsewhere) holds 0 and reads as 1 in the main
// currency or in none, else as its amount in the main currency over its own (0 when they give no
// rate). The record keeps its 0, so a save writes it back as it was read.
double sxMainCurrencyRate(const TsxMoneyOperationInfo& AInfo, const QUuid& AMainCurrencyID);
