#pragma once
// The three data-file loaders, chosen by the file's extension:
//   TsxSimpleXMLFileLoader   ".xml"          the XML text itself
//   TsxSpecialXMLFileLoader  ".idt", ".qdt"  the compressed form
//   TsxSecureFileLoader      ".xdt"          the compressed form, encrypted with key U
// They hold no state. Loading and saving are written once in the simple loader; the
// others only change the encoding (DecodeBytes, EncodeBytes) and the extensions.
// XML is written as UTF-8 with a declaration; a file that declares another encoding
// (windows-1251, for instance) is transcoded before it is parsed.

#include "core/sxExceptions.h"
#include "core/sxFile.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

// The XML text does not parse; the file counts as corrupt.
SX_DECLARE_EXCEPTION(EsxXMLParseError, EsxFileCorrupt)

// A check that a document must pass before it replaces the file it is written to: it raises
// to refuse the write, and the file stays as it was. A registration lasts as long as its
// object; writes run it on the main thread.
class TsxWriteCheckRegistration
{
public:
  using TsxWriteCheck = std::function<void(const pugi::xml_document& ADocument, const QString& AFilePathName)>;
  explicit TsxWriteCheckRegistration(TsxWriteCheck ACheck);
  ~TsxWriteCheckRegistration();
  TsxWriteCheckRegistration(const TsxWriteCheckRegistration&) = delete;
  TsxWriteCheckRegistration& operator=(const TsxWriteCheckRegistration&) = delete;
  // Runs every registered check.
  static void CheckBeforeWrite(const pugi::xml_document& ADocument, const QString& AFilePathName);

private:
  TsxWriteCheck FCheck;
};

// Nodes a save leaves to be built where the document is written. While a scope lives (the
// window's Ctrl+S, up to the moment its write is taken), a loader may hand over the building of
// its part of a cached document, from values it copied at that moment: the write that prints the
// document builds them first (on the save's thread), a write on the spot builds them before its
// checks, and the scope builds, as it ends, those no write took.
class TsxDeferredBuilds
{
public:
  // Builds the nodes; when the write is left to the save's thread it checks them too, as the
  // write's checks would (it raises to refuse the write).
  using TsxBuild = std::function<void(bool ACheck)>;
  class TsxScope
  {
  public:
    TsxScope();
    ~TsxScope();
    TsxScope(const TsxScope&) = delete;
    TsxScope& operator=(const TsxScope&) = delete;
  };
  // Whether a scope lives (only the thread that opened it asks).
  static bool Allowed();
  // Hands over the building for the cached document of AFilePathName.
  static void Add(const TsxXMLDocument& ADocument, const QString& AFilePathName, TsxBuild ABuild);
  // The builds handed over for the document, in their order (nothing when none).
  static std::vector<TsxBuild> Take(const pugi::xml_document& ADocument);
  // Whether builds taken for the document have not run yet: it is not to be read until the
  // save printing it ended.
  static bool Unbuilt(const pugi::xml_document& ADocument);
  // Tests: called on the thread that prints a document, before its nodes are built (ABuilt
  // false) and once they are built, before they are printed.
  static void SetBuildHookForTests(std::function<void(const pugi::xml_document&, bool ABuilt)> AHook);
};

class TsxSimpleXMLFileLoader : public TsxCustomDataFileLoader
{
public:
  const char* className() const override { return "TsxSimpleXMLFileLoader"; }

  QString UsedForFileExtension() const override;
  bool IsUsedForFileExtension(const QString& AFileExt) const override;

  // False when the file does not exist. The file's buffers are flushed first (a failure
  // there is ignored); reading failures raise.
  bool LoadFromFile(pugi::xml_document& AXMLData, const QString& AFilePathName) const override;
  // Writes through a temporary file that replaces the target only when it is complete.
  void SaveToFile(const pugi::xml_document& AXMLData, const QString& AFilePathName) const override;
  // The checks here; the XML text, encoded as it is printed, and the write through the
  // temporary file are left (when the loader's encoding runs on any thread; else all but the
  // write is made here).
  std::function<void()> PrepareSaveToFile(const pugi::xml_document& AXMLData,
                                          const QString& AFilePathName) const override;
  // False, the document untouched, when the stream holds fewer than 2 bytes. Otherwise the
  // whole stream (from position 0) is decoded and parsed into the document; damaged data,
  // data too large for the memory left and a document nested deeper than 256 elements raise
  // EsxFileCorrupt, text that does not parse EsxXMLParseError.
  bool LoadFromStream(pugi::xml_document& AXMLData, QIODevice& AStream,
                      const QString& AStreamedFileName) const override;
  // LoadFromFile keeping the file's bytes as the document's source when the document's
  // offsets are those of the decoded text (not when it had to be transcoded).
  bool LoadFromFileKeepingSource(pugi::xml_document& AXMLData, const QString& AFilePathName,
                                 TsxDocumentSourcePtr& ASource) const override;
  QByteArray DecodeSource(const TsxDocumentSource& ASource) const override;
  void SaveToStream(const pugi::xml_document& AXMLData, QIODevice& AStream,
                    const QString& AStreamedFileName) const override;

