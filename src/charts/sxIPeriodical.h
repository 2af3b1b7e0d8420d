#pragma once
// Charts and grids share one period-bound interface: a data diagram hands its period
// controller to its grid and to its chart through it.

#include "grid/sxIPeriodical.h"
