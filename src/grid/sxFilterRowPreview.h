#pragma once
// A filter that can judge a source row before the row's value is made. A refresh sends every
// row of the source through the filter, and a value that the filter refuses still travels to
// the destination as a deletion; making and sending it is most of a refresh's work when the
// filter takes a small part of the source. A filter that knows, from the row alone, that it
// refuses the row and that its destination holds nothing of it lets the refresh skip the row.

class QObject;

class IsxFilterRowPreview
{
public:
  virtual ~IsxFilterRowPreview() = default;
  // True only when the row's value would be refused (or none would be made) and skipping it
  // changes nothing at the destination; false when in doubt.
  virtual bool SkipsRow(QObject* ASourceGrid, int ARow) = 0;
};
