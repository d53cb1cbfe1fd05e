// The scanner choices kept in the settings file, and how the dialog's changes join them.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "TestSupport.h"
#include "base/ProfileFile.h"
#include "picture/ScanMemory.h"

namespace {

// An unopenable file reads as empty.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Formats "name=value", adding " (kept)" for remembered settings, joined with ", ".
QString Describe(const std::vector<TScanSetting>& settings) {
  QStringList parts;
  for (const TScanSetting& s : settings)
    parts << s.Name + "=" + s.Value + (s.Remembered ? " (kept)" : "");
  return parts.join(", ");
}

}  // namespace

TEST(ScanMemory, ChangesJoinTheKeptSettingsInTheScannersOrder) {
  // The scanner's option order decides where each setting goes in the merged list.
  const QStringList order = {"mode", "depth", "resolution", "tl-x", "test-picture"};
  struct Case {
    const char* name;
    std::vector<TScanSetting> kept;
    std::vector<TScanSetting> changed;
    const char* want;
  };
  // Changes come back not remembered. Kept names that order lists are placed by it, so tl-x comes
  // first; unlisted kept names such as three-pass and gone follow in the order they were kept.
  const Case cases[] = {
      {"nothing kept", {}, {{"depth", "16"}, {"mode", "Color"}}, "mode=Color, depth=16"},
      {"a change replaces a kept value",
       {{"mode", "Color", true}, {"depth", "16", true}},
       {{"depth", "8"}},
       "mode=Color (kept), depth=8"},
      {"a new change goes where the scanner lists it",
       {{"depth", "16", true}, {"test-picture", "Grid", true}},
       {{"mode", "Color"}, {"resolution", "200"}},
       "mode=Color, depth=16 (kept), resolution=200, test-picture=Grid (kept)"},
      {"kept values the dialog did not show come last, in their order",
       {{"three-pass", "1", true}, {"tl-x", "5", true}, {"gone", "x", true}},
       {},
       "tl-x=5 (kept), three-pass=1 (kept), gone=x (kept)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Describe(MergeScanSettings(c.kept, c.changed, order)), c.want) << c.name;
}

TEST(ScanMemory, SettingsTextKeepsAnyNameAndValue) {
  const std::vector<TScanSetting> settings = {{"mode", "Color", true},
                                              {"string", "a=b&c d%e\"f;g", true},
                                              {"empty", "", true},
                                              {"ünïcode", "Grün", true}};
  const QString text = ScanSettingsText(settings);
  // '=', '&', space, '%', '"', ';' and non-ASCII UTF-8 bytes are percent-encoded in names and
  // values alike, and pairs are joined with '&'.
  EXPECT_EQ(text, "mode=Color&string=a%3Db%26c%20d%25e%22f%3Bg&empty=&%C3%BCn%C3%AFcode=Gr%C3%BCn");
  EXPECT_EQ(Describe(ScanSettingsFromText(text)), Describe(settings));
  // An empty name, a second '=', an empty pair and a pair without '=' are each dropped.
  EXPECT_EQ(Describe(ScanSettingsFromText("=x&a=b=c&&mode=Gray&novalue")), "mode=Gray (kept)")
      << "pairs that do not read are left out";
}

TEST(ScanMemory, KeptInItsOwnSectionWrittenOnlyWhenChosen) {
  QTemporaryDir dir;
  const QString path = dir.path() + "/vantrel.ini";
  // With CRLF line endings, the file must stay byte-identical when nothing is chosen.
  const QByteArray before = "[Options]\r\nStretch=1\r\n";
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(before);
  }
  TProfileFile ini(path);
  const TScanMemory empty = ReadScanMemory(ini);
  EXPECT_TRUE(empty.Source.isEmpty());
  EXPECT_TRUE(empty.Settings.empty());
  WriteScanSettings(ini, {});
  WriteScanSource(ini, QString());
  EXPECT_EQ(ReadAll(path), before) << "nothing chosen, nothing written";

  WriteScanSource(ini, "test:0");
  WriteScanSettings(ini, {{"mode", "Color"}, {"resolution", "200"}});
  EXPECT_EQ(ReadAll(path),
            before + "[Scanner]\r\nSource=test:0\r\nSettings=mode=Color&resolution=200\r\n");
  const TScanMemory kept = ReadScanMemory(ini);
  EXPECT_EQ(kept.Source, "test:0");
  EXPECT_EQ(Describe(kept.Settings), "mode=Color (kept), resolution=200 (kept)");

  // Writing the same source again leaves the settings; writing another source empties them.
  WriteScanSource(ini, "test:0");
  EXPECT_EQ(ReadScanMemory(ini).Settings.size(), 2u) << "the same source keeps its settings";
  WriteScanSource(ini, "test:1");
  EXPECT_EQ(ReadAll(path), before + "[Scanner]\r\nSource=test:1\r\nSettings=\r\n")
      << "another scanner's settings are forgotten";
}

TEST(ScanMemory, SettingsPastTheLineLengthAreNotKept) {
  QTemporaryDir dir;
  TProfileFile ini(dir.path() + "/vantrel.ini");
  std::vector<TScanSetting> settings;
  // 300 pairs make a line too long to keep whole, so what is read back must be a non-empty prefix,
  // in order.
  for (int i = 0; i < 300; ++i) settings.push_back({QString("option-%1").arg(i), "value"});
  WriteScanSettings(ini, settings);
  const std::vector<TScanSetting> kept = ReadScanMemory(ini).Settings;
  ASSERT_FALSE(kept.empty());
  EXPECT_LT(kept.size(), settings.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].Name, settings[i].Name) << i;
}
