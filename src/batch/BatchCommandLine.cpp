/*
 * Turns the batch tracer's arguments into a TBatchCommandLine: help and version requests return
 * their text at once, and otherwise the options are checked in turn and copied into
 * result.Request. The first bad or missing value stops parsing and returns Fail with a message
 * that names the option, so later options are never looked at. Options are declared through one
 * lambda that both creates and registers each, and the objects it returns are then queried through
 * isSet and value.
 */
#include "batch/BatchCommandLine.h"

#include <QCommandLineParser>
#include <cmath>

#include "base/NumberText.h"

namespace {
// A whole number within limits, or nothing.
std::optional<int> WholeNumber(const QString& text, int minimum, int maximum) {
  // Read into 64 bits and range-checked before narrowing, so text beyond the int range is refused
  // rather than wrapped; both bounds are inclusive.
  int64_t value = 0;
  if (!TryReadInteger(text, value) || value < minimum || value > maximum) return std::nullopt;
  return static_cast<int>(value);
}

// Numbers on the command line always use ".", whatever the regional separator.
std::optional<long double> Number(QString text) {
  // The dot becomes the regional separator before TryReadNumber: with a comma separator, "1.5" is
  // read as "1,5".
  text.replace(QLatin1Char('.'), DecimalSeparator());
  long double value = 0;
  if (!TryReadNumber(text, value)) return std::nullopt;
  return value;
}
}  // namespace

