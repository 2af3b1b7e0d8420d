#pragma once
// What a test that drives the running program from outside may ask it: the active and the
// requested page, a money-control cell (its value, its text and where it lies on the screen)
// and the modal dialog on top with its pickers. Off unless the environment variable
// TALLYRA_TEST_PROBE names a folder; then the folder is watched for a file "request" (one
// line) and each one is answered in a file "reply" (key=value lines), written whole before
// it appears. The probe only reads: it changes neither the window nor the data.
//
// Requests:
//   state                      page=, requested=, starting=, window= (the main window's id),
//                              modal= (the modal window's title); for a message box
//                              modal.text= and button.<text>=x,y,w,h (global); for an
//                              operation dialog dialog.category=, dialog.currency=,
//                              dialog.account=, dialog.value=; for a money operation dialog
//                              dialog.comment= (1 while its comment panel is open)
//   cell <column> <row>        found=, value=, text=, rect=x,y,w,h (where it is painted, global),
//                              area= (the grid's scrolled part, global), visible= (1 when
//                              the cell lies whole in that part), parent= (the parent row)
//     <column>: fact:YYYY-MM-DD or plan:YYYY-MM-DD (the period of that day), year (the year's
//     fact total), yearplan, allyears
//     <row>: a row title, a row's ID ({...}), or #expenses, #incomes, #saldo
//   rows                       row.N=<title> for every row of the money control
// A request the probe does not know gets error=<why>.

#include <QString>

class TfrmMain;

namespace sxTestProbe {

// Starts the probe over AForm when the environment asks for it; AForm must outlive the
// event loop.
void InstallFromEnvironment(TfrmMain* AForm);

// The reply to one request line (what the probe writes into "reply").
QString Answer(TfrmMain* AForm, const QString& ARequest);

} // namespace sxTestProbe
