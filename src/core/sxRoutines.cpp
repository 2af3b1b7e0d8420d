/*
 * Forwards the value order of string lists to the string routines.
 */
#include "core/sxRoutines.h"

#include "core/sxStringRoutines.h"

int sxRoutines::CompareStringListValues(const TStringList& AList, int AIndex1, int AIndex2)
{
  return sxStringRoutines::CompareValuesAt(AList, AIndex1, AIndex2);
}
