// The warning box that stands above every tab after a failed start-up load: an outlined
// information icon in the warning colour and the message, wrapped over as many lines as it needs.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;

namespace varnel {

class LoadErrorBanner : public QFrame {
  Q_OBJECT
 public:
  explicit LoadErrorBanner(const QString& message = {}, QWidget* parent = nullptr);

  QString message() const;
  void setMessage(const QString& message);

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refreshIcon();

  QLabel* icon_ = nullptr;
  QLabel* text_ = nullptr;
};

}  // namespace varnel
