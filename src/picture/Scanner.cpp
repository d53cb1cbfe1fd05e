#include "picture/Scanner.h"

#include "base/AppError.h"
#include "picture/ScanAssembler.h"

#ifdef VANTREL_HAVE_SANE
#include <sane/sane.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#endif

namespace {

enum class TAvailability { Untested, Present, Absent };

TAvailability gAvailability = TAvailability::Untested;
QString gSelectedSource;

}  // namespace

#ifdef VANTREL_HAVE_SANE

namespace {

// Bytes asked of the scanner per read: small enough for a lively progress display.
constexpr SANE_Int kReadChunk = 64 * 1024;
// Bounds on what a backend may claim, so a broken one cannot make us loop or allocate hugely.
constexpr SANE_Int kMaxOptions = 10000;
constexpr SANE_Int kMaxOptionBytes = 64 * 1024;
constexpr int kMaxDevices = 1000;

QString StatusText(SANE_Status status) {
  switch (status) {
    case SANE_STATUS_UNSUPPORTED:
      return QStringLiteral("the operation is not supported");
    case SANE_STATUS_CANCELLED:
      return QStringLiteral("the operation was cancelled");
    case SANE_STATUS_DEVICE_BUSY:
      return QStringLiteral("the device is busy");
    case SANE_STATUS_INVAL:
      return QStringLiteral("the request is not valid");
    case SANE_STATUS_EOF:
      return QStringLiteral("the scanner delivered no picture");
    case SANE_STATUS_JAMMED:
      return QStringLiteral("the document feeder is jammed");
    case SANE_STATUS_NO_DOCS:
      return QStringLiteral("the document feeder is out of documents");
    case SANE_STATUS_COVER_OPEN:
      return QStringLiteral("the scanner cover is open");
    case SANE_STATUS_IO_ERROR:
      return QStringLiteral("an input/output error occurred at the device");
    case SANE_STATUS_NO_MEM:
      return QStringLiteral("the scanner ran out of memory");
    case SANE_STATUS_ACCESS_DENIED:
      return QStringLiteral("access to the scanner was denied");
    default:
      return QStringLiteral("status %1").arg(static_cast<int>(status));
  }
}

[[noreturn]] void FailScan(SANE_Status status) {
  throw EAppError(QStringLiteral("Scanner error: %1").arg(StatusText(status)));
}

QString Text(SANE_String_Const text) {
  return text == nullptr ? QString() : QString::fromUtf8(text);
}

// One conversation with the scanner interface: started on construction, ended on destruction.
class TSaneSession {
 public:
  TSaneSession() {
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD)
      throw EAppError(QStringLiteral("The scanner interface cannot be started"));
  }
  ~TSaneSession() { sane_exit(); }
  TSaneSession(const TSaneSession&) = delete;
  TSaneSession& operator=(const TSaneSession&) = delete;

  std::vector<TScanSource> Devices() const {
    const SANE_Device** list = nullptr;
    const SANE_Status status = sane_get_devices(&list, SANE_FALSE);
    if (status != SANE_STATUS_GOOD) FailScan(status);
    std::vector<TScanSource> sources;
    for (int i = 0; list != nullptr && list[i] != nullptr && i < kMaxDevices; ++i)
      sources.push_back(
          {Text(list[i]->name), Text(list[i]->vendor), Text(list[i]->model), Text(list[i]->type)});
    return sources;
  }

  // The requested source, else the selected one, else the first one listed.
  QString Resolve(const QString& requested) const {
    if (!requested.isEmpty()) return requested;
    if (!gSelectedSource.isEmpty()) return gSelectedSource;
    const std::vector<TScanSource> sources = Devices();
    if (sources.empty()) throw EAppError(QStringLiteral("No scanner found"));
    return sources.front().Name;
  }
};

// An open scanner and its options.
class TSaneDevice {
 public:
  explicit TSaneDevice(const QString& name) {
    const SANE_Status status = sane_open(name.toUtf8().constData(), &FHandle);
    if (status != SANE_STATUS_GOOD)
      throw EAppError(
          QStringLiteral("Scanner \"%1\" cannot be opened: %2").arg(name, StatusText(status)));
  }
  ~TSaneDevice() { sane_close(FHandle); }
  TSaneDevice(const TSaneDevice&) = delete;
  TSaneDevice& operator=(const TSaneDevice&) = delete;

  SANE_Handle Handle() const { return FHandle; }

