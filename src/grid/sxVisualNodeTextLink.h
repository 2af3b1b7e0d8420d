#pragma once
// Clickable text links of a node: pieces of the node's text that the renderers of the
// money grids draw as links and whose display rectangles they store for hit testing.

#include <QPoint>
#include <QRect>
#include <QString>
#include <QUuid>
#include <memory>
#include <vector>

class TsxCustomNode;

class TsxVisualNodeTextLink
{
public:
  QRect Rect;          // display rectangle, set when the link is drawn
  int FullTextPos = 0; // characters of all earlier links of the list
  int ZOrder = 0;
  QUuid LinkID;
  QString TextLink;
};

class TsxVisualNodeTextLinkList
{
public:
  explicit TsxVisualNodeTextLinkList(TsxCustomNode* AOwner) : FOwner(AOwner) {}

  // Appends a link; -1 for empty text, else the new link's index.
  int AddTextLink(const QString& ATextLink);
  int AddTextLink(const QString& ATextLink, const QUuid& ALinkID);
  // Adds every piece of the text between delimiters that is neither empty nor "Dummy"
  // (any case); answers the number of links - 1.
  int AddTextLinks(const QString& ATextLinks, const QString& ADelimiter);

  TsxVisualNodeTextLink* GetTextLink(int AIndex) const;
  void SetTextLink(int AIndex, const TsxVisualNodeTextLink& AValue);
  // The last link with that identity; -1 (or null) when none.
  int GetTextIndexLinkByID(const QUuid& AID) const;
  TsxVisualNodeTextLink* GetTextLinkByID(const QUuid& AID) const;
  void SetTextLinkByID(const QUuid& AID, const TsxVisualNodeTextLink& AValue);
  void SetTextLinkRect(int AIndex, const QRect& ARect);

  // The first link whose rectangle holds the point; -1 (or empty text) when none.
  int TextLinkIndexAtPos(QPoint APos) const;
  QString TextLinkAtPos(QPoint APos) const;
  QString TextLinkAtPos(QPoint APos, int& AIndex) const;

  int TextLinksCount() const { return static_cast<int>(FTextLinks.size()); }
  void ClearTextLinks() { FTextLinks.clear(); }
  TsxCustomNode* Owner() const { return FOwner; }

private:
  TsxCustomNode* FOwner;
  std::vector<std::unique_ptr<TsxVisualNodeTextLink>> FTextLinks;
};
