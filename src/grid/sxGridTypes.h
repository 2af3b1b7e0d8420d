#pragma once
// The grid's core vocabulary: value and calculation types of nodes, node and container
// kinds, interactive states, grid states and the event types shared by rows, columns,
// nodes and grids. Enumerations keep their declared order; sets use bit n for value n.

#include "core/sxCommonTypes.h"
#include "core/sxSet.h"

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

class QObject;
class TsxCustomNode;

enum class TsxNodeValueType : std::uint8_t
{
  ndvUnknown,
  ndvText,
  ndvNumeric,
  ndvInteger,
  ndvDate,
  ndvMonthDay,
  ndvCheck,
  ndvQuote
};

enum class TsxNodeValueCalcType : std::uint8_t
{
  ndcNone,          // stored value
  ndcGroupSummary,  // sum of the child rows' nodes
  ndcRowSummary,    // sum of the nodes to its left in its row
  ndcCustomSummary, // sum of explicitly registered nodes
  ndcNoSubValues    // a stored value that takes no summands
};

enum class TsxNodeTypes : std::uint8_t
{
  ndtHeader,
  ndtGroupNode,
  ndtSummary,
  ndtFixedPosition,
  ndtDragnDropTarget
};
using TsxNodeType = TsxSet<TsxNodeTypes, std::uint8_t>;

enum class TsxNodeInteractiveStates : std::uint8_t
{
  nisMouseOver,
  nisFocused,
  nisFocusedNodeIndicator
};
using TsxNodeInteractiveState = TsxSet<TsxNodeInteractiveStates, std::uint8_t>;

// Buttons a node can show; for the expand button "on" means expanded, "off" collapsed.
enum class TsxVisualNodeButton : std::uint8_t
{
  nbnUnknown,
  nbnCheck,
  nbnExpand,
  nbnSort,
  nbnMenu,
  nbnStop
};
using TsxVisualNodeButtons = TsxSet<TsxVisualNodeButton, std::uint8_t>;
enum class TsxVisualNodeButtonState : std::uint8_t
{
  nbsUnknown,
  nbsOn,
  nbsOff
};

enum class TsxNodeContainerFixedPos : std::uint8_t
{
  nfpNone,
  nfpFirst,
  nfpLast
};

enum class TsxGridStates : std::uint8_t
{
  gsCleaning,
  gsLoading,
  gsSaving,
  gsDestroying,
  gsIsUpdated,
  gsCalculating
};
using TsxGridState = TsxSet<TsxGridStates, std::uint8_t>;

// Outer and inner rectangles of a row or a column.
struct TsxContainerBoundsRect
{
  QRect Outer;
  QRect Inner;
};

// Node handlers: ANode is the node asking; the handler may replace the value or text.
using TsxOnGetNodeValueEvent = std::function<void(TsxCustomNode* ANode, double& AValue)>;
using TsxOnGetNodeTextEvent = std::function<void(TsxCustomNode* ANode, QString& AText)>;

using TsxGridNotifyEvent = std::function<void(QObject* ASender)>;
using TsxOnNodeDblClickEvent = std::function<void(QObject* ASender, int ACol, int ARow)>;
using TsxOnCanDeleteRowEvent = std::function<void(QObject* ASender, int ARow, bool& ACanDelete)>;
using TsxOnCanDeleteColEvent = std::function<void(QObject* ASender, int ACol, bool& ACanDelete)>;

// Private window messages of the grid: a filter endpoint brackets a refresh with them.
namespace sxGridMessages {
constexpr quint32 WM_SX_LOADING_STARTED = 0x0615;
constexpr quint32 WM_SX_LOADING_FINISHED = 0x0616;
} // namespace sxGridMessages
