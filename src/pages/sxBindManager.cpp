/*
 * The bind manager keeps its binders in one vector in the order they were made, and each lookup
 * walks it from the newest, so the last binder made for a child wins. TsxBindManager's statics
 * forward to the singleton instance. Its CreateBinder binds only a money control to a
 * money-operations grid.
 */
#include "pages/sxBindManager.h"

#include "money/sxMoneyControl.h"
#include "money/sxMoneyOperations.h"
#include "pages/sxBinderMoneyCoOps.h"

bool TsxCustomBindManager::DoBindTo(QObject* AParent, QObject* AChild)
{
  if (!AParent || !AChild)
    return false;
  std::unique_ptr<TsxCustomBinder> binder = CreateBinder(AParent, AChild);
  if (!binder)
    return false;
  // The manager owns the binder from here on. A pair bound twice gets a second binder, and later
  // lookups find the newer one.
  FBindings.push_back(std::move(binder));
  return true;
}

bool TsxCustomBindManager::DoBindMore(QObject* AParent, QObject* AChild)
{
  if (!AChild)
    return false;
  for (auto it = FBindings.rbegin(); it != FBindings.rend(); ++it)
    if ((*it)->Child() == AChild) {
      (*it)->BindMore(AParent);
      return true;
    }
  return false;
}

bool TsxCustomBindManager::DoUnBindFrom(QObject* AParent, QObject* AChild)
{
  for (auto it = FBindings.rbegin(); it != FBindings.rend(); ++it)
    if ((!AParent || (*it)->Parent() == AParent) && (!AChild || (*it)->Child() == AChild)) {
      // next(it).base() is the forward iterator of the same element; only the first match from the
      // end is freed, and with both arguments null that is the newest binder.
      FBindings.erase(std::next(it).base());
      return true;
    }
  return false;
}

bool TsxBindManager::BindTo(QObject* AParent, QObject* AChild)
{
  return Instance().DoBindTo(AParent, AChild);
}

bool TsxBindManager::BindMore(QObject* AParent, QObject* AChild)
{
  return Instance().DoBindMore(AParent, AChild);
}

bool TsxBindManager::UnBindFrom(QObject* AParent, QObject* AChild)
{
  return Instance().DoUnBindFrom(AParent, AChild);
}

TsxCustomBinder* TsxBindManager::BinderOf(QObject* AChild)
{
  if (!Exists() || !AChild)
    return nullptr;
  const auto& bindings = Instance().Bindings();
  for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
    if ((*it)->Child() == AChild)
      return it->get();
  return nullptr;
}

std::unique_ptr<TsxCustomBinder> TsxBindManager::CreateBinder(QObject* AParent, QObject* AChild)
{
  auto* control = dynamic_cast<TsxMoneyControl*>(AParent);
  auto* operations = dynamic_cast<TsxMoneyOperations*>(AChild);
  if (!control || !operations)
    return nullptr;
  return std::make_unique<TsxBinderMoneyCoOps>(control, operations);
}
