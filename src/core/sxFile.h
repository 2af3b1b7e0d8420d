#pragma once
// The file registry and the choice of file loaders.
//
// Every XML document read from or written to disk goes through here. The registry keeps one
// parsed document per path, which every reader shares instead of parsing the file again, and
// writes changed documents back only when asked to flush. A loader turns a file or stream of
// some extensions into a document and back; the loader is chosen by the file's extension.
// The registry is used from the main thread only; the loaders' stream operations may run on
// any thread.

#include "platform/sxClassRegistry.h"
#include "platform/sxPlatformFiles.h"
#include "core/sxSingleton.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <vector>

class QIODevice;

// A parsed XML document; the registry and its readers share it.
using TsxXMLDocument = std::shared_ptr<pugi::xml_document>;
TsxXMLDocument sxNewXMLDocument();

class TsxCustomDataFileLoader;
class IsxLoadable;

// The XML text of a document's source, read from its start piece by piece.
class IsxDocumentSourceText
{
public:
  virtual ~IsxDocumentSourceText() = default;
  // Up to AMax bytes of the text into AInto; 0 at its end. Damaged bytes raise.
  virtual qsizetype Read(char* AInto, qsizetype AMax) = 0;
};

// The bytes a cached document was parsed from, as they were read, with the loader that
// turns them back into the XML text. A reader may release a large part of the document once
// it has read it (the operations of past years), leaving a mark in its place: the part is
// written back from here, and read again from here, instead of being held twice.
struct TsxDocumentSource
{
  QByteArray Encoded;
  QString FileName;
  const TsxCustomDataFileLoader* Loader = nullptr;
  // The XML text; empty when it cannot be had.
  QByteArray Text() const;
  // The same text piece by piece, so that it is never held whole; null without a loader.
  std::unique_ptr<IsxDocumentSourceText> OpenText() const;
};
using TsxDocumentSourcePtr = std::shared_ptr<const TsxDocumentSource>;

// While a document is written, the source of its released parts (the file entry that writes
// it says which); the writers ask for it by document.
class TsxDocumentSourceScope
{
public:
  TsxDocumentSourceScope(const pugi::xml_document* ADocument, TsxDocumentSourcePtr ASource);
  ~TsxDocumentSourceScope();
  TsxDocumentSourceScope(const TsxDocumentSourceScope&) = delete;
  TsxDocumentSourceScope& operator=(const TsxDocumentSourceScope&) = delete;

  // The source given for the document by the innermost scope; null when none.
  static TsxDocumentSourcePtr Of(const pugi::xml_document* ADocument);
  // Whether a scope gives the document's source, null as it may be: then it is not looked for
  // elsewhere (the registry is the window thread's).
  static bool Gives(const pugi::xml_document* ADocument);

private:
  const pugi::xml_document* FDocument;
  TsxDocumentSourcePtr FSource;
  TsxDocumentSourceScope* FOuter;
};

class TsxCustomFile
{
public:
  explicit TsxCustomFile(const QString& AFilePathName) : FFilePathName(AFilePathName) {}
  virtual ~TsxCustomFile() = default;
  TsxCustomFile(const TsxCustomFile&) = delete;
  TsxCustomFile& operator=(const TsxCustomFile&) = delete;

  const QString& FilePathName() const { return FFilePathName; }

  virtual bool Load() = 0;
  virtual void Save() = 0;
  virtual void SaveAs(const QString& AFilePathName) = 0;

protected:
  QString FFilePathName;
};

// One registered file: its cached document and the program's read handle on it.
class TsxFile : public TsxCustomFile
{
public:
  using THandle = sxPlatformFiles::THandle;

  // Starts with an empty document that needs loading; an existing file is opened for reading
  // (after up to 5 s of waiting for other holders) and marked in use by the program.
  explicit TsxFile(const QString& AFilePathName);
  // Writes pending changes, then lets the file go. Never throws: failures are logged.
  ~TsxFile() override;

