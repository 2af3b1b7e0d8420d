/*
 * Fails the running test for each field on which two operation records differ. It is meant for
 * tests that save an operation through one path and load it through another. EXPECT_EQ lets one
 * call report every differing field. A field added to the record is not checked until a line for
 * it is added here.
 */
#pragma once
// Two operation records compared field by field, for the tests that write an operation one way
// and read it back another.

#include "money/sxMoneyOperationInfo.h"

#include <gtest/gtest.h>

namespace sxTest {

// Field order follows the record's declaration. Each check is non-fatal, so the caller's test
// continues after a mismatch and can still report other failures.
inline void ExpectSameRecord(const TsxMoneyOperationInfo& A, const TsxMoneyOperationInfo& B)
{
  EXPECT_EQ(A.OperationID, B.OperationID);
  EXPECT_EQ(A.ChequeID, B.ChequeID);
  EXPECT_EQ(A.CategoryID, B.CategoryID);
  EXPECT_EQ(A.PortfolioCategoryID, B.PortfolioCategoryID);
  EXPECT_EQ(A.CurrencyID, B.CurrencyID);
  EXPECT_EQ(A.AccountID, B.AccountID);
  EXPECT_EQ(A.OperationType, B.OperationType);
  EXPECT_EQ(A.OperationDate, B.OperationDate);
  EXPECT_EQ(A.ExternalIDInfo, B.ExternalIDInfo);
  EXPECT_EQ(A.Comment, B.Comment);
  EXPECT_EQ(A.TagList, B.TagList);
  EXPECT_EQ(A.Sum, B.Sum);
  EXPECT_EQ(A.UnitQuantity, B.UnitQuantity);
  EXPECT_EQ(A.UnitPrice, B.UnitPrice);
  EXPECT_EQ(A.CurrencySum, B.CurrencySum);
  EXPECT_EQ(A.CurrencyRate, B.CurrencyRate);
  EXPECT_EQ(A.AccSum, B.AccSum);
  EXPECT_EQ(A.AccRate, B.AccRate);
  EXPECT_EQ(A.TransferSum, B.TransferSum);
  EXPECT_EQ(A.TransferRate, B.TransferRate);
  EXPECT_EQ(A.InvestResult, B.InvestResult);
  EXPECT_EQ(A.CommissCurrencySum, B.CommissCurrencySum);
  EXPECT_EQ(A.CommissPercent, B.CommissPercent);
  EXPECT_EQ(A.CommissCalcType, B.CommissCalcType);
  EXPECT_EQ(A.ChargeCurrencySum, B.ChargeCurrencySum);
  EXPECT_EQ(A.InternalIndex, B.InternalIndex);
  EXPECT_EQ(A.IsPlan, B.IsPlan);
}

} // namespace sxTest
