/*
 * Keeps a process-wide registry of data files. Each entry holds a parsed pugixml document, a read
 * handle that locks the file, and counters that tell whether memory and disk agree. Readers get
 * the cached document through TsxFiles::LoadFrom, while SaveTo only swaps in a document and marks
 * the entry dirty. FlushBuffers, TakeWrites and unregistering write it out through the loader that
 * claims the file's extension. TsxDocumentDraft puts a copy in place of an entry's document and
 * restores the entry's whole state when destroyed. TsxDocumentSourceScope lets a save on the same
 * thread find the source a document was parsed from.
 */
#include "core/sxFile.h"

#include "core/sxExceptions.h"
#include "core/sxFileSystemRoutines.h"
#include "core/sxNotificatorClass.h"
#include "platform/sxErrorTexts.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <cerrno>
#include <mutex>
#include <utility>

namespace {

// How long a registered file may stay locked by another program before it is opened anyway.
constexpr int cLockWaitMs = 5000;

} // namespace

TsxXMLDocument sxNewXMLDocument()
{
  return std::make_shared<pugi::xml_document>();
}

// ---------------------------------------------------------------------------------------------
// TsxDocumentSource

QByteArray TsxDocumentSource::Text() const
{
  // Without a loader the source has no text: Text gives an empty array and OpenText gives a null
  // reader.
  return Loader ? Loader->DecodeSource(*this) : QByteArray();
}

std::unique_ptr<IsxDocumentSourceText> TsxDocumentSource::OpenText() const
{
  return Loader ? Loader->OpenSourceText(*this) : nullptr;
}

namespace {
// Head of this thread's chain of scopes; each scope links to the one opened before it, so scopes
// must end in reverse order of creation.
thread_local TsxDocumentSourceScope* innermostSourceScope = nullptr;
} // namespace

TsxDocumentSourceScope::TsxDocumentSourceScope(const pugi::xml_document* ADocument, TsxDocumentSourcePtr ASource)
  : FDocument(ADocument), FSource(std::move(ASource)), FOuter(innermostSourceScope)
{
  innermostSourceScope = this;
}

TsxDocumentSourceScope::~TsxDocumentSourceScope()
{
  innermostSourceScope = FOuter;
}

bool TsxDocumentSourceScope::Gives(const pugi::xml_document* ADocument)
{
  for (const TsxDocumentSourceScope* scope = innermostSourceScope; scope; scope = scope->FOuter)
    if (scope->FDocument == ADocument)
      return true;
  return false;
}

TsxDocumentSourcePtr TsxDocumentSourceScope::Of(const pugi::xml_document* ADocument)
{
  // The innermost scope for the document answers first, so a nested scope overrides an outer one's
  // source.
  for (const TsxDocumentSourceScope* scope = innermostSourceScope; scope; scope = scope->FOuter)
    if (scope->FDocument == ADocument)
      return scope->FSource;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// TsxFile

TsxFile::TsxFile(const QString& AFilePathName) : TsxCustomFile(AFilePathName), FData(sxNewXMLDocument())
{
  // The file stays locked from construction for the entry's lifetime; a path with no file yet is
  // left unlocked.
  LockFile();
}

TsxFile::~TsxFile()
{
  // A destructor must not throw, so a failed save and a failed unlock are each only logged, and
  // the unlock is still tried after a failed save.
  try {
    if (FNeedFlush)
      Save();
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("File save error (%1): ").arg(FFilePathName));
  }
  FData.reset();
  try {
    UnLockFile();
  } catch (const std::exception& e) {
    sxNotificator::LogException(e, QStringLiteral("File unlock error (%1): ").arg(FFilePathName));
  }
}

bool TsxFile::Load()
{
  // Pending changes are written first so a reload cannot drop them; a failing save throws before
  // any state is reset.
  if (FNeedFlush)
    Save();
  ReopenWhenReplaced();
  FData = sxNewXMLDocument();
  FSource.reset();
  FNeedReload = true;
  FNeedFlush = false;
  // The counter moves and the disk mark is cleared before reading. A throwing or failing load
  // therefore leaves the entry marked for reload, with nothing known to be on disk.
  ++FChanges;
  FChangesOnDisk.reset();
  const bool loaded = TsxCustomDataFileLoader::LoadFrom(*FData, FFilePathName, FSource);
  FNeedReload = !loaded;
  if (loaded)
    FChangesOnDisk = FChanges;
  return loaded;
}

