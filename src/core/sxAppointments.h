#pragma once
// Appointments: the designation of a row, column, category or grid part, a short 8-bit
// code with a display title. Codes of several levels join with ":".

#include "core/sxStringList.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

struct TsxAppointment
{
  QByteArray Name; // the code
  QString Title;

  // The empty record (no code, no title) means "no appointment".
  bool IsEmpty() const { return Name.isEmpty() && Title.isEmpty(); }
  bool operator==(const TsxAppointment&) const = default;
};
using PsxAppointment = const TsxAppointment*;

// Codes compare with ASCII case folding.
bool sxSameCode(const QByteArray& A, const QByteArray& B);

// A numbered code: a row made unique among rows of one code is coded "<code>:<n>", the number
// from 2 up. A file edited by hand may hold any digits there (":0", ":007", a number too long for
// any integer); they still name a numbered form of the code, so the number is kept as its text.
struct TsxNumberedCode
{
  QByteArray Base;   // the code without its number; the whole code when it has none
  QByteArray Number; // the digits after the last ":"; empty for a plain code

  bool IsNumbered() const { return !Number.isEmpty(); }
};

// How a code stands to a base code (compared with ASCII case folding).
enum class TsxCodeForm
{
  Other,   // neither the base nor a numbered form of it
  Base,    // the base itself
  Numbered // the base, ":" and a number
};

QByteArray sxNumberedCode(const QByteArray& ABase, int ANumber);
// A code ending in ":" and digits after a non-empty base is numbered; any other is plain.
TsxNumberedCode sxSplitNumberedCode(const QByteArray& ACode);
TsxCodeForm sxCodeFormOf(const QByteArray& ACode, const QByteArray& ABase);

class TsxAppointmentsList
{
public:
  explicit TsxAppointmentsList(bool ANamesMustBeUnique = false);
  virtual ~TsxAppointmentsList() = default;

  // Appends code=title unless the code is there already; with unique names a repeated
  // code raises EsxDuplicateName.
  void Add(const TsxAppointment& AAppointment);
  void Add(const QByteArray& AName, const QString& ATitle);

  int Count() const { return static_cast<int>(FItems.size()); }
  // Index of the line with the code (ignoring case), searching from the last line; -1 when absent.
  int IndexOfName(const QByteArray& AName) const;
  // The code passed in with the title of its line; the empty record when absent.
  TsxAppointment GetItem(const QByteArray& AName) const;
  TsxAppointment GetItemByIndex(int AIndex) const;
  QByteArray GetName(int AIndex) const;
  bool NamesMustBeUnique() const { return FNamesMustBeUnique; }

  static TsxAppointment Appointment(const QByteArray& AName, const QString& ATitle);
  static QByteArray Concat(const QByteArray& A, const QByteArray& B);
  static QByteArray Concat(const QByteArray& A, const QByteArray& B, const QByteArray& C);
  // The part at the position among the ":"-separated parts, from 1; -1 (or a position past
  // the end) gives the last part; 0 gives the empty text.
  static QByteArray Part(const QByteArray& AName, int APosition);
  // The text after the last ":" (the whole text when it has none).
  static QByteArray LastPart(const QByteArray& AName);

private:
  bool FNamesMustBeUnique;
  std::vector<TsxAppointment> FItems;
  QHash<QByteArray, int> FIndex; // folded code -> first line with it
};

// A string list of name=value lines that also finds lines by 8-bit codes.
class TsxCodeStringList : public TStringList
{
public:
  using TStringList::IndexOf;
  using TStringList::IndexOfName;
  // The code converted to text first.
  int IndexOf(const QByteArray& ACode) const;
  int IndexOfName(const QByteArray& ACode) const;
};
