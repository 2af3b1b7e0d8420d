#pragma once
// An object that keeps some of its values as attributes of an XML element of the data file:
// it writes them into the element and reads them back from it.

#include <pugixml.hpp>

class IsxSerializableXML
{
public:
  virtual ~IsxSerializableXML() = default;
  virtual void Serialize(pugi::xml_node ANode) = 0;
  virtual void DeSerialize(pugi::xml_node ANode) = 0;
};