void TsxFile::Save()
{
  // The scope lets the loader find the source this document was parsed from while it writes.
  const TsxDocumentSourceScope source(FData.get(), FSource);
  TsxCustomDataFileLoader::SaveTo(*FData, FFilePathName);
  FNeedFlush = false;
  FChangesOnDisk = FChanges;
  // The save may have renamed a new file over the old one, so the lock handle is moved to it.
  ReopenWhenReplaced();
}

std::function<void()> TsxFile::PrepareSave() const
{
  const TsxDocumentSourceScope source(FData.get(), FSource);
  // The source scope ends when this returns, so Of answers for this document during the
  // preparation only, not when the returned write runs.
  std::function<void()> write = TsxCustomDataFileLoader::PrepareSaveTo(*FData, FFilePathName);
  // The write may print the document itself: the document lives as long as the write.
  return [document = FData, write = std::move(write)] { write(); };
}

void TsxFile::SaveAs(const QString& AFilePathName)
{
  const TsxDocumentSourceScope source(FData.get(), FSource);
  // Writes a copy under another name; the entry's flags, counters and handle stay unchanged.
  TsxCustomDataFileLoader::SaveTo(*FData, AFilePathName);
}

TsxFile::THandle TsxFile::Handle()
{
  ReopenWhenReplaced();
  return HFile;
}

void TsxFile::LockFile()
{
  if (FLocked || !sxFileSystemRoutines::FileExists(FFilePathName))
    return;
  // A file that stays locked is opened anyway: only a failing open stops the registration.
  sxFileSystemRoutines::WaitForFileUnlocked(FFilePathName, cLockWaitMs);
  HFile = sxPlatformFiles::OpenForReading(FFilePathName);
  if (HFile == sxPlatformFiles::sxInvalidHandle) {
    // The user learns which file and why: the system's number alone names neither.
    const int code = errno;
    // EACCES and EPERM get a plain reason; any other code shows its number and the system's text.
    const QString reason =
      code == EACCES || code == EPERM
        ? QStringLiteral("нет прав на чтение этого файла.")
        : QStringLiteral("системная ошибка %1 (%2).").arg(code).arg(sxErrorTexts::SystemErrorText(code));
    sxNotificator::Error<EOSError>(
      QStringLiteral("Файл \"%1\" не может быть прочитан: %2").arg(QDir::toNativeSeparators(FFilePathName), reason));
  }
  sxFileSystemRoutines::AppLockFile(FFilePathName);
  FLocked = true;
}

void TsxFile::UnLockFile()
{
  if (!FLocked)
    return;
  // The handle is cleared and the app lock dropped even when closing fails, so the entry ends up
  // unlocked and the close error is raised last.
  const bool closed = sxPlatformFiles::CloseHandle(HFile);
  HFile = sxPlatformFiles::sxInvalidHandle;
  sxFileSystemRoutines::AppUnLockFile(FFilePathName);
  FLocked = false;
  if (!closed)
    sxNotificator::RaiseLastOSError();
}

void TsxFile::ReopenWhenReplaced()
{
  // Files are saved by writing a new file and renaming it over the old one; the handle must
  // follow the path to the new file, or flushing it would flush the old one.
  if (!FLocked || sxPlatformFiles::HandleIsFile(HFile, FFilePathName))
    return;
  const THandle reopened = sxPlatformFiles::OpenForReading(FFilePathName);
  // If the new file cannot be opened, the old handle is kept rather than leaving the entry with
  // none.
  if (reopened == sxPlatformFiles::sxInvalidHandle)
    return;
  // The replaced file has no name left: this handle is its last hold.
  sxPlatformFiles::CloseHandleApart(std::exchange(HFile, reopened));
}

// ---------------------------------------------------------------------------------------------
// TsxFiles

TsxFiles::~TsxFiles()
{
  // Entries go from the last to the first, as they are flushed.
  while (!FItems.empty())
    FItems.pop_back();
}

int TsxFiles::Count()
{
  return static_cast<int>(Instance().FItems.size());
}

