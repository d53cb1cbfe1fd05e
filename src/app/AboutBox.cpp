/*
 * Builds the about dialog: an icon drawn for the screen's density, the name, the version and a
 * home-page link, stacked centred in one column above a default OK button that accepts the dialog.
 */
#include "app/AboutBox.h"

#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/AppIcon.h"
#include "app/Strings.h"

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About"));
  auto* icon = new QLabel;
  icon->setObjectName(QStringLiteral("imgIcon"));
  // Drawn for the screen's pixel density, so that it stays sharp on a high-density display.
  const qreal ratio = qApp->devicePixelRatio();
  // At a ratio of 2 the icon is drawn 128 pixels wide and shown at 64 logical pixels; qRound turns
  // a ratio of 1.25 into a whole 80.
  QPixmap pixmap = QPixmap::fromImage(RenderAppIcon(qRound(64 * ratio)));
  pixmap.setDevicePixelRatio(ratio);
  icon->setPixmap(pixmap);
  auto* name = new QLabel(QStringLiteral("<b>Telvara Vantrel</b>"));
  auto* version = new QLabel(QStringLiteral("Version 1.2.4"));
  auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(HomePageAddress()));
  link->setOpenExternalLinks(true);
  // An empty address hides the link instead of showing an empty anchor.
  link->setVisible(!HomePageAddress().isEmpty());
  auto* ok = new QPushButton(QStringLiteral("OK"));
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // The layout, parented to the dialog, reparents every widget added to it, so the dialog owns the
  // labels and the button.
  auto* layout = new QVBoxLayout(this);
  for (QLabel* label : {icon, name, version, link}) {
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  layout->addWidget(ok, 0, Qt::AlignCenter);
}
