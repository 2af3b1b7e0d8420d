#pragma once
// Marks a tag cloud or the tag list of one.

class IsxTagCloud
{
public:
  virtual ~IsxTagCloud() = default;
};
