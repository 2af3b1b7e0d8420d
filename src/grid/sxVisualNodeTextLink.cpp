/*
 * Keeps an ordered list of a node's text links, each owned by the list, and finds them by index,
 * by identity or by a point on screen. Links are only appended or replaced in place, and
 * ClearTextLinks removes them all. Each link records where it starts in the joined text of all
 * links. SetTextLinkRect stores a link's drawn rectangle, and the AtPos lookups hit-test those
 * stored rectangles.
 */
#include "grid/sxVisualNodeTextLink.h"

#include <QStringList>

int TsxVisualNodeTextLinkList::AddTextLink(const QString& ATextLink)
{
  if (ATextLink.isEmpty())
    return -1;
  // FullTextPos is the total length of the links already in the list at the moment of adding. For
  // example, after "ab" and "cde", a third link starts at 5.
  auto link = std::make_unique<TsxVisualNodeTextLink>();
  for (const auto& earlier : FTextLinks)
    link->FullTextPos += static_cast<int>(earlier->TextLink.size());
  link->TextLink = ATextLink;
  FTextLinks.push_back(std::move(link));
  return TextLinksCount() - 1;
}

int TsxVisualNodeTextLinkList::AddTextLink(const QString& ATextLink, const QUuid& ALinkID)
{
  // On empty text no link is made, and the identity is not set.
  const int index = AddTextLink(ATextLink);
  if (index >= 0)
    FTextLinks[index]->LinkID = ALinkID;
  return index;
}

int TsxVisualNodeTextLinkList::AddTextLinks(const QString& ATextLinks, const QString& ADelimiter)
{
  // With an empty delimiter, the whole text is one piece. For example, "a;Dummy;;b" with ";" adds
  // only "a" and "b".
  const QStringList pieces = ADelimiter.isEmpty() ? QStringList{ATextLinks} : ATextLinks.split(ADelimiter);
  for (const QString& piece : pieces)
    if (!piece.isEmpty() && piece.compare(QLatin1String("Dummy"), Qt::CaseInsensitive) != 0)
      AddTextLink(piece);
  // The result is the index of the last link in the list, even when no piece was added, so it can
  // be -1.
  return TextLinksCount() - 1;
}

TsxVisualNodeTextLink* TsxVisualNodeTextLinkList::GetTextLink(int AIndex) const
{
  return AIndex >= 0 && AIndex < TextLinksCount() ? FTextLinks[AIndex].get() : nullptr;
}

void TsxVisualNodeTextLinkList::SetTextLink(int AIndex, const TsxVisualNodeTextLink& AValue)
{
  if (AIndex >= 0 && AIndex < TextLinksCount())
    *FTextLinks[AIndex] = AValue;
}

int TsxVisualNodeTextLinkList::GetTextIndexLinkByID(const QUuid& AID) const
{
  // The search runs from the end, so when two links share an identity, the later one is found.
  for (int i = TextLinksCount() - 1; i >= 0; --i)
    if (FTextLinks[i]->LinkID == AID)
      return i;
  return -1;
}

TsxVisualNodeTextLink* TsxVisualNodeTextLinkList::GetTextLinkByID(const QUuid& AID) const
{
  // An unknown identity gives index -1, which GetTextLink turns into null. SetTextLinkByID ignores
  // it the same way.
  return GetTextLink(GetTextIndexLinkByID(AID));
}

void TsxVisualNodeTextLinkList::SetTextLinkByID(const QUuid& AID, const TsxVisualNodeTextLink& AValue)
{
  SetTextLink(GetTextIndexLinkByID(AID), AValue);
}

void TsxVisualNodeTextLinkList::SetTextLinkRect(int AIndex, const QRect& ARect)
{
  if (TsxVisualNodeTextLink* link = GetTextLink(AIndex))
    link->Rect = ARect;
}

int TsxVisualNodeTextLinkList::TextLinkIndexAtPos(QPoint APos) const
{
  // Where rectangles overlap, the link with the lowest index wins. ZOrder plays no part.
  for (int i = 0; i < TextLinksCount(); ++i)
    if (FTextLinks[i]->Rect.contains(APos))
      return i;
  return -1;
}

QString TsxVisualNodeTextLinkList::TextLinkAtPos(QPoint APos) const
{
  int index = -1;
  return TextLinkAtPos(APos, index);
}

QString TsxVisualNodeTextLinkList::TextLinkAtPos(QPoint APos, int& AIndex) const
{
  AIndex = TextLinkIndexAtPos(APos);
  // An index of -1 is handed back to the caller as well.
  return AIndex >= 0 ? FTextLinks[AIndex]->TextLink : QString();
}
