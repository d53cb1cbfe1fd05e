#pragma once

// Scanner backends for the tests, in the private scanner configuration folder this test binary
// uses (set up before main by ScannerTest.cpp).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "picture/Scanner.h"

// Writes the list of backends the scanner interface loads at its next start ("test", "net").
inline void UseScannerBackends(const QByteArray& backends) {
  const QByteArray folder = qgetenv("SANE_CONFIG_DIR");
  ASSERT_FALSE(folder.isEmpty()) << "the scanner tests set a private configuration folder";
  QFile dll(QString::fromLocal8Bit(folder) + "/dll.conf");
  ASSERT_TRUE(dll.open(QIODevice::WriteOnly | QIODevice::Truncate));
  dll.write(backends);
}

// A network scanner host that never answers: a listening socket on the scanner network port of
// a loopback address of its own, whose connections nobody accepts. The network backend connects
// and then waits for an answer that does not come, until Release closes the socket (its
// waiting connections are reset and the backend's call returns with an error). A safety release
// after a while turns a caller that waits for the backend into a failing test instead of a
// hanging one. While it lives, the network backend's configuration names its host.
class THungNetworkScanner {
 public:
  explicit THungNetworkScanner(std::chrono::seconds safetyRelease = std::chrono::seconds(20)) {
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 20 && FSocket < 0; ++attempt) {
      const QString host = QStringLiteral("127.%1.%2.%3")
                               .arg(random() % 200 + 20)
                               .arg(random() % 250 + 1)
                               .arg(random() % 250 + 1);
      const int s = socket(AF_INET, SOCK_STREAM, 0);
      const int yes = 1;
      setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(6566);  // the scanner network port
      inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
      if (bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(s, 8) == 0) {
        FSocket = s;
        FHost = host;
      } else {
        close(s);
      }
    }
    const QByteArray folder = qgetenv("SANE_CONFIG_DIR");
    QFile conf(QString::fromLocal8Bit(folder) + "/net.conf");
    if (conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) conf.write(FHost.toLatin1() + "\n");
    FSafety = std::thread([this, safetyRelease] {
      std::unique_lock<std::mutex> lock(FMutex);
      if (!FWake.wait_for(lock, safetyRelease, [this] { return FClosed; })) {
        FSafetyUsed = true;
        CloseLocked();
      }
    });
  }
  ~THungNetworkScanner() {
    Release();
    FSafety.join();
    QFile::remove(QString::fromLocal8Bit(qgetenv("SANE_CONFIG_DIR")) + "/net.conf");
  }
  THungNetworkScanner(const THungNetworkScanner&) = delete;
  THungNetworkScanner& operator=(const THungNetworkScanner&) = delete;

  bool Listening() const { return FSocket >= 0; }
  QString Host() const { return FHost; }
  // The device name of the test scanner behind this host.
  QString Device() const { return QStringLiteral("net:%1:test:0").arg(FHost); }
  // True once the safety release had to end the wait.
  bool SafetyUsed() const { return FSafetyUsed; }
  bool Released() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FClosed;
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      CloseLocked();
    }
    FWake.notify_all();
  }

 private:
  void CloseLocked() {
    if (FClosed) return;
    FClosed = true;
    if (FSocket >= 0) close(FSocket);
  }

  int FSocket = -1;
  QString FHost;
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  bool FClosed = false;
  std::atomic<bool> FSafetyUsed{false};
  std::thread FSafety;  // last: starts once the members above exist
};

// Runs the window's events until the condition holds or the time is up; whether it holds.
inline bool ProcessEventsUntil(const std::function<bool()>& condition,
                               std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  QElapsedTimer clock;
  clock.start();
  while (!condition()) {
    if (clock.elapsed() > limit.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Waits until the scanner thread is free of a job that was left behind.
inline bool WaitUntilScannerResponds(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return ProcessEventsUntil([] { return ScannerResponding(); }, limit);
}