  std::vector<TScanOption> Options() const {
    std::vector<TScanOption> options;
    const SANE_Int count = OptionCount();
    for (SANE_Int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(FHandle, i);
      if (!Usable(d)) continue;
      TScanOption option;
      option.Name = Text(d->name);
      option.Title = Text(d->title);
      option.Description = Text(d->desc);
      option.Kind = Kind(d->type);
      if (d->type != SANE_TYPE_BUTTON) option.Value = ReadValue(i, d);
      ReadConstraint(d, option);
      options.push_back(option);
    }
    return options;
  }

  void Apply(const TScanSetting& setting) {
    SANE_Int index = 0;
    const SANE_Option_Descriptor* d = Find(setting.Name, &index);
    if (d == nullptr || !Usable(d))
      throw EAppError(QStringLiteral("Scanner option \"%1\" cannot be set").arg(setting.Name));
    const auto refused = [&] {
      return EAppError(QStringLiteral("Scanner option \"%1\" does not accept \"%2\"")
                           .arg(setting.Name, setting.Value));
    };
    std::vector<SANE_Word> value(static_cast<size_t>(d->size + 3) / 4 + 1, 0);
    void* data = value.data();
    bool ok = true;
    switch (d->type) {
      case SANE_TYPE_BOOL: {
        const QString v = setting.Value.trimmed().toLower();
        ok = v == u"1" || v == u"0" || v == u"true" || v == u"false";
        value[0] = (v == u"1" || v == u"true") ? SANE_TRUE : SANE_FALSE;
        break;
      }
      case SANE_TYPE_INT:
        value[0] = setting.Value.trimmed().toInt(&ok);
        break;
      case SANE_TYPE_FIXED: {
        const double v = setting.Value.trimmed().toDouble(&ok);
        ok = ok && v > -32767.0 && v < 32767.0;
        if (ok) value[0] = SANE_FIX(v);
        break;
      }
      case SANE_TYPE_STRING: {
        const QByteArray text = setting.Value.toUtf8();
        ok = text.size() < d->size;
        if (ok) std::memcpy(value.data(), text.constData(), static_cast<size_t>(text.size()));
        break;
      }
      default:
        data = nullptr;  // a button takes no value
    }
    if (!ok) throw refused();
    SANE_Int info = 0;
    if (sane_control_option(FHandle, index, SANE_ACTION_SET_VALUE, data, &info) != SANE_STATUS_GOOD)
      throw refused();
  }

