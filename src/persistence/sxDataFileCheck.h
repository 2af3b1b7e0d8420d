#pragma once
// The check a data file's document passes before it replaces the file: every grid's loader
// checks it as the next start's load will, so that nothing reaches the file that the program
// would then refuse to open.

#include <pugixml.hpp>

class EsxFileCorrupt;
class TsxMoneyPages;

namespace sxDataFileCheck {

// Raises EsxDataModificationError, naming the holding or the operation and its field, when a
// load of ADocument would refuse a value of one of the pages' grids. Without AData only the
// settings are checked: the data sections are known to hold what the file holds, which its
// load accepted or a checked save wrote, and a write of them again adds nothing to refuse.
// The stored totals are checked always: which of them a load reads follows the settings.
void CheckBeforeWrite(TsxMoneyPages& APages, const pugi::xml_document& ADocument, bool AData = true);
// Raises that refusal for what a grid's check found.
[[noreturn]] void RefuseWrite(const EsxFileCorrupt& AFound);

} // namespace sxDataFileCheck
