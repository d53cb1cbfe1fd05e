#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstring>

// A real small file system for tests that need a full disk: a tmpfs of a few hundred kilobytes
// mounted over a fresh temporary folder, unmounted again at the end of the scope. Mounting
// needs the administrator's rights; where the system refuses, Mounted() is false and Reason()
// says why, so the test can skip with that notice.
//
// The mount is made in a mount namespace of the test thread's own, so that it is seen by this
// thread (and processes it starts) only and disappears with the test process even when a test
// is killed before it could unmount.
class TSmallFileSystem {
 public:
  explicit TSmallFileSystem(qint64 bytes = 256 * 1024) {
    if (!FFolder.isValid()) {
      FReason = QStringLiteral("no temporary folder");
      return;
    }
    if (!EnterPrivateMounts()) {
      FReason = QStringLiteral(
                    "cannot make a private mount namespace here (%1); the full-disk "
                    "cases need the right to mount")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    const QByteArray where = QFile::encodeName(FFolder.path());
    // The root of the mount is open to every user, so that a test may act as an ordinary one.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC,
                options.constData()) != 0) {
      FReason = QStringLiteral(
                    "cannot mount a small tmpfs here (%1); the full-disk cases need "
                    "the right to mount")
                    .arg(QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    FMounted = true;
  }
  ~TSmallFileSystem() {
    if (FMounted) ::umount2(QFile::encodeName(FFolder.path()).constData(), MNT_DETACH);
  }
  TSmallFileSystem(const TSmallFileSystem&) = delete;
  TSmallFileSystem& operator=(const TSmallFileSystem&) = delete;

  bool Mounted() const { return FMounted; }
  const QString& Reason() const { return FReason; }
  QString Path() const { return FFolder.path(); }
  QString FilePath(const QString& name) const { return FFolder.path() + '/' + name; }

  qint64 FreeBytes() const {
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(FFolder.path()).constData(), &info) != 0) return -1;
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
  }

  // Fills the file system with a filler file until only `leave` bytes (whole pages) are free;
  // true when that is what is free afterwards.
  bool FillLeaving(qint64 leave) {
    const QByteArray name = QFile::encodeName(FilePath(QStringLiteral(".filler")));
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray chunk(64 * 1024, 'f');
    for (;;) {
      const ssize_t written = ::write(fd, chunk.constData(), static_cast<size_t>(chunk.size()));
      if (written <= 0) break;
    }
    struct stat info {};
    ::fstat(fd, &info);
    const qint64 page = ::sysconf(_SC_PAGESIZE);
    const qint64 keep = (info.st_size / page) * page - leave;
    const bool cut = keep >= 0 && ::ftruncate(fd, keep) == 0;
    ::close(fd);
    return cut && FreeBytes() == leave;
  }

 private:
  // Once per thread: a mount namespace of its own, whose mounts do not propagate back.
  static bool EnterPrivateMounts() {
    thread_local bool entered = false;
    if (!entered)
      entered = ::unshare(CLONE_NEWNS) == 0 &&
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return entered;
  }

  QTemporaryDir FFolder;
  bool FMounted = false;
  QString FReason;
};

// Runs the scope's file operations, on the calling thread only, as an ordinary user, so that
// folder and file permissions bind as they do for a user even when the tests run as the
// administrator (whose rights pass over them). Without the administrator's rights it changes
// nothing: permissions bind already.
class TOrdinaryUserScope {
 public:
  static constexpr uid_t kUser = 65534;  // "nobody"
  static constexpr gid_t kGroup = 65534;

  TOrdinaryUserScope() {
    if (::geteuid() != 0) return;
    ::setfsgid(kGroup);
    ::setfsuid(kUser);
    FActive = true;
  }
  ~TOrdinaryUserScope() {
    if (!FActive) return;
    ::setfsuid(0);
    ::setfsgid(0);
  }
  TOrdinaryUserScope(const TOrdinaryUserScope&) = delete;
  TOrdinaryUserScope& operator=(const TOrdinaryUserScope&) = delete;

  // True when file operations now run with an ordinary user's rights.
  bool Active() const {
    if (::geteuid() != 0) return true;
    return ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(kUser);  // asks, changes nothing
  }

 private:
  bool FActive = false;
};

// Makes a file or folder the ordinary user's to write, whoever runs the tests.
inline bool GiveToOrdinaryUser(const QString& path, mode_t mode) {
  const QByteArray name = QFile::encodeName(path);
  if (::chmod(name.constData(), mode) != 0) return false;
  if (::geteuid() == 0)
    return ::chown(name.constData(), TOrdinaryUserScope::kUser, TOrdinaryUserScope::kGroup) == 0;
  return true;
}

// Compares file contents; a failure says where they part instead of listing every byte.
inline ::testing::AssertionResult SameBytes(const QByteArray& actual, const QByteArray& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  qsizetype at = 0;
  while (at < std::min(actual.size(), expected.size()) && actual[at] == expected[at]) ++at;
  return ::testing::AssertionFailure()
         << actual.size() << " bytes where " << expected.size() << " were expected, first "
         << "difference at byte " << at << ": \"" << actual.mid(at, 40).toStdString()
         << "\" instead of \"" << expected.mid(at, 40).toStdString() << '"';
}
