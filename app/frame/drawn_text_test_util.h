// What a widget draws as text, in the order a reader sees it on the screen. A test renders the
// widget onto a paint device that keeps every run of text the toolkit lays out (one run per
// stretch of one direction and script) with where it stands, and reads each line from left to
// right. So a name that the layout reorders shows as it is seen: in a right-to-left paragraph a
// bare "-Minus name" reads "Minus name-".
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <QTextItem>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace varnel::testing {

// The application's layout direction for as long as it lives, as the app sets it for its
// language: painters on widgets take theirs from it.
class AppLayoutDirection {
 public:
  explicit AppLayoutDirection(Qt::LayoutDirection direction)
      : before_(QGuiApplication::layoutDirection()) {
    QGuiApplication::setLayoutDirection(direction);
  }
  ~AppLayoutDirection() { QGuiApplication::setLayoutDirection(before_); }
  AppLayoutDirection(const AppLayoutDirection&) = delete;
  AppLayoutDirection& operator=(const AppLayoutDirection&) = delete;

 private:
  Qt::LayoutDirection before_;
};

struct DrawnRun {
  QString text;  // in logical order, as stored
  QPointF at;    // the run's left end on its baseline, in the rendered widget's coordinates
  bool rightToLeft = false;
};

class TextRecordingEngine : public QPaintEngine {
 public:
  TextRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState& state) override {
    if (state.state() & QPaintEngine::DirtyTransform) transform_ = state.transform();
  }
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
  void drawTextItem(const QPointF& p, const QTextItem& item) override {
    runs.push_back({item.text(), transform_.map(p), (item.renderFlags() & QTextItem::RightToLeft) != 0});
  }
  Type type() const override { return QPaintEngine::User; }

  std::vector<DrawnRun> runs;

 private:
  QTransform transform_;
};

class TextRecordingDevice : public QPaintDevice {
 public:
  explicit TextRecordingDevice(QSize size) : size_(size) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<DrawnRun>& runs() { return engine_.runs; }

 protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return size_.width();
      case PdmHeight: return size_.height();
      case PdmWidthMM: return size_.width() * 254 / 960;
      case PdmHeightMM: return size_.height() * 254 / 960;
      case PdmNumColors: return 0x7fffffff;
      case PdmDepth: return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
      default: return 0;
    }
  }

 private:
  QSize size_;
  mutable TextRecordingEngine engine_;
};

// Every run of text `widget` and its children draw, as they stand.
inline std::vector<DrawnRun> drawnRuns(QWidget* widget) {
  TextRecordingDevice device(widget->size());
  {
    // As on screen, where a widget's painter takes the application's direction.
    QPainter painter(&device);
    painter.setLayoutDirection(QGuiApplication::layoutDirection());
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
  }
  return device.runs();
}

// The lines of text as seen, top to bottom, each read from left to right (a right-to-left run's
// characters reversed), without the invisible direction marks. Runs whose baselines are within
// 3 pixels of each other form one line.
inline std::vector<QString> seenLines(std::vector<DrawnRun> runs) {
  std::sort(runs.begin(), runs.end(), [](const DrawnRun& a, const DrawnRun& b) {
    if (std::abs(a.at.y() - b.at.y()) > 3) return a.at.y() < b.at.y();
    return a.at.x() < b.at.x();
  });
  std::vector<QString> lines;
  qreal lineY = -1e9;
  for (const DrawnRun& run : runs) {
    QString seen;
    for (QChar c : run.text) {
      if (c.unicode() >= 0x2066 && c.unicode() <= 0x2069) continue;  // isolates
      if (c.unicode() == 0x200E || c.unicode() == 0x200F) continue;  // marks
      seen += c;
    }
    if (run.rightToLeft) std::reverse(seen.begin(), seen.end());
    if (lines.empty() || std::abs(run.at.y() - lineY) > 3) {
      lines.push_back(seen);
      lineY = run.at.y();
    } else {
      lines.back() += seen;
    }
  }
  return lines;
}

inline std::vector<QString> seenLines(QWidget* widget) { return seenLines(drawnRuns(widget)); }

// Success when some line of what `widget` draws shows `text` as written; else a failure that
// says what was seen.
inline ::testing::AssertionResult showsText(QWidget* widget, const QString& text) {
  const std::vector<QString> lines = seenLines(widget);
  QString seen;
  for (const QString& line : lines) {
    if (line.contains(text)) return ::testing::AssertionSuccess();
    seen += QStringLiteral("\n  ") + line;
  }
  return ::testing::AssertionFailure() << "\"" << text.toStdString() << "\" is not drawn; seen:"
                                       << seen.toStdString();
}

}  // namespace varnel::testing