int TsxFiles::IndexOfFile(const QString& AFilePathName)
{
  const auto& items = Instance().FItems;
  // Paths compare without case, searching from the newest entry.
  for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i)
    if (items[static_cast<size_t>(i)]->File().FilePathName().compare(AFilePathName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

int TsxFiles::RegisterFile(const QString& AFilePathName)
{
  const int index = IndexOfFile(AFilePathName);
  // A known path returns its index and leaves its entry untouched; a new entry is appended, so
  // older entries keep their indices.
  if (index >= 0)
    return index;
  auto& items = Instance().FItems;
  items.push_back(std::make_unique<TsxFileItem>(AFilePathName));
  return static_cast<int>(items.size()) - 1;
}

TsxFileEntryRelease::~TsxFileEntryRelease()
{
  // With FRegistered set the entry stays; otherwise it is unregistered, which may save it, and any
  // failure is only logged because a destructor must not throw.
  if (FRegistered)
    return;
  try {
    TsxFiles::UnregisterFile(FPath);
  } catch (const std::exception& E) {
    sxNotificator::LogException(E, QStringLiteral("Release of a file read for a check failed: "));
  }
}

bool TsxFiles::UnregisterFile(const QString& AFilePathName)
{
  const int index = IndexOfFile(AFilePathName);
  if (index < 0)
    return false;
  auto& items = Instance().FItems;
  // Pending changes are written before the entry goes; a failure keeps the entry.
  TsxFile& file = items[static_cast<size_t>(index)]->File();
  if (file.NeedFlush())
    file.Save();
  // erase shifts later entries down by one, so indices taken before this call may now name other
  // files.
  items.erase(items.begin() + index);
  return true;
}

bool TsxFiles::DiscardFile(const QString& AFilePathName)
{
  const int index = IndexOfFile(AFilePathName);
  if (index < 0)
    return false;
  auto& items = Instance().FItems;
  // With the flag cleared, the TsxFile destructor finds nothing to save, so the changes are
  // dropped.
  items[static_cast<size_t>(index)]->File().FNeedFlush = false;
  items.erase(items.begin() + index);
  return true;
}

TsxFile& TsxFiles::GetFiles(int AIndex)
{
  // at throws std::out_of_range for an index outside the list.
  return Instance().FItems.at(static_cast<size_t>(AIndex))->File();
}

sxPlatformFiles::THandle TsxFiles::FileHandle(const QString& AFilePathName)
{
  const int index = IndexOfFile(AFilePathName);
  // An unknown path yields the invalid handle instead of being registered.
  return index < 0 ? sxPlatformFiles::sxInvalidHandle : GetFiles(index).Handle();
}

namespace {

std::function<void(const pugi::xml_document&)>& beforeRead()
{
  static std::function<void(const pugi::xml_document&)> gate;
  return gate;
}

} // namespace

void TsxFiles::SetBeforeRead(std::function<void(const pugi::xml_document&)> AGate)
{
  beforeRead() = std::move(AGate);
}

bool TsxFiles::LoadFrom(TsxXMLDocument& AXMLData, const QString& AFilePathName)
{
  const int index = RegisterFile(AFilePathName);
  if (index < 0)
    return false;
  if (const TsxXMLDocument& cached = GetFiles(index).Data(); cached && beforeRead())
    beforeRead()(*cached);
  // The gate may have applied a save's end, which drops a document not written: it is read
  // again.
  const int entry = RegisterFile(AFilePathName);
  if (entry < 0)
    return false;
  TsxFile& file = GetFiles(entry);
  bool loaded = true;
  // Only an entry marked for reload reads the disk; otherwise the caller receives the same
  // document object the entry holds.
  if (file.NeedReload())
    loaded = file.Load();
  if (loaded)
    AXMLData = file.Data();
  return loaded;
}

void TsxFiles::SaveTo(const TsxXMLDocument& AXMLData, const QString& AFilePathName)
{
  SaveTo(AXMLData, AFilePathName, false);
}

void TsxFiles::SaveSettingsTo(const TsxXMLDocument& AXMLData, const QString& AFilePathName)
{
  SaveTo(AXMLData, AFilePathName, true);
}

bool TsxFiles::ChangedBeyondSettings(const pugi::xml_document* ADocument, const QString& AFilePathName)
{
  const int index = IndexOfFile(AFilePathName);
  if (index < 0 || !ADocument)
    return true;
  const TsxFile& file = GetFiles(index);
  // A document other than the entry's always counts as changed; for the entry's own document, the
  // file's own record decides.
  return file.Data().get() != ADocument || file.ChangedBeyondSettings();
}

void TsxFiles::SaveTo(const TsxXMLDocument& AXMLData, const QString& AFilePathName, bool ASettingsOnly)
{
  if (!AXMLData)
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Нет документа для записи в файл \"%1\"").arg(AFilePathName));
  int index = IndexOfFile(AFilePathName);
  // An unknown path is registered and read first, so the entry's counters start from the file
  // before the new document replaces it.
  if (index < 0) {
    index = RegisterFile(AFilePathName);
    GetFiles(index).Load();
  }
  TsxFile& file = GetFiles(index);
  // Another document in the entry's place was not parsed from the entry's source.
  if (file.FData != AXMLData)
    file.FSource.reset();
  // For example, with the counter at 3, SaveSettingsTo with the entry's own document keeps 3,
  // while SaveTo or a different document makes it 4.
  if (!ASettingsOnly || file.FData != AXMLData)
    ++file.FChanges;
  file.FData = AXMLData;
  // Nothing is written here; a later flush, take or unregister writes the document.
  file.FNeedFlush = true;
}

