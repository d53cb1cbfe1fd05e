#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "TestSupport.h"
#include "base/AppError.h"
#include "picture/ScanMemory.h"
#include "picture/Scanner.h"
#include "picture/ScannerTestSupport.h"

namespace {

// The scanner interface reads its configuration folder once per process, at its first start.
// So the folder is set before main: a private one, never the system's, for every test in this
// binary (window tests included). Each test then writes the backends it wants into it.
class TScannerConfig {
 public:
  TScannerConfig() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantrel-sane-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) FFolder = pattern;
    setenv("SANE_CONFIG_DIR", FFolder.c_str(), 1);
    Use(false);
    KeepBackendsLoaded();
  }
  ~TScannerConfig() {
    std::error_code ignored;
    std::filesystem::remove_all(FFolder, ignored);
  }

  // The virtual test scanner (one device, 100 dpi: a page of 314 x 393), or no backend at all.
  void Use(bool testScanner) const {
    std::ofstream(FFolder / "dll.conf") << (testScanner ? "test\n" : "");
    std::ofstream(FFolder / "test.conf") << "number_of_devices 1\nresolution 100.0\n";
  }

 private:
  // The test backend loses a read buffer now and then when a scan ends (its reader is stopped
  // before it frees it), and the network backend its wire buffers when a host it connected to
  // goes away. The interface unloads a backend after every session, which would leave the leak
  // checker without a module name to suppress those by: holding a reference of our own keeps
  // the backends mapped and their leaks attributed to them.
  void KeepBackendsLoaded() {
    Dl_info info{};
    void* init = dlsym(RTLD_DEFAULT, "sane_init");
    if (init == nullptr || dladdr(init, &info) == 0 || info.dli_fname == nullptr) return;
    const auto folder = std::filesystem::path(info.dli_fname).parent_path() / "sane";
    for (const char* backend : {"libsane-test.so.1", "libsane-net.so.1"})
      FBackends.push_back(dlopen((folder / backend).c_str(), RTLD_NOW | RTLD_LOCAL));
  }

  std::filesystem::path FFolder;
  std::vector<void*> FBackends;  // never closed: they must outlive every session
};

}  // namespace

// Leak-checker hook (read only in sanitizer builds): the backend's own losses are not ours.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libsane-test.so\nleak:libsane-net.so\n";
}

namespace {

const TScannerConfig& Config() {
  static const TScannerConfig config;
  return config;
}
[[maybe_unused]] const bool kConfigured = (Config(), true);

const auto kTimeLimit = std::chrono::seconds(20);
constexpr int kPageWidth = 314, kPageHeight = 393;

class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ScannerSupportBuilt()) GTEST_SKIP() << "built without the scanner interface";
    Config().Use(true);
    SelectScanSource(QString());
  }
  void TearDown() override { SelectScanSource(QString()); }
};

using Settings = std::vector<TScanSetting>;

std::optional<QImage> Scan(const Settings& settings, const TScanProgressFn& progress = {}) {
  TScanRequest request;
  request.Settings = settings;
  request.TimeLimit = kTimeLimit;
  return AcquireOne(request, progress);
}

// Pixels that differ from the colour, counted over the whole picture.
int64_t CountOther(const QImage& picture, QRgb colour) {
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  int64_t other = 0;
  for (int y = 0; y < rgb.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < rgb.width(); ++x) other += line[x] != colour;
  }
  return other;
}

