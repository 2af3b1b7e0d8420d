/*
 * Helpers for colon-joined 8-bit codes, and a list of code=title appointments. Codes compare by
 * length and then with ASCII case folding (sxSameCode). sxSplitNumberedCode and sxCodeFormOf
 * recognise the "<base>:<digits>" numbered form. TsxAppointmentsList keeps its records in
 * insertion order in FItems and keeps a lower-cased code-to-index hash in FIndex, and Add keeps
 * the two in step. GetItem looks codes up through the hash, while IndexOfName scans the vector.
 */
#include "core/sxAppointments.h"

#include "core/sxNotificatorClass.h"

#include <algorithm>

bool sxSameCode(const QByteArray& A, const QByteArray& B)
{
  // Unequal lengths are rejected before the folded comparison is run at all.
  return A.size() == B.size() && qstrnicmp(A.constData(), A.size(), B.constData(), B.size()) == 0;
}

QByteArray sxNumberedCode(const QByteArray& ABase, int ANumber)
{
  return ABase + ':' + QByteArray::number(ANumber);
}

TsxNumberedCode sxSplitNumberedCode(const QByteArray& ACode)
{
  // A result of -1 (no colon) or 0 (a leading colon) keeps the code plain, so a numbered base is
  // never empty. A trailing colon leaves no digits, so "Food:" and ":3" stay plain, while "Food:3"
  // splits into {"Food", "3"}.
  const qsizetype colon = ACode.lastIndexOf(':');
  if (colon <= 0 || colon == ACode.size() - 1)
    return {ACode, {}};
  // Any non-digit after the last colon makes the code plain: "A:B" gives {"A:B", {}}, while
  // "A:B:12" gives {"A:B", "12"}, because only the last colon counts.
  for (qsizetype k = colon + 1; k < ACode.size(); ++k)
    if (ACode[k] < '0' || ACode[k] > '9')
      return {ACode, {}};
  return {ACode.left(colon), ACode.mid(colon + 1)};
}

TsxCodeForm sxCodeFormOf(const QByteArray& ACode, const QByteArray& ABase)
{
  if (sxSameCode(ACode, ABase))
    return TsxCodeForm::Base;
  // The cheap test first: the updater asks this of every child of a kind.
  if (ACode.size() <= ABase.size() + 1 || ACode[ABase.size()] != ':')
    return TsxCodeForm::Other;
  // At this point ACode has a colon right after a prefix as long as ABase. The split still checks
  // that only digits follow and that the prefix equals ABase under case folding: "food:07" against
  // "Food" is Numbered, and "Food:x" is Other.
  const TsxNumberedCode split = sxSplitNumberedCode(ACode);
  return split.IsNumbered() && sxSameCode(split.Base, ABase) ? TsxCodeForm::Numbered : TsxCodeForm::Other;
}

TsxAppointmentsList::TsxAppointmentsList(bool ANamesMustBeUnique) : FNamesMustBeUnique(ANamesMustBeUnique) {}

void TsxAppointmentsList::Add(const TsxAppointment& AAppointment)
{
  // The hash key is the lower-cased code. A repeat of a code in another case counts as present, so
  // the first line added with a code wins.
  const QByteArray key = AAppointment.Name.toLower();
  if (FIndex.contains(key)) {
    if (FNamesMustBeUnique)
      sxNotificator::Error<EsxDuplicateName>(
        QStringLiteral("Неуникальный код описания: \"%1\"!").arg(QString::fromLatin1(AAppointment.Name)));
    return;
  }
  // Count() taken before push_back is the index the new line gets.
  FIndex.insert(key, Count());
  FItems.push_back(AAppointment);
}

void TsxAppointmentsList::Add(const QByteArray& AName, const QString& ATitle)
{
  Add(TsxAppointment{AName, ATitle});
}

int TsxAppointmentsList::IndexOfName(const QByteArray& AName) const
{
  // This is a linear scan of the vector from the last line back, and it does not use FIndex.
  for (int i = Count() - 1; i >= 0; --i)
    if (sxSameCode(FItems[static_cast<std::size_t>(i)].Name, AName))
      return i;
  return -1;
}

TsxAppointment TsxAppointmentsList::GetItem(const QByteArray& AName) const
{
  const auto it = FIndex.constFind(AName.toLower());
  if (it == FIndex.constEnd())
    return {};
  // The answer carries the code as the caller passed it, not as it was stored, so its case follows
  // the caller.
  return TsxAppointment{AName, FItems[static_cast<std::size_t>(*it)].Title};
}

TsxAppointment TsxAppointmentsList::GetItemByIndex(int AIndex) const
{
  // at() throws std::out_of_range outside 0..Count()-1; a negative index turns into a huge size_t
  // and throws too.
  return FItems.at(static_cast<std::size_t>(AIndex));
}

QByteArray TsxAppointmentsList::GetName(int AIndex) const
{
  return FItems.at(static_cast<std::size_t>(AIndex)).Name;
}

TsxAppointment TsxAppointmentsList::Appointment(const QByteArray& AName, const QString& ATitle)
{
  return TsxAppointment{AName, ATitle};
}

QByteArray TsxAppointmentsList::Concat(const QByteArray& A, const QByteArray& B)
{
  return A + ':' + B;
}

QByteArray TsxAppointmentsList::Concat(const QByteArray& A, const QByteArray& B, const QByteArray& C)
{
  return A + ':' + B + ':' + C;
}

QByteArray TsxAppointmentsList::Part(const QByteArray& AName, int APosition)
{
  QByteArray result;
  // Trace for Part("a:b:c", 2): the first pass takes "a" and leaves "b:c", and the second takes
  // "b" and stops. A position of 5 stops when the rest empties after "c", and -1 runs until then.
  // A position of 0 skips the loop and gives the empty text.
  QByteArray rest = AName;
  int taken = 0;
  while ((taken < APosition || APosition == -1) && !rest.isEmpty()) {
    const qsizetype colon = rest.indexOf(':');
    if (colon < 0) {
      result = rest;
      rest.clear();
    } else {
      result = rest.left(colon);
      rest = rest.mid(colon + 1);
    }
    ++taken;
  }
  return result;
}

QByteArray TsxAppointmentsList::LastPart(const QByteArray& AName)
{
  // The text is reversed, its first part is taken, and that part is reversed back: "a:bc" becomes
  // "cb:a", then "cb", then "bc".
  QByteArray reversed(AName);
  std::reverse(reversed.begin(), reversed.end());
  QByteArray part = Part(reversed, 1);
  std::reverse(part.begin(), part.end());
  return part;
}

int TsxCodeStringList::IndexOf(const QByteArray& ACode) const
{
  // The code is read as UTF-8 and then searched with the text overload of TStringList.
  return IndexOf(QString::fromUtf8(ACode));
}

int TsxCodeStringList::IndexOfName(const QByteArray& ACode) const
{
  return IndexOfName(QString::fromUtf8(ACode));
}
