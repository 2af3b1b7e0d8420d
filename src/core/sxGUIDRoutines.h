#pragma once
// GUIDs as text: the fixed 38-character braced upper-case form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" and the 32-digit compact form.

#include <QByteArray>
#include <QString>
#include <QUuid>

class sxGUIDRoutines
{
public:
  static bool SameGUID(const QUuid& A, const QUuid& B) { return A == B; }
  static bool IsEmptyGUID(const QUuid& AGUID) { return AGUID.isNull(); }
  // True for empty text, for the zero GUID and for any text that is not a GUID.
  static bool IsEmptyGUIDText(const QString& AText);
  // An order for sorting: the 38-character texts compared ignoring case.
  static int CompareGUIDs(const QUuid& A, const QUuid& B);

  static QString GUIDToText(const QUuid& AGUID);
  static QByteArray GUIDToAnsiString(const QUuid& AGUID);
  static QByteArray GUIDToRawString(const QUuid& AGUID);
  static QByteArray GUIDToCompactAnsiString(const QUuid& AGUID);
  static QByteArray GUIDToCompactRawString(const QUuid& AGUID);

  // A new random GUID; answers the system's result code (0 for success).
  static int NewGUID(QUuid& AGUID);
  static QByteArray NewGUIDText();
  // A new GUID in the compact form, for unique file-name suffixes.
  static QString NewGUIDHex();
  static QByteArray NewGUIDCompact();

  // Empty text and text that is not a 38-character braced GUID give the zero GUID.
  static QUuid TextToGUID(const QString& AText);
  static QUuid TextToGUID(const QByteArray& AText);
  // True and the GUID for the 38-character braced form (either case); false and the zero
  // GUID for anything else, so a word such as "Tags" is never taken for a GUID.
  static bool TryTextToGUID(const QString& AText, QUuid& AGUID);
  static bool TryAnsiTextToGUID(const QByteArray& AText, QUuid& AGUID);
  // The strict conversion: the same form, false and the zero GUID when rejected.
  static bool TryStringToGUID(const QString& AText, QUuid& AGUID);

  // The zero GUID in the 38-character form.
  static const QString& EmptyGUIDText();
};