  // Writes pending changes first, then parses the file into a new document; false (and the
  // document still needing a reload) when the file does not exist.
  bool Load() override;
  // Writes the document with the loader chosen by the path's extension.
  void Save() override;
  // Writes the document to another path; the state of this entry stays as it is.
  void SaveAs(const QString& AFilePathName) override;
  // A loadable object that works on the file may announce itself; the entry's document and
  // flags do not depend on who works on it, so nothing is kept and nothing changes.
  void AddFileOperator(IsxLoadable* /*ASender*/) {}

  const TsxXMLDocument& Data() const { return FData; }
  // What the cached document was parsed from, when its loader keeps it; null otherwise.
  const TsxDocumentSourcePtr& Source() const { return FSource; }
  bool NeedReload() const { return FNeedReload; }
  bool NeedFlush() const { return FNeedFlush; }
  // Whether the document may hold, beside settings (TsxFiles::SaveSettingsTo), anything its file
  // did not hold when it was read or last written.
  bool ChangedBeyondSettings() const { return !FChangesOnDisk || *FChangesOnDisk != FChanges; }
  bool Locked() const { return FLocked; }
  // The read handle while the file is held; reopened when the file was replaced meanwhile.
  THandle Handle();

private:
  friend class TsxFiles;
  friend class TsxDocumentDraft;

  // Save in two parts: what reads the document is done here, the write that is left is
  // answered (see TsxCustomDataFileLoader::PrepareSaveTo).
  std::function<void()> PrepareSave() const;

  void LockFile();
  void UnLockFile();
  void ReopenWhenReplaced();

  // the document and how it relates to the file
  TsxXMLDocument FData;
  TsxDocumentSourcePtr FSource;
  bool FNeedReload = true;
  bool FNeedFlush = false;
  // Every change of the document but settings counts one; the count the file held when it was
  // read or last written, none while that is not known.
  std::uint64_t FChanges = 0;
  std::optional<std::uint64_t> FChangesOnDisk;
  // the program's hold on the file
  bool FLocked = false;
  THandle HFile = sxPlatformFiles::sxInvalidHandle;
};

// While it lives, the cached document of a path is a copy of itself: whatever is saved into
// the path's document goes into the copy, which SaveAs writes elsewhere. At its end the entry
// gets back its own document, its source and its marks, so nothing saved meanwhile reaches
// the path's file, and a later flush writes what it would have written before.
class TsxDocumentDraft
{
public:
  // Registers and reads the path first when its document is not cached yet.
  explicit TsxDocumentDraft(const QString& AFilePathName);
  ~TsxDocumentDraft();
  TsxDocumentDraft(const TsxDocumentDraft&) = delete;
  TsxDocumentDraft& operator=(const TsxDocumentDraft&) = delete;

  // Writes the draft, with the released parts of the path's source, to another file.
  void SaveAs(const QString& AFilePathName) const;

private:
  TsxFile* Entry() const;

  QString FFilePathName;
  TsxXMLDocument FOwnData;
  TsxDocumentSourcePtr FOwnSource;
  bool FOwnNeedReload = true;
  bool FOwnNeedFlush = false;
  std::uint64_t FOwnChanges = 0;
  std::optional<std::uint64_t> FOwnChangesOnDisk;
};

// A write of a registered file taken out of the registry (TsxFiles::TakeWrites): its checks are
// made, and what is left (Write) may run on any thread: it prints the entry's document, which
// nothing changes until the write ended (every change of a cached document waits for the
// save in flight), and reads nothing else shared.
struct TsxTakenWrite
{
  QString FilePathName;
  // the entry's document the bytes were made from
  TsxXMLDocument Document;
  std::function<void()> Write;
  // the entry's count of changes the bytes hold
  std::uint64_t Changes = 0;
};

class TsxFileItem
{
public:
  explicit TsxFileItem(const QString& AFilePathName) : FFile(std::make_unique<TsxFile>(AFilePathName)) {}
  TsxFile& File() const { return *FFile; }

private:
  std::unique_ptr<TsxFile> FFile;
};

// The process-wide registry of files by path (paths compare ignoring case).
class TsxFiles : public TsxSingleton<TsxFiles>
{
public:
  ~TsxFiles() override;

