/*
 * Writes the stream's bytes to a file, refusing an existing file unless overwrite is asked,
 * through a stream that takes effect only at Commit.
 */
#include "archive/MHTMLStream.h"

#include "archive/ArchiveTexts.h"
#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "common/ReplacingFileStream.h"

void TMHTMLStream::SaveToFile(const std::wstring& fileName, int options) {
  if (options != saveCreateOverWrite && FileExists(fileName))
    throw EStreamError(archive_text::FileExists + fileName);
  TReplacingFileStream file(fileName);
  file.WriteBuffer(Bytes().data(), Bytes().size());
  file.Commit();
}
