/*
 * Builds the dialog that asks which page of a PDF to open and at what resolution, from the file
 * name, page count and starting resolution it is given; Choice reads both spin boxes back once the
 * dialog has closed.
 */
#include "picture/PdfPageForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

TPdfPageForm::TPdfPageForm(QWidget* parent, const QString& fileName, int pageCount, int dotsPerInch)
    : QDialog(parent) {
  setObjectName(QStringLiteral("PdfPageForm"));
  setWindowTitle(QStringLiteral("Open PDF"));
  // The page count is shown with the file name, in the singular only for exactly one page.
  lbDocument =
      new QLabel(pageCount == 1 ? QStringLiteral("%1 (1 page)").arg(fileName)
                                : QStringLiteral("%1 (%2 pages)").arg(fileName).arg(pageCount));
  lbDocument->setObjectName(QStringLiteral("lbDocument"));

  spPage = new QSpinBox;
  spPage->setObjectName(QStringLiteral("spPage"));
  // The upper bound is at least 1, so a page count of 0 or less still gives the valid range 1 to
  // 1.
  spPage->setRange(1, std::max(1, pageCount));
  spPage->setValue(1);
  lbPage = new QLabel(QStringLiteral("&Page:"));
  lbPage->setBuddy(spPage);

  spResolution = new QSpinBox;
  spResolution->setObjectName(QStringLiteral("spResolution"));
  spResolution->setRange(kMinPdfDotsPerInch, kMaxPdfDotsPerInch);
  spResolution->setSingleStep(50);
  spResolution->setSuffix(QStringLiteral(" dpi"));
  // A starting resolution outside the allowed range is shown as the nearest bound.
  spResolution->setValue(std::clamp(dotsPerInch, kMinPdfDotsPerInch, kMaxPdfDotsPerInch));
  spResolution->setToolTip(
      QStringLiteral("Dots per inch of the picture made from the page: more shows finer detail "
                     "and takes more memory"));
  auto* lbResolution = new QLabel(QStringLiteral("&Resolution:"));
  lbResolution->setBuddy(spResolution);

  auto* form = new QFormLayout;
  form->addRow(lbPage, spPage);
  form->addRow(lbResolution, spResolution);
  // A single page needs no choosing.
  lbPage->setVisible(pageCount > 1);
  spPage->setVisible(pageCount > 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  btnOk = buttons->button(QDialogButtonBox::Ok);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnCancel = buttons->button(QDialogButtonBox::Cancel);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lbDocument);
  layout->addLayout(form);
  layout->addWidget(buttons);
  (pageCount > 1 ? spPage : spResolution)->setFocus();
}

// Returns the controls' current values whether or not the dialog was accepted; with one page the
// hidden page box still holds the 1 set above.
TPdfPageChoice TPdfPageForm::Choice() const {
  return {spPage->value(), spResolution->value()};
}