  static int Count();
  // The index of the path, searching from the last entry; -1 when absent.
  static int IndexOfFile(const QString& AFilePathName);
  // The index of the path, registering it when absent.
  static int RegisterFile(const QString& AFilePathName);
  // Removes the path's entry (writing pending changes first); false when absent.
  static bool UnregisterFile(const QString& AFilePathName);
  // Removes the path's entry without writing what it holds: the next use reads the file
  // again. False when absent.
  static bool DiscardFile(const QString& AFilePathName);
  static TsxFile& GetFiles(int AIndex);
  // The read handle of a registered path, or sxInvalidHandle.
  static sxPlatformFiles::THandle FileHandle(const QString& AFilePathName);

  // Registers the path when needed and loads its file when the cached document needs it;
  // on success the caller's document becomes the cached one (both share one DOM).
  static bool LoadFrom(TsxXMLDocument& AXMLData, const QString& AFilePathName);
  // Makes the caller's document the cached one and marks it changed; nothing is written until
  // FlushBuffers.
  static void SaveTo(const TsxXMLDocument& AXMLData, const QString& AFilePathName);
  // SaveTo for a writer that changed nothing of the cached document but its settings (which
  // are checked whenever the document is written): the rest still counts as what the file
  // holds. Another document put in the entry's place counts as changed throughout.
  static void SaveSettingsTo(const TsxXMLDocument& AXMLData, const QString& AFilePathName);
  // Whether ADocument may hold anything beside settings that the path's file did not hold when
  // it was read or last written: true unless it is the path's cached document and every change
  // of it since was put in by SaveSettingsTo.
  static bool ChangedBeyondSettings(const pugi::xml_document* ADocument, const QString& AFilePathName);
  // The path's entry holds an empty document, marked changed, without reading the file: the
  // next FlushBuffers writes what was put into it over whatever the file holds.
  static void StartAnew(const QString& AFilePathName);
  // The source of a document the registry caches; null when it is not cached or its loader
  // keeps none.
  static TsxDocumentSourcePtr SourceOf(const pugi::xml_document* ADocument);
  // Writes every changed document, from the last entry to the first.
  static void FlushBuffers();
  // The writes FlushBuffers would make now, in its order, each made ready on this thread (the
  // checks of its document made); when one cannot be made, none is taken and the error raises.
  // The entries count as flushed from now on: the caller makes the writes, in their order, and
  // tells the end of each (TakenWriteEnded).
  static std::vector<TsxTakenWrite> TakeWrites();
  // A taken write went through: the entry's handle follows the new file. Or it did not: the
  // entry is to be flushed again, unless its document was replaced or dropped meanwhile.
  static void TakenWriteEnded(const TsxTakenWrite& AWrite, bool AWritten);
  // FlushBuffers, then drops every entry.
  static void Clear();
  // Called with a cached document before LoadFrom hands it to a reader: the reader waits there
  // for a write that may still be changing it elsewhere. Null for none.
  static void SetBeforeRead(std::function<void(const pugi::xml_document&)> AGate);

private:
  friend class TsxSingleton<TsxFiles>;
  TsxFiles() = default;
  static void SaveTo(const TsxXMLDocument& AXMLData, const QString& AFilePathName, bool ASettingsOnly);

  std::vector<std::unique_ptr<TsxFileItem>> FItems;
};

// A file read only for a check leaves the registry as it found it: the path's entry, made by
// the reading, goes when the guard does (a failure to let it go is logged).
class TsxFileEntryRelease
{
public:
  explicit TsxFileEntryRelease(const QString& AFilePathName)
    : FPath(AFilePathName), FRegistered(TsxFiles::IndexOfFile(AFilePathName) >= 0)
  {}
  ~TsxFileEntryRelease();
  TsxFileEntryRelease(const TsxFileEntryRelease&) = delete;
  TsxFileEntryRelease& operator=(const TsxFileEntryRelease&) = delete;

private:
  const QString FPath;
  const bool FRegistered;
};

// A loader of data files. Loaders are used through their class objects only: each loader
// class registers one instance with the class registry at start-up, and the entry points
// below pick the loader by extension.
class TsxCustomDataFileLoader : public TsxPersistentClass
{
public:
  const char* className() const override { return "TsxCustomDataFileLoader"; }

