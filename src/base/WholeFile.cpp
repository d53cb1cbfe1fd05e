#include "base/WholeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <utility>

namespace {

std::optional<TFileWriteFailure> OpeningFailure(int code) {
  return TFileWriteFailure{code, true};
}
std::optional<TFileWriteFailure> WritingFailure(int code) {
  return TFileWriteFailure{code, false};
}

// The file a path finally names, so that writing through a link keeps the link.
QString FollowLinks(QString path) {
  for (int depth = 0; depth < 40; ++depth) {
    const QFileInfo info(path);
    if (!info.isSymLink()) break;
    path = info.symLinkTarget();
  }
  return path;
}

// Writes all bytes from the descriptor's position; false with errno set when the system refuses
// any part. A full disk shows as a short count first and ENOSPC on the next call.
bool WriteAll(int fd, const char* data, qint64 size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool ReadAll(int fd, qint64 size, QByteArray& out) {
  out.resize(size);
  qint64 done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, out.data() + done, static_cast<size_t>(size - done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;  // shrunk meanwhile
    done += got;
  }
  out.truncate(done);
  return true;
}

// Flushes the file's data to the disk. Some file systems report delayed write failures (a full
// disk on a network share) only here, so a failure counts, except from file kinds that cannot
// be flushed at all.
bool SyncToDisk(int fd) {
  while (::fsync(fd) != 0) {
    if (errno == EINTR) continue;
    return errno == EINVAL || errno == EROFS || errno == ENOTSUP;
  }
  return true;
}

// close() reports the last delayed write failure of some file systems; after EINTR the
// descriptor is closed all the same on this system.
bool CloseChecked(int fd) {
  return ::close(fd) == 0 || errno == EINTR;
}

class TDescriptor {
 public:
  explicit TDescriptor(int fd) : FFd(fd) {}
  ~TDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return FFd; }
  int Release() { return std::exchange(FFd, -1); }

 private:
  int FFd;
};

// Devices and pipes cannot be replaced by another file; there is nothing in them to lose.
std::optional<TFileWriteFailure> WriteToSpecialFile(const QByteArray& target,
                                                    const QByteArray& bytes) {
  // A pipe nobody reads would block the open for good: refused at once instead (ENXIO).
  TDescriptor fd(::open(target.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) return OpeningFailure(errno);
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  if (!WriteAll(fd.Get(), bytes.constData(), bytes.size())) return WritingFailure(errno);
  if (!CloseChecked(fd.Release())) return WritingFailure(errno);
  return std::nullopt;
}

// Puts the old bytes back after a failed in-place write: the space for them was reserved, so
// on a file system that overwrites in place this needs no new space.
std::optional<TFileWriteFailure> RestoreAndFail(int fd, const QByteArray& old, int code) {
  if (::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, old.constData(), old.size()))
    (void)!::ftruncate(fd, old.size());
  SyncToDisk(fd);
  return WritingFailure(code);
}

std::optional<TFileWriteFailure> OverwriteInPlace(const QByteArray& target,
                                                  const QByteArray& bytes) {
  // Without reading the old bytes they could not be put back: such a file is refused.
  TDescriptor fd(::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) return OpeningFailure(errno);
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) return OpeningFailure(errno);
  QByteArray old;
  if (!ReadAll(fd.Get(), info.st_size, old)) return OpeningFailure(errno);

  // Reserve the space first: on a full disk nothing has changed yet when this fails. File
  // systems without reservation report EOPNOTSUPP (the C library then writes zeros only into
  // holes, never over data); the write below still checks every byte.
  const qint64 reserve = std::max<qint64>(old.size(), bytes.size());
  if (reserve > 0) {
    const int reserved = ::posix_fallocate(fd.Get(), 0, reserve);
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != ENODEV) {
      // A partial reservation may have lengthened the file; shortening needs no space.
      (void)!::ftruncate(fd.Get(), old.size());
      return WritingFailure(reserved);
    }
  }
  if (::lseek(fd.Get(), 0, SEEK_SET) != 0) return RestoreAndFail(fd.Get(), old, errno);
  if (!WriteAll(fd.Get(), bytes.constData(), bytes.size()))
    return RestoreAndFail(fd.Get(), old, errno);
  if (::ftruncate(fd.Get(), bytes.size()) != 0) return RestoreAndFail(fd.Get(), old, errno);
  if (!SyncToDisk(fd.Get())) return RestoreAndFail(fd.Get(), old, errno);
  if (!CloseChecked(fd.Release())) return WritingFailure(errno);
  return std::nullopt;
}

// Opens a new file with a name no other file has, beside target: "<name>.XXXXXX".
int CreateTemporaryBeside(const QByteArray& target, mode_t mode, QByteArray& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = target + '.';
    for (int i = 0; i < 6; ++i)
      name += kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)];
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

std::optional<TFileWriteFailure> WriteWholeFile(const QString& path, const QByteArray& bytes) {
  const QByteArray target = QFile::encodeName(FollowLinks(path));
  struct stat old {};
  const bool exists = ::stat(target.constData(), &old) == 0;
  if (!exists && errno != ENOENT) return OpeningFailure(errno);
  if (exists) {
    if (S_ISDIR(old.st_mode)) return OpeningFailure(EISDIR);
    // Checked with the identity that opens files, so a read-only file stays refused.
    if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0)
      return OpeningFailure(errno);
    if (!S_ISREG(old.st_mode)) return WriteToSpecialFile(target, bytes);
  }

  // Until the old file's permissions are copied, nobody else may read the new one.
  QByteArray temporary;
  const int created = CreateTemporaryBeside(target, exists ? 0600 : 0666, temporary);
  if (created < 0) {
    const int code = errno;
    // A folder that allows writing its files but not creating new ones.
    if (exists && (code == EACCES || code == EPERM)) return OverwriteInPlace(target, bytes);
    return OpeningFailure(code);
  }
  TDescriptor fd(created);
  const auto discard = [&temporary](int code) {
    ::unlink(temporary.constData());
    return WritingFailure(code);
  };
  if (exists) {
    // Owner and group as before where the system allows it (it does for the owner itself, and
    // for an administrator saving someone else's file); the mode in any case.
    struct stat fresh {};
    if (::fstat(fd.Get(), &fresh) == 0 &&
        (fresh.st_uid != old.st_uid || fresh.st_gid != old.st_gid))
      (void)!::fchown(fd.Get(), old.st_uid, old.st_gid);
    (void)!::fchmod(fd.Get(), old.st_mode & 07777);
  }
  if (!WriteAll(fd.Get(), bytes.constData(), bytes.size())) return discard(errno);
  if (!SyncToDisk(fd.Get())) return discard(errno);
  if (!CloseChecked(fd.Release())) return discard(errno);
  if (::rename(temporary.constData(), target.constData()) != 0) return discard(errno);
  return std::nullopt;
}
