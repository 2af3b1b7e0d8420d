/*
 * Defines the shared empty operation record, every field at its default.
 */
#include "core/sxCommonTypes.h"

const TsxMoneyOperationInfo EmptyMoneyOperationInfo{};