QImage Rgb(const QImage& picture) {
  return picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST_F(ScannerTest, AvailableOnlyWithAConfiguredBackend) {
  EXPECT_TRUE(ProbeScanner());
  const std::vector<TScanSource> sources = ScanSources().value();
  ASSERT_EQ(sources.size(), 1u);
  EXPECT_EQ(sources[0].Name, u"test:0");

  Config().Use(false);
  EXPECT_FALSE(ProbeScanner());
  EXPECT_TRUE(ScanSources().value().empty());
  try {
    Scan({});
    ADD_FAILURE() << "a scan without a scanner";
  } catch (const EAppError& e) {
    EXPECT_EQ(e.Message(), u"No scanner found");
  }
}

TEST_F(ScannerTest, SolidPicturesInEveryModeAndDepth) {
  struct Case {
    const char* name;
    Settings settings;
    QImage::Format format;
    QRgb colour;
  };
  const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
  const Case cases[] = {
      {"gray 8 black",
       {{"mode", "Gray"}, {"depth", "8"}, {"test-picture", "Solid black"}},
       QImage::Format_Grayscale8,
       black},
      {"gray 8 white",
       {{"mode", "Gray"}, {"depth", "8"}, {"test-picture", "Solid white"}},
       QImage::Format_Grayscale8,
       white},
      {"gray 1 black",
       {{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Solid black"}},
       QImage::Format_Mono,
       black},
      {"gray 1 white",
       {{"mode", "Gray"}, {"depth", "1"}, {"test-picture", "Solid white"}},
       QImage::Format_Mono,
       white},
      {"gray 16 white",
       {{"mode", "Gray"}, {"depth", "16"}, {"test-picture", "Solid white"}},
       QImage::Format_Grayscale8,
       white},
      {"colour 8 white",
       {{"mode", "Color"}, {"depth", "8"}, {"test-picture", "Solid white"}},
       QImage::Format_RGB888,
       white},
      {"colour 1 black",
       {{"mode", "Color"}, {"depth", "1"}, {"test-picture", "Solid black"}},
       QImage::Format_RGB888,
       black},
      {"colour 1 white",
       {{"mode", "Color"}, {"depth", "1"}, {"test-picture", "Solid white"}},
       QImage::Format_RGB888,
       white},
      {"colour 16 white",
       {{"mode", "Color"}, {"depth", "16"}, {"test-picture", "Solid white"}},
       QImage::Format_RGB888,
       white},
      {"three-pass white",
       {{"mode", "Color"}, {"three-pass", "1"}, {"test-picture", "Solid white"}},
       QImage::Format_RGB888,
       white},
      {"document feeder",
       {{"source", "Automatic Document Feeder"}, {"test-picture", "Solid white"}},
       QImage::Format_Grayscale8,
       white},
  };
  for (const auto& c : cases) {
    const std::optional<QImage> picture = Scan(c.settings);
    ASSERT_TRUE(picture.has_value()) << c.name;
    EXPECT_EQ(picture->format(), c.format) << c.name;
    EXPECT_EQ(picture->size(), QSize(kPageWidth, kPageHeight)) << c.name;
    EXPECT_EQ(CountOther(*picture, c.colour), 0) << c.name;
  }
}

TEST_F(ScannerTest, HandScannerReadsUntilTheEndOfData) {
  const std::optional<QImage> picture =
      Scan({{"hand-scanner", "1"}, {"test-picture", "Solid white"}});
  ASSERT_TRUE(picture.has_value());
  EXPECT_GT(picture->height(), 1);
  EXPECT_EQ(CountOther(*picture, qRgb(255, 255, 255)), 0);
}

TEST_F(ScannerTest, ColourPatternKeepsItsColoursThroughEveryFrameLayout) {
  struct Case {
    const char* name;
    Settings settings;
  };
  const Settings pattern8 = {{"mode", "Color"}, {"test-picture", "Color pattern"}};
  const Settings pattern16 = {
      {"mode", "Color"}, {"depth", "16"}, {"test-picture", "Color pattern"}};
  const std::optional<QImage> reference8 = Scan(pattern8);
  const std::optional<QImage> reference16 = Scan(pattern16);
  ASSERT_TRUE(reference8.has_value() && reference16.has_value());
  // Bars of the 8-bit pattern, top line first.
  EXPECT_EQ(reference8->pixel(0, 0), qRgb(85, 85, 85));
  EXPECT_EQ(reference8->pixel(2, 7), qRgb(255, 0, 0));
  EXPECT_EQ(reference8->pixel(2, 17), qRgb(0, 255, 0));
  EXPECT_EQ(reference8->pixel(2, 27), qRgb(0, 0, 255));
  // The 16-bit pattern has a red ramp whose high byte steps by one a column: the wrong byte
  // of a sample would read as a constant.
  for (int x = 4; x < 40; ++x)
    EXPECT_EQ(reference16->pixel(x, 7), qRgb(x - 4, 0, 0)) << "column " << x;

  const Case cases[] = {{"three-pass RGB", {{"three-pass", "1"}}},
                        {"three-pass BGR", {{"three-pass", "1"}, {"three-pass-order", "BGR"}}}};
  for (const auto& c : cases) {
    Settings settings = pattern8;
    settings.insert(settings.end(), c.settings.begin(), c.settings.end());
    const std::optional<QImage> picture = Scan(settings);
    ASSERT_TRUE(picture.has_value()) << c.name;
    EXPECT_TRUE(Rgb(*picture) == Rgb(*reference8)) << c.name;
  }
  Settings padded = pattern8;
  padded.push_back({"ppl-loss", "5"});
  const std::optional<QImage> cropped = Scan(padded);
  ASSERT_TRUE(cropped.has_value());
  EXPECT_TRUE(Rgb(*cropped) == Rgb(reference8->copy(0, 0, kPageWidth - 5, kPageHeight)))
      << "lines padded past their pixels";

  Settings threePass16 = pattern16;
  threePass16.insert(threePass16.end(), {{"three-pass", "1"}, {"three-pass-order", "GRB"}});
  const std::optional<QImage> picture = Scan(threePass16);
  ASSERT_TRUE(picture.has_value());
  EXPECT_TRUE(Rgb(*picture) == Rgb(*reference16)) << "three-pass GRB 16-bit";

  const std::optional<QImage> gray16 = Scan({{"test-picture", "Color pattern"}, {"depth", "16"}});
  ASSERT_TRUE(gray16.has_value());
  for (int x = 4; x < 40; ++x) EXPECT_EQ(qGray(gray16->pixel(x, 7)), x - 4) << "gray column " << x;
}

TEST_F(ScannerTest, OneBitColourPatternUnpacksItsChannels) {
  const std::optional<QImage> picture =
      Scan({{"mode", "Color"}, {"depth", "1"}, {"test-picture", "Color pattern"}});
  ASSERT_TRUE(picture.has_value());
  struct Case {
    const char* name;
    int x;
    QRgb want;
  };
  const Case cases[] = {{"black bar", 0, qRgb(0, 0, 0)},
                        {"blue bar", 16, qRgb(0, 0, 255)},
                        {"green bar", 32, qRgb(0, 255, 0)},
                        {"cyan bar", 48, qRgb(0, 255, 255)},
                        {"red bar", 64, qRgb(255, 0, 0)}};
  for (const auto& c : cases) EXPECT_EQ(picture->pixel(c.x, 0), c.want) << c.name;
}

TEST_F(ScannerTest, ScannerFailuresRaiseTheirReason) {
  struct Case {
    const char* status;
    const char* message;  // empty: cancelled, no picture and no error
  };
  const Case cases[] = {
      {"SANE_STATUS_JAMMED", "Scanner error: the document feeder is jammed"},
      {"SANE_STATUS_NO_DOCS", "Scanner error: the document feeder is out of documents"},
      {"SANE_STATUS_DEVICE_BUSY", "Scanner error: the device is busy"},
      {"SANE_STATUS_COVER_OPEN", "Scanner error: the scanner cover is open"},
      {"SANE_STATUS_IO_ERROR", "Scanner error: an input/output error occurred at the device"},
      {"SANE_STATUS_ACCESS_DENIED", "Scanner error: access to the scanner was denied"},
      {"SANE_STATUS_EOF", "Scanned picture is incomplete (0 of 393 lines)"},
      {"SANE_STATUS_CANCELLED", ""},
  };
  // A 1-bit page fits the test device's pipe whole, so its reader has written it and ended by
  // the time the failed scan is cancelled. With a larger page the reader waits to write when
  // the scan is cancelled; the device then closes the pipe and cancels the reader as it ends,
  // and a reader cancelled there can leave the allocator locked: that device's own fault,
  // which the scanner layer survives by leaving the scanner behind, but which would leave the
  // scanner unusable for the tests that follow.
  for (const auto& c : cases) {
    try {
      const std::optional<QImage> picture = Scan({{"depth", "1"}, {"read-return-value", c.status}});
      EXPECT_FALSE(picture.has_value()) << c.status;
      EXPECT_STREQ(c.message, "") << c.status;
    } catch (const EAppError& e) {
      EXPECT_EQ(e.Message(), QString::fromLatin1(c.message)) << c.status;
    }
  }
}

TEST_F(ScannerTest, ProgressReportsFramesAndCanCancel) {
  struct Report {
    int frame, frames;
    int64_t bytes, expected;
  };
  std::vector<Report> reports;
  // The wait also calls between reports (with the latest one, or an empty one before the first
  // frame); only the reports of a started frame are kept, each once.
  const auto record = [&](const TScanProgress& p) {
    const Report r{p.Frame, p.Frames, p.Bytes, p.ExpectedBytes};
    if (p.Bytes == 0 && p.ExpectedBytes < 0) return true;
    if (!reports.empty() && std::memcmp(&reports.back(), &r, sizeof r) == 0) return true;
    reports.push_back(r);
    return true;
  };
  ASSERT_TRUE(Scan({{"mode", "Color"}, {"three-pass", "1"}}, record).has_value());
  std::set<int> frames;
  for (const Report& r : reports) {
    frames.insert(r.frame);
    EXPECT_EQ(r.frames, 3);
    EXPECT_EQ(r.expected, int64_t{kPageWidth} * kPageHeight);
  }
  EXPECT_EQ(frames, (std::set<int>{0, 1, 2}));
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().bytes, reports.back().expected);

  reports.clear();
  ASSERT_TRUE(Scan({{"hand-scanner", "1"}}, record).has_value());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front().expected, -1);

  // Cancelled as the first data arrives, on a page that takes six seconds.
  bool cancelled = false;
  const auto cancelOnData = [&](const TScanProgress& p) {
    cancelled = cancelled || p.Bytes > 0;
    return !cancelled;
  };
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(Scan({{"resolution", "400"}, {"read-delay", "1"}, {"read-delay-duration", "200000"}},
                    cancelOnData)
                   .has_value());
  EXPECT_TRUE(cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3))
      << "the scanner stopped before the page was through";
  EXPECT_TRUE(Scan({}).has_value()) << "a scan after a cancelled one";
}

