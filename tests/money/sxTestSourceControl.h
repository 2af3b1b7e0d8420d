#pragma once
// The source of analytics rows in the tests: a money control whose entities are the tests'
// plain entities, which a test can rename and delete.

#include "money/sxMoneyControl.h"
#include "sxTestEntity.h"

#include <memory>

namespace sxTest {

class TsxSourceControl : public TsxMoneyControl
{
public:
  using TsxMoneyControl::TsxMoneyControl;

protected:
  std::unique_ptr<TsxCustomEntityFactory> NewEntityFactory() override
  {
    return std::make_unique<TsxTestEntityFactory>();
  }
};

} // namespace sxTest
