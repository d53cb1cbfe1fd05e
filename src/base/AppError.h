#pragma once

#include <QString>
#include <stdexcept>

// A run-time failure whose text is shown to the user as it stands (a number that does not
// parse, a file that cannot be read or written, a picture that cannot be decoded). Headless
// code throws it; the window side shows it through the general error display.
class EAppError : public std::runtime_error {
 public:
  explicit EAppError(const QString& message) : std::runtime_error(message.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// The conversion error of the number and integer readers.
class EConvertError : public EAppError {
 public:
  using EAppError::EAppError;
};

// A picture file or clipboard bitmap that cannot be turned into a raster.
class EInvalidGraphic : public EAppError {
 public:
  using EAppError::EAppError;
};

// Pixel memory that cannot be obtained.
class EOutOfResources : public EAppError {
 public:
  using EAppError::EAppError;
};