  // The loader's encoding over whole buffers. AStreamedFileName tells the kind of file
  // (quote files are held to a smaller size).
  virtual QByteArray DecodeBytes(const QByteArray& AEncoded, const QString& AStreamedFileName) const;
  virtual QByteArray EncodeBytes(const QByteArray& APlain) const;
  // Whether DecodeBytes holds the whole text it gives to the bounds of sxXMLLimits as it
  // decodes (raising as soon as the text passes one), so that a parse need not do it again.
  virtual bool DecodeBoundsText() const { return false; }

  // The same over streams: the whole source from position 0 is decoded or encoded into
  // the destination, which is left at position 0. Result always true.
  bool DecodeStream(QIODevice& ASource, QIODevice& ADest, const QString& AStreamedFileName = QString()) const;
  bool EncodeStream(QIODevice& ASource, QIODevice& ADest) const;

  // The XML bytes of a document: UTF-8 with a declaration. The released periods of a cached
  // document are written from its source (the one the writing file entry gives, else the
  // registry's); one that cannot be raises EsxFileOperationError. Text that a load would
  // refuse for its size (sxXMLLimits) raises EsxDataModificationError as it passes the bound.
  static QByteArray WriteXML(const pugi::xml_document& AXMLData);
  // The same bytes handed piece by piece to a writer.
  static void WriteXML(const pugi::xml_document& AXMLData, pugi::xml_writer& AWriter);
  // Parses XML bytes (UTF-8, UTF-16 or UTF-32, or any encoding its declaration names) into
  // the document; raises EsxXMLParseError and leaves the document empty when they do not
  // parse, and EsxFileCorrupt when elements nest deeper than 256 levels. The result tells
  // whether the document's offsets are those of the given bytes. ABounded: the bytes passed
  // the bounds of sxXMLLimits already; the text is held to them here only when transcoded.
  static bool ParseXML(pugi::xml_document& AXMLData, const QByteArray& AXML, bool ABounded = false);

  // The one class object of each loader.
  static const TsxSimpleXMLFileLoader& Instance();

protected:
  bool LoadStream(pugi::xml_document& AXMLData, QIODevice& AStream, const QString& AStreamedFileName,
                  TsxDocumentSourcePtr* ASource) const;
  // What a save writes for a document: EncodeBytes of its XML bytes. A loader may give the
  // same bytes without holding the whole XML text at once.
  virtual QByteArray EncodeDocument(const pugi::xml_document& AXMLData) const;
  // Whether EncodeBytes reads nothing shared, so that it may run on any thread.
  virtual bool EncodesOnAnyThread() const { return true; }
  // The encoded bytes as the new content of the file, through the temporary file; any thread.
  static void WriteEncoded(const QString& AFilePathName, const QByteArray& AEncoded);
};

class TsxSpecialXMLFileLoader : public TsxSimpleXMLFileLoader
{
public:
  const char* className() const override { return "TsxSpecialXMLFileLoader"; }

  QString UsedForFileExtension() const override;
  bool IsUsedForFileExtension(const QString& AFileExt) const override;

  QByteArray DecodeBytes(const QByteArray& AEncoded, const QString& AStreamedFileName) const override;
  QByteArray EncodeBytes(const QByteArray& APlain) const override;
  // The text is bounded as it inflates: a small file that inflates to too much stops early.
  bool DecodeBoundsText() const override { return true; }
  // The text inflated as it is read.
  std::unique_ptr<IsxDocumentSourceText> OpenSourceText(const TsxDocumentSource& ASource) const override;

  // Loads a compressed file and, when it loaded, saves it as plain XML; result whether
  // the source was loaded.
  static bool DecodeFile(const QString& ASourceFile, const QString& ADestFile);
  // The reverse: a plain XML file saved in the compressed form.
  static bool EncodeFile(const QString& ASourceFile, const QString& ADestFile);

  static const TsxSpecialXMLFileLoader& Instance();

protected:
  // The XML text is compressed as it is written.
  QByteArray EncodeDocument(const pugi::xml_document& AXMLData) const override;
};

class TsxSecureFileLoader : public TsxSpecialXMLFileLoader
{
public:
  const char* className() const override { return "TsxSecureFileLoader"; }

  QString UsedForFileExtension() const override;
  bool IsUsedForFileExtension(const QString& AFileExt) const override;

  // A source that is not a ciphertext of key U raises EsxFileCorrupt.
  QByteArray DecodeBytes(const QByteArray& AEncoded, const QString& AStreamedFileName) const override;
  QByteArray EncodeBytes(const QByteArray& APlain) const override;
  // Decrypted whole (the compressed size), inflated as it is read.
  std::unique_ptr<IsxDocumentSourceText> OpenSourceText(const TsxDocumentSource& ASource) const override;

  static const TsxSecureFileLoader& Instance();

protected:
  QByteArray EncodeDocument(const pugi::xml_document& AXMLData) const override;
  // The cipher's key is built once, on first use, in state the whole program shares.
  bool EncodesOnAnyThread() const override { return false; }
};

namespace sxFileLoaders {
// Registers the three loaders with the class registry: simple, special, secure.
void RegisterFileLoaders();
// Where the first byte of AText lies that is not part of valid UTF-8 (RFC 3629: no overlong
// forms, no surrogates, nothing past U+10FFFF), -1 when there is none; AHighBytes tells
// whether the text holds any byte above 127 (up to the first invalid one, which is one).
qsizetype FirstInvalidUtf8(const char* AText, qsizetype ASize, bool* AHighBytes = nullptr);
} // namespace sxFileLoaders