TEST_F(ScannerTest, TimeLimitEndsASlowScan) {
  TScanRequest request;
  // The test scanner waits after each buffer it passes on: this page takes some seconds.
  request.Settings = {
      {"resolution", "400"}, {"read-delay", "1"}, {"read-delay-duration", "200000"}};
  request.TimeLimit = std::chrono::milliseconds(300);
  try {
    AcquireOne(request);
    ADD_FAILURE() << "the scan outlived its time limit";
  } catch (const EAppError& e) {
    EXPECT_EQ(e.Message(), u"Scanner error: the scan did not finish within 0.3 seconds");
  }
}

TEST_F(ScannerTest, OptionsListAndSettingsAreChecked) {
  const std::vector<TScanOption> options = ScanOptions(QString()).value().Options;
  const auto find = [&](const char* name) -> const TScanOption* {
    for (const TScanOption& o : options)
      if (o.Name == QLatin1String(name)) return &o;
    return nullptr;
  };
  const TScanOption* mode = find("mode");
  ASSERT_NE(mode, nullptr);
  EXPECT_EQ(mode->Kind, TScanOptionKind::Text);
  EXPECT_EQ(mode->Value, u"Gray");
  EXPECT_EQ(mode->Choices, (QStringList{"Gray", "Color"}));
  const TScanOption* depth = find("depth");
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->Choices, (QStringList{"1", "8", "16"}));
  const TScanOption* resolution = find("resolution");
  ASSERT_NE(resolution, nullptr);
  EXPECT_EQ(resolution->Kind, TScanOptionKind::Fixed);
  EXPECT_EQ(resolution->Value, u"100");
  EXPECT_LT(resolution->Min, resolution->Max);
  EXPECT_EQ(find("three-pass"), nullptr) << "inactive in gray mode";

  struct Case {
    const char* name;
    TScanSetting setting;
    const char* message;
  };
  const Case cases[] = {
      {"unknown option",
       {"no-such-option", "1"},
       "Scanner option \"no-such-option\" cannot be set"},
      {"inactive option", {"three-pass", "1"}, "Scanner option \"three-pass\" cannot be set"},
      {"not a number", {"depth", "eight"}, "Scanner option \"depth\" does not accept \"eight\""},
      {"not a choice",
       {"mode", "Infrared"},
       "Scanner option \"mode\" does not accept \"Infrared\""},
      {"not a truth value",
       {"hand-scanner", "maybe"},
       "Scanner option \"hand-scanner\" does not accept \"maybe\""},
  };
  for (const auto& c : cases) {
    try {
      Scan({c.setting});
      ADD_FAILURE() << c.name;
    } catch (const EAppError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message)) << c.name;
    }
  }
}