TBatchCommandLine ParseBatchCommandLine(const QStringList& arguments, const QString& version) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Traces the curve of each picture with one calibration and writes one data file per "
      "picture, as the Telvara Vantrel window writes it for the same picture, calibration and "
      "preferences."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption versionOption = parser.addVersionOption();
  // A null value name makes a switch that takes no value; each option is registered with the
  // parser before it is returned.
  const auto option = [&parser](const char* name, const char* description, const char* value) {
    QCommandLineOption o(QString::fromLatin1(name), QString::fromUtf8(description),
                         value ? QString::fromLatin1(value) : QString());
    parser.addOption(o);
    return o;
  };
  const auto calibration = option("calibration", "The calibration file (required).", "C.cal");
  const auto method = option(
      "method", "brightness (the brightest rows, the default) or color (the nearest colour).",
      "METHOD");
  const auto color = option("color", "The line colour of --method color, as RRGGBB.", "RRGGBB");
  const auto step = option("step", "Scan every S-th picture column (whole pixels; default 1).", "S");
  const auto points =
      option("points", "Resample the trace to N equally spaced X values (2 to 10000).", "N");
  const auto region = option(
      "region", "Trace only within the region XMIN,YMIN,XMAX,YMAX (data values).",
      "XMIN,YMIN,XMAX,YMAX");
  const auto negative = option("negative", "Invert the picture (for a dark curve on light).", nullptr);
  const auto brightness = option("brightness", "Brightness, -255 to 255 (default 0).", "B");
  const auto contrast = option("contrast", "Contrast, -255 to 255 (default 0).", "C");
  const auto saturation = option("saturation", "Saturation, 0 to 510 (default 255).", "S");
  const auto cutOff = option("cut-off", "Cut off values up to T, 0 to 255 (default 0).", "T");
  const auto blur = option("blur", "Blur passes, 0 to 100 (default 0).", "N");
  const auto rotate = option("rotate", "Turn the picture by DEG degrees, counter-clockwise.", "DEG");
  const auto subPixel =
      option("subpixel", "Sub-pixel accuracy (as the preference of that name).", nullptr);
  const auto format = option("format", "dat (the default) or csv.", "FORMAT");
  const auto settings = option(
      "settings", "The settings file whose preferences apply (default: the user's).", "FILE");
  const auto threads = option("threads", "Pictures traced at once (default: every core).", "N");
  const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                  QStringLiteral("The folder the data files go to (required)."),
                                  QStringLiteral("OUTDIR"));
  parser.addOption(output);
  parser.addPositionalArgument(QStringLiteral("PICTURE"),
                               QStringLiteral("The picture files to trace."),
                               QStringLiteral("PICTURE..."));

  TBatchCommandLine result;
  // Sets Fail with the message and returns a copy of result, so each error path ends in a single
  // return.
  const auto fail = [&result](const QString& text) {
    result.Action = TBatchCommandLine::TAction::Fail;
    result.Text = text;
    return result;
  };
  // Unknown options and options missing their value are reported in the parser's own text.
  if (!parser.parse(arguments)) return fail(parser.errorText());
  // The help-all request is looked up by name, since only the help option's object is held here.
  if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
    result.Action = TBatchCommandLine::TAction::ShowHelp;
    result.Text = parser.helpText();
    return result;
  }
  if (parser.isSet(versionOption)) {
    result.Action = TBatchCommandLine::TAction::ShowVersion;
    result.Text = QStringLiteral("vantrel-trace (Telvara Vantrel) %1\n").arg(version);
    return result;
  }

  TBatchRequest& r = result.Request;
  // The calibration, the output folder and at least one picture are required, checked in that
  // order.
  if (!parser.isSet(calibration)) return fail(QStringLiteral("No --calibration file given"));
  r.Calibration = parser.value(calibration);
  if (!parser.isSet(output)) return fail(QStringLiteral("No output folder given (-o OUTDIR)"));
  r.OutputFolder = parser.value(output);
  r.Pictures = parser.positionalArguments();
  if (r.Pictures.isEmpty()) return fail(QStringLiteral("No picture given"));

  // Without --method the comparison below fails, so ByColor stays false and brightness is used;
  // the method name is matched case-insensitively.
  const QString methodText = parser.value(method).toLower();
  if (parser.isSet(method) && methodText != QLatin1String("brightness") &&
      methodText != QLatin1String("color"))
    return fail(QStringLiteral("--method must be brightness or color, not '%1'")
                    .arg(parser.value(method)));
  r.ByColor = methodText == QLatin1String("color");
  if (parser.isSet(color)) {
    // Every '#' is removed, so both "#112233" and "112233" are accepted.
    const QString hex = parser.value(color).remove(QLatin1Char('#'));
    bool ok = hex.size() == 6;
    // ok is overwritten by toUInt, so the length is checked again below; the parsed 0xRRGGBB then
    // has its outer bytes swapped, "112233" giving 0x332211.
    const uint rgb = hex.toUInt(&ok, 16);
    if (!ok || hex.size() != 6) return fail(QStringLiteral("--color must be RRGGBB"));
    // Colour values hold red in the lowest byte.
    r.LineColor = static_cast<TColor>((rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
  } else if (r.ByColor) {
    // The colour method cannot run without a colour, so it has no default.
    return fail(QStringLiteral("--method color needs --color RRGGBB"));
  }

  // Both set how the trace is sampled, so they exclude each other; this is checked before either
  // value is read.
  if (parser.isSet(step) && parser.isSet(points))
    return fail(QStringLiteral("Give --step or --points, not both"));
  if (parser.isSet(step)) {
    const auto s = WholeNumber(parser.value(step), 1, 10000);
    if (!s) return fail(QStringLiteral("--step must be a whole number of pixels, 1 to 10000"));
    r.StepPixels = *s;
  }
  if (parser.isSet(points)) {
    const auto n = WholeNumber(parser.value(points), 2, 10000);
    if (!n) return fail(QStringLiteral("--points must be a whole number, 2 to 10000"));
    r.Points = *n;
  }
  if (parser.isSet(region)) {
    // The values are read only when there are exactly four comma-separated parts, each trimmed;
    // one unreadable part fails the whole option.
    const QStringList parts = parser.value(region).split(QLatin1Char(','));
    std::optional<long double> v[4];
    for (int i = 0; i < 4 && parts.size() == 4; ++i) v[i] = Number(parts[i].trimmed());
    if (parts.size() != 4 || !v[0] || !v[1] || !v[2] || !v[3])
      return fail(QStringLiteral("--region must be four numbers XMIN,YMIN,XMAX,YMAX"));
    r.HasRegion = true;
    r.RegionXMin = *v[0], r.RegionYMin = *v[1], r.RegionXMax = *v[2], r.RegionYMax = *v[3];
  }

  TAdjustments& a = r.Adjustments;
  a.Invert = parser.isSet(negative);
  struct Slider {
    const QCommandLineOption& option;
    int* value;
    int minimum, maximum, offset;
    const char* name;
  };
  // Each entry carries its option's range and an offset added before storing: brightness and
  // contrast are kept shifted into 0 to 510, so --brightness -10 stores 245, while saturation and
  // cut-off are stored as given.
  for (const Slider& s : {Slider{brightness, &a.Lightness, -255, 255, 255, "--brightness"},
                          Slider{contrast, &a.Contrast, -255, 255, 255, "--contrast"},
                          Slider{saturation, &a.Saturation, 0, 510, 0, "--saturation"},
                          Slider{cutOff, &a.CuttingOff, 0, 255, 0, "--cut-off"}}) {
    // An option not given leaves that field at its TAdjustments value.
    if (!parser.isSet(s.option)) continue;
    const auto v = WholeNumber(parser.value(s.option), s.minimum, s.maximum);
    if (!v)
      return fail(QStringLiteral("%1 must be a whole number, %2 to %3")
                      .arg(QLatin1String(s.name))
                      .arg(s.minimum)
                      .arg(s.maximum));
    *s.value = *v + s.offset;
  }
  if (parser.isSet(blur)) {
    const auto v = WholeNumber(parser.value(blur), 0, 100);
    if (!v) return fail(QStringLiteral("--blur must be a whole number, 0 to 100"));
    a.Blur = *v;
  }
  if (parser.isSet(rotate)) {
    const auto v = Number(parser.value(rotate));
    // Infinite or NaN angles are refused even when TryReadNumber reads them.
    if (!v || !std::isfinite(*v)) return fail(QStringLiteral("--rotate must be a number"));
    a.Rotate = *v;
  }
  r.SubPixel = parser.isSet(subPixel);
  if (parser.isSet(format)) {
    // Lower-cased before the check, so "CSV" is accepted and stored as "csv".
    r.Format = parser.value(format).toLower();
    if (r.Format != QLatin1String("dat") && r.Format != QLatin1String("csv"))
      return fail(QStringLiteral("--format must be dat or csv"));
  }
  r.SettingsFile = parser.value(settings);
  if (parser.isSet(threads)) {
    // The count is bounded to 1 to 1024 and stored only when the option is given.
    const auto v = WholeNumber(parser.value(threads), 1, 1024);
    if (!v) return fail(QStringLiteral("--threads must be a whole number, 1 to 1024"));
    r.Threads = *v;
  }
  return result;
}
