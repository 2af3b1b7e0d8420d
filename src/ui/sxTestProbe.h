#pragma once
// What a test that drives the running program from outside may ask it: the active and the
// requested page, a money-control cell (its value, its text and where it lies on the screen)
// and the modal dialog on top with its pickers. Off unless the environment variable
// TALLYRA_TEST_PROBE names a folder; then the folder is watched for a file "request" (one
// line) and each one is answered in a file "reply" (key=value lines), written whole before
// it appears. The probe only reads (but for "clock"): it changes neither the window nor the
// data.
//
// Requests:
//   state                      page=, requested=, starting= (1 until the start-up is over and
//                              the window has stood on the screen), window= (the main window's id),
//                              modal= (the modal window's title); for a message box
//                              modal.text= and button.<text>=x,y,w,h (global); for an
//                              operation dialog dialog.category=, dialog.currency=,
//                              dialog.account=, dialog.value=, dialog.date= (ISO),
//                              dialog.date.text= (what the box shows), dialog.date.format=,
//                              dialog.date.rect=, dialog.plan= (1 when
//                              checked), dialog.plan.enabled=, dialog.plan.rect= (global; the
//                              date and plan only while they show); for a money operation dialog
//                              dialog.comment= (1 while its comment panel is open)
//   cell <column> <row>        found=, value=, text=, rect=x,y,w,h (where it is painted, global),
//                              area= (the grid's scrolled part, global), visible= (1 when
//                              the cell lies whole in that part), parent= (the parent row)
//     <column>: fact:YYYY-MM-DD or plan:YYYY-MM-DD (the period of that day), year (the year's
//     fact total), yearplan, allyears
//     <row>: a row title, a row's ID ({...}), or #expenses, #incomes, #saldo
//                              painted= (the text the screen shows in the cell, "|" between
//                              texts drawn over each other; none when nothing was drawn there;
//                              only for a cell lying whole on the screen)
//   rows [<grid>]              row.N=<title>, id.N=<its ID, or its title without one> and
//                              parent.N=<its parent row, named as id.N> for every row of the
//                              grid (money, operations, portfolio or backups, the list of
//                              the backups page; money without one)
//   tab                        tab= (the active category tab's class; empty for another page),
//                              tab.title=, tab.operations= (in its list), tab.view= (the
//                              switch on), switch.<view>=x,y,w,h (global), tab.bars= (periods
//                              with a fact bar of the category), tab.points= (the chart's
//                              non-zero values, plan and fact, of all its data rows),
//                              tab.chart= (the chart's class), tab.chart.shown= (1 when its
//                              diagram is on the screen), tab.rebuilds=, tab.fact.N= (data
//                              row 0's fact values as drawn, N from 0), tab.balance= (the header's
//                              balance as it reads); for a list of
//                              holdings tab.review.rows= (its review grid's rows) and
//                              tab.review.shown= (1 when the review is on the screen)
//   label <text>               labels= (how many visible labels of the main window, links
//                              among them, read <text>, trimmed) and rect.N=x,y,w,h (global)
//                              of the part of each that shows, from the top
//   button <text>              buttons= (how many visible buttons, links among them, of the
//                              modal window on top, of the main window when none shows,
//                              read <text>, trimmed) and rect.N=x,y,w,h (global) of the
//                              part of each that shows, from the top
//   texts                      texts= and text.N= (the modal window's title, then the texts
//                              of its visible buttons and labels, from the top)
//   menu                       menus= (the context menus showing), item.N=<text> and
//                              rect.N=x,y,w,h (global) of their items from the top
//   list                       lists= (the lists dropping down in pop-up windows, such as
//                              the year link's), item.N=<text> and rect.N=x,y,w,h (global)
//                              of their items that show
//   painted <grid>             what the renderer last drew, as it stands on the screen, in
//     <grid>: money, operations, every cell of the grid whose text lies whole on the screen:
//     portfolio, tabgrid or      shown= (1 when the grid is on the screen), rect= (its shown
//     select (the select-item
//     dialog's list)
//                              part, global), zoom= (two decimals), paints= (its paints
//                              so far), cells=, stale=
//                              (cells whose painted text is not what they show now, or where
//                              nothing was painted), unpainted=; cell.R.C=<painted text>
//                              (R, C: the row's and column's index in the grid), drawn.R.C=
//                              <what was drawn of it> where that is not the whole text (cut
//                              with "…", or "###"), now.R.C=<text now> for each stale cell, unpainted.R.C=1 where nothing
//                              was painted, row.R=<the row's ID, or its title without one>,
//                              title.R=<its title>, parent.R=<its parent row, named as row.R>
//                              for each row with a cell on the screen, operation.R=<its
//                              operation's ID> for a row of the operations list; col.C=<the column's
//                              code> (e.g. "Month:FACT: 3") for each shown column
//     The texts are recorded only while the probe is on (the renderer leaves them on the
//     images it draws into, and the block copies carry them to the screen).
//   at <grid> <R> <C>          rect= (global) of the part of that cell (R, C as in painted;
//                              <grid> as for rows) that shows on the screen; empty when none does
//   year                       combo= (the year list's item shown), link= (the year link's
//                              caption), caption= (the main window's), focus= (the class
//                              and the name of the widget with the keyboard focus)
//   clock <ISO date-time>      the program's clock reads that moment now and runs on from
//                              it (a walk across midnight); clock= (the moment it reads)
// A request the probe does not know gets error=<why>.
// Before the main window exists (a second start's message) the probe answers only "state",
// with modal=, modal.text= and button.<text>= of the message box shown.

#include <QString>

#include <memory>

class QObject;
class TfrmMain;

namespace sxTestProbe {

// Starts the probe over AForm when the environment asks for it; AForm must outlive the
// event loop.
void InstallFromEnvironment(TfrmMain* AForm);

// Starts the probe for the message boxes shown before the main window exists, when the
// environment asks for it; it stops when the returned owner goes (before the main window's
// probe starts).
std::unique_ptr<QObject> InstallBeforeMainWindow();

// The reply to one request line (what the probe writes into "reply").
QString Answer(TfrmMain* AForm, const QString& ARequest);

} // namespace sxTestProbe
