#pragma once

#include <QStatusBar>
#include <array>

// The main window's status bar: four sections (150, 75, 200 and 50 pixels; left, centred, left,
// and one the program draws, blank until a trace reports its count there: it then grows to fit
// its text). Nothing else reaches it.
class TStatusBar : public QStatusBar {
  Q_OBJECT
 public:
  static constexpr int kPanelCount = 4;
  static constexpr int kHeight = 19;

  explicit TStatusBar(QWidget* parent = nullptr);
  void SetPanelText(int index, const QString& text);
  QString PanelText(int index) const { return FPanels[static_cast<size_t>(index)].text; }
  int PanelWidth(int index) const;
  Qt::Alignment PanelAlignment(int index) const {
    return FPanels[static_cast<size_t>(index)].alignment;
  }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Panel {
    int width;
    Qt::Alignment alignment;
    QString text;
  };
  std::array<Panel, kPanelCount> FPanels;
};
