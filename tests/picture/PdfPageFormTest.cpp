// The question File > Open asks before a PDF page becomes a picture: the real dialog of the
// default prompts, driven while it runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

#include "app/Prompts.h"
#include "picture/PdfPageForm.h"

// Lets gtest print a TPdfPageChoice in failure messages as its page and resolution.
inline void PrintTo(const TPdfPageChoice& c, std::ostream* out) {
  *out << "page " << c.Page << " at " << c.DotsPerInch << " dpi";
}

namespace {

// Asks through the default prompts and lets `answer` work the dialog once it is shown.
std::optional<TPdfPageChoice> Ask(const QString& file, int pages, int dotsPerInch,
                                  const std::function<void(TPdfPageForm&)>& answer) {
  bool shown = false;
  // The zero-delay timer fires only once the dialog's modal loop runs, so answer works the dialog
  // while it is shown; a failed ASSERT here leaves only this lambda, and shown stays false.
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<TPdfPageForm*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    shown = true;
    answer(*dialog);
  });
  // Blocks until answer presses a button; an empty result means the dialog was cancelled.
  const auto choice = TPrompts().AskPdfPage(nullptr, file, pages, dotsPerInch);
  EXPECT_TRUE(shown);
  return choice;
}

}  // namespace

TEST(PdfPageForm, AsksThePageOnlyWhenThereAreSeveral) {
  struct Case {
    const char* name;
    int pages, offered;
    int page, dotsPerInch;  // typed; 0: left as offered
    const char* button;
    std::optional<TPdfPageChoice> want;
    const char* text;
    bool pageShown;
  };
  // Typed pages are held to the page count and resolutions to 36 to 1200 dpi, an offered one
  // included; the page field is shown only for two or more pages.
  const Case cases[] = {
      {"one page, as offered", 1, 200, 0, 0, "btnOk", TPdfPageChoice{1, 200}, "chart.pdf (1 page)",
       false},
      {"one page, finer", 1, 200, 0, 600, "btnOk", TPdfPageChoice{1, 600}, "chart.pdf (1 page)",
       false},
      {"third of five", 5, 300, 3, 150, "btnOk", TPdfPageChoice{3, 150}, "chart.pdf (5 pages)",
       true},
      {"past the last page", 5, 200, 9, 0, "btnOk", TPdfPageChoice{5, 200}, "chart.pdf (5 pages)",
       true},
      {"past the resolutions", 2, 200, 0, 5000, "btnOk", TPdfPageChoice{1, 1200},
       "chart.pdf (2 pages)", true},
      {"below the resolutions", 2, 200, 0, 10, "btnOk", TPdfPageChoice{1, 36},
       "chart.pdf (2 pages)", true},
      {"a stored resolution out of range", 2, 9000, 0, 0, "btnOk", TPdfPageChoice{1, 1200},
       "chart.pdf (2 pages)", true},
      {"cancelled", 5, 200, 2, 300, "btnCancel", std::nullopt, "chart.pdf (5 pages)", true},
  };
  for (const auto& c : cases) {
    const auto choice = Ask("chart.pdf", c.pages, c.offered, [&](TPdfPageForm& form) {
      EXPECT_EQ(form.lbDocument->text(), c.text) << c.name;
      EXPECT_EQ(form.spPage->isVisible(), c.pageShown) << c.name;
      EXPECT_EQ(form.lbPage->isVisible(), c.pageShown) << c.name;
      EXPECT_EQ(form.spPage->maximum(), c.pages) << c.name;
      if (c.page > 0) form.spPage->setValue(c.page);
      if (c.dotsPerInch > 0) form.spResolution->setValue(c.dotsPerInch);
      // Buttons are found by object name, btnOk or btnCancel.
      form.findChild<QPushButton*>(c.button)->click();
    });
    EXPECT_EQ(choice, c.want) << c.name;
  }
}

TEST(PdfPageForm, TypedAnswersAreTakenWithEnter) {
  const auto choice = Ask("report.pdf", 12, 200, [](TPdfPageForm& form) {
    EXPECT_EQ(form.focusWidget(), form.spPage)
        << "the page is asked first, not "
        << (form.focusWidget() ? form.focusWidget()->objectName().toStdString() : "nothing");
    form.spPage->selectAll();
    QTest::keyClicks(form.spPage, "11");
    QTest::keyClick(form.spPage, Qt::Key_Tab);
    form.spResolution->selectAll();
    QTest::keyClicks(form.spResolution, "300");
    // Return in the resolution field accepts the dialog with both typed values.
    QTest::keyClick(form.spResolution, Qt::Key_Return);
  });
  EXPECT_EQ(choice, (TPdfPageChoice{11, 300}));
}
