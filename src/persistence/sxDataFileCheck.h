#pragma once
// The check a data file's document passes before it replaces the file: every grid's loader
// checks it as the next start's load will, so that nothing reaches the file that the program
// would then refuse to open.

#include <pugixml.hpp>

class TsxMoneyPages;

namespace sxDataFileCheck {

// Raises EsxDataModificationError, naming the holding or the operation and its field, when a
// load of ADocument would refuse a value of one of the pages' grids.
void CheckBeforeWrite(TsxMoneyPages& APages, const pugi::xml_document& ADocument);

} // namespace sxDataFileCheck