 private:
  SANE_Int OptionCount() const {
    SANE_Int count = 0;
    if (sane_control_option(FHandle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
      return 0;
    return std::clamp<SANE_Int>(count, 0, kMaxOptions);
  }

  // Options a dialog or a setting can use: active, settable by software, one value.
  static bool Usable(const SANE_Option_Descriptor* d) {
    if (d == nullptr || d->name == nullptr || d->type == SANE_TYPE_GROUP) return false;
    if (!SANE_OPTION_IS_ACTIVE(d->cap) || !SANE_OPTION_IS_SETTABLE(d->cap)) return false;
    if (d->size < 0 || d->size > kMaxOptionBytes) return false;
    const bool numeric =
        d->type == SANE_TYPE_BOOL || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED;
    return !numeric || d->size == static_cast<SANE_Int>(sizeof(SANE_Word));
  }

  static TScanOptionKind Kind(SANE_Value_Type type) {
    switch (type) {
      case SANE_TYPE_BOOL:
        return TScanOptionKind::Bool;
      case SANE_TYPE_FIXED:
        return TScanOptionKind::Fixed;
      case SANE_TYPE_STRING:
        return TScanOptionKind::Text;
      case SANE_TYPE_BUTTON:
        return TScanOptionKind::Button;
      default:
        return TScanOptionKind::Int;
    }
  }

  static QString WordText(SANE_Value_Type type, SANE_Word w) {
    if (type == SANE_TYPE_FIXED) return QString::number(SANE_UNFIX(w));
    return QString::number(w);
  }

  const SANE_Option_Descriptor* Find(const QString& name, SANE_Int* index) const {
    const QByteArray key = name.toUtf8();
    const SANE_Int count = OptionCount();
    for (SANE_Int i = 1; i < count; ++i) {
      const SANE_Option_Descriptor* d = sane_get_option_descriptor(FHandle, i);
      if (d != nullptr && d->name != nullptr && key == d->name) {
        *index = i;
        return d;
      }
    }
    return nullptr;
  }

  QString ReadValue(SANE_Int index, const SANE_Option_Descriptor* d) const {
    std::vector<SANE_Word> value(static_cast<size_t>(d->size + 3) / 4 + 1, 0);
    if (sane_control_option(FHandle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) !=
        SANE_STATUS_GOOD)
      return QString();
    if (d->type == SANE_TYPE_STRING) {
      const char* text = reinterpret_cast<const char*>(value.data());
      return QString::fromUtf8(text,
                               static_cast<qsizetype>(strnlen(text, static_cast<size_t>(d->size))));
    }
    return WordText(d->type, value[0]);
  }

  static void ReadConstraint(const SANE_Option_Descriptor* d, TScanOption& option) {
    switch (d->constraint_type) {
      case SANE_CONSTRAINT_STRING_LIST:
        for (int i = 0; d->constraint.string_list != nullptr &&
                        d->constraint.string_list[i] != nullptr && i < kMaxOptions;
             ++i)
          option.Choices << Text(d->constraint.string_list[i]);
        break;
      case SANE_CONSTRAINT_WORD_LIST:
        if (d->constraint.word_list != nullptr) {
          const SANE_Int n = std::clamp<SANE_Int>(d->constraint.word_list[0], 0, kMaxOptions);
          for (SANE_Int i = 1; i <= n; ++i)
            option.Choices << WordText(d->type, d->constraint.word_list[i]);
        }
        break;
      case SANE_CONSTRAINT_RANGE:
        if (d->constraint.range != nullptr) {
          const SANE_Range& r = *d->constraint.range;
          const bool fixed = d->type == SANE_TYPE_FIXED;
          option.Min = fixed ? SANE_UNFIX(r.min) : r.min;
          option.Max = fixed ? SANE_UNFIX(r.max) : r.max;
          option.Step = fixed ? SANE_UNFIX(r.quant) : r.quant;
        }
        break;
      default:
        break;
    }
  }

  SANE_Handle FHandle = nullptr;
};

// A started scan. A watchdog thread cancels it when the time limit passes, which makes a
// blocked read return; the interface allows cancelling from another context for this.
// Destruction stops the watchdog and ends the scan at the device.
class TActiveScan {
 public:
  TActiveScan(SANE_Handle handle, std::chrono::milliseconds limit)
      : FHandle(handle), FWatchdog([this, limit] { Watch(limit); }) {}
  ~TActiveScan() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FDone = true;
    }
    FWake.notify_all();
    FWatchdog.join();
    // After a complete scan some backends' reader threads are still tidying up; cancelling
    // them in that moment can leave one stuck inside the allocator (seen with the test
    // device). A short grace lets them finish first.
    if (FCompleted) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sane_cancel(FHandle);
  }
  TActiveScan(const TActiveScan&) = delete;
  TActiveScan& operator=(const TActiveScan&) = delete;

  bool Expired() const { return FExpired.load(); }
  void MarkCompleted() { FCompleted = true; }

 private:
  void Watch(std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(FMutex);
    if (FWake.wait_for(lock, limit, [this] { return FDone; })) return;
    FExpired = true;
    sane_cancel(FHandle);
  }

  SANE_Handle FHandle;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FDone = false;
  std::atomic<bool> FExpired{false};
  bool FCompleted = false;
  std::thread FWatchdog;  // last: starts once the members above exist
};

TScanFrame ToFrame(const SANE_Parameters& p) {
  TScanFrame frame;
  switch (p.format) {
    case SANE_FRAME_GRAY:
      frame.Format = TScanFrameFormat::Gray;
      break;
    case SANE_FRAME_RGB:
      frame.Format = TScanFrameFormat::RGB;
      break;
    case SANE_FRAME_RED:
      frame.Format = TScanFrameFormat::Red;
      break;
    case SANE_FRAME_GREEN:
      frame.Format = TScanFrameFormat::Green;
      break;
    case SANE_FRAME_BLUE:
      frame.Format = TScanFrameFormat::Blue;
      break;
    default:
      throw EInvalidGraphic(
          QStringLiteral("Scanner sent a frame of a kind this program cannot read (%1)")
              .arg(p.format));
  }
  frame.LastFrame = p.last_frame != SANE_FALSE;
  frame.BytesPerLine = p.bytes_per_line;
  frame.PixelsPerLine = p.pixels_per_line;
  frame.Lines = p.lines;
  frame.Depth = p.depth;
  return frame;
}