TEST_F(ScannerTest, SelectedSourceServesARequestWithoutOne) {
  SelectScanSource(QStringLiteral("test:0"));
  EXPECT_EQ(SelectedScanSource(), u"test:0");
  EXPECT_TRUE(Scan({}).has_value());

  SelectScanSource(QStringLiteral("test:7"));
  EXPECT_THROW(Scan({}), EAppError);
}

TEST_F(ScannerTest, SettingsThatNoLongerApplyArePassedOver) {
  // Hand-scanner mode makes the scan area inactive: a scan area set after it has no say.
  std::optional<QImage> picture =
      Scan({{"hand-scanner", "1"}, {"tl-x", "10"}, {"test-picture", "Solid white"}});
  ASSERT_TRUE(picture.has_value()) << "hand scanner with a scan area";
  EXPECT_EQ(CountOther(*picture, qRgb(255, 255, 255)), 0);

  // Values kept from an earlier scan that this scanner does not offer, take or use now.
  picture = Scan({{"no-such-option", "1", true},
                  {"mode", "Infrared", true},
                  {"three-pass", "1", true},
                  {"test-picture", "Solid white", true}});
  ASSERT_TRUE(picture.has_value()) << "kept values";
  EXPECT_EQ(CountOther(*picture, qRgb(255, 255, 255)), 0) << "the kept value that applies is set";

  // The dialog shows the device as the kept values leave it.
  const std::optional<TScanOptions> options =
      ScanOptions(QString(), {{"mode", "Color", true}, {"no-such-option", "1", true}});
  ASSERT_TRUE(options.has_value());
  EXPECT_EQ(options->Source, u"test:0");
  const auto mode = std::find_if(options->Options.begin(), options->Options.end(),
                                 [](const TScanOption& o) { return o.Name == u"mode"; });
  ASSERT_NE(mode, options->Options.end());
  EXPECT_EQ(mode->Value, u"Color");
}

