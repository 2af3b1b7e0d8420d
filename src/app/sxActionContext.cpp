/*
 * Builds the plain and application contexts and recovers the facade from any context.
 */
#include "app/sxActionContext.h"

TsxActionContext::TsxActionContext(QObject* ASender) : FSender(ASender) {}

TsxAppActionContext::TsxAppActionContext(QObject* ASender, IsxAppManagerFacade* AAppContext)
  : TsxActionContext(ASender),
    FAppContext(AAppContext)
{}

IsxAppManagerFacade* TsxAppActionContext::AsAppManagerFacade(IsxActionContext* AContext)
{
  // A plain context or a null one fails the cast and answers null.
  const auto* context = dynamic_cast<TsxAppActionContext*>(AContext);
  return context ? context->AppContext() : nullptr;
}
