#pragma once
// Charts and grids share one plan-bound interface: a data diagram hands its plan controller
// to its grid and to its chart through it.

#include "grid/sxIPlannable.h"
