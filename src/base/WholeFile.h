#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Why a whole-file write failed: the system's error code and whether the file could not even be
// created or opened (nothing was written) or the failure came while writing it.
struct TFileWriteFailure {
  int ErrorCode = 0;
  bool WhileOpening = false;
};

// Gives the file at path exactly these bytes, or leaves it byte for byte as it was.
//
// The bytes go to a new file beside the target, created with the old file's permissions; every
// write, the flush to the disk and the close are checked, and only then is the new file renamed
// over the old one. Any failure removes the new file, so the old one is untouched. A symbolic
// link is followed: the link stays and its target receives the bytes. An existing file that may
// not be written is refused (EACCES), as is a folder (EISDIR). A device or pipe, which cannot be
// replaced and holds nothing to lose, is written directly; a pipe nobody reads is refused (ENXIO)
// rather than waited on.
//
// When the folder does not allow creating a file but the file itself may be read and written,
// the file is overwritten in place: its old bytes are read into memory first, the disk space the
// longer of old and new needs is reserved before the first byte changes (a full disk is thus
// refused up front), and should a write still fail the old bytes are written back. An
// interrupted process or a power loss during such a write can leave a mix of old and new bytes,
// which only the new-file path rules out.
std::optional<TFileWriteFailure> WriteWholeFile(const QString& path, const QByteArray& bytes);
