#include "persistence/sxTagsControlLoader.h"

#include "core/sxCachedCast.h"
#include "core/sxNotificatorClass.h"
#include "money/sxTagsControl.h"
#include "persistence/sxMoneyControlLoader.h"
#include "persistence/sxXMLValues.h"

#include <QList>
#include <algorithm>

namespace {

using namespace sxXMLValues;
using CFP = TsxCategoryRowConfigProperty;

constexpr std::int64_t LastTagType = static_cast<std::int64_t>(TsxTagSemanticGroup::tgGoal);

// Sets the attribute, once: a row's origin marks may be written for two reasons.
void SetText(pugi::xml_node AElement, const char* AName, const char* AValue)
{
  pugi::xml_attribute attribute = AElement.attribute(AName);
  if (!attribute)
    attribute = AElement.append_attribute(AName);
  attribute.set_value(AValue);
}

void SetTrue(pugi::xml_node AElement, const char* AName)
{
  SetText(AElement, AName, "true");
}

void SetInt(pugi::xml_node AElement, const char* AName, std::int64_t AValue)
{
  char buffer[TextBufferSize];
  SetText(AElement, AName, IntToText(AValue, buffer));
}

// "Comments" present and not empty sets the comment; otherwise the comment is cleared.
QString CommentOf(const pugi::xml_node& AElement)
{
  return QString::fromUtf8(AElement.attribute("Comments").value());
}

// The numbers of a parser version (the text from its first digit on), each without leading
// zeros (so 0 is the empty text); false when there is no number or a part is not one.
bool VersionNumbers(const QByteArray& AVersion, QList<QByteArray>& ANumbers)
{
  const auto first = std::find_if(AVersion.begin(), AVersion.end(), [](char C) { return C >= '0' && C <= '9'; });
  if (first == AVersion.end())
    return false;
  const QByteArray numbers = AVersion.mid(first - AVersion.begin()).trimmed();
  for (const QByteArray& part : numbers.split('.')) {
    if (part.isEmpty() || !std::all_of(part.begin(), part.end(), [](char C) { return C >= '0' && C <= '9'; }))
      return false;
    qsizetype zeros = 0;
    while (zeros < part.size() && part.at(zeros) == '0')
      ++zeros;
    ANumbers << part.mid(zeros);
  }
  return true;
}

// Compares two numbers given as digits without leading zeros, whatever their length.
int CompareNumbers(const QByteArray& A, const QByteArray& B)
{
  if (A.size() != B.size())
    return A.size() < B.size() ? -1 : 1;
  return qstrcmp(A, B);
}

} // namespace

TsxTagsControlLoader::TsxTagsControlLoader(TsxTreeGrid* AOwnerGrid)
  : TsxTreeGridLoader(AOwnerGrid),
    FTagsGrid(dynamic_cast<TsxTagsControlGrid*>(AOwnerGrid))
{
  if (!FTagsGrid)
    sxNotificator::Error(QStringLiteral("Загрузчик меток создан для другой таблицы: ") +
                         QString::fromLatin1(AOwnerGrid->className()));
  FSaveTitle = true;
  FLoadMissingRows = false;
  FLoadMissingCols = false;
}

bool TsxTagsControlLoader::IsOlderParserVersion(const QByteArray& AVersion, const QByteArray& AReference)
{
  QList<QByteArray> reference;
  if (!VersionNumbers(AReference, reference))
    return false;
  QList<QByteArray> version;
  if (!VersionNumbers(AVersion, version))
    return true;
  const qsizetype count = std::max(version.size(), reference.size());
  for (qsizetype i = 0; i < count; ++i) {
    const int order = CompareNumbers(i < version.size() ? version.at(i) : QByteArray(),
                                     i < reference.size() ? reference.at(i) : QByteArray());
    if (order != 0)
      return order < 0;
  }
  return false;
}

// --- writing ---------------------------------------------------------------------------------

void TsxTagsControlLoader::WriteColConfig(pugi::xml_node AParentElement, TsxCustomCol* ACol)
{
  TsxTreeGridLoader::WriteColConfig(AParentElement, ACol);
  // A width the grid chose for lack of room is not the column's own.
  if (FTagsGrid)
    SetInt(AParentElement.last_child(), "Width", FTagsGrid->WidthToKeep(ACol));
}

