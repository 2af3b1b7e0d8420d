#include "persistence/sxXMLAttributes.h"

#include "core/sxExceptions.h"
#include "core/sxNotificatorClass.h"

#include <array>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace sxXMLAttributes {

pugi::xml_attribute FirstWrittenTwice(const pugi::xml_node& AElement)
{
  // The program's elements hold a few attributes each: each is compared with those before it.
  // A start tag may hold a few million within the bounds of a file, and comparing each pair of
  // them would keep the open busy for hours: past the few, the names met are kept in a set.
  // The names are taken once: a data file may hold some hundred thousand such elements.
  constexpr int cFew = 32;
  std::array<const char*, cFew> met;
  int count = 0;
  pugi::xml_attribute a = AElement.first_attribute();
  for (; a && count < cFew; a = a.next_attribute(), ++count) {
    const char* name = a.name();
    for (int before = 0; before < count; ++before)
      if (met[before][0] == name[0] && std::strcmp(met[before], name) == 0)
        return a;
    met[count] = name;
  }
  if (!a)
    return pugi::xml_attribute();
  std::unordered_set<std::string_view> names;
  for (a = AElement.first_attribute(); a; a = a.next_attribute())
    if (!names.insert(a.name()).second)
      return a;
  return pugi::xml_attribute();
}

QString WrittenTwicePhrase(const pugi::xml_node& AElement, const char* AName)
{
  return QStringLiteral("атрибут \"%1\" записан дважды в элементе \"%2\"")
    .arg(QString::fromUtf8(AName), QString::fromUtf8(AElement.name()));
}

namespace {

// The phrase, with the element's first attribute and its value, which tell which element it is.
QString WrittenTwiceText(const pugi::xml_node& AElement, const char* AName)
{
  QString text = WrittenTwicePhrase(AElement, AName);
  // The first attribute names most elements ("ID", "Year", "ConfigName", "Code"), also when it
  // is the one written twice (its first copy).
  if (const pugi::xml_attribute first = AElement.first_attribute())
    text += QStringLiteral(" (%1=\"%2\")").arg(QString::fromUtf8(first.name()), QString::fromUtf8(first.value()));
  return text;
}

} // namespace

void CheckWrittenOnce(const pugi::xml_document& ADocument)
{
  const pugi::xml_node root = ADocument.document_element();
  pugi::xml_node node = root;
  while (node) {
    bool enter = true;
    if (node.type() == pugi::node_element) {
      const pugi::xml_attribute first = node.first_attribute();
      // One attribute cannot stand twice: most elements are passed at this test.
      if (first && first.next_attribute())
        if (const pugi::xml_attribute twice = FirstWrittenTwice(node)) {
          pugi::xml_node section = node;
          while (section.parent().type() == pugi::node_element &&
                 section.parent().parent().type() == pugi::node_element)
            section = section.parent();
          sxNotificator::Error<EsxFileCorrupt>(
            QStringLiteral("Файл данных повреждён (раздел \"%1\"): %2")
              .arg(QString::fromUtf8(section.name()), WrittenTwiceText(node, twice.name())));
        }
      // The operations of a year's category are left to their reader.
      enter = !(std::strcmp(node.name(), "Category") == 0 && std::strcmp(node.parent().name(), "Period") == 0);
    }
    if (enter && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != root && !node.next_sibling())
      node = node.parent();
    if (node == root)
      break;
    node = node.next_sibling();
  }
}

} // namespace sxXMLAttributes