void TsxFiles::StartAnew(const QString& AFilePathName)
{
  // Pending changes of the old entry are dropped, not saved. The new entry is empty and dirty with
  // no disk mark, so a flush writes an empty document unless one is saved to it first.
  DiscardFile(AFilePathName);
  const int index = RegisterFile(AFilePathName);
  if (index < 0)
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Нет документа для записи в файл \"%1\"").arg(AFilePathName));
  TsxFile& file = GetFiles(index);
  file.FData = sxNewXMLDocument();
  file.FSource.reset();
  file.FNeedReload = false;
  file.FNeedFlush = true;
  ++file.FChanges;
  file.FChangesOnDisk.reset();
}

TsxDocumentSourcePtr TsxFiles::SourceOf(const pugi::xml_document* ADocument)
{
  if (!ADocument)
    return nullptr;
  // Matched by the document object, not by path; the first entry holding it wins.
  for (const auto& item : Instance().FItems)
    if (item->File().Data().get() == ADocument)
      return item->File().Source();
  return nullptr;
}

void TsxFiles::FlushBuffers()
{
  // Runs from the newest entry down; a failing save throws and stops the loop, leaving the older
  // entries unwritten.
  for (int i = Count() - 1; i >= 0; --i) {
    TsxFile& file = GetFiles(i);
    if (file.NeedFlush())
      file.Save();
  }
}

std::vector<TsxTakenWrite> TsxFiles::TakeWrites()
{
  std::vector<TsxTakenWrite> writes;
  // Each taken write records the document and the change counter as they are now. If PrepareSave
  // throws for one file, no entry has been cleared yet, so all of them stay dirty.
  for (int i = Count() - 1; i >= 0; --i) {
    const TsxFile& file = GetFiles(i);
    if (file.NeedFlush())
      writes.push_back({file.FilePathName(), file.Data(), file.PrepareSave(), file.FChanges});
  }
  // Every write is made ready before any entry lets go of its changes.
  for (const TsxTakenWrite& write : writes)
    GetFiles(IndexOfFile(write.FilePathName)).FNeedFlush = false;
  return writes;
}

void TsxFiles::TakenWriteEnded(const TsxTakenWrite& AWrite, bool AWritten)
{
  const int index = IndexOfFile(AWrite.FilePathName);
  if (index < 0)
    return;
  TsxFile& file = GetFiles(index);
  // For example, a write taken at counter 5 ends written. If the entry still holds that document,
  // the disk mark becomes 5 even if the counter has reached 6, so the later change still reads as
  // unsaved. A failed write marks the entry dirty again only when it still holds the same
  // document.
  if (AWritten) {
    // The file holds what the document held when the write was taken.
    if (file.FData == AWrite.Document)
      file.FChangesOnDisk = AWrite.Changes;
    else
      file.FChangesOnDisk.reset();
    file.ReopenWhenReplaced();
  } else if (file.FData == AWrite.Document)
    file.FNeedFlush = true;
}

void TsxFiles::Clear()
{
  // Entries are flushed before removal; a failing save throws before any entry is removed.
  FlushBuffers();
  auto& items = Instance().FItems;
  while (!items.empty())
    items.pop_back();
}

// ---------------------------------------------------------------------------------------------
// TsxDocumentDraft

TsxDocumentDraft::TsxDocumentDraft(const QString& AFilePathName) : FFilePathName(AFilePathName)
{
  // The entry is loaded if needed, and then its whole state is kept for the destructor to restore.
  TsxFile& file = TsxFiles::GetFiles(TsxFiles::RegisterFile(AFilePathName));
  if (file.NeedReload())
    file.Load();
  FOwnData = file.FData;
  FOwnSource = file.FSource;
  FOwnNeedReload = file.FNeedReload;
  FOwnNeedFlush = file.FNeedFlush;
  FOwnChanges = file.FChanges;
  FOwnChangesOnDisk = file.FChangesOnDisk;
  auto draft = sxNewXMLDocument();
  // reset with a document copies its nodes into the draft, so edits to the draft leave the kept
  // document unchanged.
  if (FOwnData)
    draft->reset(*FOwnData);
  // The draft keeps the entry's source: the marks of released parts it copied refer to it.
  // Every reader gets the draft, never the file read again.
  file.FData = draft;
  // Cleared so that a read through the registry serves the draft instead of loading the file over
  // it.
  file.FNeedReload = false;
}