void TsxTagsControlLoader::WriteRowConfig(pugi::xml_node AParentElement, TsxCustomRow* ARow)
{
  // Only groups and tags: the header rows, a tag's counter rows and a group's placeholder
  // are made by the grid.
  auto* group = sxCachedCast<TsxTagGroup>(ARow);
  auto* tag = sxCachedCast<TsxTagsControlCategoryRow>(ARow);
  if (!group && (!tag || tag->IsHeader()))
    return;
  TsxTreeGridLoader::WriteRowConfig(AParentElement, ARow);
  pugi::xml_node element = AParentElement.last_child();

  if (group) {
    if (const QString comment = group->Comment(); !comment.isEmpty())
      SetText(element, "Comments", comment.toUtf8().constData());
    SetInt(element, "TagType", static_cast<int>(group->GroupType()));
    SetText(element, "TagPrefix", group->Prefix().toUtf8().constData());
    SetText(element, "RowClassName", group->className());
    SetTrue(element, group == FTagsGrid->MiscTags() ? "OffyAdd" : "UserAdd");
  } else {
    if (const QString comment = tag->Comment(); !comment.isEmpty())
      SetText(element, "Comments", comment.toUtf8().constData());
    SetTrue(element, "UserAdd");
  }

  auto* configurable = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow);
  if (!configurable)
    return;
  if (configurable->OfficiallyAdded())
    SetTrue(element, "OffyAdd");
  if (configurable->OfficiallyRemoved())
    SetTrue(element, "OffyRem");
  if (configurable->UserbyAdded())
    SetTrue(element, "UserAdd");
  if (configurable->UserbyRemoved())
    SetTrue(element, "UserRem");
  TsxMoneyControlLoader::WriteUserConfig(element, *configurable);
}

// --- reading ---------------------------------------------------------------------------------

pugi::xml_node TsxTagsControlLoader::FindConfigNode()
{
  // The mode belongs to the configuration found: the checks before the reading ask which
  // rows will be made too.
  const pugi::xml_node config = TsxTreeGridLoader::FindConfigNode();
  const pugi::xml_attribute version = config.attribute("ParserVersion");
  FCompatibilityMode = version && IsOlderParserVersion(QByteArray(version.value()), GetParserVersion());
  return config;
}

bool TsxTagsControlLoader::AcceptsMissingRow(const pugi::xml_node& AElement) const
{
  return FCompatibilityMode || TsxTreeGridLoader::AcceptsMissingRow(AElement);
}

void TsxTagsControlLoader::ReadConfigBody(const pugi::xml_node& AConfig)
{
  // The register of removed tags and groups describes the configuration read last: a file
  // opened after another must not carry the tags removed in that one.
  FTagsGrid->RemByUserCategories().clear();
  TsxTreeGridLoader::ReadConfigBody(AConfig);
}

void TsxTagsControlLoader::ReadRowConfig(const pugi::xml_node& AElement, TsxCustomRow* ARow)
{
  TsxTreeGridLoader::ReadRowConfig(AElement, ARow);
  if (auto* group = dynamic_cast<TsxTagGroup*>(ARow)) {
    group->SetComment(CommentOf(AElement));
    // The prefix belongs to a kind: it is read only with a kind that is one.
    std::int64_t type = 0;
    if (TryTextToInt(AElement.attribute("TagType").value(), type) && type >= 0 && type <= LastTagType) {
      group->SetGroupType(static_cast<TsxTagSemanticGroup>(type));
      if (const pugi::xml_attribute prefix = AElement.attribute("TagPrefix"); prefix && *prefix.value())
        group->SetPrefix(QString::fromUtf8(prefix.value()));
    }
    // The tags were read before their group's kind: they take it now, as a tag put into a
    // group does.
    for (int i = 0; i < group->ChildRowsCount(); ++i)
      if (auto* tag = dynamic_cast<TsxTagsControlCategoryRow*>(group->ChildRow(i)))
        tag->SetTagType(group->GroupType());
  } else if (auto* tag = dynamic_cast<TsxTagsControlCategoryRow*>(ARow)) {
    tag->SetComment(CommentOf(AElement));
  }

  auto* row = dynamic_cast<TsxConfigurableMoneyCategoryRow*>(ARow);
  if (!row)
    return;
  if (const pugi::xml_attribute a = AElement.attribute("OffyAdd"))
    row->SetOfficiallyAdded(TextToBool(a.value()));
  if (const pugi::xml_attribute a = AElement.attribute("OffyRem"))
    row->SetOfficiallyRemoved(TextToBool(a.value()));
  if (const pugi::xml_attribute a = AElement.attribute("UserAdd"))
    row->SetUserbyAdded(TextToBool(a.value()));
  const pugi::xml_node user = AElement.child("UserConfig");
  const TsxCategoryRowConfigProperties properties = row->ConfigurableProperties();
  if (!user || properties.IsEmpty())
    return;
  TsxCategoryRowConfig* config = row->UserConfig();
  if (const pugi::xml_attribute a = user.attribute("Hidden"); a && properties.Contains(CFP::cfpHidden))
    config->SetHidden(TextToBool(a.value()));
  if (const pugi::xml_attribute a = user.attribute("Title"); a && properties.Contains(CFP::cfpTitle))
    config->SetTitle(QString::fromUtf8(a.value()));
  if (const pugi::xml_attribute a = user.attribute("Descr"); a && properties.Contains(CFP::cfpDescr))
    config->SetDescr(QString::fromUtf8(a.value()));
}

// --- class object ----------------------------------------------------------------------------

TsxCustomGridLoader* TsxTagsControlLoaderClass::CreateLoader(TsxTreeGrid* AOwnerGrid) const
{
  return new TsxTagsControlLoader(AOwnerGrid);
}

const TsxTagsControlLoaderClass& TsxTagsControlLoaderClass::Instance()
{
  static const TsxTagsControlLoaderClass instance;
  return instance;
}