[[noreturn]] void FailTimeLimit(std::chrono::milliseconds limit) {
  throw EAppError(QStringLiteral("Scanner error: the scan did not finish within %1 seconds")
                      .arg(static_cast<double>(limit.count()) / 1000.0));
}

}  // namespace

bool ScannerSupportBuilt() {
  return true;
}

bool ProbeScanner() {
  try {
    TSaneSession session;
    return !session.Devices().empty();
  } catch (const EAppError&) {
    return false;
  }
}

std::vector<TScanSource> ScanSources() {
  TSaneSession session;
  return session.Devices();
}

std::vector<TScanOption> ScanOptions(const QString& source) {
  TSaneSession session;
  TSaneDevice device(session.Resolve(source));
  return device.Options();
}

std::optional<QImage> AcquireOne(const TScanRequest& request, const TScanProgressFn& progress) {
  TSaneSession session;
  TSaneDevice device(session.Resolve(request.Source));
  for (const TScanSetting& setting : request.Settings) device.Apply(setting);

  // A document feeder is drained page by page; the last page is the picture.
  bool feeder = false;
  for (const TScanOption& option : device.Options())
    if (option.Name == QLatin1String("source"))
      feeder = option.Value.contains(QLatin1String("feeder"), Qt::CaseInsensitive) ||
               option.Value.contains(QLatin1String("ADF"), Qt::CaseInsensitive);
  constexpr int kMostPages = 1000;

  const SANE_Handle handle = device.Handle();
  TActiveScan scan(handle, request.TimeLimit);
  std::vector<uint8_t> buffer(kReadChunk);
  std::optional<QImage> last;
  for (int page = 0; page < kMostPages; ++page) {
    TScanAssembler assembler;
    const auto report = [&] {
      return !progress ||
             progress(TScanProgress{assembler.FrameIndex(), assembler.FramesExpected(),
                                    assembler.FrameBytes(), assembler.ExpectedFrameBytes()});
    };
    while (!assembler.Complete()) {
      SANE_Status status = sane_start(handle);
      if (scan.Expired()) FailTimeLimit(request.TimeLimit);
      if (status == SANE_STATUS_CANCELLED) return std::nullopt;
      // The feeder ran out after at least one page: the last page is the picture.
      if (status == SANE_STATUS_NO_DOCS && last) {
        scan.MarkCompleted();
        return last;
      }
      if (status != SANE_STATUS_GOOD) FailScan(status);
      SANE_Parameters parameters{};
      status = sane_get_parameters(handle, &parameters);
      if (status != SANE_STATUS_GOOD) FailScan(status);
      assembler.BeginFrame(ToFrame(parameters));
      if (!report()) return std::nullopt;
      for (;;) {
        SANE_Int length = 0;
        status = sane_read(handle, buffer.data(), kReadChunk, &length);
        if (scan.Expired()) FailTimeLimit(request.TimeLimit);
        if (status == SANE_STATUS_EOF) break;
        if (status == SANE_STATUS_CANCELLED) return std::nullopt;
        if (status != SANE_STATUS_GOOD) FailScan(status);
        if (length < 0 || length > kReadChunk)
          throw EInvalidGraphic(QStringLiteral("Scanner returned a read of %1 bytes").arg(length));
        assembler.Feed(buffer.data(), static_cast<size_t>(length));
        // A read may return nothing yet; do not spin on it.
        if (length == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!report()) return std::nullopt;
      }
      assembler.EndFrame();
    }
    last = assembler.TakePicture();
    if (!feeder) break;
  }
  scan.MarkCompleted();
  return last;
}

#else  // no scanner interface in this build

namespace {
const QString kNotAvailable = QStringLiteral("The scanner interface is not available");
}

bool ScannerSupportBuilt() {
  return false;
}

bool ProbeScanner() {
  return false;
}

std::vector<TScanSource> ScanSources() {
  throw EAppError(kNotAvailable);
}

std::vector<TScanOption> ScanOptions(const QString&) {
  throw EAppError(kNotAvailable);
}

std::optional<QImage> AcquireOne(const TScanRequest&, const TScanProgressFn&) {
  throw EAppError(kNotAvailable);
}

#endif

bool ScannerPresent() {
  if (gAvailability == TAvailability::Untested)
    gAvailability = ProbeScanner() ? TAvailability::Present : TAvailability::Absent;
  return gAvailability == TAvailability::Present;
}

QString SelectedScanSource() {
  return gSelectedSource;
}

void SelectScanSource(const QString& name) {
  gSelectedSource = name;
}
