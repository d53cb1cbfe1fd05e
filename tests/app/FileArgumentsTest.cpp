// Files handed to the program from outside its dialogs: which of several files a drop or the
// command line opens, and how the command line reads.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/FileArguments.h"

namespace {
using TAction = TCommandLine::TAction;

// ParseCommandLine expects the list as a process receives it, program name first, so one is
// prepended. The second argument is the version that --version must print.
TCommandLine Parse(QStringList arguments) {
  arguments.prepend(QStringLiteral("vantrel"));
  return ParseCommandLine(arguments, QStringLiteral("1.2.4"));
}
}  // namespace

TEST(FileArguments, TheFirstPictureAndTheFirstCalibrationAreChosen) {
  struct Case {
    const char* name;
    QStringList paths;
    const char* picture;
    const char* calibration;
  };
  // The first path with a picture extension and the first ending in .cal win, and later ones are
  // ignored. Extensions match in any letter case. A dot only in a folder name gives the file no
  // extension, so "/d.png/scan" matches nothing.
  const Case cases[] = {
      {"one picture", {"/d/chart.png"}, "/d/chart.png", ""},
      {"picture and calibration", {"/d/a.cal", "/d/chart.jpg"}, "/d/chart.jpg", "/d/a.cal"},
      {"first of several",
       {"/d/1.gif", "/d/2.png", "/d/x.cal", "/d/y.cal"},
       "/d/1.gif",
       "/d/x.cal"},
      {"other kinds passed over", {"/d/notes.txt", "/d/scan", "/d/b.TIF"}, "/d/b.TIF", ""},
      {"extension in any case", {"/d/A.CAL", "/d/P.Jpeg"}, "/d/P.Jpeg", "/d/A.CAL"},
      {"every listed format", {"/d/m.wmf"}, "/d/m.wmf", ""},
      {"a dot in the folder only", {"/d.png/scan"}, "", ""},
      {"only a calibration", {"/d/c.cal"}, "", "/d/c.cal"},
      {"nothing", {}, "", ""},
  };
  // A kind that is not found gives an empty string, not a failure.
  for (const Case& c : cases) {
    const TFileChoice choice = ChooseFiles(c.paths);
    EXPECT_EQ(choice.Picture, QString::fromUtf8(c.picture)) << c.name;
    EXPECT_EQ(choice.Calibration, QString::fromUtf8(c.calibration)) << c.name;
  }
}

TEST(FileArguments, CommandLineNamesAPictureAndACalibration) {
  struct Case {
    const char* name;
    QStringList arguments;
    const char* picture;
    const char* calibration;
  };
  // When no picture file is named, the command line still opens the first other file. An explicit
  // --calibration beats any .cal in the list, and "--" ends the options, so "-odd.png" is read as
  // a file.
  const Case cases[] = {
      {"nothing", {}, "", ""},
      {"picture", {"samples/a.png"}, "samples/a.png", ""},
      {"picture and option", {"a.png", "--calibration", "a.cal"}, "a.png", "a.cal"},
      {"option first", {"--calibration=b.cal", "a.png"}, "a.png", "b.cal"},
      {"calibration only", {"--calibration", "a.cal"}, "", "a.cal"},
      {"desktop passes several", {"c.cal", "x.png", "y.png"}, "x.png", "c.cal"},
      {"option wins over a listed .cal",
       {"c.cal", "x.png", "--calibration", "d.cal"},
       "x.png",
       "d.cal"},
      // No file of a picture format: the first other file is still opened, so that the user
      // learns why it cannot be.
      {"unknown kind is still tried", {"notes.txt"}, "notes.txt", ""},
      {"a file after --", {"--", "-odd.png"}, "-odd.png", ""},
  };
  for (const Case& c : cases) {
    const TCommandLine command = Parse(c.arguments);
    // The parser's text is printed with a failure so that an unexpected Fail or help action shows
    // its message.
    EXPECT_EQ(command.Action, TAction::Run) << c.name << ": " << command.Text.toStdString();
    EXPECT_EQ(command.Files.Picture, QString::fromUtf8(c.picture)) << c.name;
    EXPECT_EQ(command.Files.Calibration, QString::fromUtf8(c.calibration)) << c.name;
  }
}

TEST(FileArguments, HelpVersionAndErrors) {
  const TCommandLine help = Parse({"--help"});
  EXPECT_EQ(help.Action, TAction::ShowHelp);
  // The help text must name the positional picture and every option.
  for (const char* part : {"[PICTURE]", "--calibration <FILE.cal>", "--version", "--help"})
    EXPECT_TRUE(help.Text.contains(QLatin1String(part))) << part << "\n" << help.Text.toStdString();
  for (const char* option : {"-h", "--help-all"})
    EXPECT_EQ(Parse({QString::fromLatin1(option)}).Action, TAction::ShowHelp) << option;

  for (const char* option : {"--version", "-v"}) {
    const TCommandLine version = Parse({QString::fromLatin1(option)});
    EXPECT_EQ(version.Action, TAction::ShowVersion) << option;
    // The version text ends with the version passed in Parse ("1.2.4") and a newline.
    EXPECT_EQ(version.Text, "Telvara Vantrel 1.2.4\n") << option;
  }

  struct Case {
    const char* name;
    QStringList arguments;
    const char* named;  // what the message must name
  };
  // Both a misspelled option and a --calibration with nothing after it must fail, and the message
  // must name the option concerned, so the user sees which one was wrong.
  const Case failures[] = {
      {"unknown option", {"--calibraton", "a.cal"}, "calibraton"},
      {"calibration without its file", {"a.png", "--calibration"}, "calibration"},
  };
  for (const Case& c : failures) {
    const TCommandLine command = Parse(c.arguments);
    EXPECT_EQ(command.Action, TAction::Fail) << c.name;
    EXPECT_TRUE(command.Text.contains(QLatin1String(c.named)))
        << c.name << ": " << command.Text.toStdString();
  }
}