  // The extension the loader writes, with its leading ".".
  virtual QString UsedForFileExtension() const = 0;
  // Whether the loader handles the extension (given with its leading ".", in any case).
  virtual bool IsUsedForFileExtension(const QString& AFileExt) const = 0;
  // True when loaded; false without raising when the file does not exist.
  virtual bool LoadFromFile(pugi::xml_document& AXMLData, const QString& AFilePathName) const = 0;
  virtual void SaveToFile(const pugi::xml_document& AXMLData, const QString& AFilePathName) const = 0;
  // SaveToFile in two parts: what reads the program's state (the checks before a write) runs
  // here, on the caller's thread, and the write that is left is answered: it prints the
  // document (and the source the caller's scope gives for it) and makes the safe write, may
  // run on any thread and raises as SaveToFile would. The caller keeps the document alive and
  // unchanged until the write ended. By default the whole save is made here and nothing is left.
  virtual std::function<void()> PrepareSaveToFile(const pugi::xml_document& AXMLData,
                                                  const QString& AFilePathName) const;
  virtual bool LoadFromStream(pugi::xml_document& AXMLData, QIODevice& AStream,
                              const QString& AStreamedFileName) const = 0;
  virtual void SaveToStream(const pugi::xml_document& AXMLData, QIODevice& AStream,
                            const QString& AStreamedFileName) const = 0;
  // LoadFromFile that also gives what the document was parsed from, when the loader can turn
  // it back into the text the document's offsets refer to (ASource null otherwise).
  virtual bool LoadFromFileKeepingSource(pugi::xml_document& AXMLData, const QString& AFilePathName,
                                         TsxDocumentSourcePtr& ASource) const;
  // The XML text of a source this loader gave; empty when it has none.
  virtual QByteArray DecodeSource(const TsxDocumentSource& ASource) const;
  // The same text piece by piece; by default DecodeSource's result handed out in pieces.
  virtual std::unique_ptr<IsxDocumentSourceText> OpenSourceText(const TsxDocumentSource& ASource) const;

  // The loader for the path's extension; among loaders claiming one extension the one
  // registered last wins. nullptr when none claims it.
  static const TsxCustomDataFileLoader* GetFileLoader(const QString& AFilePathName);
  // The chosen loader's operations; a path no loader claims raises EsxFileOperationError.
  static bool LoadFrom(pugi::xml_document& AXMLData, const QString& AFilePathName);
  static bool LoadFrom(pugi::xml_document& AXMLData, const QString& AFilePathName, TsxDocumentSourcePtr& ASource);
  static void SaveTo(const pugi::xml_document& AXMLData, const QString& AFilePathName);
  static std::function<void()> PrepareSaveTo(const pugi::xml_document& AXMLData, const QString& AFilePathName);
  static bool LoadFrom(pugi::xml_document& AXMLData, QIODevice& AStream, const QString& AStreamedFileName);
  static void SaveTo(const pugi::xml_document& AXMLData, QIODevice& AStream, const QString& AStreamedFileName);

  // The loader list is collected from the class registry on first use and kept; module
  // finalisation forgets it.
  static void ResetFileLoaders();
};

// Finds registered classes by ancestry.
class TsxClassFinder
{
public:
  // Whether a class is the ancestor or descends from it.
  using TsxAncestorTest = bool (*)(const TsxPersistentClass&);

  // Every registered class that passes the test (every class for nullptr), each once, in the
  // order of registration.
  static std::vector<const TsxPersistentClass*> FindDescendantClasses(TsxAncestorTest AAncestor);

  template <typename TAncestor>
  static std::vector<const TAncestor*> FindDescendantClasses()
  {
    std::vector<const TAncestor*> result;
    for (const TsxPersistentClass* c : FindDescendantClasses(nullptr))
      if (const auto* found = dynamic_cast<const TAncestor*>(c))
        result.push_back(found);
    return result;
  }
};

namespace sxFile {
// Makes the system write the file's buffers to disk, through the registry's handle when the
// path is registered, else by name; raises EOSError on failure.
void FlushDataFileBuffers(const QString& AFilePathName);
// The same, answering false instead of raising.
bool TryFlushDataFileBuffers(const QString& AFilePathName);
} // namespace sxFile
