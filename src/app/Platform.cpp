/*
 * Implements the desktop services behind one replaceable instance for the whole process.
 * Platform() returns the instance held in a function-local static, which starts as a plain
 * TPlatform, and SetPlatform swaps another one in. Each default member calls Qt directly
 * (clipboard, cursor, desktop services, screen) or reads the environment.
 */
#include "app/Platform.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QUrl>
#include <QWidget>

namespace {
std::unique_ptr<TPlatform>& Installed() {
  // The static is built on the first call, so Platform() works before any SetPlatform and needs no
  // setup order.
  static std::unique_ptr<TPlatform> platform = std::make_unique<TPlatform>();
  return platform;
}
}  // namespace

TPlatform& Platform() {
  return *Installed();
}

std::unique_ptr<TPlatform> SetPlatform(std::unique_ptr<TPlatform> platform) {
  // A null argument puts a default TPlatform back, so the installed pointer is never null and
  // Platform() can dereference it unchecked.
  if (!platform) platform = std::make_unique<TPlatform>();
  // After the swap the argument holds the previous instance, which goes back to the caller, who
  // can install it again later to restore it.
  std::swap(platform, Installed());
  return platform;
}

bool TPlatform::ClipboardHasBitmap() const {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data != nullptr && data->hasImage();
}

QImage TPlatform::ClipboardBitmap() const {
  return QGuiApplication::clipboard()->image();
}

void TPlatform::SetClipboardText(const QString& text) {
  QGuiApplication::clipboard()->setText(text);
}

QPoint TPlatform::CursorPos() const {
  return QCursor::pos();
}

void TPlatform::SetCursorPos(const QPoint& globalPos) {
  QCursor::setPos(globalPos);
}

void TPlatform::ClickAtCursor(Qt::MouseButton button) {
  const QPoint global = CursorPos();
  QWidget* target = QApplication::widgetAt(global);
  // When no widget of this application lies under the pointer, the click is dropped.
  if (target == nullptr) return;
  const QPointF local = target->mapFromGlobal(QPointF(global));
  QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), button, button,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  // The release reports no buttons still held, because the pressed button is the one going up.
  QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), button, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &release);
}

void TPlatform::OpenWithDefaultHandler(const QString& pathOrUrl) {
  // Text containing a scheme separator is taken as an address, and anything else as a local path,
  // e.g. "/tmp/a b.png" becomes a file URL.
  const QUrl url =
      pathOrUrl.contains(QLatin1String("://")) ? QUrl(pathOrUrl) : QUrl::fromLocalFile(pathOrUrl);
  QDesktopServices::openUrl(url);
}

QString TPlatform::ConfigFolder() const {
  const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
  if (!xdg.isEmpty()) return QString::fromLocal8Bit(xdg);
  return QDir::homePath() + QStringLiteral("/.config");
}

QString TPlatform::ExecutablePath() const {
  return QCoreApplication::applicationFilePath();
}

int TPlatform::PixelsPerInch() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen the count is 96; otherwise the logical vertical DPI is rounded, e.g.
  // 95.9 gives 96.
  return screen != nullptr ? qRound(screen->logicalDotsPerInchY()) : 96;
}
