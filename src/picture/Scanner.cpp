#include "picture/Scanner.h"

#include "base/AppError.h"
#include "picture/ScanAssembler.h"

#ifdef VANTREL_HAVE_SANE
#include <sane/sane.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#endif

namespace {

// Read and written by the calling thread only; a call takes its value along to the scanner
// thread.
QString gSelectedSource;

QString RequestedSource(const QString& source) {
  return source.isEmpty() ? gSelectedSource : source;
}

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

  // The named source, else the first one listed.
  QString Resolve(const QString& name) const {
    if (!name.isEmpty()) return name;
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

  // Applies the settings in order (see TScanSetting for which ones are passed over).
  void ApplyAll(const std::vector<TScanSetting>& settings) {
    std::set<QString> activeAtStart;
    for (const TScanOption& option : Options()) activeAtStart.insert(option.Name);
    for (const TScanSetting& setting : settings) {
      SANE_Int index = 0;
      const SANE_Option_Descriptor* d = Find(setting.Name, &index);
      if (d == nullptr || !Usable(d)) {
        if (setting.Remembered || (d != nullptr && activeAtStart.count(setting.Name) > 0)) continue;
        throw EAppError(QStringLiteral("Scanner option \"%1\" cannot be set").arg(setting.Name));
      }
      if (!Apply(index, d, setting.Value) && !setting.Remembered)
        throw EAppError(QStringLiteral("Scanner option \"%1\" does not accept \"%2\"")
                            .arg(setting.Name, setting.Value));
    }
  }

 private:
  // False when the value does not suit the option or the scanner refuses it.
  bool Apply(SANE_Int index, const SANE_Option_Descriptor* d, const QString& text) {
    std::vector<SANE_Word> value(static_cast<size_t>(d->size + 3) / 4 + 1, 0);
    void* data = value.data();
    bool ok = true;
    switch (d->type) {
      case SANE_TYPE_BOOL: {
        const QString v = text.trimmed().toLower();
        ok = v == u"1" || v == u"0" || v == u"true" || v == u"false";
        value[0] = (v == u"1" || v == u"true") ? SANE_TRUE : SANE_FALSE;
        break;
      }
      case SANE_TYPE_INT:
        value[0] = text.trimmed().toInt(&ok);
        break;
      case SANE_TYPE_FIXED: {
        const double v = text.trimmed().toDouble(&ok);
        ok = ok && v > -32767.0 && v < 32767.0;
        if (ok) value[0] = SANE_FIX(v);
        break;
      }
      case SANE_TYPE_STRING: {
        const QByteArray bytes = text.toUtf8();
        ok = bytes.size() < d->size;
        if (ok) std::memcpy(value.data(), bytes.constData(), static_cast<size_t>(bytes.size()));
        break;
      }
      default:
        data = nullptr;  // a button takes no value
    }
    if (!ok) return false;
    SANE_Int info = 0;
    return sane_control_option(FHandle, index, SANE_ACTION_SET_VALUE, data, &info) ==
           SANE_STATUS_GOOD;
  }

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

// A started scan, ended at the device (sane_cancel) on destruction. Some backends (the
// virtual test device among them) run a reader thread per scan and stop it asynchronously in
// sane_cancel, or as their read hands over a frame's last byte. A reader stopped while it takes
// or gives back memory leaves the allocator locked, and the backend never returns. Readers take
// their memory as a scan starts and give it back after their last write, so the scan is ended
// no sooner than a settling time after it started, and a frame's last byte is read on its own
// once its reader has had time to finish. A reader still waiting to write when a scan is ended
// early is beyond reach (the device ends it and stops it at once); a backend caught there is
// left behind by the scanner thread.
class TStartedScan {
 public:
  explicit TStartedScan(SANE_Handle handle) : FHandle(handle) {}
  ~TStartedScan() {
    std::this_thread::sleep_until(FStarted + kStartSettle);
    sane_cancel(FHandle);
  }
  TStartedScan(const TStartedScan&) = delete;
  TStartedScan& operator=(const TStartedScan&) = delete;

  SANE_Status Start() {
    const SANE_Status status = sane_start(FHandle);
    FStarted = std::chrono::steady_clock::now();
    return status;
  }

  // How much of the frame's remaining bytes to ask for next; waits before the last byte.
  static SANE_Int NextRead(int64_t remaining) {
    if (remaining <= 0) return kReadChunk;
    if (remaining == 1) {
      std::this_thread::sleep_for(kLastByteSettle);
      return 1;
    }
    return static_cast<SANE_Int>(std::min<int64_t>(remaining - 1, kReadChunk));
  }

 private:
  static constexpr auto kStartSettle = std::chrono::milliseconds(50);
  static constexpr auto kLastByteSettle = std::chrono::milliseconds(10);

  SANE_Handle FHandle;
  std::chrono::steady_clock::time_point FStarted{};  // the clock's epoch until a scan starts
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

[[noreturn]] void FailTimeLimit(const char* what, std::chrono::milliseconds limit) {
  throw EAppError(QStringLiteral("Scanner error: %1 within %2 seconds")
                      .arg(QLatin1String(what))
                      .arg(static_cast<double>(limit.count()) / 1000.0));
}

// Runs a call on the scanner thread; nothing when the caller stopped it or the scanner
// cancelled.
template <typename T>
std::optional<T> RunScannerCall(std::function<std::optional<T>(TScanJobControl&)> call,
                                const TScanWait& wait, const char* timeLimitText) {
  auto result = std::make_shared<std::optional<T>>();
  const TScanJobEnd end = ScannerThread().Run(
      [call = std::move(call), result](TScanJobControl& control) {
        *result = call(control);
        return result->has_value();
      },
      wait);
  switch (end) {
    case TScanJobEnd::Done:
      return std::move(*result);
    case TScanJobEnd::TimedOut:
      FailTimeLimit(timeLimitText, wait.TimeLimit);
    default:
      return std::nullopt;
  }
}

constexpr const char* kNoAnswer = "the scanner did not answer";

// One picture, on the scanner thread; nothing when stopped or cancelled at the scanner.
std::optional<QImage> Acquire(const QString& source, const std::vector<TScanSetting>& settings,
                              TScanJobControl& control) {
  TSaneSession session;
  TSaneDevice device(session.Resolve(source));
  device.ApplyAll(settings);

  // A document feeder is drained page by page; the last page is the picture.
  bool feeder = false;
  for (const TScanOption& option : device.Options())
    if (option.Name == QLatin1String("source"))
      feeder = option.Value.contains(QLatin1String("feeder"), Qt::CaseInsensitive) ||
               option.Value.contains(QLatin1String("ADF"), Qt::CaseInsensitive);
  constexpr int kMostPages = 1000;

  const SANE_Handle handle = device.Handle();
  TStartedScan scan(handle);
  std::vector<uint8_t> buffer(kReadChunk);
  std::optional<QImage> last;
  for (int page = 0; page < kMostPages; ++page) {
    TScanAssembler assembler;
    const auto report = [&] {
      control.Report(TScanProgress{assembler.FrameIndex(), assembler.FramesExpected(),
                                   assembler.FrameBytes(), assembler.ExpectedFrameBytes()});
    };
    while (!assembler.Complete()) {
      if (control.StopRequested()) return std::nullopt;
      SANE_Status status = scan.Start();
      if (status == SANE_STATUS_CANCELLED) return std::nullopt;
      // The feeder ran out after at least one page: the last page is the picture.
      if (status == SANE_STATUS_NO_DOCS && last) return last;
      if (status != SANE_STATUS_GOOD) FailScan(status);
      SANE_Parameters parameters{};
      status = sane_get_parameters(handle, &parameters);
      if (status != SANE_STATUS_GOOD) FailScan(status);
      assembler.BeginFrame(ToFrame(parameters));
      report();
      const int64_t expected = assembler.ExpectedFrameBytes();
      for (;;) {
        if (control.StopRequested()) return std::nullopt;
        const SANE_Int wanted =
            TStartedScan::NextRead(expected < 0 ? -1 : expected - assembler.FrameBytes());
        SANE_Int length = 0;
        status = sane_read(handle, buffer.data(), wanted, &length);
        if (status == SANE_STATUS_EOF) break;
        if (status == SANE_STATUS_CANCELLED) return std::nullopt;
        if (status != SANE_STATUS_GOOD) FailScan(status);
        if (length < 0 || length > wanted)
          throw EInvalidGraphic(QStringLiteral("Scanner returned a read of %1 bytes").arg(length));
        assembler.Feed(buffer.data(), static_cast<size_t>(length));
        // A read may return nothing yet; do not spin on it.
        if (length == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        report();
      }
      assembler.EndFrame();
    }
    last = assembler.TakePicture();
    if (!feeder) break;
  }
  return last;
}

}  // namespace

bool ScannerSupportBuilt() {
  return true;
}

std::shared_future<TScannerProbe> ProbeScannerInBackground() {
  auto answer = std::make_shared<std::promise<TScannerProbe>>();
  std::shared_future<TScannerProbe> future = answer->get_future().share();
  const bool queued = ScannerThread().Post(
      [answer](TScanJobControl&) {
        TScannerProbe probe;
        try {
          TSaneSession session;
          probe.InterfaceStarts = true;
          probe.Sources = session.Devices();
        } catch (const EAppError&) {
          // The interface does not start, or lists nothing.
        }
        answer->set_value(std::move(probe));
        return true;
      },
      std::chrono::minutes(1), std::chrono::seconds(5));
  if (!queued) answer->set_value(TScannerProbe{});
  return future;
}

bool ProbeScanner() {
  try {
    const auto sources = ScanSources();
    return sources && !sources->empty();
  } catch (const EAppError&) {
    return false;
  }
}

bool ScannerResponding() {
  return ScannerThread().Responding();
}

std::optional<std::vector<TScanSource>> ScanSources(const TScanWait& wait) {
  return RunScannerCall<std::vector<TScanSource>>(
      [](TScanJobControl&) -> std::optional<std::vector<TScanSource>> {
        TSaneSession session;
        return session.Devices();
      },
      wait, kNoAnswer);
}

std::optional<TScanOptions> ScanOptions(const QString& source,
                                        const std::vector<TScanSetting>& settings,
                                        const TScanWait& wait) {
  return RunScannerCall<TScanOptions>(
      [source = RequestedSource(source),
       settings](TScanJobControl&) -> std::optional<TScanOptions> {
        TSaneSession session;
        TScanOptions result;
        result.Source = session.Resolve(source);
        TSaneDevice device(result.Source);
        device.ApplyAll(settings);
        result.Options = device.Options();
        return result;
      },
      wait, kNoAnswer);
}

std::optional<QImage> AcquireOne(const TScanRequest& request, const TScanProgressFn& progress) {
  const TScanWait wait{progress, request.TimeLimit, request.StopGrace};
  return RunScannerCall<QImage>(
      [source = RequestedSource(request.Source), settings = request.Settings](
          TScanJobControl& control) { return Acquire(source, settings, control); },
      wait, "the scan did not finish");
}

#else  // no scanner interface in this build

namespace {
const QString kNotAvailable = QStringLiteral("The scanner interface is not available");
}

bool ScannerSupportBuilt() {
  return false;
}

std::shared_future<TScannerProbe> ProbeScannerInBackground() {
  std::promise<TScannerProbe> answer;
  answer.set_value(TScannerProbe{});
  return answer.get_future().share();
}

bool ProbeScanner() {
  return false;
}

bool ScannerResponding() {
  return true;
}

std::optional<std::vector<TScanSource>> ScanSources(const TScanWait&) {
  throw EAppError(kNotAvailable);
}

std::optional<TScanOptions> ScanOptions(const QString&, const std::vector<TScanSetting>&,
                                        const TScanWait&) {
  throw EAppError(kNotAvailable);
}

std::optional<QImage> AcquireOne(const TScanRequest&, const TScanProgressFn&) {
  throw EAppError(kNotAvailable);
}

#endif

QString SelectedScanSource() {
  return gSelectedSource;
}

void SelectScanSource(const QString& name) {
  gSelectedSource = name;
}