TEST_F(ScannerTest, AScannerThatDoesNotStopIsLeftBehindAndTheCallerGoesOn) {
  THungNetworkScanner host;
  ASSERT_TRUE(host.Listening());
  UseScannerBackends("net\ntest\n");
  TScanRequest request;
  request.Source = host.Device();
  request.TimeLimit = std::chrono::milliseconds(300);
  request.StopGrace = std::chrono::milliseconds(500);
  try {
    AcquireOne(request);
    ADD_FAILURE() << "a scan from a host that never answers";
  } catch (const EScannerNotResponding& e) {
    EXPECT_EQ(e.Message(),
              u"The scanner did not stop within 0.5 seconds and has been left behind. Reconnect "
              u"the scanner (or restart the program) before using it again.");
  } catch (const EAppError& e) {
    ADD_FAILURE() << e.Message().toStdString();
  }
  EXPECT_FALSE(host.Released()) << "the caller got control back while the scanner still hung";
  EXPECT_FALSE(ScannerResponding());

  // While the scanner hangs, every call says so at once.
  struct Case {
    const char* name;
    std::function<void()> call;
  };
  const Case cases[] = {{"sources", [] { ScanSources(); }},
                        {"options", [] { ScanOptions(QStringLiteral("test:0")); }},
                        {"scan", [] { Scan({}); }}};
  for (const Case& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.name;
    } catch (const EScannerNotResponding& e) {
      EXPECT_EQ(e.Message(),
                u"The scanner is not responding. Reconnect the scanner (or restart the program) "
                u"before using it again.")
          << c.name;
    }
  }
  EXPECT_FALSE(ProbeScanner());
  EXPECT_FALSE(ProbeScannerInBackground().get().InterfaceStarts);

  // Once the host lets go, the call that was left behind returns and the scanner works again.
  host.Release();
  ASSERT_TRUE(WaitUntilScannerResponds());
  Config().Use(true);
  EXPECT_TRUE(Scan({}).has_value());
}

TEST_F(ScannerTest, ListingWaitsOnTheScannerThreadAndCanBeStopped) {
  THungNetworkScanner host;
  ASSERT_TRUE(host.Listening());
  UseScannerBackends("net\ntest\n");  // listing asks the host, which does not answer
  int calls = 0;
  TScanWait wait;
  wait.Progress = [&](const TScanProgress&) { return ++calls < 3; };
  wait.StopGrace = std::chrono::milliseconds(300);
  EXPECT_THROW(ScanSources(wait), EScannerNotResponding);
  EXPECT_GE(calls, 3) << "the caller's progress function ran while the scanner was listing";
  EXPECT_FALSE(host.Released());
  host.Release();
  ASSERT_TRUE(WaitUntilScannerResponds());

  // A listing that ends in time gives its answer, the network host included once it is gone.
  const std::optional<std::vector<TScanSource>> sources = ScanSources();
  ASSERT_TRUE(sources.has_value());
  ASSERT_FALSE(sources->empty());
  EXPECT_EQ(sources->back().Name, u"test:0");
}
