#pragma once
// The money pages the seeded sequences drive: opened over one data file in the test home as
// the program opens it, saved and closed as the program closes, and a category or holding
// added as the category actions add it. The pages' own code, not the model's.

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

class TsxCustomGrid;
class TsxCustomRow;
class IsxPatchPages;
class TsxMoneyPages;
struct TsxMoneyOperationInfo;

namespace sxSequencePages {

// New pages over AFileName in the test home, not loaded yet. A new operation is always taken;
// an edited one is answered by ADialog (which must outlive the pages) when it is set.
std::unique_ptr<TsxMoneyPages> Make(const QString& AFileName, int AWidth, int AHeight,
                                    const std::function<void(TsxMoneyOperationInfo&)>& ADialog);
// The operation AID edited as the operations list edits it, the operation dialog (ADialog, as
// the pages were made with it) answering with AInfo.
void EditAnswered(TsxMoneyPages& APages, std::function<void(TsxMoneyOperationInfo&)>& ADialog, const QUuid& AID,
                  const TsxMoneyOperationInfo& AInfo);
// The pages gone with every file buffer and binding they left.
void Close(std::unique_ptr<TsxMoneyPages>& APages);
// The configuration and the data written to the pages' file, then Close.
void SaveAndClose(std::unique_ptr<TsxMoneyPages>& APages);
// A category or holding the user adds under AParent with the title ATitle; its identity.
QUuid UserRow(TsxCustomGrid* AGrid, TsxCustomRow* AParent, const QString& ATitle);
// The pages as a patcher sees them (a change of the main currency, as the service runs it).
std::unique_ptr<IsxPatchPages> PatchView(TsxMoneyPages& APages);

} // namespace sxSequencePages
