#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <memory>

// What the program asks of the desktop: the clipboard, the pointer, the default handler for
// files and addresses, and where things live. Tests replace parts of it (the per-user
// folder, the executable's path, the pointer).
class TPlatform {
 public:
  virtual ~TPlatform() = default;

  virtual bool ClipboardHasBitmap() const;
  virtual QImage ClipboardBitmap() const;
  virtual void SetClipboardText(const QString& text);

  virtual QPoint CursorPos() const;
  virtual void SetCursorPos(const QPoint& globalPos);
  // Presses and releases a mouse button at the pointer, through the normal input path.
  virtual void ClickAtCursor(Qt::MouseButton button);

  // Opens a file or web address with the desktop's default handler; the result is ignored.
  virtual void OpenWithDefaultHandler(const QString& pathOrUrl);

  // $XDG_CONFIG_HOME, else ~/.config.
  virtual QString ConfigFolder() const;
  virtual QString ExecutablePath() const;
  // Logical pixels per inch of the display, for metafile sizes.
  virtual int PixelsPerInch() const;
};

TPlatform& Platform();
std::unique_ptr<TPlatform> SetPlatform(std::unique_ptr<TPlatform> platform);
