/*
 * Keeps one process-wide patch-target resolver and runs page patchers against whatever it
 * resolves. The resolver sits in a mutex-guarded slot. Setting it replaces the stored one.
 * Resolving copies it under the lock and calls the copy only after the lock is released, so a
 * resolver that installs another resolver does not deadlock. Patch skips PatchTarget entirely when
 * no pages resolve and answers the patcher's version instead.
 */
#include "persistence/sxPatchPages.h"

#include "core/sxNotificatorClass.h"

#include <mutex>

namespace {

struct TsxResolverSlot
{
  std::mutex Lock;
  TsxPatchTargetResolver Resolver;
};

TsxResolverSlot& slot()
{
  static TsxResolverSlot instance;
  return instance;
}

} // namespace

void sxSetPatchTargetResolver(const TsxPatchTargetResolver& AResolver)
{
  TsxResolverSlot& s = slot();
  std::lock_guard guard(s.Lock);
  s.Resolver = AResolver;
}

TsxPatchTarget sxResolvePatchTarget(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade)
{
  TsxPatchTargetResolver resolver;
  {
    TsxResolverSlot& s = slot();
    std::lock_guard guard(s.Lock);
    resolver = s.Resolver;
  }
  return resolver ? resolver(APages, AFacade) : TsxPatchTarget{};
}

std::uint32_t TsxPagesPatcher::Patch(TsxMoneyPages* APages, IsxAppManagerFacade* AFacade)
{
  const TsxPatchTarget target = sxResolvePatchTarget(APages, AFacade);
  if (!target.Pages)
    return TargetVersion();
  return PatchTarget(target);
}

void TsxPagesPatcher::LogCurrentFailure(const char* APrefix) const noexcept
{
  // Must run inside a catch handler: the bare throw rethrows the exception being handled, and with
  // none in flight it calls std::terminate. The outer try keeps the noexcept promise if building
  // the message or logging fails.
  try {
    QString message;
    try {
      throw;
    } catch (const EsxException& E) {
      message = E.Message();
    } catch (const std::exception& E) {
      message = QString::fromUtf8(E.what());
    } catch (...) {
      message = QStringLiteral("unknown exception");
    }
    sxNotificator::LogEvent(QString::fromLatin1(APrefix) + QString::fromLatin1(className()) + QStringLiteral("\r\n") +
                            message);
  } catch (...) {
    // the log itself failed: nothing more can be told
  }
}