TsxDocumentDraft::~TsxDocumentDraft()
{
  // The entry is found again by path because indices may have shifted; if it was unregistered
  // meanwhile, there is nothing to restore. Restoring also resets the flags and counters, so
  // changes saved to the draft are not left pending.
  TsxFile* file = Entry();
  if (!file)
    return;
  file->FData = FOwnData;
  file->FSource = FOwnSource;
  file->FNeedReload = FOwnNeedReload;
  file->FNeedFlush = FOwnNeedFlush;
  file->FChanges = FOwnChanges;
  file->FChangesOnDisk = FOwnChangesOnDisk;
}

TsxFile* TsxDocumentDraft::Entry() const
{
  const int index = TsxFiles::IndexOfFile(FFilePathName);
  return index < 0 ? nullptr : &TsxFiles::GetFiles(index);
}

void TsxDocumentDraft::SaveAs(const QString& AFilePathName) const
{
  TsxFile* file = Entry();
  if (!file)
    sxNotificator::Error<EsxFileOperationError>(
      QStringLiteral("Нет документа для записи в файл \"%1\"").arg(AFilePathName));
  file->SaveAs(AFilePathName);
}

// ---------------------------------------------------------------------------------------------
// TsxCustomDataFileLoader

namespace {

struct LoaderList
{
  std::mutex lock;
  // Set once the descendant classes are gathered; ResetFileLoaders clears it so that the next
  // lookup gathers them again.
  bool collected = false;
  std::vector<const TsxCustomDataFileLoader*> loaders;
};

LoaderList& loaderList()
{
  static LoaderList list;
  return list;
}

const TsxCustomDataFileLoader& requireLoader(const QString& AFilePathName)
{
  const TsxCustomDataFileLoader* loader = TsxCustomDataFileLoader::GetFileLoader(AFilePathName);
  if (!loader)
    sxNotificator::Error<EsxFileOperationError>(QStringLiteral("Неизвестный формат файла \"%1\"").arg(AFilePathName));
  return *loader;
}

QString extensionOf(const QString& AFilePathName)
{
  // From the last "." of the name, the "." included; a "." in a folder name does not count.
  const QString name = QFileInfo(AFilePathName).fileName();
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  // For example, "/data/a.b/file.tar.xml" gives ".xml", and a name with no dot gives no extension.
  return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

const TsxCustomDataFileLoader* TsxCustomDataFileLoader::GetFileLoader(const QString& AFilePathName)
{
  auto& list = loaderList();
  std::vector<const TsxCustomDataFileLoader*> loaders;
  {
    std::lock_guard guard(list.lock);
    if (!list.collected) {
      list.loaders = TsxClassFinder::FindDescendantClasses<TsxCustomDataFileLoader>();
      list.collected = true;
    }
    // The list is copied under the lock, so loaders are asked about the extension without holding
    // it.
    loaders = list.loaders;
  }
  const QString extension = extensionOf(AFilePathName);
  // The search runs backward from the last class found, so a later loader claiming the extension
  // wins over earlier ones; the base class itself is skipped.
  for (auto it = loaders.rbegin(); it != loaders.rend(); ++it) {
    if (qstrcmp((*it)->className(), "TsxCustomDataFileLoader") == 0)
      continue;
    if ((*it)->IsUsedForFileExtension(extension))
      return *it;
  }
  return nullptr;
}

bool TsxCustomDataFileLoader::LoadFrom(pugi::xml_document& AXMLData, const QString& AFilePathName)
{
  return requireLoader(AFilePathName).LoadFromFile(AXMLData, AFilePathName);
}

bool TsxCustomDataFileLoader::LoadFrom(pugi::xml_document& AXMLData, const QString& AFilePathName,
                                       TsxDocumentSourcePtr& ASource)
{
  return requireLoader(AFilePathName).LoadFromFileKeepingSource(AXMLData, AFilePathName, ASource);
}

bool TsxCustomDataFileLoader::LoadFromFileKeepingSource(pugi::xml_document& AXMLData, const QString& AFilePathName,
                                                        TsxDocumentSourcePtr& ASource) const
{
  ASource.reset();
  return LoadFromFile(AXMLData, AFilePathName);
}

QByteArray TsxCustomDataFileLoader::DecodeSource(const TsxDocumentSource&) const
{
  return QByteArray();
}

namespace {

class TsxWholeSourceText : public IsxDocumentSourceText
{
public:
  explicit TsxWholeSourceText(QByteArray AText) : FText(std::move(AText)) {}
  qsizetype Read(char* AInto, qsizetype AMax) override
  {
    // FAt never passes the text's size, so at the end count is zero and Read returns 0.
    const qsizetype count = std::min(AMax, FText.size() - FAt);
    if (count <= 0)
      return 0;
    std::memcpy(AInto, FText.constData() + FAt, static_cast<std::size_t>(count));
    FAt += count;
    return count;
  }

private:
  QByteArray FText;
  qsizetype FAt = 0;
};

} // namespace

std::unique_ptr<IsxDocumentSourceText> TsxCustomDataFileLoader::OpenSourceText(const TsxDocumentSource& ASource) const
{
  return std::make_unique<TsxWholeSourceText>(DecodeSource(ASource));
}

void TsxCustomDataFileLoader::SaveTo(const pugi::xml_document& AXMLData, const QString& AFilePathName)
{
  requireLoader(AFilePathName).SaveToFile(AXMLData, AFilePathName);
}

std::function<void()> TsxCustomDataFileLoader::PrepareSaveTo(const pugi::xml_document& AXMLData,
                                                             const QString& AFilePathName)
{
  return requireLoader(AFilePathName).PrepareSaveToFile(AXMLData, AFilePathName);
}

std::function<void()> TsxCustomDataFileLoader::PrepareSaveToFile(const pugi::xml_document& AXMLData,
                                                                 const QString& AFilePathName) const
{
  SaveToFile(AXMLData, AFilePathName);
  // The base class writes at once, during preparation, and returns a write that does nothing.
  return [] {};
}

bool TsxCustomDataFileLoader::LoadFrom(pugi::xml_document& AXMLData, QIODevice& AStream,
                                       const QString& AStreamedFileName)
{
  return requireLoader(AStreamedFileName).LoadFromStream(AXMLData, AStream, AStreamedFileName);
}

void TsxCustomDataFileLoader::SaveTo(const pugi::xml_document& AXMLData, QIODevice& AStream,
                                     const QString& AStreamedFileName)
{
  requireLoader(AStreamedFileName).SaveToStream(AXMLData, AStream, AStreamedFileName);
}

void TsxCustomDataFileLoader::ResetFileLoaders()
{
  auto& list = loaderList();
  std::lock_guard guard(list.lock);
  list.loaders.clear();
  list.collected = false;
}

// ---------------------------------------------------------------------------------------------
// TsxClassFinder

std::vector<const TsxPersistentClass*> TsxClassFinder::FindDescendantClasses(TsxAncestorTest AAncestor)
{
  std::vector<const TsxPersistentClass*> result;
  for (const TsxPersistentClass* c : sxClassRegistry::RegisteredClasses())
    if (!AAncestor || AAncestor(*c))
      result.push_back(c);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Data-file flushing

namespace {

// Flushes through the registry's handle, or by name; false with errno set on failure.
bool flushDataFile(const QString& AFilePathName)
{
  // A registered file is flushed through its entry's handle, which Handle first moves to the
  // current file at the path.
  const sxPlatformFiles::THandle registered = TsxFiles::FileHandle(AFilePathName);
  if (registered != sxPlatformFiles::sxInvalidHandle)
    return sxPlatformFiles::FlushHandle(registered);
  const sxPlatformFiles::THandle handle = sxPlatformFiles::OpenForReading(AFilePathName);
  if (handle == sxPlatformFiles::sxInvalidHandle)
    return false;
  const bool flushed = sxPlatformFiles::FlushHandle(handle);
  // errno is kept across CloseHandle so the caller sees the flush's error, not the close's.
  const int error = errno;
  sxPlatformFiles::CloseHandle(handle);
  errno = error;
  return flushed;
}

} // namespace

void sxFile::FlushDataFileBuffers(const QString& AFilePathName)
{
  if (!flushDataFile(AFilePathName))
    sxNotificator::RaiseLastOSError();
}

bool sxFile::TryFlushDataFileBuffers(const QString& AFilePathName)
{
  return flushDataFile(AFilePathName);
}
